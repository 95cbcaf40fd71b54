/*
 * Creates the named editing actions of the rich-text editor and runs them on the current editor,
 * which follows the keyboard focus. Build registers the actions by object name, and the tool bars,
 * the pop-up menu, the icons and RefreshStates look them up by the same names. A triggered action
 * reads editor_, calls an operation here or on the editor's document, and reports a failure
 * through Error. Dialogs go through replaceable function members that the constructor fills with
 * defaults. RefreshStates copies the editor's state to the buttons and emits CurrentStyleChanged
 * for the combo boxes, with updating_ raised while controls are being written.
 */
#include "dmActionsAlpha.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextBlock>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "RvMessages.h"
#include "RvPrinting.h"
#include "TRvEditView.h"
#include "TRvEditor.h"
#include "TRvTableSizeGrid.h"

namespace {
// The first resource constructed claims this pointer, and its destructor clears it. A further
// resource works by itself but is not the one Instance returns.
TrvActionsResource* gInstance = nullptr;

// The overline tool's picture where the icon theme has none of its own: a letter under a bar, in
// the palette's text colour at any size. (Icon themes have no overline picture as a rule, and the
// table-border picture "top border" reads as a table grid at tool-bar size.)
class TOverlineIconEngine : public QIconEngine {
 public:
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    // The palette is read at each paint instead of being stored, so the picture takes the colours
    // that are current when it is drawn.
    const QPalette palette = QApplication::palette();
    const QColor ink =
        palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                      mode == QIcon::Selected ? QPalette::HighlightedText : QPalette::WindowText);
    // Drawn on a 22-unit square, as the theme's tool pictures are.
    QPainterPath bar;
    bar.addRect(QRectF(4, 3, 14, 1.5));
    QPainterPath letter;
    // One closed outline of a U: down the outer left side, round the bottom half of a circle 10
    // wide to x 16, up, in to x 13, down, and back round a circle 4 wide to x 9. The second arc
    // sweeps by -180 because the inner edge is walked from right to left; a positive sweep would
    // bulge upwards into the letter.
    letter.moveTo(6, 7);
    letter.lineTo(6, 14);
    letter.arcTo(QRectF(6, 9, 10, 10), 180, 180);
    letter.lineTo(16, 7);
    letter.lineTo(13, 7);
    letter.lineTo(13, 14);
    letter.arcTo(QRectF(9, 12, 4, 4), 0, -180);
    letter.lineTo(9, 7);
    letter.closeSubpath();
    // The picture stays square and centred in an oblong rectangle. For 40 by 22 the side is 22,
    // the shift to the right is 9 and the scale is 1.
    const qreal side = qMin(rect.width(), rect.height());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
    painter->scale(side / 22.0, side / 22.0);
    painter->fillPath(bar, ink);
    painter->fillPath(letter, ink);
    painter->restore();
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pm(size);
    // A new pixmap has undefined contents, so it is cleared before the strokes are painted; the
    // area around the letter stays see-through.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(&p, QRect(QPoint(0, 0), size), mode, state);
    return pm;
  }
  // The engine holds no data of its own, so a fresh object is a full copy.
  QIconEngine* clone() const override { return new TOverlineIconEngine; }
  QString key() const override { return QStringLiteral("QovOverline"); }
};

QString Filter(TrvActionsResource::FileKind k) {
  switch (k) {
    case TrvActionsResource::FileKind::Export:
      return rvmsg::HtmlFilter();
    case TrvActionsResource::FileKind::Picture:
      return rvmsg::PictureFilter();
    default:
      // Opening, inserting a file and saving under a new name share the document filter.
      return rvmsg::RvfFilter();
  }
}
}  // namespace

// The platform's own boxes. Like every box of the suite they run unattended when QOV_MSGBOX_LOG
// names a file: the box becomes a line there and takes its default answer.
static int Box(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
               QMessageBox::StandardButton def) {
  // The variable is looked up on each call, so it takes effect for the next box even when it is
  // set while the program runs.
  const QString log = qEnvironmentVariable("QOV_MSGBOX_LOG");
  if (!log.isEmpty()) {
    QFile f(log);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
      QString t = text;
      // Carriage returns and line feeds are written as backslash sequences, so that one box stays
      // one line in the log: a text of two lines becomes a single line with \n in the middle. The
      // caption comes first, separated by a tab.
      t.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
      f.write((rvmsg::Caption() + QLatin1Char('\t') + t + QLatin1Char('\n')).toUtf8());
    }
    // Reached also when the log cannot be opened: the box is still suppressed and answered with
    // its default, so an unattended run does not stop here.
    return def;
  }
  QMessageBox box(icon, rvmsg::Caption(), text, buttons, QApplication::activeWindow());
  box.setDefaultButton(def);
  return box.exec();
}

TrvActionsResource* TrvActionsResource::Instance() {
  return gInstance;
}

TrvActionsResource::TrvActionsResource(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("rvActionsResource"));
  if (!gInstance) gInstance = this;
  StyleTemplates = DefaultStyleTemplates();
  // The returned path is empty when the user cancels, and the callers take an empty path as "do
  // nothing". A replacement for this function has to keep that meaning.
  AskFileName = [](FileKind k, const QString& title, const QString& filter) {
    QWidget* w = QApplication::activeWindow();
    if (k == FileKind::SaveAs || k == FileKind::Export)
      return QFileDialog::getSaveFileName(w, title, {}, filter);
    return QFileDialog::getOpenFileName(w, title, {}, filter);
  };
  // Returns the standard button as a number, which CanCloseDoc compares with Yes and Cancel. In a
  // logged, unattended run the answer is Yes, so a modified document gets saved.
  AskSave = [](const QString& text) {
    return Box(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
               QMessageBox::Yes);
  };
  ShowError = [](const QString& text) { Box(QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok); };
  ShowInfo = [](const QString& text) {
    Box(QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
  };
  // A cancelled colour dialog returns an invalid colour; ColorAction tests for that before it
  // applies anything.
  PickColor = [](const QColor& initial, const QString& title) {
    return QColorDialog::getColor(initial, QApplication::activeWindow(), title);
  };
  AskHyperlink = [](QString* text, QString* target) {
    QDialog dlg(QApplication::activeWindow());
    dlg.setObjectName(QStringLiteral("RvHyperlinkDialog"));
    dlg.setWindowTitle(QStringLiteral("插入超链接"));
    auto* form = new QFormLayout(&dlg);
    auto* t = new QLineEdit(*text, &dlg);
    t->setObjectName(QStringLiteral("edLinkText"));
    auto* u = new QLineEdit(*target, &dlg);
    u->setObjectName(QStringLiteral("edLinkTarget"));
    form->addRow(QStringLiteral("文字："), t);
    form->addRow(QStringLiteral("地址："), u);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    form->addRow(box);
    QObject::connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // Both strings are input and output. They are written back only after OK with an address that
    // is not blank, so a caller's values are unchanged whenever false is returned.
    if (dlg.exec() != QDialog::Accepted || u->text().trimmed().isEmpty()) return false;
    *text = t->text();
    *target = u->text().trimmed();
    return true;
  };
  Build();
  // Climbs from the newly focused widget to the nearest enclosing editor, since the focus may sit
  // on a child of it. If there is none, as when a tool-bar box takes the focus or the application
  // loses it, editor_ is left alone and the actions keep working on the editor used last.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    for (QWidget* w = now; w; w = w->parentWidget())
      if (auto* e = qobject_cast<TRvEditor*>(w)) return SetEditor(e);
  });
}

TrvActionsResource::~TrvActionsResource() {
  if (gInstance == this) gInstance = nullptr;
}

QVector<TRvStyleTemplate> TrvActionsResource::DefaultStyleTemplates() {
  const QString arial = QStringLiteral("Arial");
  // The positional values are name, font, point size, bold, italic, underline and colour. The
  // order of the returned list matters as well: ApplyStyleTemplate takes an index into it, and the
  // style box hands over its row number.
  TRvStyleTemplate normal{QStringLiteral("Normal"), arial, 10};
  TRvStyleTemplate h1{QStringLiteral("heading 1"), arial, 16, true};
  h1.spaceBefore = 16;
  h1.spaceAfter = 4;
  h1.keepWithNext = true;
  h1.outlineLevel = 1;
  TRvStyleTemplate h2{QStringLiteral("heading 2"), arial, 14, true, true};
  h2.outlineLevel = 2;
  TRvStyleTemplate h3{QStringLiteral("heading 3"), arial, 13, true};
  h3.outlineLevel = 3;
  // An empty font name and a size of 0 mean "leave as it is" to ApplyStyleTemplate, so a link
  // keeps the font and size of the text around it. With charOnly set, weight, italics and
  // paragraph spacing are left alone too.
  TRvStyleTemplate link{QStringLiteral("Hyperlink"), {}, 0, false, false, true, Qt::blue};
  link.charOnly = true;
  return {normal, h1, h2, h3, link};
}

