#include "UnitFileUploading.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "TransEvents.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UnitFunctionsUi.h"
#include "UnitPreTaskInfo.h"
#include "UnitPreTaskInfoLesson_core.h"
#include "UnitPreTaskInfoLesson_new.h"
#include "uManager.h"
#include "uProgressPaint.h"

QPointer<TfrmFileUploading> frmFileUploading;

quint32 TransTickCount() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return quint32(clock.elapsed());
}

namespace {

// The main window when it is up, else the active one: the box stands in its middle.
QWidget* CentreWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("frmMain") && w->isVisible()) return w;
  return QApplication::activeWindow();
}

}  // namespace

TfrmFileUploading::TfrmFileUploading(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmFileUploading"));
  setWindowTitle(QStringLiteral("文件上传"));
  // The box only reports a transfer: the teacher types on in the window behind it. Mapped as a window
  // that takes the keyboard, a window manager hands it the keyboard a moment after it shows; as a
  // window of nobody's while the task window runs modally, it is blocked, and what the teacher
  // typed then was lost.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(285, 138);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 24, 16, 24);
  lbl_Hint = new QLabel(QStringLiteral("正在上传文件，请稍候..."), this);
  lbl_Hint->setObjectName(QStringLiteral("lbl_Hint"));
  lbl_Hint->setTextFormat(Qt::PlainText);
  lbl_Hint->setWordWrap(true);
  Progress = new QProgressBar(this);
  Progress->setObjectName(QStringLiteral("Progress"));
  Progress->setRange(0, 100);
  Progress->setValue(0);
  l->addWidget(lbl_Hint);
  l->addWidget(Progress);
  tmr1 = new QTimer(this);
  tmr1->setObjectName(QStringLiteral("tmr1"));
  tmr1->setInterval(DefaultTickMs);
  StallLimitMs = DefaultStallLimitMs;
  connect(tmr1, &QTimer::timeout, this, &TfrmFileUploading::tmr1Timer);
  if (QWidget* w = CentreWindow()) {
    move(w->frameGeometry().center() - rect().center());
  } else if (QScreen* s = QApplication::primaryScreen()) {
    move(s->availableGeometry().center() - rect().center());
  }
}

TfrmFileUploading::~TfrmFileUploading() {
  tmr1->stop();
  if (frmFileUploading == this) frmFileUploading.clear();
}

void TfrmFileUploading::AddTask(const TUploadTask& task) {
  TUploadTask t = task;
  t.LastTransTime = TransTickCount();
  UploadTasks.append(t);
  if (!tmr1->isActive()) tmr1->start();
}

bool TfrmFileUploading::event(QEvent* e) {
  if (e->type() == WM_TRANSFER_ALIVE) {
    // The server takes the plan's bytes without answering for them: a sign of life all the same.
    const QString uid = static_cast<TTransferAliveEvent*>(e)->text;
    if (!UploadTasks.isEmpty() &&
        (UploadTasks.last().SourceID.isEmpty() || UploadTasks.last().SourceID == uid))
      UploadTasks.last().LastTransTime = TransTickCount();
    return true;
  }
  if (e->type() == WM_TRANSFER_PROGRESS) {
    auto* p = static_cast<TTransferProgressEvent*>(e);
    Progressed(p->progress, p->error);
    return true;
  }
  return QDialog::event(e);
}

void TfrmFileUploading::Progressed(int value, const QString& error) {
  if (UploadTasks.isEmpty()) return;
  UploadTasks.last().LastTransTime = TransTickCount();
  switch (transferbox::StepFor(value, Progress->value())) {
    case transferbox::TStep::Ignore:
    case transferbox::TStep::Stay:
      return;
    case transferbox::TStep::Move:
      // Painted with the window's next paint: the transfer waits until its report is handled.
      SetProgressQuietly(Progress, value);
      return;
    case transferbox::TStep::Fail:
      WriteTransferLog(QStringLiteral("UploadTask.ChangeProcess"), error);
      GiveUp(error);
      return;
    case transferbox::TStep::Complete:
      tmr1->stop();
      Complete();
      return;
  }
}

