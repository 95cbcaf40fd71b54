/*
 * A QTextEdit over a TRvDocument that keeps protected text whole while the user types, deletes,
 * cuts or pastes. Key presses, input method text and pasted data are each checked against the
 * document's EditRefused before QTextEdit gets to change anything; a refused edit beeps and emits
 * a signal. The editor also follows links, paints paragraph borders, page breaks and checkpoint
 * marks over the text, and copies selections in its own clipboard format besides the usual ones.
 * The viewer is the same class switched to read-only.
 */
#include "TRvEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <memory>

#include "RvfFormat.h"

namespace {
// The opener lives in a function-local static, so it is created on first use and shared by all
// editors; replacing it changes link handling for every one of them.
std::function<void(const QUrl&)>& LinkOpener() {
  static std::function<void(const QUrl&)> f = [](const QUrl& u) { QDesktopServices::openUrl(u); };
  return f;
}

// Decides whether a key closes the word before it, so that the word may become a link. Full-width
// comma and semicolon count like the ASCII ones, since Chinese text uses them.
bool EndsAutoLink(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
      return true;
    default:
      break;
  }
  const QString t = e->text();
  return t == QLatin1String(" ") || t == QLatin1String(",") || t == QLatin1String(";") ||
         t == QStringLiteral("，") || t == QStringLiteral("；");
}
}  // namespace

TRvEditor::TRvEditor(QWidget* parent) : QTextEdit(parent), rv_(new TRvDocument(this)) {
  setDocument(rv_->Doc());
  setAcceptRichText(true);
  setTabChangesFocus(false);
  setObjectName(QStringLiteral("RichViewEdit1"));
  setCurrentCharFormat(rv_->TextStyleFormat(0));
  viewport()->setMouseTracking(true);
  // A drag would move text out of protected headings unchecked; pictures and files come in
  // through the actions instead.
  setAcceptDrops(false);
}

TRvEditor::~TRvEditor() = default;

void TRvEditor::SetLinkOpener(std::function<void(const QUrl&)> opener) {
  LinkOpener() = std::move(opener);
}

void TRvEditor::SetReadOnlyMode(bool ro) {
  rv_->SetReadOnly(ro);
  setReadOnly(ro);
  // The flags are set after setReadOnly, which installs flags of its own and would otherwise
  // overwrite these. The signal goes out last, so its listeners find the new state complete.
  setTextInteractionFlags(ro ? Qt::TextBrowserInteraction : Qt::TextEditorInteraction);
  emit ReadOnlyModeChanged(ro);
}

void TRvEditor::SetShowCheckpoints(bool on) {
  showCheckpoints_ = on;
  viewport()->update();
}

bool TRvEditor::ScrollToCheckpoint(int index) {
  const qreal y = rv_->CheckpointY(index);
  // A negative position means there is no such checkpoint; leaving here also keeps a bad index
  // away from the block list below.
  if (y < 0) return false;
  verticalScrollBar()->setValue(int(y));
  QTextCursor c(rv_->CheckpointBlocks()[index]);
  setTextCursor(c);
  return true;
}

bool TRvEditor::FollowLink(const QString& href) {
  const QUrl url(href, QUrl::StrictMode);
  // The scheme is tested before the opener runs, so a refused link neither opens nor emits
  // LinkFollowed.
  if (!TRvDocument::IsFollowableLink(url)) return false;
  LinkOpener()(url);
  emit LinkFollowed(url);
  return true;
}

bool TRvEditor::EditAllowed() const {
  const QTextCursor c = textCursor();
  return !RefusedFor(c.selectionStart(), c.selectionEnd());
}

bool TRvEditor::RefusedFor(int from, int to) const {
  return rv_->EditRefused(from, to);
}

void TRvEditor::Refuse() {
  QApplication::beep();
  emit EditRefusedBeep();
}

void TRvEditor::Cut() {
  if (!textCursor().hasSelection()) return;
  if (!EditAllowed()) return Refuse();
  cut();
}

void TRvEditor::Paste() {
  if (!EditAllowed()) return Refuse();
  paste();
}