QAction* TrvActionsResource::Add(const char* name, const QString& text, const QString& hint, bool checkable) {
  auto* a = new QAction(text, this);
  a->setObjectName(QString::fromLatin1(name));
  a->setCheckable(checkable);
  // Without a hint the caption serves as one, minus its dots: "查找..." gives the tip "查找".
  const QString h = hint.isEmpty() ? QString(text).remove(QStringLiteral("...")) : hint;
  a->setToolTip(h);
  a->setStatusTip(h);
  // The object name is the key for later lookups, so two actions with the same name would leave
  // just the later one reachable through actions_.
  actions_.insert(a->objectName(), a);
  return a;
}

void TrvActionsResource::Error(const QString& text) {
  if (ShowError) ShowError(text);
}

void TrvActionsResource::Info(const QString& text) {
  if (ShowInfo) ShowInfo(text);
}

QString TrvActionsResource::DocCaption(const QString& fileName, bool modified, const QString& suffix) {
  const QString name = fileName.isEmpty() ? rvmsg::Untitled() : QFileInfo(fileName).fileName();
  // For a modified /docs/plan.rvf and the suffix "Editor" the result is "plan.rvf (*) - Editor".
  return name + (modified ? QStringLiteral(" (*)") : QString()) + QStringLiteral(" - ") + suffix;
}

QString TrvActionsResource::FindAppFile(const QString& relative) {
  const QDir app(QCoreApplication::applicationDirPath());
  // Looks beside the program first, then one and two directories higher, and returns the first
  // path that exists. With the program in /opt/app/bin, res/a.rvf is tried in /opt/app/bin,
  // /opt/app and /opt. An empty result means that none of the three exists.
  for (const char* up : {".", "..", "../.."}) {
    const QString p = QDir::cleanPath(app.filePath(QString::fromLatin1(up) + QLatin1Char('/') + relative));
    if (QFileInfo::exists(p)) return p;
  }
  return {};
}

void TrvActionsResource::Progress(TRvEditor* e, const QString& what, int percent) {
  // Finds the edit view that encloses the editor and drives its progress display: 0 or less
  // begins, 100 or more ends, and values between move the bar. An editor outside such a view shows
  // no progress. Callers pair the begin with an end on failure as well, so that the display does
  // not stay open.
  for (QWidget* w = e; w; w = w->parentWidget())
    if (auto* v = qobject_cast<TRvEditView*>(w)) {
      if (percent <= 0)
        v->BeginProgress(what);
      else if (percent >= 100)
        v->EndProgress();
      else
        v->SetProgress(percent);
      return;
    }
}

QString TrvActionsResource::PrintTitle(TRvEditor* e) const {
  return e && !e->RvDocument()->FileName().isEmpty() ? QFileInfo(e->RvDocument()->FileName()).fileName()
                                                     : rvmsg::Untitled();
}

void TrvActionsResource::Watch(TRvEditor* e) {
  // An editor is connected once, however often the focus returns to it. Connecting again would run
  // the handlers below several times for one signal.
  for (const auto& w : watched_)
    if (w == e) return;
  watched_.append(e);
  // The keys of these actions work where the user types: in the document, not only on the tool bar
  // that shows them (their shortcuts reach the widgets they belong to and those widgets' children).
  // The clipboard and undo keys are the editor's own.
  for (const char* n : {"rvActionBold", "rvActionItalic", "rvActionUnderline", "rvActionFind"})
    if (QAction* a = actions_.value(QString::fromLatin1(n))) e->addAction(a);
  connect(e->RvDocument(), &TRvDocument::DocumentFileChanged, this,
          [this, e](const QString& f, bool m) { emit DocumentFileChanged(e, f, m); });
  // The editors stay connected after they lose the focus, so the handlers compare with editor_
  // first. Without that test, a change in a background editor would refresh the buttons for no
  // reason or overwrite the undo state of the current one.
  connect(e, &QTextEdit::currentCharFormatChanged, this, [this, e] {
    if (e == editor_) RefreshStates();
  });
  connect(e, &QTextEdit::cursorPositionChanged, this, [this, e] {
    if (e == editor_) RefreshStates();
  });
  connect(e, &TRvEditor::ReadOnlyModeChanged, this, [this, e] {
    if (e == editor_) RefreshStates();
  });
  connect(e, &QTextEdit::undoAvailable, this, [this, e](bool on) {
    // Qt's signal speaks for the undo history alone; the read-only test is added because a
    // read-only editor may still have steps to undo.
    if (e == editor_) actions_["rvActionUndo"]->setEnabled(on && !e->IsReadOnlyMode());
  });
  connect(e, &QTextEdit::redoAvailable, this, [this, e](bool on) {
    if (e == editor_) actions_["rvActionRedo"]->setEnabled(on && !e->IsReadOnlyMode());
  });
}

void TrvActionsResource::SetEditor(TRvEditor* e) {
  if (editor_ == e) return;
  // Assigned before Watch and RefreshStates, since both the refresh and the connected handlers
  // read editor_. A null editor is accepted too: the refresh then disables the writing actions.
  editor_ = e;
  if (e) Watch(e);
  RefreshStates();
}

void TrvActionsResource::RefreshStates() {
  updating_ = true;
  TRvEditor* e = editor_;
  const bool editable = e && !e->IsReadOnlyMode();
  // Everything that writes follows the editor, including what replaces the whole document: a
  // read-only document takes no other file, no new page and no undo.
  static const QStringList writing =
      QStringLiteral(
          "rvActionNew rvActionOpen rvActionInsertFile rvActionCut rvActionPaste rvActionUndo "
          "rvActionRedo rvActionReplace rvActionInsertPicture rvActionInsertTable "
          "rvActionInsertHyperlink rvActionInsertSymbol rvActionInsertPageBreak rvActionFonts "
          "rvActionFontEx rvActionBold rvActionItalic rvActionUnderline rvActionStrikeOut "
          "rvActionOverline rvActionSubscript rvActionSuperscript rvActionHidden "
          "rvActionFontGrow rvActionFontShrink rvActionColor rvActionFontBackColor "
          "rvActionParaColor rvActionBackColor rvActionAlignLeft rvActionAlignCenter "
          "rvActionAlignRight rvActionAlignJustify rvActionBullets rvActionNumbering "
          "rvActionIndentDec rvActionIndentInc rvActionTableInsertRowsAbove "
          "rvActionTableInsertRowsBelow rvActionTableInsertColLeft rvActionTableInsertColRight "
          "rvActionTableDeleteRows rvActionTableDeleteCols rvActionTableMergeCells "
          "rvActionTableCellColor rvActionTableCellBorder rvActionTableNoBorder")
          .split(QLatin1Char(' '));
  // The value lookup yields null for an unknown name, which is skipped. A new action that changes
  // the document has to be added to the list above, or it stays enabled in read-only documents.
  for (const QString& n : writing)
    if (QAction* a = actions_.value(n)) a->setEnabled(editable);
  // With no editor there is no format to read, so the check marks keep their last state while the
  // writing actions are already disabled.
  if (e) {
    const QTextCharFormat f = e->currentCharFormat();
    // Weights from demi-bold upwards count as bold, although the bold tool itself sets
    // QFont::Bold.
    actions_["rvActionBold"]->setChecked(f.fontWeight() >= QFont::DemiBold);
    actions_["rvActionItalic"]->setChecked(f.fontItalic());
    // Hidden text is excluded because the hidden tool borrows the underline style for its dots;
    // the underline button must not light up for that.
    actions_["rvActionUnderline"]->setChecked(f.fontUnderline() && !f.boolProperty(rvstyle::Hidden));
    actions_["rvActionStrikeOut"]->setChecked(f.fontStrikeOut());
    actions_["rvActionOverline"]->setChecked(f.fontOverline());
    actions_["rvActionSubscript"]->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSubScript);
    actions_["rvActionSuperscript"]->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    actions_["rvActionHidden"]->setChecked(f.boolProperty(rvstyle::Hidden));
    const Qt::Alignment a = e->textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    actions_["rvActionAlignCenter"]->setChecked(a & Qt::AlignHCenter);
    actions_["rvActionAlignRight"]->setChecked((a & Qt::AlignRight) && !(a & Qt::AlignHCenter));
    actions_["rvActionAlignJustify"]->setChecked(a & Qt::AlignJustify);
    // Left is what remains when no other alignment bit is set, so a paragraph without an explicit
    // alignment also shows as left-aligned.
    actions_["rvActionAlignLeft"]->setChecked(!(a & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify)));
    const QTextList* l = e->textCursor().currentList();
    // Qt's list styles are negative numbers: disc -1, circle -2, square -3, decimal -4, then
    // letters and Roman numerals below that. Greater than ListDecimal therefore means a bullet,
    // and ListDecimal or less means some kind of numbering.
    actions_["rvActionBullets"]->setChecked(l && l->format().style() > QTextListFormat::ListDecimal);
    actions_["rvActionNumbering"]->setChecked(l && l->format().style() <= QTextListFormat::ListDecimal);
    // The loop above has just enabled undo and redo for a writable editor; here they are narrowed
    // to what the history really offers.
    actions_["rvActionUndo"]->setEnabled(editable && e->document()->isUndoAvailable());
    actions_["rvActionRedo"]->setEnabled(editable && e->document()->isRedoAvailable());
  }
  // Lowered before the signal goes out. The combo boxes connected to it raise the flag again for
  // their own writing and lower it when done.
  updating_ = false;
  emit CurrentStyleChanged();
}

