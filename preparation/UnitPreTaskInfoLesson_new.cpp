/*
 * Runs the lesson-plan editor window: it fills the editor from the server or from a template
 * outline, and sends the edited plan back as a first upload or as an update. FormShow fixes the
 * plan in Node and chooses the source; SaveToServer writes a work file and hands it to a transfer
 * box. Transfers only start in these methods: their end arrives as a WM_TRANSFER_DONE event, which
 * TransferDone turns into a loaded document or a finished save. LoadFailed, savedRevisions_ and
 * sFileSize carry state between the two halves, so each must be set before its transfer starts or
 * when it ends.
 */
#include "UnitPreTaskInfoLesson_new.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QUrl>
#include <QVBoxLayout>

#include "TRvEditor.h"
#include "TRvLessonPane.h"
#include "TRvRuler.h"
#include "TransEvents.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitFileUploading.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "UnitPreTalkPanel.h"
#include "UnitPreTaskInfo.h"
#include "dmActionsAlpha.h"
#include "iniconfig.h"
#include "uDesktop.h"
#include "uFileDialog.h"
#include "uManager.h"

// A QPointer, so it reads as null once the window is destroyed; code that uses it must test it
// each time.
QPointer<TfrmPreTaskInfoLesson_new> frmPreTaskInfoLesson_new;

using namespace lessonplan;

namespace {

const QString kCaptionSuffix = QStringLiteral("教案信息");
const QString kHelpFile = QStringLiteral("Help/RichViewActions.chm");

QString Now() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Without loaded options the address is empty and the port is 0; the transfer calls then receive
// those values.
QString ServerIp() {
  return IniOptions ? IniOptions->iSvrIP : QString();
}
int ServerPort() {
  return IniOptions ? IniOptions->iSvrPort : 0;
}

}  // namespace

// Gives the shared action module its dialogs, its messages and the way to the lesson editor. The
// callbacks look up the active window and the lesson window when they run, not now, so this may be
// called before any lesson window exists and stays valid across windows.
void ConfigureLessonActions(TrvActionsResource* actions) {
  if (!actions) return;
  actions->AskFileName = [](TrvActionsResource::FileKind k, const QString& title, const QString& filter) {
    QWidget* w = QApplication::activeWindow();
    // Only SaveAs and Export name a file to be written; the other kinds get the open dialog.
    if (k == TrvActionsResource::FileKind::SaveAs || k == TrvActionsResource::FileKind::Export)
      return QovGetSaveFileName(w, title, QString(), filter);
    return QovGetOpenFileName(w, title, QString(), filter);
  };
  actions->ShowError = [](const QString& text) { MsgError(text); };
  actions->ShowInfo = [](const QString& text) { MsgInfo(text); };
  // Both handlers go through the global pointer: with no window open the first yields a null
  // editor and the second does nothing.
  actions->UseLessonEditorHandlers(
      [] { return frmPreTaskInfoLesson_new ? frmPreTaskInfoLesson_new->RichViewEdit1 : nullptr; },
      [] {
        if (frmPreTaskInfoLesson_new) frmPreTaskInfoLesson_new->GetCheckPoint();
      });
}