bool TRvEditor::ChangeCharFormat(const std::function<void(QTextCharFormat&)>& change) {
  QTextCursor c = textCursor();
  if (!rv_->ChangeCharFormat(c, change)) return false;
  // The cursor is a copy of the widget's own. Without a selection its format has to be handed back
  // to the widget, or the next typed character would miss the change.
  if (!c.hasSelection()) setCurrentCharFormat(c.charFormat());
  return true;
}

// Splits the paragraph at the cursor, or opens a normal paragraph below when the cursor is in a
// protected heading. The formats are worked out before anything is removed, and the whole change
// is one undo step.
void TRvEditor::InsertParagraphBreak() {
  QTextCursor c = textCursor();
  // The new paragraph takes no checkpoint, page break or protected style from the old one.
  const QTextBlock b = c.block();
  const bool atHeading = rv_->IsReadOnlyBlock(b);
  QTextBlockFormat bf = atHeading ? rv_->ParaStyleFormat(rvstyle::psNormal) : b.blockFormat();
  bf.clearProperty(rvstyle::Checkpoint);
  bf.clearProperty(rvstyle::RaiseEvent);
  bf.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
  QTextCharFormat cf = c.charFormat();
  // Text after the break starts in the normal style if it would otherwise continue a heading, a
  // protected run or a link.
  if (atHeading || rv_->IsProtectedChar(cf) || cf.isAnchor()) cf = rv_->TextStyleFormat(rvstyle::tsNormal);
  c.beginEditBlock();
  if (c.hasSelection()) c.removeSelectedText();
  // Moving to the end of the heading first puts the break behind its text instead of cutting it in
  // two.
  if (atHeading) c.movePosition(QTextCursor::EndOfBlock);
  c.insertBlock(bf, cf);
  c.endEditBlock();
  setTextCursor(c);
  setCurrentCharFormat(cf);
}

// Works out which range of the document the key would change, has that range checked, and only
// then lets the edit happen. The order matters: QTextEdit must not see a key whose edit is
// refused.
void TRvEditor::keyPressEvent(QKeyEvent* e) {
  if (isReadOnly()) return QTextEdit::keyPressEvent(e);
  QTextCursor c = textCursor();
  const int pos = c.position();
  const bool sel = c.hasSelection();
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  const bool back = e->key() == Qt::Key_Backspace;
  const bool del = e->key() == Qt::Key_Delete;
  const bool cutKey = e->matches(QKeySequence::Cut) || e->matches(QKeySequence::DeleteEndOfWord) ||
                      e->matches(QKeySequence::DeleteStartOfWord) ||
                      e->matches(QKeySequence::DeleteEndOfLine);
  const QString text = e->text();
  const bool typing = !text.isEmpty() && (text.at(0).isPrint() || text == QLatin1String("\t")) &&
                      !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  // Navigation and other shortcuts need no range check here. Pasting by keyboard also leaves this
  // way and is checked in insertFromMimeData.
  if (!(enter || back || del || cutKey || typing)) return QTextEdit::keyPressEvent(e);

  if (enter && !sel && rv_->IsReadOnlyBlock(c.block()) && c.atBlockEnd()) {
    // A new paragraph after a heading is fine; the heading itself stays whole.
    InsertParagraphBreak();
    return;
  }
  int from = c.selectionStart(), to = c.selectionEnd();
  // Without a selection, Backspace at position 5 touches 4 to 5 and Delete touches 5 to 6. At
  // position 0 Backspace yields the empty range 0 to 0.
  if (!sel && back) from = qMax(0, pos - 1);
  if (!sel && del) to = pos + 1;
  if (!sel && cutKey && !e->matches(QKeySequence::Cut)) {
    // Word and line deletion reach as far as the matching cursor movement, so the movement is
    // replayed on a copy to find the range without moving the real cursor.
    QTextCursor w = c;
    w.movePosition(e->matches(QKeySequence::DeleteStartOfWord) ? QTextCursor::PreviousWord
                   : e->matches(QKeySequence::DeleteEndOfLine) ? QTextCursor::EndOfBlock
                                                               : QTextCursor::NextWord,
                   QTextCursor::KeepAnchor);
    from = w.selectionStart();
    to = w.selectionEnd();
  }
  if (e->matches(QKeySequence::Cut) && !sel) return;
  if (RefusedFor(from, to) ||
      (enter && rv_->Doc()->findBlock(pos).isValid() && !sel && rv_->EditRefused(pos, pos))) {
    e->accept();
    return Refuse();
  }
  // The link is made before the key is processed, while the cursor still stands right behind the
  // word. Going back to the normal style keeps the typed space or comma out of the link.
  if (EndsAutoLink(e) && rv_->AutoLinkBefore(c))
    setCurrentCharFormat(rv_->TextStyleFormat(rvstyle::tsNormal));
  if (typing) {
    // Text typed next to a protected run or a link does not join it.
    QTextCharFormat cf = currentCharFormat();
    if (rv_->IsProtectedChar(cf)) setCurrentCharFormat(rv_->TextStyleFormat(rvstyle::tsNormal));
  }
  if (enter) return InsertParagraphBreak();
  QTextEdit::keyPressEvent(e);
}

