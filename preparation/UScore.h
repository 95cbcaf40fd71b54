#pragma once
// The score popup: a borderless, slightly transparent strip of five stars opened at the pointer.
// Moving over the strip picks the level; "确定" sends it for the package.
#include <QDialog>
#include <QPixmap>

class QLabel;
class QPushButton;

// Five stars of 24 pixels with halves (0 to 10) of them filled: the score pictures use every
// half step, the strip whole stars only.
QPixmap StarStrip(int halves);

class TFormScore : public QDialog {
  Q_OBJECT
 public:
  explicit TFormScore(QWidget* parent = nullptr);

  int idx = 0;             // the chosen level
  double SourceScore = 0;  // the server's answer; below 0 when the user had rated before
  qint64 PackageID = 0;

  QLabel* imgStrip;  // 120 x 20
  QLabel* lblLevel;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  // The level for the pointer x pixels from the strip's left edge.
  void SetLevelAt(int x);
  // Places the popup with its left (top) edge at the point, or its right (bottom) edge there when
  // it would leave the screen.
  void PlaceAt(const QPoint& globalPos);
  void btnOKClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
