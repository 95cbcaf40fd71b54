/*
 * Shows a package's resources in a grid and fetches them one after another, while a derived class
 * decides the order, names and folders. BeginRun starts the timer, Tick picks a row, and
 * ExtractOneResource gets a ticket and starts the transfer. Reports of the transfer arrive in
 * event(), which updates the row's state text; the next Tick reads that text and waits, moves on
 * or stands still. The state text, the caption of btn_Export and transferUid_ are thus the state
 * of the run and not just display. BuildLayout has to come first, since the other methods use the
 * controls it creates.
 */
#include "uPackFetch.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "QovPacks.h"
#include "TransEvents.h"
#include "UApiIntf.h"
#include "UnitFunctionsUi.h"
#include "iniconfig.h"
#include "uFieldKeys.h"
#include "uManager.h"
#include "uShowText.h"

namespace {

// Holds the time of the row's last activity in milliseconds. The index is fixed, unlike the
// others: with a state column of 0 or 1 the source id and name end at column 6 or 7, so 8 is free
// and hidden in both layouts.
constexpr int kTickColumn = 8;
const QString kNameFont = QStringLiteral("Tahoma");

QTableWidgetItem* PlainItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

TPackFetchWindow::TPackFetchWindow(const TTexts& texts, int stateColumn, QWidget* parent)
    : QDialog(parent), texts_(texts), stateColumn_(stateColumn) {
  // The timer repeats, but Tick stops it on entry, so a run goes on only where the code starts it
  // again.
  tmr1.setInterval(1000);
  tmr1.setSingleShot(false);
  connect(&tmr1, &QTimer::timeout, this, &TPackFetchWindow::Tick);
}

TPackFetchWindow::~TPackFetchWindow() {
  tmr1.stop();
  StopRunningTransfer();
}

void TPackFetchWindow::BuildLayout(const QString& caption, QWidget* topExtra, QWidget* pathRow) {
  setWindowTitle(caption);
  resize(560, 420);
  auto* layout = new QVBoxLayout(this);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(QStringLiteral("备课包名称："), this));
  lbl_PacksName = new QLabel(this);
  lbl_PacksName->setObjectName(QStringLiteral("lbl_PacksName"));
  lbl_PacksName->setTextFormat(Qt::PlainText);
  QFont nameFont(kNameFont);
  nameFont.setPointSize(10);
  nameFont.setBold(true);
  lbl_PacksName->setFont(nameFont);
  // With the Ignored policy a long package name cannot widen the window; FitName shortens the text
  // to the width the label gets.
  lbl_PacksName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  nameRow->addWidget(lbl_PacksName, 1);
  layout->addLayout(nameRow);
  if (topExtra) layout->addWidget(topExtra);

  // Nine columns follow from the state column on: with stateColumn_ 0 the grid has 9, with 1 it
  // has 10, and column 0 is then a narrow extra one.
  AdvGrid_downloading = new QTableWidget(0, stateColumn_ + 9, this);
  AdvGrid_downloading->setObjectName(QStringLiteral("AdvGrid_downloading"));
  AdvGrid_downloading->verticalHeader()->hide();
  AdvGrid_downloading->setSelectionBehavior(QAbstractItemView::SelectRows);
  AdvGrid_downloading->setSelectionMode(QAbstractItemView::SingleSelection);
  AdvGrid_downloading->setEditTriggers(QAbstractItemView::NoEditTriggers);
  AdvGrid_downloading->setWordWrap(false);
  QStringList headers;
  if (stateColumn_ > 0) headers << QString();
  headers << QStringLiteral("状态") << QStringLiteral("资源名称")
          << (stateColumn_ > 0 ? QStringLiteral("下载进度") : QStringLiteral("提取进度"))
          << QStringLiteral("速度") << QStringLiteral("剩余时间") << QString() << QString() << QString()
          << QString();
  AdvGrid_downloading->setHorizontalHeaderLabels(headers);
  AdvGrid_downloading->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  AdvGrid_downloading->horizontalHeader()->setHighlightSections(false);
  // Only state, name and progress stay visible; with stateColumn_ 0 that hides columns 3 to 8.
  for (int c = stateColumn_ + 3; c < AdvGrid_downloading->columnCount(); ++c)
    AdvGrid_downloading->setColumnHidden(c, true);
  if (stateColumn_ > 0) AdvGrid_downloading->setColumnWidth(0, 20);
  AdvGrid_downloading->setColumnWidth(stateColumn_, 72);
  AdvGrid_downloading->setColumnWidth(stateColumn_ + 2, 80);
  layout->addWidget(AdvGrid_downloading, 1);
  if (pathRow) layout->addWidget(pathRow);