void TfrmFileUploading::Complete() {
  const TUploadTask task = UploadTasks.last();
  UploadTasks.last().Status = CommonIntf::COMPLETE;
  QString error;
  qint64 newId = 0;
  bool ok = false;
  QString failure;
  switch (OptType) {
    case uVars::UPLOAD: {
      Progress->setValue(Progress->maximum());
      TUploadData meta(1);
      meta[0].Title = QFileInfo(task.filename).fileName();
      meta[0].ResourceSize = task.FileSize;
      meta[0].TaskIdentity = task.TaskID;
      // The target folder travels with the metadata, as the ticket named it.
      if (!sSourceInfo.isEmpty()) meta[0].Dir = sSourceInfo.first().Dir;
      ok = ResApi.CompleteUploadResource(meta, error);
      newId = ok ? meta[0].ID : 0;
      failure = QStringLiteral("文件上传出错！\r\r错误信息：");
      break;
    }
    case uVars::DOWNLOAD:
      ok = ResApi.CompleteDownloadResource(task.TaskID, error);
      failure = QStringLiteral("文件下载出错！\r\r错误信息：");
      break;
    case uVars::UPDATE:
      ok = ResApi.CompleteUpdateResource(task.TaskID, sSourceInfo, error);
      failure = QStringLiteral("文件更新出错！\r\r错误信息：");
      break;
    default:
      return;
  }
  // A first upload that names no new resource has made nothing the plan node could point to.
  if (ok && OptType == uVars::UPLOAD && newId <= 0) {
    ok = false;
    if (error.isEmpty()) error = UApiIntf::kNoNewResourceMessage;
  }
  if (!ok) {
    MsgError(failure + error);
    Failed();
    return;
  }
  if (detached_) return FinishDetached(newId);
  if (CallHandle) QCoreApplication::postEvent(CallHandle, new TTransferDoneEvent(newId, task.filename));
}

void TfrmFileUploading::FinishDetached(qint64 newId) {
  if (OptType == uVars::UPLOAD && PlanNode.ID > 0 && newId > 0 && newId != PlanNode.SOURCEID) {
    // The same members the editor sends when it hears of the upload itself.
    rTask node;
    node.ID = PlanNode.ID;
    node.ParentID = PlanNode.ParentID;
    node.PreparingName = PlanNode.PreparingName;
    node.PreparingComm = PlanNode.PreparingComm;
    node.Creater = PlanNode.Creater;
    node.Master = PlanNode.Master;
    node.ResourceKind = PlanNode.ResourceKind;
    node.UsingPhase = PlanNode.UsingPhase;
    node.LevelSeq = PlanNode.LevelSeq;
    node.Enabled = PlanNode.Enabled;
    node.TemplateID = PlanNode.TemplateID;
    node.CreateMethod = 1;
    node.SOURCEID = newId;
    QString error;
    if (!RuvApi.UpdateTaskResource(node, error))
      MsgError(QStringLiteral("更新备课资源失败！\r\r错误信息：") + error);
  }
  DropWorkFile();
  deleteLater();
}

void TfrmFileUploading::DropWorkFile() {
  if (UploadTasks.isEmpty()) return;
  const QString path = UploadTasks.last().filename;
  ReleaseWorkFile(path);
  QFile::remove(path);
}

bool TfrmFileUploading::SaveMayComplete() const {
  return (OptType == uVars::UPLOAD || OptType == uVars::UPDATE) && !UploadTasks.isEmpty() && !Finished() &&
         UploadTasks.last().Status != CommonIntf::STOP;
}

void TfrmFileUploading::Detach() {
  if (detached_) return;
  detached_ = true;
  CallHandle = nullptr;
  if (frmFileUploading == this) frmFileUploading.clear();
  // The task window empties the work folder as it closes; the file is still being sent.
  if (!UploadTasks.isEmpty()) HoldWorkFile(UploadTasks.last().filename);
}

bool TfrmFileUploading::LessonSave() const {
  // A save whose window has gone offers no editor the local save: what it sends is not theirs.
  return OptObj == 10 && (OptType == uVars::UPLOAD || OptType == uVars::UPDATE) && frmPreTaskInfoLesson_new &&
         !detached_;
}

// A failed completion or transfer frees the box; a lesson-plan save also offers the local save, so
// that the edit is never lost and a retry is possible.
void TfrmFileUploading::Failed() {
  setProperty("CompletionFailed", true);
  hide();
  const bool offer = LessonSave();
  QPointer<TfrmPreTaskInfoLesson_new> editor = frmPreTaskInfoLesson_new;
  if (frmFileUploading == this) frmFileUploading.clear();
  if (detached_) DropWorkFile();
  deleteLater();
  if (offer && editor) editor->TransferFailed();
}

bool TfrmFileUploading::Finished() const {
  return CompletionFailed() || (!UploadTasks.isEmpty() && UploadTasks.last().Status == CommonIntf::COMPLETE);
}

