/*
 * Shows a lesson plan in a shared rich-text pane, lets it be outlined and edited, and saves it to
 * the server. A plan comes from the server through FileDownload, from a local file through
 * LoadFile, or as headings that SetupLesson takes from a template. FileDownload and StartUpload
 * only start a transfer over a work file; WMTransferDone finishes the job when the completion
 * event arrives, so a document is loaded or a save settled there and not in the call that began
 * it. Node, LoadFailed and sFileSize carry what a download or outline left to the next save, which
 * uses them to choose its route and report its size change. OptState and ReadOnlyPane decide which
 * tools are visible and whether anything can be edited.
 */
#include "UnitTeachingLesson.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QSaveFile>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "TRvEditView.h"
#include "TRvEditor.h"
#include "TRvLessonPane.h"
#include "TRvRuler.h"
#include "TransEvents.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UnitFileUploading.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "dmActionsAlpha.h"
#include "iniconfig.h"
#include "uManager.h"

QPointer<TfrmTeachingLesson> frmTeachingLesson;

using namespace lessonplan;

namespace {

// Local time; hh without an AM/PM marker gives 24-hour hours, so three in the afternoon is written
// as 15.
QString Now() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
// Until the options object exists the address is empty and the port 0, so a transfer call gets
// these instead of a null pointer being read.
QString ServerIp() {
  return IniOptions ? IniOptions->iSvrIP : QString();
}
int ServerPort() {
  return IniOptions ? IniOptions->iSvrPort : 0;
}

// Windows does not delete a read-only file, so write permission is set first. A missing file is no
// error, and a failed removal is not reported to the caller.
void RemoveFile(const QString& path) {
  if (!QFileInfo::exists(path)) return;
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  QFile::remove(path);
}

}  // namespace