  auto* barRow = new QHBoxLayout;
  barRow->addWidget(new QLabel(QStringLiteral("总体进度："), this));
  sProgressBar1 = new QProgressBar(this);
  sProgressBar1->setObjectName(QStringLiteral("sProgressBar1"));
  sProgressBar1->setRange(0, 100);
  sProgressBar1->setValue(0);
  barRow->addWidget(sProgressBar1, 1);
  layout->addLayout(barRow);

  lbl_Hint = new QLabel(QStringLiteral("..."), this);
  lbl_Hint->setObjectName(QStringLiteral("lbl_Hint"));
  lbl_Hint->setTextFormat(Qt::PlainText);
  layout->addWidget(lbl_Hint);

  edtResultShow = new QLineEdit(texts_.nothingNotice, this);
  edtResultShow->setObjectName(QStringLiteral("edtResultShow"));
  edtResultShow->setReadOnly(true);
  edtResultShow->setFrame(false);
  edtResultShow->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
  edtResultShow->hide();
  layout->addWidget(edtResultShow);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btn_Export = new QPushButton(texts_.idleCaption, this);
  btn_Export->setObjectName(QStringLiteral("btn_Export"));
  // Stays disabled until FillGrid has found at least one resource.
  btn_Export->setEnabled(false);
  // Enter starts the run, as the button does. Once the run is on, the button cancels it and keeps
  // the keyboard: an Enter meant for the start, or a second one, stops nothing. Only 取消 itself
  // (a click, Space) or Escape asks whether to stop.
  fieldkeys::KeepFieldKeys(this, btn_Export);
  fieldkeys::IgnoreEnterWhile(this, [this] { return Running(); });
  buttons->addWidget(btn_Export);
  layout->addLayout(buttons);
}

void TPackFetchWindow::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The name may have been fitted before the layout gave the label its width, so it is fitted
  // again.
  FitName();
}

void TPackFetchWindow::FitName() {
  QString fitted;
  FitTextToWidth(CurrentTaskName, kNameFont, 10, lbl_PacksName->width() - 12, this, fitted);
  lbl_PacksName->setText(fitted);
  SetPlainToolTip(lbl_PacksName, CurrentTaskName);
}