// ---- operations ----------------------------------------------------------------------------

bool TrvActionsResource::NewDocument(TRvEditor* e) {
  // The save question comes last in the test and before anything is cleared: answering Cancel, or
  // a save that fails, leaves the document as it was.
  if (!e || e->IsReadOnlyMode() || !CanCloseDoc(e)) return false;
  e->RvDocument()->Clear();
  // Without a file name the next Save asks for one instead of writing over the file that was open
  // before.
  e->RvDocument()->SetFileName({});
  e->setCurrentCharFormat(e->RvDocument()->TextStyleFormat(0));
  if (AfterNew) AfterNew(e);
  return true;
}

bool TrvActionsResource::OpenFile(TRvEditor* e, const QString& path, QString* error) {
  // A read-only document is never replaced by another file.
  if (!e || e->IsReadOnlyMode()) return false;
  // No question about unsaved changes is asked here. The open action calls CanCloseDoc beforehand,
  // and another caller has to do the same if the present text matters.
  Progress(e, QStringLiteral("正在打开文档..."), 0);
  const bool ok = e->RvDocument()->LoadFromFile(path, error);
  // Ended before the result is looked at, so a failed load closes the progress display too.
  Progress(e, {}, 100);
  if (!ok) return false;
  e->setCurrentCharFormat(e->RvDocument()->TextStyleFormat(0));
  if (AfterOpen) AfterOpen(e);
  return true;
}

bool TrvActionsResource::InsertFile(TRvEditor* e, const QString& path, QString* error) {
  if (!e || !e->EditAllowed()) {
    if (error) *error = rvmsg::ProtectedText();
    return false;
  }
  QTextCursor c = e->textCursor();
  if (!e->RvDocument()->InsertFile(path, c, error)) return false;
  // textCursor returned a copy. Handing c back gives the editor the position that c has after the
  // insertion; the picture, table and link insertions do the same.
  e->setTextCursor(c);
  return true;
}

bool TrvActionsResource::SaveAs(TRvEditor* e, const QString& path, QString* error) {
  if (!e || path.isEmpty()) return false;
  // Runs ahead of the writing, so whatever this hook changes in the document is part of the saved
  // file.
  if (BeforeSave) BeforeSave(e);
  QString p = path;
  // The extension is added only where there is none: "plan" becomes "plan.rvf", while "plan.v2"
  // already has the suffix "v2" and stays.
  if (QFileInfo(p).suffix().isEmpty()) p += QStringLiteral(".rvf");
  Progress(e, QStringLiteral("正在保存文档..."), 0);
  const bool ok = e->RvDocument()->SaveToFile(p, error);
  Progress(e, {}, 100);
  return ok;
}

bool TrvActionsResource::Save(TRvEditor* e, QString* error) {
  if (!e) return false;
  QString path = e->RvDocument()->FileName();
  if (path.isEmpty() && AskFileName)
    path = AskFileName(FileKind::SaveAs, rvmsg::SaveAsTitle(), rvmsg::RvfFilter());
  // A cancelled file dialog ends here with false and without an error text. The callers rely on
  // that pair to tell a cancellation from a failure and show no message for it.
  if (path.isEmpty()) return false;
  return SaveAs(e, path, error);
}

bool TrvActionsResource::CanCloseDoc(TRvEditor* e) {
  // True means that the content may be replaced or closed. An unmodified or read-only document
  // passes without a question.
  if (!e || !e->RvDocument()->IsModified() || e->IsReadOnlyMode()) return true;
  // With no AskSave function installed the answer counts as No: the caller goes ahead and the
  // changes are not saved.
  const int answer = AskSave ? AskSave(rvmsg::SaveQuestion(PrintTitle(e))) : int(QMessageBox::No);
  if (answer == QMessageBox::Cancel) return false;
  if (answer != QMessageBox::Yes) return true;
  QString err;
  // Yes lets the caller proceed only if the save succeeds. If the user cancels the file dialog at
  // this point, false is returned quietly, so the unsaved text is kept.
  if (Save(e, &err)) return true;
  if (!err.isEmpty()) Error(err);
  return false;
}

bool TrvActionsResource::Export(TRvEditor* e, const QString& path, QString* error, QStringList* pictures) {
  if (!e || path.isEmpty()) return false;
  Progress(e, QStringLiteral("正在导出..."), 0);
  const bool ok = RvExportHtml(*e->RvDocument(), path, ExportOptions, error, pictures);
  Progress(e, {}, 100);
  return ok;
}

bool TrvActionsResource::InsertPictureFile(TRvEditor* e, const QString& path, QString* error) {
  if (!e) return false;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = rvmsg::CannotRead(path);
    return false;
  }
  QTextCursor c = e->textCursor();
  // At most 64 MiB (67,108,864 bytes) of the file are read into memory; what lies beyond is not
  // passed on.
  if (!e->RvDocument()->InsertPicture(c, f.read(64 * 1024 * 1024), error)) return false;
  e->setTextCursor(c);
  return true;
}

bool TrvActionsResource::InsertTable(TRvEditor* e, int rows, int cols) {
  if (!e || !e->EditAllowed()) return false;
  QTextCursor c = e->textCursor();
  if (!e->RvDocument()->InsertTable(c, rows, cols)) return false;
  e->setTextCursor(c);
  return true;
}

bool TrvActionsResource::FindNext(TRvEditor* e, const QString& text, QTextDocument::FindFlags flags) {
  if (!e || text.isEmpty()) return false;
  QTextCursor hit = e->RvDocument()->Find(text, e->textCursor(), flags);
  if (hit.isNull()) return false;
  // The hit becomes the selection, and that is where the next search starts from. Repeated calls
  // thus step from one match to the next.
  e->setTextCursor(hit);
  return true;
}

bool TrvActionsResource::FindNextAround(TRvEditor* e, const QString& text, QTextDocument::FindFlags flags) {
  if (FindNext(e, text, flags)) return true;
  // FindNext also returns false for a null editor or an empty text, so both are tested again
  // before e is used for the second pass.
  if (!e || text.isEmpty()) return false;
  QTextCursor from(e->document());
  // The second pass starts at the document's beginning, or at its end for a backward search. With
  // the cursor at 20 and the one match at 5, the forward search from 20 misses and the pass from 0
  // finds it.
  if (flags & QTextDocument::FindBackward) from.movePosition(QTextCursor::End);
  QTextCursor hit = e->RvDocument()->Find(text, from, flags);
  if (hit.isNull()) return false;
  e->setTextCursor(hit);
  return true;
}

int TrvActionsResource::ReplaceAll(TRvEditor* e, const QString& text, const QString& with,
                                   QTextDocument::FindFlags flags) {
  return e ? e->RvDocument()->ReplaceAll(text, with, flags) : 0;
}

