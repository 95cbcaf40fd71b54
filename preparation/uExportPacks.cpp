/*
 * Turns a package into one file by way of a temporary folder. StartExport asks for the target,
 * prepares the folder with its description entry and starts the base class's timer. The base then
 * learns from NextRow, RowFileName and RowFolder what to fetch and where to put it, and calls
 * AllFetched when no row is left. PackExportFolder writes the target from that folder on a worker
 * thread. The caption of btn_Export doubles as the run state, so the failures that allow a new run
 * set it back to kExport.
 */
#include "uExportPacks.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QUrl>

#include "QovPacks.h"
#include "SafeName.h"
#include "TempFolder.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "uFileDialog.h"

namespace {

TPackFetchWindow::TTexts ExportTexts() {
  TPackFetchWindow::TTexts t;
  t.waiting = QStringLiteral("等待提取");
  t.running = QStringLiteral("正在提取...");
  t.done = QStringLiteral("提取完毕");
  t.failed = QStringLiteral("提取失败");
  t.hintPrefix = QStringLiteral("正在提取资源文件(");
  t.fetchFailed = QStringLiteral("提取资源文件失败！");
  t.closeQuestion = QStringLiteral("确认取消导出备课包吗？");
  t.idleCaption = TfrmExportPacks::kExport;
  t.nothingNotice = QStringLiteral("没有检索到可导出的资源！");
  return t;
}

// sysTempDir must end with a separator, since none is added here: "/tmp/" gives
// "/tmp/Qov/Export/".
QString ExportRoot(const QString& sysTempDir) {
  return sysTempDir + QStringLiteral("Qov/Export/");
}

}  // namespace

TfrmExportPacks::TfrmExportPacks(QWidget* parent) : TPackFetchWindow(ExportTexts(), 0, parent) {
  setObjectName(QStringLiteral("frmExportPacks"));
  BuildLayout(kCaption, nullptr, nullptr);
  // During a run the button closes the window, which leads through closeEvent to the question in
  // ConfirmClose.
  connect(btn_Export, &QPushButton::clicked, this, [this] {
    if (Running())
      close();
    else
      StartExport();
  });
}

TfrmExportPacks::~TfrmExportPacks() {
  tmr1.stop();
  RemoveExportFolder();
  QString temp;
  GetTempDir(temp);
  // The whole export root is emptied, not just this run's folder, so nothing that must outlast the
  // window may be kept there.
  if (!temp.isEmpty() && QFileInfo(ExportRoot(temp)).isDir()) EmptyFolder(ExportRoot(temp));
}

void TfrmExportPacks::Execute(const rTaskInfo& task, QWidget* parent) {
  TfrmExportPacks window(parent);
  // The fields are set before exec, because showing the window fills the grid from them.
  window.CurrentTaskID = task.TaskID;
  window.CurrentTaskName = task.TaskName;
  window.Task = task;
  window.exec();
}

void TfrmExportPacks::showEvent(QShowEvent* e) {
  // A second show must not refill the grid, which would reset the row states.
  if (!loaded_) LoadPackage();
  TPackFetchWindow::showEvent(e);
}

void TfrmExportPacks::LoadPackage() {
  loaded_ = true;
  FitName();
  FillGrid();
}

// With three rows, -1 gives 0, 0 gives 1, and 2 gives -1, which ends the run.
int TfrmExportPacks::NextRow(int row) const {
  return row + 1 < ResourceRowCount() ? row + 1 : -1;
}

QString TfrmExportPacks::RowFileName(int row) const {
  return qovpacks::PackEntryName(RowTask(row));
}

// All rows share one folder, so only RowFileName keeps them apart.
QString TfrmExportPacks::RowFolder(int) const {
  return tmpExportFolder_;
}

void TfrmExportPacks::RemoveExportFolder() {
  if (!tmpExportFolder_.isEmpty()) DeleteTree(tmpExportFolder_);
}

void TfrmExportPacks::FetchFailed() {
  RemoveExportFolder();
}