// Rebuilds the grid so that grid row n always stands for rows_.at(n); the other methods use one
// index for both, so the rows must not be sorted or removed in the grid alone.
void TPackFetchWindow::FillGrid() {
  AdvGrid_downloading->setRowCount(0);
  rows_ = CurrentTaskID > 0 ? qovpacks::ExportableResources(Task) : lTask();
  const int s = stateColumn_;
  AdvGrid_downloading->setRowCount(int(rows_.size()));
  for (int row = 0; row < rows_.size(); ++row) {
    const rTask& r = rows_.at(row);
    // Each cell gets an item, even an empty one, because later code calls item() on these cells
    // without a null check.
    for (int c = 0; c < AdvGrid_downloading->columnCount(); ++c)
      AdvGrid_downloading->setItem(row, c, PlainItem({}));
    AdvGrid_downloading->item(row, s)->setText(texts_.waiting);
    AdvGrid_downloading->item(row, s + 3)->setText(QStringLiteral("0 KB/s"));
    AdvGrid_downloading->item(row, s + 4)->setText(QStringLiteral("..."));
    AdvGrid_downloading->item(row, s + 5)->setText(QString::number(r.SOURCEID));
    AdvGrid_downloading->item(row, s + 6)->setText(r.PreparingName);
    for (int c = 0; c < AdvGrid_downloading->columnCount(); ++c)
      AdvGrid_downloading->item(row, c)->setToolTip(PlainTipText(r.PreparingName));
    auto* bar = new QProgressBar(AdvGrid_downloading);
    bar->setRange(0, 100);
    bar->setValue(0);
    AdvGrid_downloading->setCellWidget(row, s + 2, bar);
  }
  FitRowNames();
  btn_Export->setEnabled(!rows_.isEmpty());
  // The notice is for a package that has nothing to fetch; without a package id the grid is empty
  // and the notice stays hidden.
  edtResultShow->setVisible(CurrentTaskID > 0 && rows_.isEmpty());
}

void TPackFetchWindow::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // The grid is null until BuildLayout has created it.
  if (!AdvGrid_downloading) return;
  // The name column takes what the fixed columns leave: a grid 540 wide with stateColumn_ 0 gives
  // 540 - 175 = 365. At 200 wide the result of 25 is raised to 40.
  const int nameWidth = AdvGrid_downloading->width() - (stateColumn_ > 0 ? 195 : 175);
  AdvGrid_downloading->setColumnWidth(stateColumn_ + 1, qMax(40, nameWidth));
  FitRowNames();
  FitName();
}

// The visible cell may hold a shortened name, so the full one has to be read from rows_.
void TPackFetchWindow::FitRowNames() {
  const int width = AdvGrid_downloading->columnWidth(stateColumn_ + 1) - 20;
  for (int row = 0; row < rows_.size(); ++row) {
    QString fitted;
    FitTextToWidth(rows_.at(row).PreparingName, font().family(), font().pointSize(), width, this, fitted);
    AdvGrid_downloading->item(row, stateColumn_ + 1)->setText(fitted);
  }
}

// Tick compares this text with the words in texts_, so the waiting, running, done and failed texts
// of a window must differ from each other.
QString TPackFetchWindow::RowState(int row) const {
  const QTableWidgetItem* item = AdvGrid_downloading->item(row, stateColumn_);
  return item ? item->text() : QString();
}

int TPackFetchWindow::RowProgress(int row) const {
  const auto* bar = qobject_cast<QProgressBar*>(AdvGrid_downloading->cellWidget(row, stateColumn_ + 2));
  return bar ? bar->value() : -1;
}

int TPackFetchWindow::ResourceRowCount() const {
  return int(rows_.size());
}

void TPackFetchWindow::SetRowState(int row, const QString& state) {
  if (QTableWidgetItem* item = AdvGrid_downloading->item(row, stateColumn_)) item->setText(state);
}

void TPackFetchWindow::SetRowProgress(int row, int value) {
  if (auto* bar = qobject_cast<QProgressBar*>(AdvGrid_downloading->cellWidget(row, stateColumn_ + 2)))
    if (bar->value() != value) bar->setValue(value);
}

void TPackFetchWindow::SetHint(const QString& text) {
  lbl_Hint->setText(text);
}

// The caption is the only record of a run, so changing it starts or ends the run for ConfirmClose
// and the Enter filter. It stays true after a failed fetch, because Fail leaves the caption alone.
bool TPackFetchWindow::Running() const {
  return btn_Export->text() == kCancelCaption;
}

void TPackFetchWindow::BeginRun(int step) {
  // A row index of -1 tells the first Tick to ask NextRow(-1) for the starting row; that tick
  // comes one timer interval after this call.
  DownloadRowIndex = -1;
  DoloadingCount = 0;
  OneTaskInterval = step;
  sProgressBar1->setValue(0);
  SetHint(QStringLiteral("..."));
  btn_Export->setText(kCancelCaption);
  tmr1.start();
}