void TrvActionsResource::ApplyStyleTemplate(TRvEditor* e, int index) {
  if (!e || index < 0 || index >= StyleTemplates.size() || e->IsReadOnlyMode()) return;
  // A copy, so the lambda below does not depend on the list staying unchanged while the document
  // is being edited.
  const TRvStyleTemplate t = StyleTemplates[index];
  // Shared by the paragraph and the character route. Font and size apply only where the template
  // names them, weight and italics only for paragraph templates, and an underline is switched on
  // but not off.
  auto look = [&](QTextCharFormat& f) {
    if (!t.font.isEmpty()) f.setFontFamilies(rvstyle::FontFamiliesFor(t.font));
    if (t.points > 0) f.setFontPointSize(t.points);
    if (!t.charOnly) {
      f.setFontWeight(t.bold ? QFont::Bold : QFont::Normal);
      f.setFontItalic(t.italic);
    }
    if (t.underline) f.setFontUnderline(true);
    f.setForeground(t.color);
  };
  QTextCursor c = e->textCursor();
  // Groups the paragraph and character changes, so that one undo takes back the entire template.
  c.beginEditBlock();
  if (!t.charOnly) {
    e->RvDocument()->ChangeBlockFormat(c, [&](QTextBlockFormat& f) {
      f.setTopMargin(t.spaceBefore);
      f.setBottomMargin(t.spaceAfter);
      f.setHeadingLevel(t.outlineLevel);
    });
    // Widens the range to full paragraphs, because a paragraph template formats all of their text.
    // With paragraphs starting at 0 and 10, a selection from 5 to 12 becomes 0 up to the end of
    // the second paragraph. The user's own cursor c is not moved by this.
    QTextCursor whole = c;
    const int to = c.selectionEnd();
    whole.setPosition(c.selectionStart());
    whole.movePosition(QTextCursor::StartOfBlock);
    whole.setPosition(to, QTextCursor::KeepAnchor);
    whole.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    e->RvDocument()->ChangeCharFormat(whole, look);
  }
  // A character-only template goes to the editor's selection alone. A paragraph template with
  // nothing selected is applied through the editor as well, in addition to the paragraph text done
  // above.
  if (t.charOnly || !c.hasSelection()) e->ChangeCharFormat(look);
  c.endEditBlock();
}

void TrvActionsResource::UseLessonEditorHandlers(std::function<TRvEditor*()> lessonEditor,
                                                 std::function<void()> rebuildSectionList) {
  // The functions are captured by value and lessonEditor is called when a file has been opened, so
  // the lesson editor may be created or replaced after this setup. The editor that took the file
  // is ignored.
  AfterOpen = [lessonEditor, rebuildSectionList](TRvEditor*) {
    TRvEditor* lesson = lessonEditor ? lessonEditor() : nullptr;
    // A plan that is only read is never marked for saving, whatever editor took the file.
    if (!lesson || lesson->IsReadOnlyMode()) return;
    if (rebuildSectionList) rebuildSectionList();
    lesson->RvDocument()->SetModified(true);
  };
  // From now on the paste action goes to the lesson editor, even while another editor has the
  // focus. Paste falls back to the current editor when this function yields null.
  PasteTarget = lessonEditor;
}

void TrvActionsResource::Paste() {
  TRvEditor* target = PasteTarget ? PasteTarget() : nullptr;
  if (!target) target = editor_;
  if (target) target->Paste();
}

void TrvActionsResource::SetDisplayUnit(TRvUnit u) {
  unit_ = u;
  // Without a current editor just the unit is remembered and announced; no document is converted.
  if (TRvEditor* e = editor_) {
    TRvDocument* d = e->RvDocument();
    d->SetUnits(RvDocUnits(u));
    d->SetLayout([&] {
      // The margins are converted while the layout still carries its former units, and the new
      // units are stamped on the copy afterwards. In the reverse order the conversion would start
      // from the wrong unit.
      rvf::Layout l = RvConvertMargins(d->Layout(), RvMarginsInMm(u));
      l.units = RvDocUnits(u);
      return l;
    }());
  }
  emit DisplayUnitChanged(u);
}

void TrvActionsResource::ColorAction(QAction* a, const QString& title, const std::function<QColor()>& initial,
                                     const std::function<void(const QColor&)>& apply) {
  // The lambda outlives this call, so title, initial and apply are captured by copy. The starting
  // colour is computed at the click and thus comes from the text at the cursor at that moment.
  connect(a, &QAction::triggered, this, [=, this] {
    // Every colour goes into the document (text, paragraph, page, cells).
    if (!editor_ || editor_->IsReadOnlyMode() || !PickColor) return;
    // The button stays down while its palette is open.
    a->setChecked(true);
    const QColor c = PickColor(initial(), title);
    a->setChecked(false);
    // An invalid colour stands for a cancelled dialog and leaves the document untouched.
    if (c.isValid()) apply(c);
  });
}

void TrvActionsResource::ToggleList(QTextListFormat::Style style) {
  TRvEditor* e = editor_;
  if (!e || e->IsReadOnlyMode()) return;
  QTextCursor c = e->textCursor();
  if (e->RvDocument()->IsReadOnlyBlock(c.block())) return QApplication::beep();
  c.beginEditBlock();
  // The same style again switches the list off. A different one, such as numbering clicked on a
  // bullet list, goes to the else branch and creates a new list over the selection. The list at
  // the cursor decides for the selection as a whole.
  if (QTextList* l = c.currentList(); l && l->format().style() == style) {
    // Walks the paragraphs that the selection touches, including the one it ends in; those outside
    // a list are passed over.
    for (QTextBlock b = e->document()->findBlock(c.selectionStart());
         b.isValid() && b.position() <= c.selectionEnd(); b = b.next())
      if (b.textList()) b.textList()->remove(b);
    QTextBlockFormat f = c.blockFormat();
    // Qt's remove moves the list's indent onto the paragraph. Setting it to 0 brings the text back
    // to the margin instead of leaving it shifted.
    f.setIndent(0);
    c.setBlockFormat(f);
  } else {
    QTextListFormat lf;
    lf.setStyle(style);
    lf.setIndent(1);
    c.createList(lf);
  }
  c.endEditBlock();
}

void TrvActionsResource::ChangeIndent(int delta) {
  TRvEditor* e = editor_;
  if (!e) return;
  QTextCursor c = e->textCursor();
  // Stops at 0: a margin of 10 reduced by 24 gives 0, not -14.
  e->RvDocument()->ChangeBlockFormat(
      c, [&](QTextBlockFormat& f) { f.setLeftMargin(qMax(0.0, f.leftMargin() + delta)); });
}

