/*
 * Builds the program's window around a writing pane and ties it to the action module, which does
 * the opening, saving and asking. StartQuillon makes the module, then the window that borrows a
 * pointer to it, then installs the module's callbacks, and opens the document last, when dialogs
 * and section list are ready to respond. File name and modified state live in the document; the
 * caption is worked out from them again at each change.
 */
#include "Unit3Unicode.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
#include <QScreen>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "QuillonApp.h"
#include "TRvDocument.h"
#include "TRvEditor.h"
#include "TRvLessonPane.h"
#include "UnitFunctionsUi.h"
#include "dmActionsAlpha.h"
#include "uFileDialog.h"

namespace quillon {

TfrmPreTaskInfoLesson_new::TfrmPreTaskInfoLesson_new(TrvActionsResource* actions, QWidget* parent)
    : QWidget(parent), actions_(actions) {
  setObjectName(QStringLiteral("frmPreTaskInfoLesson_new"));
  setWindowTitle(QStringLiteral("文档信息"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  Pane = new TRvLessonPane(actions, QStringLiteral("章节"), this);
  root->addWidget(Pane);
  // Plain boxes of the window with the caption "提示", for the tool button and the pop-up alike.
  Pane->Inform = [](const QString& text) { MsgBoxInfo(text, kMsgCaption); };
  Pane->Confirm = [](const QString& text) { return MsgBoxOkCancel(text, kMsgCaption); };
  Pane->ButtonAsksWithBreak = false;
  actShowIndex = Pane->actShowIndex;
  cbbZj = Pane->cbbZj;
  lstIndex = Pane->lstIndex;
  RichViewEdit1 = Pane->RichViewEdit1;

  btnSave = new QToolButton(Pane->ToolBarMain);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  // Without this action the button is still placed, but has no text and does nothing when clicked.
  if (QAction* save = actions->Action(QStringLiteral("rvActionSave"))) {
    btnSave->setText(save->text());
    btnSave->setToolTip(save->toolTip());
    btnSave->setIcon(save->icon());
    connect(btnSave, &QToolButton::clicked, this, [this, save] {
      // The module acts on the editor it was last given, so this window's editor is set again
      // before the save runs.
      actions_->SetEditor(RichViewEdit1);
      save->trigger();
    });
  }
  Pane->InsertLeading(btnSave);
  // Ctrl+S anywhere in the window saves as the button does.
  connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, btnSave, &QToolButton::click);
  // The keyboard starts in the document, not in the first box of the tool bars.
  RichViewEdit1->setFocus();

  actions->SetEditor(RichViewEdit1);
  // The signal names the editor it concerns; changes of other editors on the same module leave
  // this caption alone.
  connect(actions, &TrvActionsResource::DocumentFileChanged, this,
          [this](TRvEditor* e, const QString&, bool) {
            if (e == RichViewEdit1) UpdateEditorCaption();
          });
  connect(RichViewEdit1->document(), &QTextDocument::modificationChanged, this,
          [this] { UpdateEditorCaption(); });

  resize(893, 492);
  // rect() must already have the new size. On a free area of 1920 x 1080 at the origin, (959,539)
  // minus (446,245) puts the corner at (513,294).
  if (QScreen* s = QApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

// Reads name and modified flag from the document, so callers change both there first. An untitled
// document passes an empty name to DocCaption.
void TfrmPreTaskInfoLesson_new::UpdateEditorCaption() {
  TRvDocument* d = RichViewEdit1->RvDocument();
  const QString name = d->FileName().isEmpty() ? QString() : QFileInfo(d->FileName()).fileName();
  setWindowTitle(TrvActionsResource::DocCaption(name, d->IsModified(), kQuillonTitle));
}

// Discards the current text without asking. The file name is emptied too, so the new text is not
// tied to the former file, and the section list is cleared because its entries belonged to the old
// text.
void TfrmPreTaskInfoLesson_new::NewDocument() {
  TRvDocument* d = RichViewEdit1->RvDocument();
  d->Clear();
  d->SetFileName({});
  d->SetModified(false);
  lstIndex->clear();
  UpdateEditorCaption();
}

void TfrmPreTaskInfoLesson_new::OpenDocument(const QString& path) {
  const QFileInfo fi(path);
  // isFile() is false for a folder as well, so a folder on the command line also starts a new
  // document.
  if (path.isEmpty() || !fi.isFile()) {
    NewDocument();
    return;
  }
  QString error;
  if (!actions_->OpenFile(RichViewEdit1, fi.absoluteFilePath(), &error)) {
    MsgBoxError(error, kMsgCaption);
    NewDocument();
    return;
  }
  // The absolute path keeps the stored name valid if the working directory changes later.
  RichViewEdit1->RvDocument()->SetFileName(fi.absoluteFilePath());
  RichViewEdit1->RvDocument()->SetModified(false);
  UpdateEditorCaption();
}

void TfrmPreTaskInfoLesson_new::closeEvent(QCloseEvent* e) {
  // A refusal from the module must be passed on as an ignored event, which keeps the window open.
  if (!actions_->CanCloseDoc(RichViewEdit1)) {
    e->ignore();
    return;
  }
  QWidget::closeEvent(e);
}

}  // namespace quillon

// The caller owns the result and must hold it while the program runs, since the window is
// destroyed with it. AppPath has to be set before this call.
std::unique_ptr<TQuillonProgram> StartQuillon(const QStringList& arguments) {
  auto program = std::make_unique<TQuillonProgram>();
  program->Window = std::make_unique<quillon::TfrmPreTaskInfoLesson_new>(&program->Actions);
  ConfigureQuillonActions(&program->Actions, program->Window.get());
  QuillonRegisterAssociation(AppPath);
  program->Window->OpenDocument(QuillonDocumentPath(arguments));
  program->Window->showMaximized();
  return program;
}

void ConfigureQuillonActions(TrvActionsResource* actions, quillon::TfrmPreTaskInfoLesson_new* window) {
  actions->AskFileName = [](TrvActionsResource::FileKind k, const QString& title, const QString& filter) {
    QWidget* w = QApplication::activeWindow();
    if (k == TrvActionsResource::FileKind::SaveAs || k == TrvActionsResource::FileKind::Export)
      return QovGetSaveFileName(w, title, QString(), filter);
    return QovGetOpenFileName(w, title, QString(), filter);
  };
  actions->ShowError = [](const QString& text) { MsgBoxError(text, kMsgCaption); };
  actions->ShowInfo = [](const QString& text) { MsgBoxInfo(text, kMsgCaption); };
  actions->AskSave = [](const QString& text) { return int(MsgYesNoCancelAnswer(text)); };
  // The callbacks are stored in the module, which outlives the window. The QPointer turns null
  // when the window is destroyed, so a late call does nothing instead of touching a dead object.
  QPointer<quillon::TfrmPreTaskInfoLesson_new> w = window;
  actions->AfterNew = [w](TRvEditor* e) {
    if (w && e == w->RichViewEdit1) w->lstIndex->clear();
  };
  actions->AfterOpen = [w](TRvEditor* e) {
    if (w && e == w->RichViewEdit1) w->Pane->GetCheckPoint();
  };
  actions->BeforeSave = [w](TRvEditor* e) {
    if (w && e == w->RichViewEdit1) w->Pane->GetCheckPoint();
  };
}