// Builds the shared pane, keeps direct pointers to its parts, and replaces some of its handlers
// with the ones here. The action module must exist before the pane, because the pane is
// constructed with it.
TfrmTeachingLesson::TfrmTeachingLesson(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmTeachingLesson"));
  setWindowTitle(kTeachingLessonCaption);
  // A program without the shared action module (a test, a tool) gets one that lives with the pane.
  if (!TrvActionsResource::Instance()) new TrvActionsResource(this);
  // One element exists from the start because FileDownload assigns to sSourceInfo[0] without
  // resizing.
  sSourceInfo = TUploadData(1);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  // The same bars, section tools, list and view as the lesson-plan editor's.
  Pane = new TRvLessonPane(Actions(), QStringLiteral("教案章节"), this);
  Pane->Inform = [](const QString& text) { MsgInfo(text); };
  Pane->Confirm = [](const QString& text) { return MsgOkCancel(text); };
  root->addWidget(Pane, 1);
  CoolBar = Pane->CoolBar;
  ToolBarMain = Pane->ToolBarMain;
  ToolBarFormatting = Pane->ToolBarFormatting;
  ToolBarTable = Pane->ToolBarTable;
  ToolBarCellBorders = Pane->ToolBarCellBorders;
  ToolBarFont = Pane->ToolBarFont;
  tbUnits = Pane->tbUnits;
  ToolBarMY = Pane->ToolBarMY;
  cbbZj = Pane->cbbZj;
  // pnlIndex and lstIndex are the same widget, so showing, hiding or disabling one does it to the
  // other.
  pnlIndex = Pane->lstIndex;
  lstIndex = Pane->lstIndex;
  pmIndex = Pane->pmIndex;
  miDelete = Pane->actPopupDelete;
  Splitter1 = Pane->Splitter;
  EditView = Pane->EditView;
  RichViewEdit1 = Pane->RichViewEdit1;
  RVRuler1 = Pane->Ruler;
  StatusBar1 = Pane->StatusBar;
  ProgressBar1 = Pane->LongProgress;
  // widgetForAction returns null for an action that is not in the bar, and the cast gives null for
  // another kind of widget, hence the checks before the names are set.
  btnIndex = qobject_cast<QToolButton*>(ToolBarMY->widgetForAction(Pane->actShowIndex));
  btnAddIndex = qobject_cast<QToolButton*>(ToolBarMY->widgetForAction(Pane->actAddSection));
  btnDeleteIndex = qobject_cast<QToolButton*>(ToolBarMY->widgetForAction(Pane->actDeleteSection));
  if (btnIndex) btnIndex->setObjectName(QStringLiteral("btnIndex"));
  if (btnAddIndex) btnAddIndex->setObjectName(QStringLiteral("btnAddIndex"));
  if (btnDeleteIndex) btnDeleteIndex->setObjectName(QStringLiteral("btnDeleteIndex"));
  // Here a section name is checked against the index first, and deleting asks nothing.
  for (QAction* a : {Pane->actAddSection, Pane->actDeleteSection, Pane->actPopupDelete})
    disconnect(a, &QAction::triggered, Pane, nullptr);
  // The pane's own slots were disconnected just above; with both connected, one click would add or
  // delete twice.
  connect(Pane->actAddSection, &QAction::triggered, this, &TfrmTeachingLesson::btnAddIndexClick);
  connect(Pane->actDeleteSection, &QAction::triggered, this, &TfrmTeachingLesson::btnDeleteIndexClick);
  connect(Pane->actPopupDelete, &QAction::triggered, this, &TfrmTeachingLesson::miDeleteClick);
  connect(Pane->actShowIndex, &QAction::triggered, this, &TfrmTeachingLesson::btnIndexClick);
  connect(pmIndex, &QMenu::aboutToShow, this, &TfrmTeachingLesson::pmIndexPopup);
  disconnect(lstIndex, &QListWidget::itemDoubleClicked, Pane, nullptr);
  connect(lstIndex, &QListWidget::itemDoubleClicked, this, [this] { lstIndexDblClick(); });
  // setMaxLength counts characters while the limit is in bytes, so this is only a first bound: 50
  // Chinese characters would pass it. cbbZjChange applies the byte limit.
  cbbZj->lineEdit()->setMaxLength(kSectionNameMaxBytes);
  connect(cbbZj, &QComboBox::editTextChanged, this, &TfrmTeachingLesson::cbbZjChange);
  // Lets eventFilter see the list receive the focus, which is when the section names are
  // refreshed.
  lstIndex->installEventFilter(this);

  // FormCreate: an empty document in the normal mode, the index hidden until asked for.
  Actions()->SetEditor(RichViewEdit1);
  RichViewEdit1->RvDocument()->Clear();
  RichViewEdit1->RvDocument()->SetModified(false);
  Pane->ShowIndex(false);
  sFilePath.clear();
  sFilename.clear();
  ApplyEditMode();
}

TfrmTeachingLesson::~TfrmTeachingLesson() {
  // FormDestroy: the transfer window of this pane goes with it, but a save that may still complete
  // runs on to its end without the pane, and a new save of the plan waits for it.
  ReleaseTransferBox(this);
  // Cleared only while it still names this pane, so another pane registered there in the meantime
  // stays registered.
  if (frmTeachingLesson == this) frmTeachingLesson.clear();
}

TrvActionsResource* TfrmTeachingLesson::Actions() const {
  return TrvActionsResource::Instance();
}

// An ordinary pane runs FormShow at its first show only; a read-only one runs it each time, so its
// tools are hidden again whatever happened in between.
void TfrmTeachingLesson::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (shown_ && !ReadOnlyPane) return;
  shown_ = true;
  FormShow();
}

void TfrmTeachingLesson::FormShow() {
  // ShowLesson is not reset here: the pane is first shown when the teaching page is, which may be
  // after the teaching window has already put the plan in.
  ApplyEditMode();
}

// The action module is shared between editors, so this pane's editor is made its current one
// before the question is asked. Without the module there is nothing to ask and the pane may close.
bool TfrmTeachingLesson::FormCloseQuery() {
  TrvActionsResource* a = Actions();
  if (!a) return true;
  a->SetEditor(RichViewEdit1);
  return a->CanCloseDoc(RichViewEdit1);
}

void TfrmTeachingLesson::mitExitClick() {
  close();
}