void TrvActionsResource::ShowFindDialog(bool replace) {
  // The dialog is built once and used again while it is open. It deletes itself on closing, so
  // findDialog_ has to read as null by the next call for a new one to be built.
  if (!findDialog_) {
    auto* dlg = new QDialog(QApplication::activeWindow());
    dlg->setObjectName(QStringLiteral("RvFindDialog"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    auto* form = new QFormLayout(dlg);
    auto* what = new QLineEdit(dlg);
    what->setObjectName(QStringLiteral("edFind"));
    auto* with = new QLineEdit(dlg);
    with->setObjectName(QStringLiteral("edReplace"));
    auto* matchCase = new QCheckBox(QStringLiteral("区分大小写"), dlg);
    auto* whole = new QCheckBox(QStringLiteral("全字匹配"), dlg);
    auto* up = new QCheckBox(QStringLiteral("向上查找"), dlg);
    form->addRow(QStringLiteral("查找内容："), what);
    form->addRow(QStringLiteral("替换为："), with);
    form->addRow(matchCase);
    form->addRow(whole);
    form->addRow(up);
    auto* buttons = new QHBoxLayout;
    auto* next = new QPushButton(QStringLiteral("查找下一个"), dlg);
    next->setObjectName(QStringLiteral("btnFindNext"));
    // Enter in the text to find finds the next one, in both modes.
    next->setDefault(true);
    auto* one = new QPushButton(QStringLiteral("替换"), dlg);
    one->setObjectName(QStringLiteral("btnReplace"));
    auto* all = new QPushButton(QStringLiteral("全部替换"), dlg);
    all->setObjectName(QStringLiteral("btnReplaceAll"));
    buttons->addWidget(next);
    buttons->addWidget(one);
    buttons->addWidget(all);
    form->addRow(buttons);
    // Read at each click, so a changed check box counts for the very next search. The lambda
    // copies the widget pointers, since the local variables end with this function.
    auto flags = [=] {
      QTextDocument::FindFlags f;
      if (matchCase->isChecked()) f |= QTextDocument::FindCaseSensitively;
      if (whole->isChecked()) f |= QTextDocument::FindWholeWords;
      if (up->isChecked()) f |= QTextDocument::FindBackward;
      return f;
    };
    // A find goes round the document: past its end it goes on from the start. Only a text the
    // document does not hold at all is answered, and that is an answer, not a fault.
    connect(next, &QPushButton::clicked, this, [=, this] {
      if (!FindNextAround(editor_, what->text(), flags())) Info(rvmsg::NotFound(what->text()));
    });
    connect(one, &QPushButton::clicked, this, [=, this] {
      TRvEditor* e = editor_;
      if (!e || !with->isVisible()) return;
      QTextCursor c = e->textCursor();
      // Replaces only when the selection already is the text to find, then moves on. The first
      // press on unselected text therefore just selects a match, and the second one replaces it
      // and selects the next. That way the user sees what is about to be changed.
      if (c.hasSelection() &&
          c.selectedText().compare(what->text(),
                                   matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0 &&
          e->EditAllowed())
        c.insertText(with->text());
      if (!FindNextAround(e, what->text(), flags())) Info(rvmsg::NotFound(what->text()));
    });
    connect(all, &QPushButton::clicked, this, [=, this] {
      // Only the replace dialog replaces, and only with the text the user sees in it.
      if (!with->isVisible()) return;
      const int n = ReplaceAll(editor_, what->text(), with->text(), flags());
      // Zero replacements, which is also the result without an editor, are reported as "not
      // found".
      Info(n ? rvmsg::Replaced(n) : rvmsg::NotFound(what->text()));
    });
    findDialog_ = dlg;
  }
  QDialog* dlg = static_cast<QDialog*>(findDialog_.data());
  dlg->setWindowTitle(replace ? QStringLiteral("替换") : QStringLiteral("查找"));
  // One dialog for both: the find shows no replacement and offers nothing that replaces.
  auto* form = qobject_cast<QFormLayout*>(dlg->layout());
  // The widgets are fetched by object name because their pointers were local to the branch that
  // built the dialog. Renaming edReplace or the buttons there would stop the two modes from
  // switching.
  if (auto* with = dlg->findChild<QWidget*>(QStringLiteral("edReplace"))) {
    with->setVisible(replace);
    if (form) form->setRowVisible(with, replace);
  }
  for (const char* n : {"btnReplace", "btnReplaceAll"})
    if (auto* b = dlg->findChild<QWidget*>(QString::fromLatin1(n))) b->setVisible(replace);
  // Hiding or showing the replacement row changes the height needed, so a dialog that is reused is
  // fitted again.
  dlg->adjustSize();
  dlg->show();
  dlg->raise();
  dlg->activateWindow();
}

void TrvActionsResource::ShowSymbols() {
  TRvEditor* e = editor_;
  if (!e) return;
  QDialog dlg(QApplication::activeWindow());
  dlg.setObjectName(QStringLiteral("RvSymbolDialog"));
  dlg.setWindowTitle(QStringLiteral("特殊字符"));
  auto* grid = new QGridLayout(&dlg);
  const QString symbols = QStringLiteral("©®™°±×÷§¶•…—–‰€£¥←↑→↓√∞≈≠≤≥αβγδπΩ①②③④⑤⑥⑦⑧⑨⑩★☆○●△▲□■※");
  // Goes by UTF-16 units, one button each. This holds as long as the string has only characters of
  // a single unit; an emoji, for instance, would be split into two broken halves.
  for (int i = 0; i < symbols.size(); ++i) {
    auto* b = new QToolButton(&dlg);
    b->setText(symbols.mid(i, 1));
    b->setAutoRaise(true);
    // Twelve buttons to a row: the symbol with index 25 goes to row 2, column 1, both counted from
    // 0.
    grid->addWidget(b, i / 12, i % 12);
    connect(b, &QToolButton::clicked, &dlg, [e, s = symbols.mid(i, 1)] {
      // The dialog stays open after a click, so several symbols can be inserted in turn, and the
      // permission is asked again for each one because it depends on where the cursor is.
      if (e->EditAllowed()) e->insertPlainText(s);
    });
  }
  dlg.exec();
}

// ---- tool bar widgets ----------------------------------------------------------------------

QFontComboBox* TrvActionsResource::CreateFontBox(QWidget* parent) {
  auto* box = new QFontComboBox(parent);
  box->setObjectName(QStringLiteral("cmbFont"));
  box->setEditable(true);
  // Without a completer a typed name stays as typed and is not extended to some other installed
  // font.
  box->setCompleter(nullptr);
  connect(box, &QComboBox::textActivated, this, [this, box](const QString& name) {
    if (updating_ || !editor_) return;
    // The typed name must match a listed font in full, though not in upper and lower case. An
    // unknown one beeps and the text keeps its font.
    if (box->findText(name, Qt::MatchFixedString) < 0) return QApplication::beep();
    editor_->ChangeCharFormat([&](QTextCharFormat& f) { f.setFontFamilies(rvstyle::FontFamiliesFor(name)); });
    // Gives the keyboard back to the text, so typing goes on in the new font.
    editor_->setFocus();
  });
  connect(this, &TrvActionsResource::CurrentStyleChanged, box, [this, box] {
    if (!editor_) return;
    const QStringList fams = editor_->currentCharFormat().fontFamilies().toStringList();
    updating_ = true;
    // The first family stands for the whole fallback list. When the format names no family, the
    // box keeps what it showed.
    if (!fams.isEmpty()) box->setCurrentFont(QFont(fams.first()));
    updating_ = false;
  });
  return box;
}

QComboBox* TrvActionsResource::CreateSizeBox(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QStringLiteral("cmbFontSize"));
  box->setEditable(true);
  for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
    box->addItem(QString::number(s));
  connect(box, &QComboBox::textActivated, this, [this](const QString& text) {
    if (updating_ || !editor_) return;
    bool ok = false;
    const double pt = text.trimmed().toDouble(&ok);
    // Accepts numbers that are not in the list, such as 12.5. Text that is no number, or a size
    // outside 1 to 1638, beeps; the grow and shrink actions keep to the same limits.
    if (!ok || pt < 1 || pt > 1638) return QApplication::beep();
    editor_->ChangeCharFormat([&](QTextCharFormat& f) { f.setFontPointSize(pt); });
    editor_->setFocus();
  });
  connect(this, &TrvActionsResource::CurrentStyleChanged, box, [this, box] {
    if (!editor_) return;
    updating_ = true;
    // Written as text and not chosen by index, so a size missing from the list, such as 13, can be
    // shown too.
    box->setEditText(QString::number(editor_->currentCharFormat().fontPointSize()));
    updating_ = false;
  });
  return box;
}

QComboBox* TrvActionsResource::CreateUnitsBox(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QStringLiteral("cmbUnits"));
  box->addItems(RvUnitNames());
  // The enum value serves as the row number, here and in the two handlers below, so RvUnitNames
  // has to list the units in the order of TRvUnit.
  box->setCurrentIndex(int(unit_));
  // The activated signal comes from a user's choice and not from setCurrentIndex. The handler
  // below can therefore follow a unit change without setting off another one.
  connect(box, &QComboBox::activated, this, [this](int i) { SetDisplayUnit(TRvUnit(i)); });
  connect(this, &TrvActionsResource::DisplayUnitChanged, box,
          [box](TRvUnit u) { box->setCurrentIndex(int(u)); });
  return box;
}

QComboBox* TrvActionsResource::CreateStyleBox(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QStringLiteral("cmbStyles"));
  // The rows are copied when the box is created, and the row number is later used as an index into
  // StyleTemplates. Reordering the templates afterwards would make the rows apply the wrong ones.
  for (const TRvStyleTemplate& t : StyleTemplates) box->addItem(t.name);
  connect(box, &QComboBox::activated, this, [this](int i) { ApplyStyleTemplate(editor_, i); });
  return box;
}

QMenu* TrvActionsResource::CreateTableSizeMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("pmFakeDropDown"));
  auto* grid = new TRvTableSizeGrid(menu);
  auto* wa = new QWidgetAction(menu);
  wa->setDefaultWidget(grid);
  menu->addAction(wa);
  connect(grid, &TRvTableSizeGrid::SizeChosen, menu, [this, menu](int r, int c) {
    // A click inside an embedded widget does not close the menu by itself. Where the menu is set
    // to delete itself on closing, Qt defers the deletion, so this handler can still finish.
    menu->close();
    InsertTable(editor_, r, c);
  });
  return menu;
}

