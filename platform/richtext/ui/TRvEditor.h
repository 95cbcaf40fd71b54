#pragma once
// The rich-text editor and viewer of lesson documents.
#include <QPointer>
#include <QTextEdit>
#include <QUrl>
#include <functional>

#include "TRvDocument.h"

class TRvEditor : public QTextEdit {
  Q_OBJECT
 public:
  // MIME type of the layer's own clipboard format (the bytes of an ".rvf" file).
  static QString MimeType() { return QStringLiteral("application/x-qov-rvf"); }

  explicit TRvEditor(QWidget* parent = nullptr);
  ~TRvEditor() override;

  TRvDocument* RvDocument() const { return rv_; }

  void SetReadOnlyMode(bool ro);
  bool IsReadOnlyMode() const { return rv_->IsReadOnly(); }
  void SetShowCheckpoints(bool on);
  bool ShowCheckpoints() const { return showCheckpoints_; }

  // Scrolls so that the checkpoint stands at the top of the view.
  bool ScrollToCheckpoint(int index);

  // Follows a link only for http, https and mailto; true when it was followed.
  bool FollowLink(const QString& href);
  // Tests and windows may replace how a followed link is opened (default: the desktop).
  static void SetLinkOpener(std::function<void(const QUrl&)> opener);

  // Editing entry points that honour the protected heading style.
  bool EditAllowed() const;
  void Cut();
  void Paste();
  // What copying the selection puts on the clipboard: the own format, HTML and plain text.
  QMimeData* SelectionMimeData() const { return createMimeDataFromSelection(); }
  // Applies a change of the character format to the selection (or the typing format).
  bool ChangeCharFormat(const std::function<void(QTextCharFormat&)>& change);

 signals:
  void LinkFollowed(const QUrl& url);
  // The hint for the status bar: a link's target while the pointer is over it, else empty.
  void HintChanged(const QString& hint);
  // The editor became read-only or writable: the actions that write follow it.
  void ReadOnlyModeChanged(bool readOnly);
  void EditRefusedBeep();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  QMimeData* createMimeDataFromSelection() const override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  void Refuse();
  bool RefusedFor(int from, int to) const;
  void InsertParagraphBreak();

  TRvDocument* rv_;
  bool showCheckpoints_ = false;
  QString hoveredLink_;
};

// The read-only view of a lesson document: links follow on a plain click.
class TRvViewer : public TRvEditor {
  Q_OBJECT
 public:
  explicit TRvViewer(QWidget* parent = nullptr);
};