// The order matters here: the action module must exist before the pane is built with it, and the
// pane before its bars and editor are taken over into this window's members.
TfrmPreTaskInfoLesson_new::TfrmPreTaskInfoLesson_new(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPreTaskInfoLesson_new"));
  setWindowTitle(kCaptionSuffix);
  if (!TrvActionsResource::Instance()) {
    // A program without the module (an editor started on its own) gets one that lives with us.
    ConfigureLessonActions(new TrvActionsResource(this));
  }
  sSourceInfo = TUploadData(1);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  Pane = new TRvLessonPane(Actions(), QStringLiteral("教案章节"), this);
  Pane->Inform = [](const QString& text) { MsgInfo(text); };
  Pane->Confirm = [](const QString& text) { return MsgOkCancel(text); };
  root->addWidget(Pane, 1);
  // These members are shortcuts to widgets and actions that the pane holds; BuildBars relies on
  // ToolBarMain being set here.
  CoolBar = Pane->CoolBar;
  ToolBarMain = Pane->ToolBarMain;
  ToolBarFormatting = Pane->ToolBarFormatting;
  ToolBarTable = Pane->ToolBarTable;
  ToolBarCellBorders = Pane->ToolBarCellBorders;
  ToolBarFont = Pane->ToolBarFont;
  tbUnits = Pane->tbUnits;
  ToolBarMY = Pane->ToolBarMY;
  actShowIndex = Pane->actShowIndex;
  cbbZj = Pane->cbbZj;
  actAddSection = Pane->actAddSection;
  actDeleteSection = Pane->actDeleteSection;
  lstIndex = Pane->lstIndex;
  lstIndex->setFixedWidth(110);
  pmIndex = Pane->pmIndex;
  actPopupDelete = Pane->actPopupDelete;
  RichViewEdit1 = Pane->RichViewEdit1;
  Ruler = Pane->Ruler;
  StatusBar = Pane->StatusBar;
  LongProgress = Pane->LongProgress;

  btnLanguage = new QPushButton(QStringLiteral("语言"), this);
  btnStyle = new QPushButton(QStringLiteral("样式"), this);
  StatusBar->addPermanentWidget(btnLanguage);
  StatusBar->addPermanentWidget(btnStyle);

  Talk = new TTalkPanel(this);
  Talk->setObjectName(QStringLiteral("Talk"));
  root->addWidget(Talk);

  BuildBars();
  TrvActionsResource* a = Actions();
  a->SetEditor(RichViewEdit1);
  // The module is shared, so its signal can concern another editor; the caption follows this
  // window's editor only.
  connect(a, &TrvActionsResource::DocumentFileChanged, this, [this](TRvEditor* e, const QString&, bool) {
    if (e == RichViewEdit1) UpdateCaption();
  });
  connect(RichViewEdit1->document(), &QTextDocument::modificationChanged, this, [this] { UpdateCaption(); });
  // The window starts with an empty document marked unmodified, so pressing save before typing
  // anything is answered as nothing to save.
  RichViewEdit1->RvDocument()->Clear();
  RichViewEdit1->RvDocument()->SetModified(false);
  UpdateCaption();
}

TfrmPreTaskInfoLesson_new::~TfrmPreTaskInfoLesson_new() {
  // A save under way runs on without the window: it may still complete, and a new save of the
  // plan waits for it (PlanSaveUnderWay).
  ReleaseTransferBox(this);
  // The global is cleared only if it still names this window, since another one may have been put
  // there in the meantime. Clearing it here keeps the action handlers from reaching a window that
  // is half destroyed.
  if (frmPreTaskInfoLesson_new == this) frmPreTaskInfoLesson_new.clear();
}

TrvActionsResource* TfrmPreTaskInfoLesson_new::Actions() const {
  return TrvActionsResource::Instance();
}

// Adds the save button with its menu, and the help action, to the pane's main bar. The button and
// the first menu entry both run SaveToServer, so the checks there hold for either way in.
void TfrmPreTaskInfoLesson_new::BuildBars() {
  btnSaveToServer = new QToolButton(ToolBarMain);
  btnSaveToServer->setObjectName(QStringLiteral("btnSaveToServer"));
  btnSaveToServer->setText(QStringLiteral("保存文档到服务器"));
  btnSaveToServer->setToolTip(QStringLiteral("保存文档到服务器"));
  btnSaveToServer->setPopupMode(QToolButton::MenuButtonPopup);
  btnSaveToServer->setIcon(ThemeIcon({"document-save"}));
  auto* saveMenu = new QMenu(btnSaveToServer);
  actSaveToServer = saveMenu->addAction(QStringLiteral("保存文档到服务器"));
  actSaveToDisk = saveMenu->addAction(QStringLiteral("保存文档到磁盘"));
  actSaveToServer->setObjectName(QStringLiteral("actSaveToServer"));
  actSaveToDisk->setObjectName(QStringLiteral("actSaveToDisk"));
  btnSaveToServer->setMenu(saveMenu);
  connect(btnSaveToServer, &QToolButton::clicked, this, &TfrmPreTaskInfoLesson_new::SaveToServer);
  connect(actSaveToServer, &QAction::triggered, this, &TfrmPreTaskInfoLesson_new::SaveToServer);
  connect(actSaveToDisk, &QAction::triggered, this, &TfrmPreTaskInfoLesson_new::SaveToDisk);
  Pane->InsertLeading(btnSaveToServer);
  // Help stays on the main bar, which every mode shows.
  ToolBarMain->addSeparator();
  actHelp = ToolBarMain->addAction(QStringLiteral("帮助"));
  actHelp->setObjectName(QStringLiteral("actHelp"));
  actHelp->setIcon(QIcon::fromTheme(QStringLiteral("help-contents")));
  // The file is looked for once, when the bar is built; mitHelpTOCClick looks again and does
  // nothing if it has gone since.
  actHelp->setEnabled(!TrvActionsResource::FindAppFile(kHelpFile).isEmpty());
  connect(actHelp, &QAction::triggered, this, &TfrmPreTaskInfoLesson_new::mitHelpTOCClick);
}

