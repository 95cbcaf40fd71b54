#pragma once
// The editable view of a lesson document (ruler, editor, status bar with hints and the progress of
// long operations) and the read-only view.
#include <QWidget>

class QLabel;
class QProgressBar;
class QStatusBar;
class TRvEditor;
class TRvRuler;
class TRvDocument;

class TRvEditView : public QWidget {
  Q_OBJECT
 public:
  explicit TRvEditView(QWidget* parent = nullptr, bool readOnly = false);

  TRvEditor* Editor() const { return editor_; }
  TRvDocument* Document() const;
  TRvRuler* Ruler() const { return ruler_; }
  QStatusBar* StatusBar() const { return status_; }
  QProgressBar* Progress() const { return progress_; }

  // Ruler and status bar (with automatic hints) shown or hidden together with writability.
  void SetEditable(bool editable);
  void SetRulerVisible(bool on);
  void SetStatusVisible(bool on);
  bool AutoHints() const { return autoHints_; }

  // Long operations: the bar shows the operation's name as hint and its percentage.
  void BeginProgress(const QString& what);
  void SetProgress(int percent);
  void EndProgress();
  void ShowHint(const QString& hint);

 protected:
  bool event(QEvent* e) override;

 private:
  TRvEditor* editor_;
  TRvRuler* ruler_;
  QStatusBar* status_;
  QProgressBar* progress_;
  bool autoHints_ = true;
};

// The read-only view: no ruler and no status bar; links follow on a click.
class TRvReadView : public TRvEditView {
  Q_OBJECT
 public:
  explicit TRvReadView(QWidget* parent = nullptr);
};