QToolBar* TrvActionsResource::CreateToolBar(Bar bar, QWidget* parent) {
  auto* tb = new QToolBar(parent);
  auto add = [&](std::initializer_list<const char*> names) {
    for (const char* n : names) {
      // An empty name stands for a separator, and a name without an action is left out.
      if (!*n)
        tb->addSeparator();
      else if (QAction* a = Action(QString::fromLatin1(n)))
        tb->addAction(a);
    }
  };
  switch (bar) {
    case Bar::Main:
      tb->setObjectName(QStringLiteral("Main"));
      add({"rvActionOpen",
           "rvActionInsertFile",
           "rvActionSaveAs",
           "rvActionExport",
           "",
           "rvActionPrintPreview",
           "rvActionQuickPrint",
           "",
           "rvActionFind",
           "rvActionReplace",
           "",
           "rvActionCut",
           "rvActionCopy",
           "rvActionPaste",
           "",
           "rvActionUndo",
           "rvActionRedo",
           "",
           "rvActionInsertPicture",
           "rvActionInsertTable",
           "rvActionInsertHyperlink",
           "rvActionInsertSymbol"});
      // The table button's drop-down offers the table-size grid.
      if (auto* b = qobject_cast<QToolButton*>(
              tb->widgetForAction(Action(QStringLiteral("rvActionInsertTable"))))) {
        // The arrow part opens this grid, while the button's main part still triggers the action,
        // which shows a grid at the text cursor.
        b->setMenu(CreateTableSizeMenu(b));
        b->setPopupMode(QToolButton::MenuButtonPopup);
      }
      break;
    case Bar::Formatting:
      tb->setObjectName(QStringLiteral("Formatting"));
      tb->addWidget(CreateFontBox(tb));
      tb->addWidget(CreateSizeBox(tb));
      add({"rvActionBold",
           "rvActionItalic",
           "rvActionUnderline",
           "rvActionStrikeOut",
           "rvActionOverline",
           "rvActionSubscript",
           "rvActionSuperscript",
           "rvActionHidden",
           "",
           "rvActionFontGrow",
           "rvActionFontShrink",
           "",
           "rvActionColor",
           "rvActionFontBackColor",
           "",
           "rvActionAlignLeft",
           "rvActionAlignCenter",
           "rvActionAlignRight",
           "rvActionAlignJustify",
           "",
           "rvActionBullets",
           "rvActionNumbering",
           "rvActionIndentDec",
           "rvActionIndentInc",
           "",
           "rvActionParaColor"});
      break;
    case Bar::Table:
      tb->setObjectName(QStringLiteral("Table"));
      add({"rvActionTableInsertRowsAbove", "rvActionTableInsertRowsBelow", "rvActionTableInsertColLeft",
           "rvActionTableInsertColRight", "", "rvActionTableDeleteRows", "rvActionTableDeleteCols", "",
           "rvActionTableMergeCells"});
      break;
    case Bar::CellBorders:
      tb->setObjectName(QStringLiteral("Cell Borders"));
      add({"rvActionTableCellColor", "rvActionTableCellBorder", "rvActionTableNoBorder"});
      break;
    case Bar::Font:
      tb->setObjectName(QStringLiteral("Font"));
      tb->addWidget(CreateStyleBox(tb));
      break;
    case Bar::Units:
      tb->setObjectName(QStringLiteral("tbUnits"));
      tb->addWidget(CreateUnitsBox(tb));
      break;
  }
  tb->setWindowTitle(tb->objectName());
  return tb;
}

QMenu* TrvActionsResource::CreatePopupMenu(QWidget* parent) {
  auto* m = new QMenu(parent);
  m->setObjectName(QStringLiteral("RVAPopupMenu1"));
  // The names are added without the test for a missing action that the tool bars make, so they
  // have to be ones that Build registers.
  for (const char* n : {"rvActionCut", "rvActionCopy", "rvActionPaste", "", "rvActionInsertHyperlink",
                        "rvActionFonts", "", "rvActionTableInsertRowsBelow", "rvActionTableInsertColRight",
                        "rvActionTableDeleteRows", "rvActionTableDeleteCols", "rvActionTableMergeCells"}) {
    if (!*n)
      m->addSeparator();
    else
      m->addAction(Action(QString::fromLatin1(n)));
  }
  return m;
}

// ---- the action list -----------------------------------------------------------------------