QString TPackFetchWindow::AlternatingHint() const {
  // The dots switch between three and six on each call, judged by the label's present text: a hint
  // ending in "(2/5)......" is followed by "(2/5)...", so the user sees that reports still arrive.
  const QString dots = lbl_Hint->text().contains(QStringLiteral("......")) ? QStringLiteral(")...")
                                                                           : QStringLiteral(")......");
  return texts_.hintPrefix + QString::number(DoloadingCount) + QLatin1Char('/') +
         QString::number(CountedRows()) + dots;
}

// One step of the run. Each return that does not start the timer again leaves the run standing, so
// a new branch has to decide which of the two it wants.
void TPackFetchWindow::Tick() {
  // A tick never overlaps the next one: it stops the timer first and lets pending events run.
  tmr1.stop();
  // The events handled here can close the window or finish the current row, which is why closing_
  // and the row state are read only afterwards.
  QCoreApplication::processEvents();
  if (closing_ || rows_.isEmpty() || CountedRows() == 0) return;
  if (DownloadRowIndex < 0) {
    const int row = NextRow(-1);
    if (row < 0) return;
    ++DoloadingCount;
    SetHint(texts_.hintPrefix + QString::number(DoloadingCount) + QLatin1Char('/') +
            QString::number(CountedRows()) + QStringLiteral(")..."));
    StartRow(row);
    return;
  }
  const QString state = RowState(DownloadRowIndex);
  // The transfer is still going; look again after the next interval.
  if (state == texts_.running) {
    tmr1.start();
    return;
  }
  if (state != texts_.done) return;  // a failure: the run stands still
  const int next = NextRow(DownloadRowIndex);
  if (next < 0) {
    AllFetched();
    return;
  }
  ++DoloadingCount;
  SetHint(AlternatingHint());
  StartRow(next);
}

void TPackFetchWindow::StartRow(int row) {
  // The index is set before the fetch starts, because Fail marks the row it names. The timer is
  // started again only if the transfer began.
  DownloadRowIndex = row;
  if (ExtractOneResource(row)) tmr1.start();
}

// Gets a ticket for the row's source id and hands it to the transfer client with the target name
// and folder. It returns once the transfer has started, not when the file is there; the outcome
// arrives in event().
bool TPackFetchWindow::ExtractOneResource(int row) {
  AdvGrid_downloading->item(row, kTickColumn)->setText(QString::number(QDateTime::currentMSecsSinceEpoch()));
  SetRowState(row, texts_.running);
  AdvGrid_downloading->selectRow(row);
  QString error, ticket;
  if (!ResApi.PreDownloadResourceForPreview({rows_.at(row).SOURCEID}, error, ticket)) {
    // The window's own words first, then what the server said (its error code when it gave no text).
    Fail(error.isEmpty() ? texts_.fetchFailed : texts_.fetchFailed + QLatin1Char('\r') + error);
    return false;
  }
  sTaskId = ticket;
  const QString folder = RowFolder(row);
  QDir().mkpath(folder);
  QString uid;
  const QString name = RowFileName(row);
  const QString host = IniOptions ? IniOptions->iSvrIP : QString();
  const int port = IniOptions ? IniOptions->iSvrPort : 0;
  // An empty uid counts as a failure even if the call succeeded, since an empty transferUid_ means
  // that no transfer is on and event() would drop the reports.
  if (!TransDownloadFile(ticket, name, folder, host, port, this, &error, &uid) || uid.isEmpty()) {
    Fail(texts_.fetchFailed);
    return false;
  }
  // From here event() accepts reports with this uid, and StopRunningTransfer has the name it
  // needs.
  transferUid_ = uid;
  transferName_ = name;
  return true;
}