void TfrmFileUploading::StopJob() {
  if (UploadTasks.isEmpty()) return;
  const TUploadTask& t = UploadTasks.last();
  const QString name = QFileInfo(t.filename).fileName();
  if (OptType == uVars::DOWNLOAD)
    TransStopDownload(t.TaskID, name);
  else
    TransStopUpload(t.TaskID, name);
  UploadTasks.last().Status = CommonIntf::STOP;
}

void TfrmFileUploading::GiveUp(const QString& reason) {
  tmr1->stop();
  StopJob();
  hide();
  if (detached_) {
    // The window of this save has gone: a bare notice in whatever window is up would say nothing
    // of which save failed. The failure is logged; the plan keeps what the server held.
    WriteTransferLog(QStringLiteral("UploadTask.ChangeProcess"),
                     UploadTasks.isEmpty() ? reason : UploadTasks.last().filename + reason);
  } else if (LessonSave()) {
    MsgError(QStringLiteral("连接服务器超时！\r") + lessonplan::kSaveAdvice);
  } else {
    MsgError(QStringLiteral("连接服务器超时！"));
  }
  Failed();
}

bool TfrmFileUploading::IsSave() const {
  return OptType == uVars::UPLOAD || OptType == uVars::UPDATE;
}

void TfrmFileUploading::TimedOut() {
  setProperty("TimedOut", true);
  hide();
  if (IsSave() && detached_) {
    // Nobody is waiting for this save in a window: no notice, and it runs on to its end; the
    // transfer client ends it when its server stays silent.
    return;
  }
  if (IsSave()) {
    // The teacher is told that this save timed out, and so it has: its job ends here, so that no
    // late completion can land after a newer save, and the next press saves at once. The notice
    // and the local save run after this handler, from the application.
    const bool lesson = LessonSave();
    QPointer<TfrmPreTaskInfoLesson_new> editor = frmPreTaskInfoLesson_new;
    if (lesson && editor) editor->TimeoutNoticeDue();
    StopJob();
    setProperty("CompletionFailed", true);
    if (frmFileUploading == this) frmFileUploading.clear();
    DropWorkFile();
    deleteLater();
    QTimer::singleShot(0, qApp, [lesson, editor] {
      if (!lesson) return MsgError(QStringLiteral("连接服务器超时！"));
      if (editor) editor->SaveTimedOut();
    });
    return;
  }
  // A download without a sign of life for a while is only slow as far as anyone knows: the user is
  // told, but the job goes on, and when it finishes after all the requesting window hears of it.
  // The box runs after this handler: a download that has finished by then is not reported stalled.
  QPointer<TfrmFileUploading> job(this);
  QTimer::singleShot(0, qApp, [job] {
    if (!job || job->Finished()) return;
    MsgError(QStringLiteral("连接服务器超时！"));
  });
}

void TfrmFileUploading::tmr1Timer() {
  tmr1->stop();
  if (UploadTasks.isEmpty()) return;
  const TUploadTask& t = UploadTasks.last();
  if (transferbox::Stalled(TransTickCount(), t.LastTransTime, StallLimitMs,
                           t.Status == CommonIntf::WORKING)) {
    TimedOut();
    return;
  }
  tmr1->start();
}

TfrmFileUploading* TransferBox(QObject* receiver, uVars::TransOperate op, const QString& hint) {
  if (!frmFileUploading) frmFileUploading = new TfrmFileUploading;
  frmFileUploading->lbl_Hint->setText(hint);
  frmFileUploading->CallHandle = receiver;
  frmFileUploading->OptType = op;
  return frmFileUploading;
}

void FreeTransferBox() {
  TfrmFileUploading* box = frmFileUploading;
  frmFileUploading.clear();
  delete box;
}

void ReleaseTransferBox(QObject* receiver) {
  TfrmFileUploading* box = frmFileUploading;
  if (!box || box->CallHandle != receiver) return;
  if (box->SaveMayComplete() && !box->CompletionFailed())
    box->Detach();
  else
    FreeTransferBox();
}

TfrmFileUploading* PlanSaveUnderWay(qint64 planId) {
  if (planId <= 0) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<TfrmFileUploading*>(w))
      if (box->PlanID == planId && box->SaveMayComplete()) return box;
  return nullptr;
}

bool AnswerTransferUnderWay(qint64 planId) {
  TfrmFileUploading* box = frmFileUploading;
  if (!box) box = PlanSaveUnderWay(planId);
  if (!box) return false;
  MsgInfo(box->lbl_Hint->text());
  if (box->isVisible()) box->raise();
  return true;
}

void ShowTransferBox() {
  if (!frmFileUploading) return;
  if (!frmFileUploading->isVisible()) frmFileUploading->show();
  frmFileUploading->raise();
}