void TrvActionsResource::Build() {
  // editor_ is read at the click and not at registration, so one action serves whichever editor is
  // current; with none, the click does nothing. The function is copied into the connection because
  // it has to outlive Build.
  auto onEditor = [this](QAction* a, std::function<void(TRvEditor*)> f) {
    connect(a, &QAction::triggered, this, [this, f] {
      if (TRvEditor* e = editor_) f(e);
    });
  };
  // A false result without a text is a cancellation and stays silent; only a failure that comes
  // with an explanation reaches the user.
  auto report = [this](bool ok, const QString& err) {
    if (!ok && !err.isEmpty()) Error(err);
  };
  // The common path of the file actions: ask for a name, stop if it is empty, run the operation
  // and report its error. The run functions therefore receive a path that is not empty and an
  // error string ready to be filled.
  auto fileAction = [=, this](const char* name, const QString& text, FileKind kind, const QString& title,
                              std::function<bool(TRvEditor*, const QString&, QString*)> run,
                              const QString& hint = {}) {
    QAction* a = Add(name, text, hint);
    onEditor(a, [=, this](TRvEditor* e) {
      const QString path = AskFileName ? AskFileName(kind, title, Filter(kind)) : QString();
      if (path.isEmpty()) return;
      QString err;
      report(run(e, path, &err), err);
    });
    return a;
  };

  onEditor(Add("rvActionNew", QStringLiteral("新建"), QStringLiteral("新建文档")),
           [this](TRvEditor* e) { NewDocument(e); });
  // The file is picked first and the unsaved changes are asked about second. If that question is
  // cancelled, the short-circuit keeps OpenFile from running, and the empty error text means no
  // message.
  fileAction(
      "rvActionOpen", QStringLiteral("打开..."), FileKind::Open, QStringLiteral("打开文档"),
      [this](TRvEditor* e, const QString& p, QString* err) { return CanCloseDoc(e) && OpenFile(e, p, err); });
  fileAction("rvActionInsertFile", QStringLiteral("插入文件..."), FileKind::InsertFile,
             QStringLiteral("插入文件"),
             [this](TRvEditor* e, const QString& p, QString* err) { return InsertFile(e, p, err); });
  onEditor(Add("rvActionSave", QStringLiteral("保存"), rvmsg::SaveAsTitle()), [=, this](TRvEditor* e) {
    QString err;
    report(Save(e, &err), err);
  });
  fileAction(
      "rvActionSaveAs", QStringLiteral("另存为..."), FileKind::SaveAs, rvmsg::SaveAsTitle(),
      [this](TRvEditor* e, const QString& p, QString* err) { return SaveAs(e, p, err); },
      rvmsg::SaveAsTitle());
  fileAction("rvActionExport", QStringLiteral("导出..."), FileKind::Export, QStringLiteral("导出为HTML"),
             [this](TRvEditor* e, const QString& p, QString* err) { return Export(e, p, err); });
  onEditor(Add("rvActionPrintPreview", QStringLiteral("打印预览")),
           [this](TRvEditor* e) { RvPrintPreview(*e->RvDocument(), PrintTitle(e), e->window()); });
  onEditor(Add("rvActionQuickPrint", QStringLiteral("快速打印")), [=, this](TRvEditor* e) {
    QString err;
    Progress(e, QStringLiteral("正在打印..."), 0);
    const bool ok = RvQuickPrint(*e->RvDocument(), PrintTitle(e), &err);
    // Progress ends before the report, so an error box does not appear over a bar that is still
    // running.
    Progress(e, {}, 100);
    report(ok, err);
  });
  onEditor(Add("rvActionPrint", QStringLiteral("打印...")), [=, this](TRvEditor* e) {
    QString err;
    report(RvPrintWithDialog(*e->RvDocument(), PrintTitle(e), e->window(), &err), err);
  });
  connect(Add("rvActionFind", QStringLiteral("查找...")), &QAction::triggered, this,
          [this] { ShowFindDialog(false); });
  connect(Add("rvActionReplace", QStringLiteral("替换...")), &QAction::triggered, this,
          [this] { ShowFindDialog(true); });
  onEditor(Add("rvActionCut", QStringLiteral("剪切")), [](TRvEditor* e) { e->Cut(); });
  onEditor(Add("rvActionCopy", QStringLiteral("复制")), [](TRvEditor* e) { e->copy(); });
  // Not routed through onEditor: Paste may have a target of its own, which works even when no
  // editor is current.
  connect(Add("rvActionPaste", QStringLiteral("粘贴")), &QAction::triggered, this, [this] { Paste(); });
  onEditor(Add("rvActionSelectAll", QStringLiteral("全选")), [](TRvEditor* e) { e->selectAll(); });
  // A read-only editor still takes undo and redo from Qt; they would change what it only shows.
  onEditor(Add("rvActionUndo", QStringLiteral("撤销")), [](TRvEditor* e) {
    if (!e->IsReadOnlyMode()) e->undo();
  });
  onEditor(Add("rvActionRedo", QStringLiteral("重做")), [](TRvEditor* e) {
    if (!e->IsReadOnlyMode()) e->redo();
  });
  fileAction("rvActionInsertPicture", QStringLiteral("插入图片..."), FileKind::Picture,
             QStringLiteral("插入图片"),
             [this](TRvEditor* e, const QString& p, QString* err) { return InsertPictureFile(e, p, err); });
  onEditor(Add("rvActionInsertTable", QStringLiteral("插入表格...")), [this](TRvEditor* e) {
    // popup returns at once, so the menu has to live on the heap; it is made anew for each use and
    // deletes itself on closing.
    QMenu* m = CreateTableSizeMenu(e);
    m->setAttribute(Qt::WA_DeleteOnClose);
    m->popup(e->mapToGlobal(e->cursorRect().bottomLeft()));
  });
  onEditor(Add("rvActionInsertHyperlink", QStringLiteral("插入超链接...")), [this](TRvEditor* e) {
    QString text = e->textCursor().selectedText(), target;
    if (!AskHyperlink || !AskHyperlink(&text, &target)) return;
    if (!e->EditAllowed()) return QApplication::beep();
    QTextCursor c = e->textCursor();
    // An unchanged text is passed on as empty, which lets InsertHyperlink tell "link the selection
    // as it stands" from a caption typed by the user.
    if (c.hasSelection() && text == c.selectedText()) text.clear();
    e->RvDocument()->InsertHyperlink(c, text, target);
    e->setTextCursor(c);
  });
  connect(Add("rvActionInsertSymbol", QStringLiteral("特殊字符...")), &QAction::triggered, this,
          [this] { ShowSymbols(); });
  onEditor(Add("rvActionInsertPageBreak", QStringLiteral("插入分页符")), [](TRvEditor* e) {
    if (!e->EditAllowed()) return QApplication::beep();
    QTextCursor c = e->textCursor();
    e->RvDocument()->InsertPageBreak(c);
    e->setTextCursor(c);
  });

  // Fonts: the standard action edits the current text style's look, the advanced one everything.
  onEditor(Add("rvActionFonts", QStringLiteral("字体 (Standard)")), [](TRvEditor* e) {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, e->currentFont(), e->window());
    // Takes over only the properties that the chosen font sets explicitly, so the others in the
    // text stay as they are; the advanced action below copies the complete font.
    if (ok)
      e->ChangeCharFormat(
          [&](QTextCharFormat& c) { c.setFont(f, QTextCharFormat::FontPropertiesSpecifiedOnly); });
  });
  onEditor(Add("rvActionFontEx", QStringLiteral("字体 (Advanced)")), [](TRvEditor* e) {
    bool ok = false;
    const QFont f =
        QFontDialog::getFont(&ok, e->currentFont(), e->window(), QString(), QFontDialog::DontUseNativeDialog);
    if (ok) e->ChangeCharFormat([&](QTextCharFormat& c) { c.setFont(f); });
  });
  auto toggle = [&](const char* name, const QString& text, std::function<void(QTextCharFormat&, bool)> set) {
    QAction* a = Add(name, text, {}, true);
    connect(a, &QAction::triggered, this, [this, set](bool on) {
      // The value of on is the state the button has after the click, so set receives the wanted
      // state and does not need to look at the text.
      if (updating_ || !editor_) return;
      if (!editor_->ChangeCharFormat([&](QTextCharFormat& f) { set(f, on); })) QApplication::beep();
      // Qt has already flipped the button. Reading the state back from the editor corrects it when
      // the change was refused, and updates related buttons as well.
      RefreshStates();
    });
  };
  toggle("rvActionBold", QStringLiteral("粗体"),
         [](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
  toggle("rvActionItalic", QStringLiteral("斜体"), [](QTextCharFormat& f, bool on) { f.setFontItalic(on); });
  toggle("rvActionUnderline", QStringLiteral("下划线"),
         [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); });
  toggle("rvActionStrikeOut", QStringLiteral("删除线"),
         [](QTextCharFormat& f, bool on) { f.setFontStrikeOut(on); });
  toggle("rvActionOverline", QStringLiteral("上划线"),
         [](QTextCharFormat& f, bool on) { f.setFontOverline(on); });
  // Subscript and superscript write the same property, so switching one on replaces the other, and
  // the refresh in toggle clears the other button.
  toggle("rvActionSubscript", QStringLiteral("下标"), [](QTextCharFormat& f, bool on) {
    f.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
  });
  toggle("rvActionSuperscript", QStringLiteral("上标"), [](QTextCharFormat& f, bool on) {
    f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
  });
  toggle("rvActionHidden", QStringLiteral("隐藏文字"), [](QTextCharFormat& f, bool on) {
    // Hidden text is marked by a custom property, with a dotted underline as its visible sign.
    // Switching it off removes both and leaves the text without an underline.
    if (on) {
      f.setProperty(rvstyle::Hidden, true);
      f.setUnderlineStyle(QTextCharFormat::DotLine);
    } else {
      f.clearProperty(rvstyle::Hidden);
      f.setUnderlineStyle(QTextCharFormat::NoUnderline);
    }
  });
  auto grow = [this](int delta) {
    if (!editor_) return;
    editor_->ChangeCharFormat([&](QTextCharFormat& f) {
      // A format without a point size counts as 10, so growing gives 11 and shrinking 9. The
      // result is held between 1 and 1638.
      const double pt = f.fontPointSize() > 0 ? f.fontPointSize() : 10;
      f.setFontPointSize(qBound(1.0, pt + delta, 1638.0));
    });
  };
  connect(Add("rvActionFontGrow", QStringLiteral("增大字号"), QStringLiteral("字号增大一磅")),
          &QAction::triggered, this, [grow] { grow(1); });
  connect(Add("rvActionFontShrink", QStringLiteral("减小字号"), QStringLiteral("字号减小一磅")),
          &QAction::triggered, this, [grow] { grow(-1); });

  auto current = [this] { return editor_ ? editor_->currentCharFormat() : QTextCharFormat(); };
  QAction* color = Add("rvActionColor", QStringLiteral("文字颜色..."), {}, true);
  ColorAction(
      color, QStringLiteral("文字颜色"), [=] { return current().foreground().color(); },
      [this](const QColor& c) {
        editor_->ChangeCharFormat([&](QTextCharFormat& f) { f.setForeground(c); });
      });
  QAction* back = Add("rvActionFontBackColor", QStringLiteral("文字背景色..."), {}, true);
  ColorAction(
      back, QStringLiteral("文字背景色"), [=] { return current().background().color(); },
      [this](const QColor& c) {
        editor_->ChangeCharFormat([&](QTextCharFormat& f) { f.setBackground(c); });
      });
  QAction* para = Add("rvActionParaColor", QStringLiteral("段落颜色..."), {}, true);
  ColorAction(
      para, QStringLiteral("段落颜色"),
      [this] { return editor_ ? editor_->textCursor().blockFormat().background().color() : QColor(); },
      [this](const QColor& c) {
        QTextCursor cur = editor_->textCursor();
        editor_->RvDocument()->ChangeBlockFormat(cur, [&](QTextBlockFormat& f) { f.setBackground(c); });
      });
  QAction* page = Add("rvActionBackColor", QStringLiteral("背景颜色..."), {}, true);
  ColorAction(
      page, QStringLiteral("背景颜色"),
      [this] { return editor_ ? editor_->RvDocument()->Background() : QColor(); },
      [this](const QColor& c) {
        editor_->RvDocument()->SetBackground(c);
        // Marked as modified here, so that a document where just the page colour was changed still
        // brings up the save question.
        editor_->RvDocument()->SetModified(true);
      });

  // An action group is exclusive by default: checking one alignment unchecks the other three.
  auto* aligns = new QActionGroup(this);
  // AlignAbsolute makes left and right mean the physical side. Without it, Qt swaps them in
  // right-to-left paragraphs.
  const std::pair<const char*, std::pair<QString, Qt::Alignment>> alignList[] = {
      {"rvActionAlignLeft", {QStringLiteral("左对齐"), Qt::AlignLeft | Qt::AlignAbsolute}},
      {"rvActionAlignCenter", {QStringLiteral("居中"), Qt::AlignHCenter}},
      {"rvActionAlignRight", {QStringLiteral("右对齐"), Qt::AlignRight | Qt::AlignAbsolute}},
      {"rvActionAlignJustify", {QStringLiteral("两端对齐"), Qt::AlignJustify}},
  };
  for (const auto& [name, def] : alignList) {
    QAction* a = Add(name, def.first, {}, true);
    aligns->addAction(a);
    const Qt::Alignment al = def.second;
    onEditor(a, [al](TRvEditor* e) {
      QTextCursor c = e->textCursor();
      e->RvDocument()->ChangeBlockFormat(c, [&](QTextBlockFormat& f) { f.setAlignment(al); });
    });
  }
  connect(Add("rvActionBullets", QStringLiteral("项目符号"), {}, true), &QAction::triggered, this, [this] {
    ToggleList(QTextListFormat::ListDisc);
    // The click has flipped the button even if ToggleList refused the change, so the state is read
    // back from the text; numbering does likewise.
    RefreshStates();
  });
  connect(Add("rvActionNumbering", QStringLiteral("编号"), {}, true), &QAction::triggered, this, [this] {
    ToggleList(QTextListFormat::ListDecimal);
    RefreshStates();
  });
  connect(Add("rvActionIndentDec", QStringLiteral("减少缩进")), &QAction::triggered, this,
          [this] { ChangeIndent(-24); });
  connect(Add("rvActionIndentInc", QStringLiteral("增加缩进")), &QAction::triggered, this,
          [this] { ChangeIndent(24); });

  // Tables.
  auto tableAction = [&](const char* name, const QString& text, std::function<bool(QTextCursor&)> run) {
    onEditor(Add(name, text), [run](TRvEditor* e) {
      if (e->IsReadOnlyMode()) return;
      QTextCursor c = e->textCursor();
      // A false result, for instance from an operation that does not fit the cursor's place, is
      // answered with a beep and no message.
      if (!run(c)) QApplication::beep();
    });
  };
  tableAction("rvActionTableInsertRowsAbove", QStringLiteral("在上方插入行"),
              [](QTextCursor& c) { return TRvDocument::InsertRows(c, false); });
  tableAction("rvActionTableInsertRowsBelow", QStringLiteral("在下方插入行"),
              [](QTextCursor& c) { return TRvDocument::InsertRows(c, true); });
  tableAction("rvActionTableInsertColLeft", QStringLiteral("在左侧插入列"),
              [](QTextCursor& c) { return TRvDocument::InsertColumns(c, false); });
  tableAction("rvActionTableInsertColRight", QStringLiteral("在右侧插入列"),
              [](QTextCursor& c) { return TRvDocument::InsertColumns(c, true); });
  tableAction("rvActionTableDeleteRows", QStringLiteral("删除行"),
              [](QTextCursor& c) { return TRvDocument::DeleteRows(c); });
  tableAction("rvActionTableDeleteCols", QStringLiteral("删除列"),
              [](QTextCursor& c) { return TRvDocument::DeleteColumns(c); });
  tableAction("rvActionTableMergeCells", QStringLiteral("合并单元格"),
              [](QTextCursor& c) { return TRvDocument::MergeCells(c); });
  QAction* cellColor = Add("rvActionTableCellColor", QStringLiteral("单元格颜色..."), {}, true);
  // The palette starts at white here, and at black for the border below, regardless of the colours
  // the cell has at present.
  ColorAction(
      cellColor, QStringLiteral("单元格颜色"), [] { return QColor(Qt::white); },
      [this](const QColor& c) {
        QTextCursor cur = editor_->textCursor();
        TRvDocument::SetCellBackground(cur, c);
      });
  QAction* cellBorder = Add("rvActionTableCellBorder", QStringLiteral("单元格边框颜色..."), {}, true);
  ColorAction(
      cellBorder, QStringLiteral("单元格边框"), [] { return QColor(Qt::black); },
      [this](const QColor& c) {
        QTextCursor cur = editor_->textCursor();
        TRvDocument::SetCellBorder(cur, 1, c);
      });
  onEditor(Add("rvActionTableNoBorder", QStringLiteral("无边框")), [](TRvEditor* e) {
    if (e->IsReadOnlyMode()) return;
    QTextCursor cur = e->textCursor();
    // Same call as the border colour action, with width 0 instead of 1.
    TRvDocument::SetCellBorder(cur, 0, Qt::black);
  });

  actions_["rvActionCut"]->setShortcut(QKeySequence::Cut);
  actions_["rvActionCopy"]->setShortcut(QKeySequence::Copy);
  actions_["rvActionPaste"]->setShortcut(QKeySequence::Paste);
  actions_["rvActionUndo"]->setShortcut(QKeySequence::Undo);
  actions_["rvActionRedo"]->setShortcut(QKeySequence::Redo);
  actions_["rvActionBold"]->setShortcut(QKeySequence::Bold);
  actions_["rvActionItalic"]->setShortcut(QKeySequence::Italic);
  actions_["rvActionUnderline"]->setShortcut(QKeySequence::Underline);
  actions_["rvActionFind"]->setShortcut(QKeySequence::Find);
  actions_["rvActionSave"]->setShortcut(QKeySequence::Save);
  // Has to follow the last Add. An action registered later would keep Qt's default, where a
  // shortcut works in the whole window, and two editors in one window could then compete for a
  // key.
  for (QAction* a : actions_) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  SetThemeIcons();
  // Must come after the registrations: the refresh indexes actions_ directly and uses the result
  // without a null test.
  RefreshStates();
}

