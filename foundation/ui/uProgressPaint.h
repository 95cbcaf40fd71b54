#pragma once
// A progress bar that follows a transfer. A transfer reports every block it receives and waits
// until its report has been handled: the bar takes each value at once but is painted at most a few
// times a second, and always through update(), so that the reports never wait on painting (a
// QProgressBar repaints itself at once on every change of its value).
#include <QObject>
#include <QPointer>
#include <QTimer>

class QProgressBar;

// The value without painting it now; the bar is painted with the next paint of its window.
void SetProgressQuietly(QProgressBar* bar, int value);

class TProgressPainter : public QObject {
 public:
  static constexpr int kPaintIntervalMs = 200;

  explicit TProgressPainter(QProgressBar* bar, int intervalMs = kPaintIntervalMs);

  // A transfer's report: the first change shows with the next paint, later ones at most once an
  // interval, the last one always.
  void Follow(int value);
  // A value of the window's own (a new wait, the end): shown with the next paint, nothing pending.
  void Set(int value);

 private:
  void Apply();

  QPointer<QProgressBar> FBar;
  QTimer FTimer;
  int FWanted = 0;
};