void TfrmTeachingLesson::mitHelpTOCClick() {
  const QString help = TrvActionsResource::FindAppFile(QStringLiteral("Help/RichViewActions.chm"));
  // The desktop opens the file as one argument; nothing is read as a command.
  if (!help.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

// Nothing here turns the read-only state off again, and ApplyEditMode forces browse mode for as
// long as it is set, even if OptState is assigned afterwards.
void TfrmTeachingLesson::SetReadOnlyPane() {
  ReadOnlyPane = true;
  sFilePath.clear();
  sFilename.clear();
  ApplyEditMode();
}

// The fields change only after the document has loaded. A success also lifts LoadFailed, since the
// document no longer stands for an unreadable download.
bool TfrmTeachingLesson::LoadFile(const QString& PacksFilePath) {
  TRvDocument* doc = RichViewEdit1->RvDocument();
  QString error;
  if (!doc->LoadFromFile(PacksFilePath, &error)) return false;
  doc->SetModified(false);
  LoadFailed = false;
  ShowLesson = true;
  RebuildSectionIndex();
  return true;
}

// The read-only flag is applied to OptState first, because everything below follows from whether
// the mode is sNormal. Call this again after changing OptState; the assignment alone changes
// nothing on screen.
void TfrmTeachingLesson::ApplyEditMode() {
  if (ReadOnlyPane) OptState = sBrowse;
  const bool normal = OptState == sNormal;
  Pane->SetEditable(normal);
  // Outside the normal mode only the section bar stays, with nothing but its show/hide toggle.
  CoolBar->show();
  for (QToolBar* b :
       {Pane->ToolBarMain, Pane->ToolBarFormatting, Pane->ToolBarTable, Pane->ToolBarCellBorders})
    b->setVisible(normal);
  ToolBarMY->show();
  for (QAction* a : {Pane->actAddSection, Pane->actDeleteSection}) a->setVisible(normal);
  // A widget placed in a tool bar is shown and hidden through its action, so the action that holds
  // the combo box is looked up instead of hiding the box itself.
  for (QAction* a : ToolBarMY->actions())
    if (ToolBarMY->widgetForAction(a) == cbbZj) a->setVisible(normal);
  if (ReadOnlyPane) {
    RVRuler1->hide();
    StatusBar1->hide();
  }
}

// The result ends in a slash, so callers append a file name directly: a temporary folder /tmp
// gives /tmp/Qov/. It is empty when there is no temporary folder or the subfolder cannot be made,
// and callers have to test for that.
QString TfrmTeachingLesson::WorkFolder() {
  QString tmp;
  GetTempDir(tmp);
  if (tmp.isEmpty()) return QString();
  if (!tmp.endsWith(QLatin1Char('/'))) tmp += QLatin1Char('/');
  const QString folder = tmp + QStringLiteral("Qov/");
  return QDir().mkpath(folder) ? folder : QString();
}

// Gets a ticket from the server, settles the local name, starts the transfer and hands the task to
// the transfer window. The window is created first, so each failure exit has to free it before
// showing its message. The document is untouched until WMTransferDone.
void TfrmTeachingLesson::FileDownload(const UploadData& sourceinfo) {
  if (sourceinfo.ID <= 0) return;
  TfrmFileUploading* box = TransferBox(this, uVars::DOWNLOAD, QStringLiteral("正在下载教案，请稍候..."));
  sSourceInfo[0] = sourceinfo;
  QString error, ticket;
  if (!ResApi.PreDownloadResourceForPreview({sourceinfo.ID}, error, ticket)) {
    FreeTransferBox();
    MsgError(error);
    return;
  }
  sFilePath = WorkFolder();
  // The title comes from the server: only one plain name inside the work folder is ever used.
  sFilename = QFileInfo(sourceinfo.Title).fileName();
  // fileName drops folders, so a/b.rvf becomes b.rvf, but a title ending in a slash leaves an
  // empty name and one ending in /.. leaves the parent folder; both are refused.
  if (sFilePath.isEmpty() || sFilename.isEmpty() || sFilename == QLatin1String("..")) {
    FreeTransferBox();
    MsgError(kLessonDownloadFailed);
    return;
  }
  // A file left from an earlier transfer under the same title must not be taken for the new one.
  RemoveFile(sFilePath + sFilename);
  sTaskId = ticket;
  TUploadTask task;
  task.TaskID = ticket;
  task.filename = sFilePath + sFilename;
  task.CreateTime = Now();
  QString uid;
  if (!TransDownloadFile(ticket, sFilename, sFilePath, ServerIp(), ServerPort(), box, &error, &uid) ||
      uid.isEmpty()) {
    FreeTransferBox();
    MsgError(kLessonDownloadFailed);
    return;
  }
  // Recorded only once the transfer has started, so a failed start keeps the previous source. A
  // later replacement is sent to this ID.
  Node.SOURCEID = sourceinfo.ID;
  task.SourceID = uid;
  task.Status = CommonIntf::WORKING;
  box->AddTask(task);
  ShowTransferBox();
}

bool TfrmTeachingLesson::event(QEvent* e) {
  if (e->type() == WM_TRANSFER_DONE) {
    // The cast does no check of its own; the event type tested above is what makes it valid.
    auto* d = static_cast<TTransferDoneEvent*>(e);
    WMTransferDone(d->sourceId, d->payload);
    return true;
  }
  return QWidget::event(e);
}

// One handler ends all three kinds of transfer, told apart by the transfer window's OptType. That
// has to be read before FreeTransferBox, and without the window the event is ignored.
void TfrmTeachingLesson::WMTransferDone(qint64 newSourceId, const QString& file) {
  if (!frmFileUploading) return;
  TRvDocument* doc = RichViewEdit1->RvDocument();
  // What was typed while the file travelled is not on the server: that stays to be saved.
  const bool unchanged = !savedFile_.isEmpty() && file == savedFile_ && doc->Revision() == savedRevision_;
  // A save's completion marks the plan saved only while it is exactly what travelled; otherwise it
  // stays to be saved, whatever undo does next.
  const auto settle = [doc, unchanged] {
    // If the copy was written at revision 12 and the document is still at 12, it becomes
    // unmodified; if typing has moved it to 13, it stays modified.
    if (unchanged)
      doc->SetModified(false);
    else
      doc->KeepModified();
  };
  // The comparison with savedFile_ is already made above, so the name can go. A download is not
  // the end of a save and leaves it alone.
  if (frmFileUploading->OptType != uVars::DOWNLOAD) savedFile_.clear();
  switch (frmFileUploading->OptType) {
    case uVars::DOWNLOAD: {
      // Measured before the work file is deleted; the next replacement reports its size relative
      // to this.
      sFileSize = GetFileSizeKB(file);
      QString error;
      QFile f(file);
      const bool ok = f.open(QIODevice::ReadOnly) && doc->LoadFromBytes(f.readAll(), &error);
      // Closed before the removal, since Windows does not delete a file that is open.
      f.close();
      RemoveFile(file);
      FreeTransferBox();
      if (!ok) {
        // The editor keeps what it showed; the plan can no longer go to the server from here. The
        // plan counts as shown all the same: the teacher has been told once, and fetching the same
        // broken file again at the next showing would only tell it again.
        LoadFailed = true;
        ShowLesson = true;
        // The error text is empty when the file could not even be opened, because LoadFromBytes is
        // then skipped; the general message stands in for it.
        MsgError(error.isEmpty() ? kLessonDownloadFailed : error);
        return;
      }
      LoadFailed = false;
      doc->SetModified(false);
      RebuildSectionIndex();
      ShowLesson = true;
      return;
    }
    case uVars::UPLOAD:
      // If the work file is already gone, the previous size is kept.
      if (QFileInfo::exists(file)) sFileSize = GetFileSizeKB(file);
      RemoveFile(file);
      // A first upload creates a resource of its own, so the plan's task entry must be pointed at
      // it. If the server refuses that, settle is skipped and the plan stays modified, ready for
      // another save.
      if (newSourceId != CurTaskInfo.SelectSOURCEID && !UpdateLessonResource(newSourceId)) {
        FreeTransferBox();
        return;
      }
      settle();
      FreeTransferBox();
      MsgInfo(QStringLiteral("保存成功！"));
      return;
    // A replacement keeps its SOURCEID, so no task entry changes; only the size does.
    case uVars::UPDATE:
      sFileSize = GetFileSizeKB(file);
      RemoveFile(file);
      FreeTransferBox();
      settle();
      MsgInfo(QStringLiteral("保存更新成功！"));
      return;
    default:
      return;
  }
}

// Finds the selected plan among the entries of kind 10 and gives it the new source. False means
// the server refused the change, and the user has already been told.
bool TfrmTeachingLesson::UpdateLessonResource(qint64 newSourceId) {
  for (rTask& r : CurTaskInfo.ResourceList) {
    if (r.ResourceKind != 10 || r.ID != CurTaskInfo.SelectPreparingID) continue;
    // A fresh record carries just the fields copied here; whatever else rTask holds goes out with
    // its default value.
    rTask t;
    t.ID = r.ID;
    t.ParentID = r.ParentID;
    t.PreparingName = r.PreparingName;
    t.PreparingComm = r.PreparingComm;
    t.Creater = r.Creater;
    t.Master = r.Master;
    t.ResourceKind = r.ResourceKind;
    t.UsingPhase = r.UsingPhase;
    t.LevelSeq = r.LevelSeq;
    t.Enabled = r.Enabled;
    t.TemplateID = r.TemplateID;
    t.CreateMethod = 1;
    t.SOURCEID = newSourceId;
    QString error;
    if (!RuvApi.UpdateTaskResource(t, error)) {
      MsgError(QStringLiteral("更新备课资源失败！\r\r错误信息：") + error);
      return false;
    }
    // The local list, the selection and Node follow only after the server has accepted, so they do
    // not run ahead of it. r is a reference, so this changes the shared list itself.
    r.CreateMethod = 1;
    r.SOURCEID = newSourceId;
    CurTaskInfo.SelectSOURCEID = newSourceId;
    Node.SOURCEID = newSourceId;
    return true;
  }
  return true;
}

// Fills a plan that has never been saved with the headings of its template. Such a plan still has
// its template's ID as its source: with template 31, source 31 is outlined, while source 58 is a
// saved plan and is left alone.
void TfrmTeachingLesson::SetupLesson() {
  if (OptState != sNormal || CurTaskInfo.SelectResourceKind != 10) return;
  const qint64 tpl = CurTaskInfo.SelectTemplateID;
  if (CurTaskInfo.SelectSOURCEID <= 0 || CurTaskInfo.SelectSOURCEID != tpl) return;
  Node = {CurTaskInfo.SelectPreparingID, CurTaskInfo.SelectSOURCEID, tpl};
  rTemplate detail;
  QString error;
  if (!RuvApi.GetTemplateDetail(tpl, detail, error)) {
    MsgError(QStringLiteral("获取任务对应的备课包模板详情失败！\r\r错误信息：") + error);
    return;
  }
  // A template of type 2 only leads to the lesson template, whose details then overwrite detail.
  // The check for type 1 below therefore covers both a direct template and one reached this way.
  if (detail.TemplateType == 2 && !detail.TemplateContent.isEmpty()) {
    const qint64 lessonId = LessonTemplateOf(detail);
    if (lessonId <= 0) return;
    if (!RuvApi.GetTemplateDetail(lessonId, detail, error)) {
      MsgError(QStringLiteral("获取任务对应的教案模板详情失败！\r\r错误信息：") + error);
      return;
    }
  }
  if (detail.TemplateType != 1 || detail.TemplateContent.isEmpty()) return;
  // The result is ignored, so a blank or separator topic is skipped and the rest of the outline
  // still goes in.
  for (const QString& topic : OutlineOf(detail)) AddSection(topic, false);
  // The outline is the plan as the program made it: undo goes back to it, never past it.
  Pane->StartUndoHistory();
  ShowLesson = true;
}

// Writes the document to a work file and starts its upload; success is announced by
// WMTransferDone. The route is decided once at the top, before KeepModified below can influence
// it.
void TfrmTeachingLesson::SaveToServer() {
  TRvDocument* doc = RichViewEdit1->RvDocument();
  const TSaveRoute route = DecideSave(doc->IsModified(), LoadFailed, Node, OptState == sNormal);
  if (route == TSaveRoute::ReadOnly) return MsgInfo(kReadOnlyNoServerSave);
  // A transfer under way answers first: a save in progress is not "nothing to save", and it is
  // never dropped for a new one, nor joined by one while a save of the plan may still complete.
  if (AnswerTransferUnderWay(PlanId())) return;
  if (route == TSaveRoute::Refused) return MsgError(kLoadFailedNoServerSave);
  if (route == TSaveRoute::Unmodified) return MsgInfo(QStringLiteral("没有做任何修改，无需保存！"));
  RebuildSectionIndex();
  if (sFilePath.isEmpty()) sFilePath = WorkFolder();
  sFilename = WorkFileName(CurTaskInfo.TaskName, CurTaskInfo.TaskID, QTime::currentTime(), false);
  const QString full = sFilePath + sFilename;
  RemoveFile(full);
  QSaveFile f(full);
  const QByteArray bytes = doc->SaveToBytes();
  // The chain stops at its first failure. QSaveFile puts the file under its final name only at
  // commit, so a partial write is never there to be uploaded.
  if (sFilePath.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    return MsgError(kSaveFailed + QStringLiteral("\r") + kSaveAdvice);
  // Set before the upload starts, because the completion is compared with both values. No event
  // runs between SaveToBytes and this point, so the revision is that of the bytes written.
  savedFile_ = full;
  savedRevision_ = doc->Revision();
  // A copy at this revision travels: until it is back, no undo reads as saved.
  doc->KeepModified();
  StartUpload(full, route == TSaveRoute::Upload);
}

// Both branches get a ticket from the server and then start the transfer, with && skipping the
// rest after a failure. A first upload creates a resource in CurrentDir; otherwise the resource in
// Node.SOURCEID is replaced.
void TfrmTeachingLesson::StartUpload(const QString& path, bool first) {
  TfrmFileUploading* box = first
                               ? TransferBox(this, uVars::UPLOAD, QStringLiteral("正在上传教案，请稍候..."))
                               : TransferBox(this, uVars::UPDATE, QStringLiteral("正在更新教案，请稍候..."));
  box->OptObj = 10;
  box->PlanID = PlanId();
  const qint64 kib = GetFileSizeKB(path);
  QString error, ticket, uid;
  const QFileInfo fi(path);
  bool started = false;
  if (first) {
    box->sSourceInfo = TUploadData(1);
    box->sSourceInfo[0].Dir = CurrentDir;
    started = ResApi.PreUploadResource(path, quint32(kib), 0, qint64(quint32(CurrentDir)), ticket, error) &&
              TransUploadFile(ticket, fi.fileName(), fi.absolutePath(), ServerIp(), ServerPort(), 0, box,
                              &error, &uid);
  } else {
    // The stored record is fetched first because its size is updated below; an empty reply counts
    // as a failure.
    started =
        ResApi.QueryResourceInfos({Node.SOURCEID}, error, box->sSourceInfo) && !box->sSourceInfo.isEmpty();
    if (started) {
      box->sSourceInfo[0].ResourceSize = kib;
      // The last argument is the change in size and may be negative: a plan of 120 KB saved at 150
      // KB gives 30, and saved next at 140 KB gives -10.
      started = ResApi.PreUpdateResource({Node.SOURCEID}, error, ticket, kib - sFileSize) &&
                TransUpdateFile(ticket, sFilename, sFilePath, ServerIp(), ServerPort(), 3, box, &error, &uid);
    }
  }
  // The work file is dropped but the document is still marked modified, so the user can try the
  // save again.
  if (!started) {
    FreeTransferBox();
    RemoveFile(path);
    return MsgError(error + QStringLiteral("\r") + kSaveFailed + QStringLiteral("\r") + kSaveAdvice);
  }
  sTaskId = ticket;
  TUploadTask task;
  task.TaskID = ticket;
  task.filename = path;
  task.FileSize = kib;
  task.CreateTime = Now();
  task.SourceID = uid;
  task.Status = CommonIntf::WORKING;
  // Only a first upload changes the plan's SOURCEID, so only then is the plan's task entry handed
  // to the transfer window.
  if (first)
    for (const rTask& r : CurTaskInfo.ResourceList)
      if (r.ResourceKind == 10 && r.ID == box->PlanID) box->PlanNode = r;
  box->AddTask(task);
  ShowTransferBox();
}

// FileDownload sets Node.SOURCEID but not Node.ID, so with an ID of 0 and plan 42 selected the
// answer is 42.
qint64 TfrmTeachingLesson::PlanId() const {
  return Node.ID > 0 ? Node.ID : CurTaskInfo.SelectPreparingID;
}

// Names are compared trimmed and case-sensitively with the section list, not the document, so the
// list has to be current. False means nothing was added; only a duplicate is reported to the user.
bool TfrmTeachingLesson::AddSection(const QString& name, bool scroll) {
  const QString text = name.trimmed();
  if (text.isEmpty() || text == kSectionSeparator) return false;
  for (int i = 0; i < lstIndex->count(); ++i)
    if (lstIndex->item(i)->text() == text) {
      MsgInfo(QStringLiteral("“") + text + QStringLiteral("”章节已经存在，请不要重复添加！"));
      return false;
    }
  Pane->AddContent(text, scroll);
  return true;
}

void TfrmTeachingLesson::btnAddIndexClick() {
  const QString text = cbbZj->currentText().trimmed();
  if (text.isEmpty()) return MsgInfo(QStringLiteral("请先选择章节或输入自定义章节！"));
  AddSection(text, true);
}

// A list can have a current item that is not selected, so both are checked. The document goes
// first: if it does not delete the section, the list keeps its entry.
void TfrmTeachingLesson::DeleteSelectedSection() {
  QListWidgetItem* item = lstIndex->currentItem();
  if (!item || !item->isSelected()) return MsgInfo(QStringLiteral("请先选中需要删除的章节！"));
  TRvDocument* doc = RichViewEdit1->RvDocument();
  if (!doc->DeleteSectionByName(item->text())) return;
  // takeItem passes ownership to the caller, so the item must be deleted here.
  delete lstIndex->takeItem(lstIndex->row(item));
  doc->SetModified(true);
}

void TfrmTeachingLesson::miDeleteClick() {
  DeleteSelectedSection();
}

void TfrmTeachingLesson::btnDeleteIndexClick() {
  DeleteSelectedSection();
}

// Cuts typed or pasted text to the byte limit. Where a Chinese character takes two bytes, 26 of
// them need 52 bytes and 25 remain.
void TfrmTeachingLesson::cbbZjChange() {
  const QString text = cbbZj->currentText();
  if (!AnsiLengthExceeds(text, kSectionNameMaxBytes)) return;
  int count = kSectionNameMaxBytes;
  QString cut;
  AnsiCopyByBytes(text, count, 1, cut);
  // setEditText would emit editTextChanged and enter this method again.
  const QSignalBlocker block(cbbZj);
  cbbZj->setEditText(cut);
  cbbZj->lineEdit()->setCursorPosition(int(cut.size()));
}

// Edits may have added, renamed or removed headings; an unmodified document still matches its
// list.
void TfrmTeachingLesson::lstIndexEnter() {
  if (RichViewEdit1->RvDocument()->IsModified()) RebuildSectionIndex();
}

// Sets the state from the action's check mark instead of flipping it, so a repeated call changes
// nothing.
void TfrmTeachingLesson::btnIndexClick() {
  Pane->ShowIndex(Pane->actShowIndex->isChecked());
}

void TfrmTeachingLesson::lstIndexDblClick() {
  const int row = lstIndex->currentRow();
  if (row < 0) return;
  const QStringList names = RichViewEdit1->RvDocument()->CheckpointNames();
  // With two sections of the same name the first is found. A name no longer in the document gives
  // -1, and a negative position below leaves the view where it is.
  const int index = int(names.indexOf(lstIndex->item(row)->text()));
  const qreal y = RichViewEdit1->RvDocument()->CheckpointY(index);
  if (y >= 0) RichViewEdit1->verticalScrollBar()->setValue(int(y));
}

// The same condition as in DeleteSelectedSection, so the menu entry is enabled just when that
// method would go past its first check.
void TfrmTeachingLesson::pmIndexPopup() {
  miDelete->setEnabled(lstIndex->currentItem() && lstIndex->currentItem()->isSelected());
}

void TfrmTeachingLesson::RebuildSectionIndex() {
  Pane->GetCheckPoint();
}

// The event is only observed; the base class's answer is returned, so the list still handles its
// focus change.
bool TfrmTeachingLesson::eventFilter(QObject* watched, QEvent* e) {
  if (watched == lstIndex && e->type() == QEvent::FocusIn) lstIndexEnter();
  return QWidget::eventFilter(watched, e);
}