void TfrmExportPacks::StartExport() {
  SetHint(QStringLiteral("..."));
  sProgressBar1->setValue(0);
  // Both paths are cleared before the dialog, so a cancelled choice leaves none from an earlier
  // run.
  tmpExportFolder_.clear();
  exportFileName_.clear();
  // After a failed packing the rows still read as done; a new run sets them back.
  if (DownloadRowIndex >= 0)
    for (int row = 0; row < ResourceRowCount(); ++row) {
      SetRowState(row, texts_.waiting);
      SetRowProgress(row, 0);
    }
  // The package name becomes one plain file name: it can neither climb out of the export folder
  // nor name a folder beside it.
  const QString safeName = SafeFileComponent(CurrentTaskName, QString::number(CurrentTaskID));
  const QString chosen = QovGetSaveFileName(
      this, kCaption, QDir::home().filePath(safeName + qovpacks::kExtension), kFilter, false);
  if (chosen.isEmpty()) return;
  // The question is asked for the name the file gets, after the extension is fixed.
  const QString target = QFileInfo(qovpacks::WithPackExtension(chosen)).absoluteFilePath();
  if (QFileInfo::exists(target) &&
      !MsgBoxOkCancel(QDir::toNativeSeparators(target) + kReplaceQuestion, kReplaceCaption))
    return;
  exportFileName_ = target;
  btn_Export->setText(kCancelCaption);

  GetTempDir(sysTempDir_);
  const QString root = sysTempDir_.isEmpty() ? QString() : ExportRoot(sysTempDir_);
  bool ready = !root.isEmpty() && QDir().mkpath(root);
  if (ready) {
    tmpExportFolder_ = root + safeName + QLatin1Char('/');
    // A folder left under this name is emptied and reused, so no old entry gets into the new file.
    // Anything else there is deleted before the folder is made.
    ready = QFileInfo(tmpExportFolder_).isDir() && !QFileInfo(tmpExportFolder_).isSymLink()
                ? EmptyFolder(tmpExportFolder_)
                : (!QFileInfo::exists(tmpExportFolder_) || DeleteTree(tmpExportFolder_)) &&
                      QDir().mkpath(tmpExportFolder_);
  }
  if (ready) {
    QFile info(tmpExportFolder_ + qovpacks::kInfoEntry);
    const QByteArray bytes = qovpacks::PacksInfoBytes(Task.JsonStr);
    // QFile buffers its output, so a write error may show only at the flush; a short write counts
    // as a failure too.
    ready = info.open(QIODevice::WriteOnly | QIODevice::Truncate) && info.write(bytes) == bytes.size() &&
            info.flush();
  }
  if (!ready) {
    RemoveExportFolder();
    tmpExportFolder_.clear();
    btn_Export->setText(kExport);
    MsgError(kFolderFailed);
    return;
  }
  BeginRun(qovpacks::ExportStep(ResourceRowCount()));
  // Tick returns at once when there are no rows and never reaches AllFetched, so packing is
  // started from here.
  if (ResourceRowCount() == 0) {
    tmr1.stop();
    PackExportFolder();
  }
}

void TfrmExportPacks::AllFetched() {
  PackExportFolder();
}

void TfrmExportPacks::PackExportFolder() {
  SetHint(kPacking);
  // The writer runs beside the window so that it stays responsive on a large package.
  busy_ = true;
  btn_Export->setEnabled(false);
  bool ok = false;
  QString error;
  const QString folder = tmpExportFolder_, target = exportFileName_;
  QEventLoop loop;
  // The lambda writes to locals of this call, so the function must not return before the worker
  // has ended; ok and error are read only after wait().
  QThread* worker = QThread::create([&] { ok = qovpacks::WritePackFile(folder, target, &error); });
  // The signal comes from another thread and is queued for the loop, so a worker that finishes
  // before exec still ends it.
  connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
  worker->start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker->wait();
  delete worker;
  busy_ = false;
  btn_Export->setEnabled(true);
  RemoveExportFolder();
  if (!ok) {
    btn_Export->setText(kExport);
    SetHint(QStringLiteral("..."));
    MsgError(kPackFailed + error);
    return;
  }
  sProgressBar1->setValue(qMin(100, sProgressBar1->value() + OneTaskInterval));
  sProgressBar1->setValue(100);
  SetHint(kExported + QFileInfo(target).fileName());
  btn_Export->setText(kExport);
  if (MsgOkCancel(kOpenQuestion))
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(target).absolutePath()));
  closing_ = true;
  accept();
}