void TfrmPreTaskInfoLesson_new::mitHelpTOCClick() {
  const QString help = TrvActionsResource::FindAppFile(kHelpFile);
  // The desktop opens the file as one argument; nothing is read as a command.
  if (!help.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

bool TfrmPreTaskInfoLesson_new::DocumentModified() const {
  return RichViewEdit1->RvDocument()->IsModified();
}

// Runs on a change of the modified state or of the document's file, and after a download. A
// document without a file name passes an empty name, leaving the rest of the caption to
// DocCaption.
void TfrmPreTaskInfoLesson_new::UpdateCaption() {
  TRvDocument* d = RichViewEdit1->RvDocument();
  const QString name = d->FileName().isEmpty() ? QString() : QFileInfo(d->FileName()).fileName();
  setWindowTitle(TrvActionsResource::DocCaption(name, d->IsModified(), kCaptionSuffix));
}

void TfrmPreTaskInfoLesson_new::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Qt sends a show event each time a hidden window is shown again. Without this flag a second
  // showing would run FormShow anew and download the stored plan over the text being edited.
  if (shown_) return;
  shown_ = true;
  FormShow();
}

// Sets the mode, the talk panel and the plan, then picks the content. With source 57 and template
// 12 the stored plan is downloaded; with source 12 and template 12 the plan was never saved and an
// outline is built; with source 0 the page stays empty.
void TfrmPreTaskInfoLesson_new::FormShow() {
  ApplyEditorMode();
  // ApplyEditorMode has to come first, because it decides whether the talk bar is visible and so
  // whether talks are loaded at all.
  if (Talk->BarVisible() && CurTaskInfo.SelectPreparingID > 0 &&
      Talk->LoadTalks(CurTaskInfo.SelectPreparingID))
    Talk->ScrollToEnd();
  const qint64 source = CurTaskInfo.SelectSOURCEID;
  const qint64 tpl = CurTaskInfo.SelectTemplateID;
  // If neither condition holds, Node keeps its zero IDs, which NeverSaved takes as a plan without
  // a stored copy.
  if (CurTaskInfo.SelectResourceKind == 10 || CurTaskInfo.SelectPreparingID > 0)
    Node = {CurTaskInfo.SelectPreparingID, source, tpl};
  // A save of this plan from a window that has closed still runs: its box shows again, so that
  // the teacher knows the text shown here may not be what the server will hold, and a press of
  // save answers with its hint until it has ended.
  if (TfrmFileUploading* earlier = PlanSaveUnderWay(Node.ID)) {
    earlier->show();
    earlier->raise();
  }
  if (source > 0 && source != tpl) {
    DownloadLessonPlan(source,
                       WorkFileName(CurTaskInfo.TaskName, CurTaskInfo.TaskID, QTime::currentTime(), true));
  } else if (source > 0 && source == tpl) {
    BuildOutlineFromTemplate();
  }
}

// Returns the folder for work files, created if needed, or an empty string when there is no
// temporary folder. The result ends in a slash because callers append the file name directly.
QString TfrmPreTaskInfoLesson_new::WorkFolder() {
  QString tmp;
  GetTempDir(tmp);
  if (tmp.isEmpty()) return QString();
  const QString folder = tmp + QStringLiteral("Qov/");
  QDir().mkpath(folder);
  return folder;
}

// Starts the download and returns before the plan is there; TransferDone loads it later. Each
// early return leaves LoadFailed set, so DecideSave then answers Refused for an editable plan and
// the stored copy is not replaced.
void TfrmPreTaskInfoLesson_new::DownloadLessonPlan(qint64 resourceId, const QString& title) {
  if (resourceId <= 0) return;
  // Until the stored plan is loaded whole, the document in the window is not it: a save to the
  // server would replace the stored plan with whatever was typed over an empty page.
  LoadFailed = true;
  TfrmFileUploading* box = TransferBox(this, uVars::DOWNLOAD, QStringLiteral("正在下载教案，请稍候..."));
  QString error, ticket;
  if (!ResApi.PreDownloadResourceForPreview({resourceId}, error, ticket)) {
    FreeTransferBox();
    MsgError(error);
    return;
  }
  sTaskId = ticket;
  sFilePath = WorkFolder();
  sFilename = title;
  const QString full = sFilePath + sFilename;
  if (QFileInfo::exists(full)) {
    // A read-only file cannot be removed on some platforms, so write permission is given first.
    QFile::setPermissions(full, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(full);
  }
  TUploadTask task;
  task.TaskID = ticket;
  task.filename = full;
  task.CreateTime = Now();
  QString uid;
  // The transfer's ID is needed for the task record, so an empty one counts as a failure even when
  // the call itself succeeded.
  if (!TransDownloadFile(ticket, sFilename, sFilePath, ServerIp(), ServerPort(), box, &error, &uid) ||
      uid.isEmpty()) {
    FreeTransferBox();
    MsgError(QStringLiteral("教案下载失败！"));
    return;
  }
  task.SourceID = uid;
  task.Status = CommonIntf::WORKING;
  box->AddTask(task);
  ShowTransferBox();
}

// Takes the end of a transfer as an event, so the document and widgets are touched from the
// window's own event loop. The cast relies on this event type being sent only as a
// TTransferDoneEvent.
bool TfrmPreTaskInfoLesson_new::event(QEvent* e) {
  if (e->type() == WM_TRANSFER_DONE) {
    auto* d = static_cast<TTransferDoneEvent*>(e);
    TransferDone(d->sourceId, d->payload);
    return true;
  }
  return QWidget::event(e);
}

// Completes a transfer; sourceId is the resource's ID on the server and path is the work file. A
// download finishes inside its own case, while upload and update break out to the shared ending
// that settles the modified state and reports success.
void TfrmPreTaskInfoLesson_new::TransferDone(qint64 sourceId, const QString& path) {
  TfrmFileUploading* box = frmFileUploading;
  // A completion is dropped when the current box is gone or belongs to another window, as its file
  // and IDs would not concern this document.
  if (!box || box->CallHandle != this) return;
  const uVars::TransOperate op = box->OptType;
  TRvDocument* doc = RichViewEdit1->RvDocument();
  switch (op) {
    case uVars::DOWNLOAD: {
      // sFileSize holds the size of the stored copy, from which UpdateLessonPlanFile works out the
      // growth. It must be measured before the file is removed below.
      sFileSize = GetFileSizeKB(path);
      QFile f(path);
      QString error;
      bool ok = false;
      if (f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        f.close();
        ok = doc->LoadFromBytes(bytes, &error);
      } else {
        error = QStringLiteral("教案下载失败！");
      }
      QFile::remove(path);
      FreeTransferBox();
      EnableSaveButton();
      if (!ok) {
        // The editor does not hold the stored plan, so saving to the server stays refused,
        // whatever is typed afterwards.
        LoadFailed = true;
        MsgError(error);
        return;
      }
      // Only a complete load lifts the block set in DownloadLessonPlan. Loaded text is what the
      // server holds, so it counts as unmodified.
      LoadFailed = false;
      doc->SetModified(false);
      GetCheckPoint();
      UpdateCaption();
      return;
    }
    case uVars::UPLOAD: {
      if (QFileInfo::exists(path)) sFileSize = GetFileSizeKB(path);
      QFile::remove(path);
      // A first save yields a new resource ID that the plan node must name. For example, a node
      // with source 12 and template 12 gets source 80, and from then on DecideSave chooses Update
      // instead of Upload.
      if (sourceId != Node.SOURCEID) {
        rTask* record = nullptr;
        for (rTask& r : CurTaskInfo.ResourceList)
          if (r.ResourceKind == 10 && r.ID == Node.ID) record = &r;
        if (record) {
          // The change is made on a copy, so the record in the list, Node, the selection and the
          // tree keep the old ID if the server refuses it. They are changed only after the call
          // has succeeded.
          rTask copy;
          copy.ID = record->ID;
          copy.ParentID = record->ParentID;
          copy.PreparingName = record->PreparingName;
          copy.PreparingComm = record->PreparingComm;
          copy.Creater = record->Creater;
          copy.Master = record->Master;
          copy.ResourceKind = record->ResourceKind;
          copy.UsingPhase = record->UsingPhase;
          copy.LevelSeq = record->LevelSeq;
          copy.Enabled = record->Enabled;
          copy.TemplateID = record->TemplateID;
          copy.CreateMethod = 1;
          copy.SOURCEID = sourceId;
          QString error;
          if (!RuvApi.UpdateTaskResource(copy, error)) {
            // The uploaded copy stays on the server but the node does not name it: the user keeps
            // the document and may save it to disk.
            savedRevisions_.remove(path);
            FreeTransferBox();
            MsgError(QStringLiteral("更新备课资源失败！\r\r错误信息：") + error);
            // Node still has its old source and the document is still marked modified, so another
            // press of save goes through the upload again.
            TransferFailed();
            return;
          }
          record->CreateMethod = 1;
          record->SOURCEID = sourceId;
        }
        Node.SOURCEID = sourceId;
        // The user may have selected another node during the transfer; its source must not be
        // overwritten with this plan's.
        if (CurTaskInfo.SelectPreparingID == Node.ID) CurTaskInfo.SelectSOURCEID = sourceId;
        if (frmPreTaskInfo)
          if (QTreeWidgetItem* item = frmPreTaskInfo->FindNode(Node.ID)) {
            // The tree item stores its data by value, so the changed copy has to be written back.
            tPacksNode data = NodeData(item);
            data.SOURCEID = sourceId;
            item->setData(0, kNodeDataRole, QVariant::fromValue(data));
          }
      }
      break;
    }
    case uVars::UPDATE:
      // An update keeps the resource ID, so only the known size changes: it becomes the base for
      // the next update's difference.
      sFileSize = GetFileSizeKB(path);
      QFile::remove(path);
      break;
    default:
      return;
  }
  // What was typed or undone while the file travelled is not on the server: the plan stays to be
  // saved, whatever undo does next.
  const auto written = savedRevisions_.constFind(path);
  // Example: the file was written at revision 41. If the document is still at 41 it becomes
  // unmodified; if typing has brought it to 43, or no entry is found for the path, it stays
  // modified.
  if (written != savedRevisions_.cend() && *written == doc->Revision())
    doc->SetModified(false);
  else
    doc->KeepModified();
  savedRevisions_.remove(path);
  FreeTransferBox();
  EnableSaveButton();
  // After a timeout the user may still be looking at the offer to save locally; it is closed
  // before success is reported, since the save did arrive.
  WithdrawLocalSaveOffer();
  // A receiver of PlanSaved may close and delete this window, so members must not be touched after
  // the signal without this test.
  QPointer<TfrmPreTaskInfoLesson_new> self(this);
  emit PlanSaved();
  if (!self) return;
  MsgInfo(QStringLiteral("教案保存成功！"));
}

// Fetches the package template, then the lesson-plan template it names, and adds one section per
// caption. It checks mode, kind and IDs itself, so it does nothing for a plan that is read-only or
// already saved.
void TfrmPreTaskInfoLesson_new::BuildOutlineFromTemplate() {
  if (OptState != sNormal || CurTaskInfo.SelectResourceKind != 10) return;
  const qint64 source = CurTaskInfo.SelectSOURCEID;
  if (source <= 0 || source != CurTaskInfo.SelectTemplateID) return;
  rTemplate package;
  QString error;
  if (!RuvApi.GetTemplateDetail(source, package, error)) {
    MsgError(QStringLiteral("获取任务对应的备课包模板详情失败！\r\r错误信息：") + error);
    return;
  }
  const qint64 lessonId = LessonTemplateOf(package);
  // A package that names no lesson-plan template is not an error: the page stays empty and no
  // message appears.
  if (lessonId <= 0) return;
  rTemplate lesson;
  if (!RuvApi.GetTemplateDetail(lessonId, lesson, error)) {
    MsgError(QStringLiteral("获取任务对应的教案模板详情失败！\r\r错误信息：") + error);
    return;
  }
  for (const QString& caption : OutlineOf(lesson)) AddContent(caption, false);
  // The outline is the plan as the program made it: undo goes back to it, never past it.
  Pane->StartUndoHistory();
}

// Points the shared actions at this editor first, because another window may have taken them over
// and its document would be saved instead.
void TfrmPreTaskInfoLesson_new::SaveToDisk() {
  Actions()->SetEditor(RichViewEdit1);
  if (QAction* a = Actions()->Action(QStringLiteral("rvActionSaveAs"))) a->trigger();
}

void TfrmPreTaskInfoLesson_new::TransferFailed() {
  // An offer that is already up (after a timeout) serves this failure too: one save dialog.
  if (!offerOpen_) SaveToDisk();
  EnableSaveButton();
}

// Called at the end of a transfer too, so it checks the mode again: finishing a download must not
// enable saving for a read-only plan.
void TfrmPreTaskInfoLesson_new::EnableSaveButton() {
  btnSaveToServer->setEnabled(OptState == sNormal);
}

// Tells of the timeout and offers a local save. Both the message and the save dialog can run an
// event loop, during which the save may still complete, fail, or the window may be closed; hence
// the flags and the tests of self after each.
void TfrmPreTaskInfoLesson_new::SaveTimedOut() {
  noticeDue_ = false;
  if (offerOpen_) return;
  QPointer<TfrmPreTaskInfoLesson_new> self(this);
  // While this is set, a second timeout returns at once and TransferFailed opens no save dialog of
  // its own.
  offerOpen_ = true;
  offerWithdrawn_ = false;
  // Remembered before the notice opens: WithdrawLocalSaveOffer closes dialogs down to this one,
  // and must not close what was there before.
  offerBase_ = QApplication::activeModalWidget();
  ++timeoutsTold_;
  MsgError(QStringLiteral("连接服务器超时！\r") + kSaveAdvice);
  if (!self) return;
  // If the save completed while the notice was up, the offer has been withdrawn and the disk
  // dialog is not opened.
  if (!offerWithdrawn_) SaveToDisk();
  if (!self) return;
  offerOpen_ = false;
  offerBase_.clear();
  EnableSaveButton();
}

// Closes an open offer from within a completion that arrived during it. With only the notice up
// and no earlier modal window, the first pass rejects the notice and the second finds none and
// stops.
void TfrmPreTaskInfoLesson_new::WithdrawLocalSaveOffer() {
  if (!offerOpen_) return;
  offerWithdrawn_ = true;
  // What the offer has up (its notice, or the save dialog with whatever that opened) closes; a
  // closed dialog leaves the stack of modal windows at once, and the offer's code then finds it
  // withdrawn.
  for (int i = 0; i < 8; ++i) {
    QWidget* top = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<QDialog*>(top);
    if (!dialog || top == offerBase_) break;
    // A dialog may decline to close and would then be found again on every pass; the limit of
    // eight keeps that from looping forever.
    dialog->reject();
  }
}

// The common end for a save that could not be started: the box goes first, so that the message and
// the save dialog do not appear behind a running transfer box.
void TfrmPreTaskInfoLesson_new::SaveFailed(const QString& error) {
  FreeTransferBox();
  MsgError(error + QStringLiteral("\r") + kSaveFailed + QStringLiteral("\r") + kSaveAdvice);
  TransferFailed();
}

// Checks whether a save is allowed, writes the document to a work file and starts its transfer.
// Success is known only in TransferDone, so the document is not marked as saved here.
void TfrmPreTaskInfoLesson_new::SaveToServer() {
  TRvDocument* doc = RichViewEdit1->RvDocument();
  // The route is worked out before the transfer check, but only ReadOnly is answered ahead of it;
  // Refused and Unmodified wait until no transfer is under way.
  const TSaveRoute route = DecideSave(doc->IsModified(), LoadFailed, Node, OptState == sNormal);
  if (route == TSaveRoute::ReadOnly) {
    MsgInfo(kReadOnlyNoServerSave);
    return;
  }
  // A transfer under way answers first: the plan still downloading is not a plan that failed to
  // load, and a save in progress is not "nothing to save". A save of this plan that may still
  // complete, silent past its watchdog or left by a window that has closed, is never joined by a
  // second one: the later of the two would decide what is stored, not the newer.
  if (AnswerTransferUnderWay(Node.ID)) return;
  switch (route) {
    case TSaveRoute::Refused:
      MsgError(kLoadFailedNoServerSave);
      return;
    case TSaveRoute::Unmodified:
      MsgInfo(QStringLiteral("没有做任何修改，无需保存！"));
      return;
    default:
      break;
  }
  // The button stays disabled while the file travels; EnableSaveButton brings it back on
  // completion, failure or timeout.
  btnSaveToServer->setEnabled(false);
  GetCheckPoint();
  if (sFilePath.trimmed().isEmpty()) sFilePath = WorkFolder();
  // Task "A/B" with ID 7 at 09:05:03.120 gives "A_B_教案_7_090503120.rvf". The milliseconds keep the
  // names of successive saves apart, which matters because savedRevisions_ is keyed by the path.
  sFilename = WorkFileName(CurTaskInfo.TaskName, CurTaskInfo.TaskID, QTime::currentTime(), false);
  const QString full = sFilePath + sFilename;
  if (QFileInfo::exists(full)) {
    QFile::setPermissions(full, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(full);
  }
  // The work copy is written beside the document: its own file name and modified state stay.
  QSaveFile f(full);
  const QByteArray bytes = doc->SaveToBytes();
  // The tests run left to right: without a work folder nothing is opened, and a short write
  // prevents the commit.
  const bool written =
      !sFilePath.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
  if (!written || !QFileInfo::exists(full)) {
    MsgError(kSaveFailed + QStringLiteral("\r") + kSaveAdvice);
    TransferFailed();
    return;
  }
  // Recorded before the transfer starts, so that the completion, which brings back the same path,
  // can tell whether the text has changed since.
  savedRevisions_.insert(full, doc->Revision());
  // A copy at this revision travels: until it is back, no undo reads as saved.
  doc->KeepModified();
  // Read-only, refused and unmodified have been dealt with above, so these fixed arguments leave
  // only the choice between Upload and Update, made from Node.
  if (DecideSave(true, false, Node, true) == TSaveRoute::Upload)
    UploadLessonPlanFile(full);
  else
    UpdateLessonPlanFile(full);
}

// Gets a ticket, starts the transfer and shows the box, in that order, since each step needs the
// one before. A refusal at either server step ends in SaveFailed, which offers the local save.
void TfrmPreTaskInfoLesson_new::UploadLessonPlanFile(const QString& path) {
  if (path.isEmpty() || !QFileInfo::exists(path)) return;
  TfrmFileUploading* box = TransferBox(this, uVars::UPLOAD, QStringLiteral("正在上传教案，请稍候..."));
  box->OptObj = 10;
  box->PlanID = Node.ID;
  const qint64 kib = GetFileSizeKB(path);
  QString error, ticket;
  if (!ResApi.PreUploadResource(path, quint32(kib), 0, qint64(quint32(CurrentDir)), ticket, error)) {
    SaveFailed(error);
    return;
  }
  sTaskId = ticket;
  // The list is made with one entry so that the access to element 0 below is valid.
  box->sSourceInfo = TUploadData(1);
  box->sSourceInfo[0].Dir = CurrentDir;
  for (const rTask& r : CurTaskInfo.ResourceList)
    if (r.ResourceKind == 10 && r.ID == Node.ID) box->PlanNode = r;
  TUploadTask task;
  task.TaskID = ticket;
  task.Status = CommonIntf::WAITING;
  task.filename = path;
  task.FileSize = kib;
  task.CreateTime = Now();
  const QFileInfo fi(path);
  QString uid;
  if (!TransUploadFile(ticket, fi.fileName(), fi.absolutePath(), ServerIp(), ServerPort(), 0, box, &error,
                       &uid)) {
    SaveFailed(error);
    return;
  }
  // The task is handed to the box only after the transfer has started, when its ID and working
  // state are known.
  task.Status = CommonIntf::WORKING;
  task.SourceID = uid;
  box->AddTask(task);
  ShowTransferBox();
}

// Replaces the stored file under its existing resource ID. It relies on SaveToServer having set
// sFilePath and sFilename to the parts of path, as the transfer is started with those.
void TfrmPreTaskInfoLesson_new::UpdateLessonPlanFile(const QString& path) {
  TfrmFileUploading* box = TransferBox(this, uVars::UPDATE, QStringLiteral("正在更新教案，请稍候..."));
  box->OptObj = 10;
  box->PlanID = Node.ID;
  QString error;
  // An empty answer is treated like a failed query, because element 0 is written to below.
  if (!ResApi.QueryResourceInfos({Node.SOURCEID}, error, box->sSourceInfo) || box->sSourceInfo.isEmpty()) {
    FreeTransferBox();
    MsgError(QStringLiteral("获取教案资源信息失败！\r") + kSaveAdvice);
    TransferFailed();
    return;
  }
  const qint64 kib = GetFileSizeKB(path);
  box->sSourceInfo[0].ResourceSize = kib;
  QString ticket;
  // The server is told the change in size, not the size: a plan that was 120 and is now 150 gives
  // 30, and one that shrank to 90 gives -30.
  if (!ResApi.PreUpdateResource({Node.SOURCEID}, error, ticket, kib - sFileSize)) {
    SaveFailed(error);
    return;
  }
  sTaskId = ticket;
  TUploadTask task;
  task.TaskID = ticket;
  task.Status = CommonIntf::WAITING;
  task.filename = path;
  task.CreateTime = Now();
  QString uid;
  if (!TransUpdateFile(ticket, sFilename, sFilePath, ServerIp(), ServerPort(), 3, box, &error, &uid)) {
    SaveFailed(error);
    return;
  }
  task.Status = CommonIntf::WORKING;
  task.SourceID = uid;
  box->AddTask(task);
  ShowTransferBox();
}

// Normal mode edits and saves. Write-limited mode cannot change the plan but still shows the talk
// entry, and any other mode shows the talk bar only if the system parameter allows it.
void TfrmPreTaskInfoLesson_new::ApplyEditorMode() {
  const bool normal = OptState == sNormal;
  const bool limited = OptState == sWriteLimited;
  Pane->SetEditable(normal);
  actSaveToServer->setEnabled(normal);
  EnableSaveButton();
  Talk->SetEntryVisible(normal || limited);
  Talk->SetBarVisible(normal || limited || SystemParamEnabled(QStringLiteral("Talk_VisibleInPacks")));
}

// This and the methods below pass straight on to the pane, which does the section work. The action
// handlers, the download and the save all come through here.
void TfrmPreTaskInfoLesson_new::GetCheckPoint() {
  Pane->GetCheckPoint();
}

// BuildOutlineFromTemplate calls this once per caption with scroll false, in the template's order.
void TfrmPreTaskInfoLesson_new::AddContent(const QString& caption, bool scroll) {
  Pane->AddContent(caption, scroll);
}

void TfrmPreTaskInfoLesson_new::AddSectionClick() {
  Pane->AddSectionClick();
}

void TfrmPreTaskInfoLesson_new::DeleteSectionClick() {
  Pane->DeleteSectionClick();
}

void TfrmPreTaskInfoLesson_new::PopupDeleteClick() {
  Pane->PopupDeleteClick();
}

void TfrmPreTaskInfoLesson_new::ScrollToSection(int row) {
  Pane->ScrollToSection(row);
}