// Composed text, such as Chinese input, arrives here and not as ordinary key presses, so it needs
// its own check. Testing the preedit string too refuses the edit when composition starts, not
// after the user has finished a word.
void TRvEditor::inputMethodEvent(QInputMethodEvent* e) {
  if (!e->commitString().isEmpty() || !e->preeditString().isEmpty()) {
    const QTextCursor c = textCursor();
    if (RefusedFor(c.selectionStart(), c.selectionEnd())) {
      e->accept();
      return Refuse();
    }
  }
  QTextEdit::inputMethodEvent(e);
}

void TRvEditor::mouseMoveEvent(QMouseEvent* e) {
  QTextEdit::mouseMoveEvent(e);
  const QString href = anchorAt(e->pos());
  const bool link = !href.isEmpty();
  // The last link is remembered so that the hint is emitted on entering or leaving a link and not
  // on every mouse move.
  if (href != hoveredLink_) {
    hoveredLink_ = href;
    emit HintChanged(href);
  }
  // The hand appears under the same condition by which a click would follow the link.
  viewport()->setCursor(link && (isReadOnly() || (e->modifiers() & Qt::ControlModifier))
                            ? Qt::PointingHandCursor
                            : Qt::IBeamCursor);
}

void TRvEditor::mouseReleaseEvent(QMouseEvent* e) {
  // The link and the selection are read before QTextEdit handles the release, which may change the
  // cursor. A drag that selected link text therefore does not open the link.
  const QString href = e->button() == Qt::LeftButton ? anchorAt(e->pos()) : QString();
  const bool hadSelection = textCursor().hasSelection();
  QTextEdit::mouseReleaseEvent(e);
  // In the viewer a click follows a link; while editing, Ctrl+click does.
  if (!href.isEmpty() && !hadSelection && (isReadOnly() || (e->modifiers() & Qt::ControlModifier)))
    FollowLink(href);
}

void TRvEditor::paintEvent(QPaintEvent* e) {
  QTextEdit::paintEvent(e);
  QPainter p(viewport());
  // Block rectangles are in document coordinates; this offset moves them into the scrolled
  // viewport.
  const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  const QColor face = palette().color(QPalette::Button);
  const auto& paraStyles = rv_->ParaStyles();
  // Border offsets may be in twips, 1440 to the inch, while the screen counts 96 pixels to the
  // inch, hence 15 twips per pixel. An offset of 30 twips moves a border 2 pixels outward.
  const double unit = rv_->Layout().units == rvf::uTwips ? 1 / 15.0 : 1.0;
  // Only the blocks in view are decorated.
  for (QTextBlock b = cursorForPosition(QPoint(0, 0)).block(); b.isValid(); b = b.next()) {
    const QRectF r = layout->blockBoundingRect(b).translated(offset);
    // Blocks run from top to bottom, so the first one below the viewport ends the loop.
    if (r.top() > viewport()->height()) break;
    const QTextBlockFormat f = b.blockFormat();
    const rvf::ParaStyle& ps = paraStyles[rv_->ParaStyleNoOf(f)];
    if (ps.borderStyle && ps.borderSides) {
      // The Qt layout has no paragraph borders: they are drawn around the text box.
      const QRectF box(
          r.left() + f.leftMargin() - ps.borderOffsets[0] * unit,
          r.top() + f.topMargin() - ps.borderOffsets[1] * unit,
          r.width() - f.leftMargin() - f.rightMargin() + (ps.borderOffsets[0] + ps.borderOffsets[2]) * unit,
          r.height() - f.topMargin() - f.bottomMargin() + (ps.borderOffsets[1] + ps.borderOffsets[3]) * unit);
      p.setPen(QPen(palette().color(QPalette::WindowText), 1));
      if (ps.borderSides & rvf::bsLeft) p.drawLine(box.topLeft(), box.bottomLeft());
      if (ps.borderSides & rvf::bsTop) p.drawLine(box.topLeft(), box.topRight());
      if (ps.borderSides & rvf::bsRight) p.drawLine(box.topRight(), box.bottomRight());
      if (ps.borderSides & rvf::bsBottom) p.drawLine(box.bottomLeft(), box.bottomRight());
    }
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) {
      p.setPen(QPen(face, 3, Qt::DashLine));
      p.drawLine(QPointF(0, r.top() + 1), QPointF(viewport()->width(), r.top() + 1));
    }
    if (showCheckpoints_ && f.hasProperty(rvstyle::Checkpoint)) {
      const bool raise = f.boolProperty(rvstyle::RaiseEvent);
      // Checkpoints that raise an event are marked red, the others in a darker shade of the button
      // colour.
      const QColor mark = raise ? QColor(Qt::red) : face.darker(150);
      p.setPen(QPen(mark, 1, Qt::DotLine));
      p.drawLine(QPointF(0, r.top()), QPointF(viewport()->width(), r.top()));
      p.setBrush(mark);
      p.drawEllipse(QPointF(4, r.top() + 4), 3, 3);
      p.setBrush(Qt::NoBrush);
    }
  }
}

