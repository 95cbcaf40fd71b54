/*
 * Lets the user tick resources of a task and download them into a chosen folder. The first show
 * fills the grid with nothing ticked; after that the toggles keep a row's tick, its state text and
 * the header box in step. StartDownload checks the folder, settles a file name for each ticked row
 * and passes control to BeginRun. NextRow, RowFileName and RowFolder answer from the names, folder
 * and row states it leaves behind, so those must be complete before the run begins. AllFetched
 * ends the run and closes the window.
 */
#include "uDownloadFile.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>

#include "QovPacks.h"
#include "SafeName.h"
#include "UnitFunctionsUi.h"
#include "uFileDialog.h"

namespace {

TPackFetchWindow::TTexts DownloadTexts() {
  TPackFetchWindow::TTexts t;
  t.waiting = TfrmDownloadFile::kWaiting;
  t.running = QStringLiteral("正在下载...");
  t.done = QStringLiteral("下载完毕");
  t.failed = QStringLiteral("下载失败");
  t.hintPrefix = QStringLiteral("正在下载资源文件(");
  t.fetchFailed = QStringLiteral("下载资源文件失败！");
  t.closeQuestion = QStringLiteral("确认取消下载吗？");
  t.idleCaption = TfrmDownloadFile::kDownload;
  t.nothingNotice = QStringLiteral("没有检索到可下载的资源！");
  return t;
}

QString WithSeparator(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

TfrmDownloadFile::TfrmDownloadFile(QWidget* parent) : TPackFetchWindow(DownloadTexts(), 1, parent) {
  setObjectName(QStringLiteral("frmDownloadFile"));
  auto* pick = new QLabel(QStringLiteral("请勾选需要下载的资源："), this);
  auto* pathRow = new QWidget(this);
  auto* path = new QHBoxLayout(pathRow);
  path->setContentsMargins(0, 0, 0, 0);
  path->addWidget(new QLabel(QStringLiteral("保存路径："), pathRow));
  edt_SavePath = new QLineEdit(pathRow);
  edt_SavePath->setObjectName(QStringLiteral("edt_SavePath"));
  path->addWidget(edt_SavePath, 1);
  btnSavePath = new QToolButton(pathRow);
  btnSavePath->setObjectName(QStringLiteral("btnSavePath"));
  btnSavePath->setText(QStringLiteral("..."));
  path->addWidget(btnSavePath);
  BuildLayout(kCaption, pick, pathRow);
  // Where to save, then what to fetch, then "下载".
  QWidget::setTabOrder(edt_SavePath, btnSavePath);
  QWidget::setTabOrder(btnSavePath, AdvGrid_downloading);
  QWidget::setTabOrder(AdvGrid_downloading, btn_Export);

  chkHeader = new QCheckBox(AdvGrid_downloading->horizontalHeader());
  chkHeader->setObjectName(QStringLiteral("chkHeader"));
  chkHeader->setFocusPolicy(Qt::NoFocus);
  // The box shows the state; clicks on it and on the header cell go through ToggleAll.
  chkHeader->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(AdvGrid_downloading->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    if (section == 0) ToggleAll();
  });
  connect(AdvGrid_downloading, &QTableWidget::cellClicked, this, [this](int row, int) { ToggleRow(row); });
  connect(btnSavePath, &QToolButton::clicked, this, &TfrmDownloadFile::ChooseFolder);
  // One button has two roles: it starts the download, and during a run it asks the window to
  // close.
  connect(btn_Export, &QPushButton::clicked, this, [this] {
    if (Running())
      close();
    else
      StartDownload();
  });
}

void TfrmDownloadFile::Execute(const rTaskInfo& task, QWidget* parent) {
  TfrmDownloadFile window(parent);
  // The task is set before exec, because the first showEvent already runs LoadPackage.
  window.CurrentTaskID = task.TaskID;
  window.CurrentTaskName = task.TaskName;
  window.Task = task;
  window.exec();
}

void TfrmDownloadFile::showEvent(QShowEvent* e) {
  // A window can be shown more than once; loading again would clear the user's ticks.
  if (!loaded_) LoadPackage();
  TPackFetchWindow::showEvent(e);
  PlaceHeaderBox();
}

void TfrmDownloadFile::resizeEvent(QResizeEvent* e) {
  TPackFetchWindow::resizeEvent(e);
  PlaceHeaderBox();
}

void TfrmDownloadFile::PlaceHeaderBox() {
  const QHeaderView* header = AdvGrid_downloading->horizontalHeader();
  const QSize box = chkHeader->sizeHint();
  // Centres the box in the first header cell: a 40 pixel section and a 16 pixel box leave 12 on
  // the left. The viewport position follows horizontal scrolling.
  chkHeader->setGeometry(header->sectionViewportPosition(0) + (header->sectionSize(0) - box.width()) / 2,
                         (header->height() - box.height()) / 2, box.width(), box.height());
}

void TfrmDownloadFile::LoadPackage() {
  loaded_ = true;
  FitName();
  FillGrid();
  chkHeader->setChecked(false);
  for (int row = 0; row < ResourceRowCount(); ++row) {
    SetTicked(row, false);
    SetRowState(row, QString());
  }
}

// A lesson plan is recognised by its kind or its name, and gets the extension unless it already
// ends with it in any letter case. The lengthened name goes through SafeFileComponent again.
QString TfrmDownloadFile::SaveName(const rTask& row) {
  QString name = SafeFileComponent(row.PreparingName, QString::number(row.SOURCEID));
  const bool lessonPlan =
      row.ResourceKind == qovpacks::kLessonPlanKind || row.PreparingName == qovpacks::kLessonPlanName;
  if (lessonPlan && !name.endsWith(qovpacks::kLessonPlanExtension, Qt::CaseInsensitive))
    name = SafeFileComponent(name + qovpacks::kLessonPlanExtension);
  return name;
}

bool TfrmDownloadFile::RowTicked(int row) const {
  // A row without an item in the first column counts as unticked.
  const QTableWidgetItem* item = AdvGrid_downloading->item(row, 0);
  return item && item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void TfrmDownloadFile::SetTicked(int row, bool ticked) {
  if (QTableWidgetItem* item = AdvGrid_downloading->item(row, 0))
    item->setData(Qt::CheckStateRole, ticked ? Qt::Checked : Qt::Unchecked);
}

void TfrmDownloadFile::ToggleAll() {
  // Ticks are frozen during a run, since NextRow reads them again for each step.
  if (Running()) return;
  // The header box is checked just when all rows are ticked, so with 2 of 3 ticked a click ticks
  // the third rather than clearing the others.
  const bool tick = !chkHeader->isChecked();
  chkHeader->setChecked(tick);
  for (int row = 0; row < ResourceRowCount(); ++row) {
    SetTicked(row, tick);
    // A ticked row must also show the waiting text, because NextRow requires both.
    SetRowState(row, tick ? kWaiting : QString());
  }
}

void TfrmDownloadFile::ToggleRow(int row) {
  if (Running() || row < 0 || row >= ResourceRowCount()) return;
  const bool tick = !RowTicked(row);
  SetTicked(row, tick);
  SetRowState(row, tick ? kWaiting : QString());
  bool all = true;
  for (int r = 0; r < ResourceRowCount() && all; ++r) all = RowTicked(r);
  chkHeader->setChecked(all);
}

void TfrmDownloadFile::ChooseFolder() {
  const QString folder = QovGetExistingDirectory(this, kPickFolder, edt_SavePath->text());
  // An empty result leaves the path as typed.
  if (!folder.isEmpty()) edt_SavePath->setText(WithSeparator(folder));
}

void TfrmDownloadFile::StartDownload() {
  QString folder = edt_SavePath->text().trimmed();
  if (folder.isEmpty()) {
    MsgInfo(kNoFolder);
    return;
  }
  folder = WithSeparator(folder);
  edt_SavePath->setText(folder);
  // Also refuses a path that names a file; the folder is not created here.
  if (!QFileInfo(folder).isDir()) {
    MsgInfo(kFolderMissing);
    edt_SavePath->setFocus();
    return;
  }
  tmpExportFolder_ = folder;
  iSelectCount = 0;
  fileNames_.clear();
  // Tells "nothing was ticked" from "every ticked row was dropped"; the second has already been
  // reported row by row and needs no further message.
  bool dropped = false;
  // Names are compared in lower case, since "Plan.docx" and "plan.docx" are one file on a
  // case-insensitive file system.
  QSet<QString> names;
  const QDir dir(folder);
  for (int row = 0; row < ResourceRowCount(); ++row) {
    if (!RowTicked(row)) continue;
    // A second row of the same name gets "name(2).ext" rather than overwriting the first.
    const QString name = NumberedFileName(SaveName(RowTask(row)),
                                          [&](const QString& n) { return names.contains(n.toLower()); });
    names.insert(name.toLower());
    const QString path = dir.filePath(name);
    bool counted = true;
    // exists() follows links and is false for one whose target is gone, so the link itself is
    // tested as well.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
      if (MsgYesNoCancel(name + kExists + QLatin1Char('\r') + kReplace)) {
        // The old file is deleted now, before anything is fetched. If that fails, the row is
        // dropped and the others go on.
        if (!QFile::remove(path)) {
          counted = false;
          MsgError(kNotDeleted + name + kNotDeletedEnd);
        }
      } else {
        counted = false;
      }
    }
    if (!counted) {
      dropped = true;
      SetRowState(row, kDropped);
      // Unticking keeps the row out of NextRow, and the header box must be cleared with it, as not
      // all rows are ticked any more.
      SetTicked(row, false);
      chkHeader->setChecked(false);
      continue;
    }
    fileNames_.insert(row, name);
    SetRowState(row, kWaiting);
    ++iSelectCount;
  }
  if (iSelectCount == 0) {
    if (!dropped) MsgInfo(kNothingTicked);
    return;
  }
  for (int row = 0; row < ResourceRowCount(); ++row) SetRowProgress(row, 0);
  // Each file's whole-number share of the bar: 3 files give 33 each, 99 together. The return above
  // keeps the divisor from being zero.
  BeginRun(100 / iSelectCount);
}

// Searches strictly after the given row, so -1 starts at the first one; a result of -1 means none
// is left.
int TfrmDownloadFile::NextRow(int row) const {
  for (int r = row + 1; r < ResourceRowCount(); ++r)
    if (RowTicked(r) && RowState(r) == kWaiting && fileNames_.contains(r)) return r;
  return -1;
}

QString TfrmDownloadFile::RowFileName(int row) const {
  return fileNames_.value(row);
}

QString TfrmDownloadFile::RowFolder(int) const {
  return tmpExportFolder_;
}

void TfrmDownloadFile::AllFetched() {
  // Set outright, because the rounded shares need not add up to 100.
  sProgressBar1->setValue(100);
  SetHint(kFinished);
  btn_Export->setText(kDownload);
  if (MsgOkCancel(kOpenQuestion)) QDesktopServices::openUrl(QUrl::fromLocalFile(tmpExportFolder_));
  closing_ = true;
  accept();
}