// The timer is stopped and the uid cleared before the message is shown, so events handled
// meanwhile neither start another row nor report on this one. FetchFailed lets the derived class
// clean up first.
void TPackFetchWindow::Fail(const QString& message) {
  if (DownloadRowIndex >= 0) SetRowState(DownloadRowIndex, texts_.failed);
  tmr1.stop();
  transferUid_.clear();
  FetchFailed();
  MsgError(message);
}

void TPackFetchWindow::StopRunningTransfer() {
  // A finished, failed or already stopped transfer has no uid, so repeated calls do nothing.
  if (transferUid_.isEmpty()) return;
  TransStopDownload(sTaskId, transferName_);
  transferUid_.clear();
}

// Takes the transfer's progress events, which are handled completely here; other events go on to
// QDialog. A report without a uid is taken as belonging to the current row.
bool TPackFetchWindow::event(QEvent* e) {
  if (e->type() != WM_TRANSFER_PROGRESS) return QDialog::event(e);
  const auto* p = static_cast<TTransferProgressEvent*>(e);
  // Reports of a transfer that was stopped or replaced are not this row's.
  if (transferUid_.isEmpty() || (!p->text.isEmpty() && p->text != transferUid_)) return true;
  SetHint(AlternatingHint());
  const int row = DownloadRowIndex;
  if (row < 0 || row >= rows_.size()) return true;
  AdvGrid_downloading->item(row, kTickColumn)->setText(QString::number(QDateTime::currentMSecsSinceEpoch()));
  if (p->progress == TTransferProgressEvent::Failed) {
    Fail(texts_.fetchFailed + QLatin1Char('\r') + p->error);
    return true;
  }
  if (p->progress == TTransferProgressEvent::Finished) {
    // The transfer itself is over, so closing the window from now on must not try to stop it.
    transferUid_.clear();
    SetRowProgress(row, 100);
    AdvGrid_downloading->item(row, stateColumn_ + 3)->setText(QStringLiteral("0 KB/s"));
    AdvGrid_downloading->item(row, stateColumn_ + 4)->setText(QStringLiteral("00:00:00"));
    QString error;
    // The row counts as done only after the completion call succeeds; a file that has arrived but
    // could not be completed fails the run.
    if (!ResApi.CompleteDownloadResource(sTaskId, error)) {
      Fail(texts_.fetchFailed + QLatin1Char('\r') + error);
      return true;
    }
    SetRowState(row, texts_.done);
    // The cap covers steps that do not divide 100 evenly: a step of 34 over three rows would reach
    // 102.
    sProgressBar1->setValue(qMin(100, sProgressBar1->value() + OneTaskInterval));
    return true;
  }
  if (RowState(row) != texts_.running) SetRowState(row, texts_.running);
  // Failed and Finished were tested above, before the clamp, so only real progress values get
  // here.
  SetRowProgress(row, qBound(0, p->progress, 100));
  return true;
}

bool TPackFetchWindow::ConfirmClose() {
  // While busy_ is set the window refuses to close, without asking.
  if (busy_) return false;
  if (!closing_ && Running()) {
    const bool wasRunning = tmr1.isActive();
    // The timer rests during the question so that no further row starts behind it. It resumes only
    // if it was active before, so a run that had failed stays still.
    tmr1.stop();
    if (!MsgOkCancel(texts_.closeQuestion)) {
      if (wasRunning) tmr1.start();
      return false;
    }
  }
  // With closing_ set, a later call skips the question and a late Tick returns without acting.
  closing_ = true;
  tmr1.stop();
  StopRunningTransfer();
  return true;
}

void TPackFetchWindow::closeEvent(QCloseEvent* e) {
  if (!ConfirmClose()) {
    e->ignore();
    return;
  }
  // QDialog::closeEvent calls reject() on a visible dialog, so ConfirmClose runs a second time;
  // closing_ keeps it from asking again.
  QDialog::closeEvent(e);
}

// Escape arrives here without a close event, so the same question has to be asked on this path.
void TPackFetchWindow::reject() {
  if (ConfirmClose()) QDialog::reject();
}