QMimeData* TRvEditor::createMimeDataFromSelection() const {
  // The editor's own clipboard object lists only its formats, so the formats move to a plain one.
  std::unique_ptr<QMimeData> base(QTextEdit::createMimeDataFromSelection());
  // The caller takes ownership of this object, while the base one is freed on return.
  auto* m = new QMimeData;
  for (const QString& f : base->formats()) m->setData(f, base->data(f));
  const QTextDocumentFragment frag = textCursor().selection();
  if (frag.isEmpty()) return m;
  // The selection is rebuilt in a temporary document because the own format is written from a
  // whole document.
  QTextDocument tmp;
  QTextCursor(&tmp).insertFragment(frag);
  // A selection that starts a paragraph takes that paragraph's format (a section heading) along.
  const QTextCursor sel = textCursor();
  const QTextBlock first = document()->findBlock(sel.selectionStart());
  // Only a selection beginning exactly at a paragraph's start carries its block format; one
  // beginning mid-paragraph or inside a table does not.
  if (first.position() == sel.selectionStart() && !QTextCursor(first).currentTable())
    QTextCursor(&tmp).setBlockFormat(first.blockFormat());
  for (auto it = rv_->Pictures().cbegin(); it != rv_->Pictures().cend(); ++it)
    tmp.addResource(QTextDocument::ImageResource, QUrl(it.key()),
                    document()->resource(QTextDocument::ImageResource, QUrl(it.key())));
  // The pictures were registered with the temporary document first, since it does not share the
  // editor's resources and the model is built from it.
  m->setData(MimeType(), rvf::Write(rv_->ModelOf(&tmp)));
  return m;
}

bool TRvEditor::canInsertFromMimeData(const QMimeData* source) const {
  return source->hasFormat(MimeType()) || QTextEdit::canInsertFromMimeData(source);
}

void TRvEditor::insertFromMimeData(const QMimeData* source) {
  // Checked here as well as in Paste, because the keyboard shortcut reaches this method directly.
  if (!EditAllowed()) return Refuse();
  if (source->hasFormat(MimeType())) {
    QTextCursor c = textCursor();
    QString err;
    // If the own format cannot be inserted, its error text is dropped and the paste falls through
    // to the formats that QTextEdit understands.
    if (rv_->InsertBytes(source->data(MimeType()), c, &err)) {
      setTextCursor(c);
      return;
    }
  }
  QTextEdit::insertFromMimeData(source);
}

// The base constructor has already built a writable editor; this renames it and switches it over.
TRvViewer::TRvViewer(QWidget* parent) : TRvEditor(parent) {
  setObjectName(QStringLiteral("RvViewer"));
  SetReadOnlyMode(true);
}