void TrvActionsResource::SetThemeIcons() {
  // The desktop's pictures (the first name its icon theme has), so that the tool bars show icons
  // rather than captions and keep every tool within the window's width.
  static const struct {
    const char* action;
    // Where one name is given, the second pointer is null, and the loop below stops at it.
    const char* names[2];  // the first name the theme has; a second one where themes differ
  } icons[] = {
      {"rvActionNew", {"document-new"}},
      {"rvActionOpen", {"document-open"}},
      {"rvActionInsertFile", {"document-import", "insert-text"}},
      {"rvActionSave", {"document-save"}},
      {"rvActionSaveAs", {"document-save-as"}},
      {"rvActionExport", {"document-export"}},
      {"rvActionPrintPreview", {"document-print-preview"}},
      {"rvActionQuickPrint", {"document-print-direct", "document-print"}},
      {"rvActionPrint", {"document-print"}},
      {"rvActionFind", {"edit-find"}},
      {"rvActionReplace", {"edit-find-replace"}},
      {"rvActionCut", {"edit-cut"}},
      {"rvActionCopy", {"edit-copy"}},
      {"rvActionPaste", {"edit-paste"}},
      {"rvActionSelectAll", {"edit-select-all"}},
      {"rvActionUndo", {"edit-undo"}},
      {"rvActionRedo", {"edit-redo"}},
      {"rvActionInsertPicture", {"insert-image"}},
      {"rvActionInsertTable", {"insert-table", "table"}},
      {"rvActionInsertHyperlink", {"insert-link"}},
      {"rvActionInsertSymbol", {"format-text-symbol", "character-set"}},
      {"rvActionInsertPageBreak", {"insert-page-break"}},
      {"rvActionFonts", {"preferences-desktop-font"}},
      {"rvActionFontEx", {"preferences-desktop-font"}},
      {"rvActionBold", {"format-text-bold"}},
      {"rvActionItalic", {"format-text-italic"}},
      {"rvActionUnderline", {"format-text-underline"}},
      {"rvActionStrikeOut", {"format-text-strikethrough"}},
      {"rvActionOverline", {"format-text-overline"}},
      {"rvActionSubscript", {"format-text-subscript"}},
      {"rvActionSuperscript", {"format-text-superscript"}},
      {"rvActionHidden", {"view-hidden"}},
      {"rvActionFontGrow", {"format-font-size-more"}},
      {"rvActionFontShrink", {"format-font-size-less"}},
      {"rvActionColor", {"format-text-color"}},
      {"rvActionFontBackColor", {"format-text-background-color", "format-fill-color"}},
      {"rvActionParaColor", {"color-fill", "fill-color"}},
      {"rvActionBackColor", {"paper-color", "color-fill"}},
      {"rvActionAlignLeft", {"format-justify-left"}},
      {"rvActionAlignCenter", {"format-justify-center"}},
      {"rvActionAlignRight", {"format-justify-right"}},
      {"rvActionAlignJustify", {"format-justify-fill"}},
      {"rvActionBullets", {"format-list-unordered"}},
      {"rvActionNumbering", {"format-list-ordered"}},
      {"rvActionIndentDec", {"format-indent-less"}},
      {"rvActionIndentInc", {"format-indent-more"}},
      {"rvActionTableInsertRowsAbove", {"edit-table-insert-row-above"}},
      {"rvActionTableInsertRowsBelow", {"edit-table-insert-row-below"}},
      {"rvActionTableInsertColLeft", {"edit-table-insert-column-left"}},
      {"rvActionTableInsertColRight", {"edit-table-insert-column-right"}},
      {"rvActionTableDeleteRows", {"edit-table-delete-row"}},
      {"rvActionTableDeleteCols", {"edit-table-delete-column"}},
      {"rvActionTableMergeCells", {"edit-table-cell-merge"}},
      {"rvActionTableCellColor", {"format-fill-color", "fill-color"}},
      {"rvActionTableCellBorder", {"format-border-style", "format-stroke-color"}},
      {"rvActionTableNoBorder", {"format-border-set-none"}},
  };
  for (const auto& i : icons) {
    QAction* a = Action(QString::fromLatin1(i.action));
    if (!a) continue;
    for (const char* n : i.names) {
      if (!n) break;
      const QString name = QString::fromLatin1(n);
      // Moves on to the second name when the theme lacks the first: inserting a file takes
      // "document-import" if present, otherwise "insert-text". If neither exists, the action has
      // no icon and a tool bar shows its caption.
      if (!QIcon::hasThemeIcon(name)) continue;
      a->setIcon(QIcon::fromTheme(name));
      break;
    }
  }
  // Comes after the loop, so the drawn picture is used only when the theme supplied none.
  if (QAction* overline = Action(QStringLiteral("rvActionOverline")); overline && overline->icon().isNull())
    overline->setIcon(QIcon(new TOverlineIconEngine));
}
