/*
 * Runs the upload manager window: it turns upload requests into tasks, starts their transfers and
 * shows progress, history and trash. Requests and the uploading page's buttons merely fill queues;
 * the timer's ControlTick empties them, so a click does not change a task while a tick works on
 * it. Transfers report through events, which event() writes into TaskThreadlist; the next tick
 * updates the row and completes a finished upload with the server. TaskThreadlist, the grid rows
 * and several side tables share the bare file name as key and must change together.
 */
#include "UUploadMain.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "CommonIntfUi.h"
#include "TransEvents.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "iniconfig.h"
#include "uColumnFit.h"
#include "uDataCache.h"
#include "uDataModule.h"
#include "uManager.h"
#include "uProgramTitle.h"
#include "uShowText.h"
#include "uVars.h"

using CommonIntf::COMPLETE;
using CommonIntf::STOP;
using CommonIntf::TransStatus;
using CommonIntf::WAITING;
using CommonIntf::WORKING;

namespace {

const QString kDone = QStringLiteral(" 上传完成！");
const QString kNoTimeYet = QStringLiteral("...");
const QString kAttachFailed = QStringLiteral("创建备课任务内容失败！");

// The caption of the manager's questions: the application's title.
QString AppTitle() {
  return IniOptions ? IniOptions->iAppTitle : ProgramTitle();
}

// The last two columns are hidden and carry data: the transfer's ID and the bare file name that
// files the task in TaskThreadlist. The name column cannot serve as the key because its text is
// cut to the cell.
enum Column { cStatus, cName, cProgress, cSpeed, cRemain, cSourceId, cKey };

QString Now() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The name after the last "/": a page of many rows takes it from each stored path.
QString BareName(const QString& path) {
  // lastIndexOf gives -1 when there is no slash, so the text then comes back whole: "/a/b.doc"
  // gives "b.doc", and "b.doc" stays "b.doc".
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Draws a name cut to its cell less a margin. Cutting at paint time measures only the rows on
// screen: measuring every name of a long history when the page is filled took most of its time.
class CutNameDelegate : public QStyledItemDelegate {
 public:
  CutNameDelegate(int margin, QObject* parent) : QStyledItemDelegate(parent), margin_(margin) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = uploadtask::CutToWidth(option->fontMetrics, option->text, option->rect.width() - margin_);
    // The text is cut already; the style's own shortening would put a second ellipsis into it.
    option->textElideMode = Qt::ElideNone;
  }

 private:
  int margin_;
};

}  // namespace

// Gives the view its cells straight from the task list, with no item object per cell, which keeps
// a long history cheap to show. The list is replaced as a whole inside a model reset, so the view
// drops its selection with it. Row numbers are indexes into the list that was last shown.
class THistoryGrid::Model : public QAbstractTableModel {
 public:
  Model(const QStringList& headers, bool trash, QObject* parent)
      : QAbstractTableModel(parent), headers_(headers), trash_(trash) {}
  void Show(const TUploadTasks& tasks) {
    beginResetModel();
    tasks_ = tasks;
    endResetModel();
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(tasks_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(headers_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= tasks_.size()) return {};
    return Text(index.row(), index.column());
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
      return headers_[section];
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  // Serves both pages: the trash flag turns column 2 from completion time into deletion time and
  // fills column 3 with the status. A row outside the list or an unknown column gives empty text,
  // so callers may ask without checking.
  QString Text(int row, int column) const {
    if (row < 0 || row >= tasks_.size()) return {};
    const TUploadTask& t = tasks_[row];
    switch (column) {
      case 0:
        return BareName(t.filename);
      case 1:
        return QString::number(t.FileSize) + QStringLiteral("KB");
      case 2:
        return trash_ ? t.DeleteTime : t.CompleteTime;
      case 3:
        return !trash_                ? QString()
               : t.Status == COMPLETE ? QStringLiteral("已上传")
                                      : QStringLiteral("未上传");
    }
    return {};
  }

 private:
  QStringList headers_;
  bool trash_;
  TUploadTasks tasks_;  // shared with the window's list until either changes
};

THistoryGrid::THistoryGrid(const QStringList& headers, bool trash, QWidget* parent)
    : QTableView(parent), model_(new Model(headers, trash, this)) {
  setModel(model_);
  verticalHeader()->hide();
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  // The view does not own a column delegate, so the grid is made its parent to have it deleted.
  setItemDelegateForColumn(0, new CutNameDelegate(20, this));
}

void THistoryGrid::Show(const TUploadTasks& tasks) {
  model_->Show(tasks);
}

int THistoryGrid::rowCount() const {
  return model_->rowCount();
}

QString THistoryGrid::text(int row, int column) const {
  return model_->Text(row, column);
}

QList<int> THistoryGrid::SelectedRows() const {
  QList<int> rows;
  for (const QModelIndex& i : selectionModel()->selectedRows()) rows.append(i.row());
  // The selection model promises no order, so the rows are sorted to follow the screen.
  std::sort(rows.begin(), rows.end());
  return rows;
}

namespace {

QString StatusPicture(TransStatus s) {
  // The status number is the index, so the pictures must keep the order of TransStatus; a number
  // outside 0 to 3 is clamped to the nearest end.
  static const char* const names[] = {"▶", "…", "❚❚", "✔"};
  return QString::fromUtf8(names[qBound(0, int(s), 3)]);
}

}  // namespace

namespace uploadtask {

// Takes one progress report into the task and derives speed and time left. samples holds, per
// transfer ID, the start of the current window and the reports counted in it. The first report
// opens a window and shows 0 KB/S; reports within a second of its start are merely counted; the
// first later one closes the window, computes the speed and opens the next with itself as report
// 1. The caller must pass now from one clock, in milliseconds.
void ApplyProgress(TUploadTask& task, QHash<QString, UploadTime>& samples, int progress, quint32 now,
                   TUploadRun* run) {
  task.LastTransTime = now;
  task.progress = progress;
  if (progress == TTransferProgressEvent::Finished) {
    task.lastTime = QStringLiteral("00:00:00");
    samples.remove(task.SourceID);
    // Quicker than one sampling window: without the average the finished upload would read as
    // one that never moved.
    if (run && !run->measured) {
      // A resumed upload is credited just with what this run sent: 1000 KB started at 40 percent
      // counts 600 KB, and in 500 ms that reads as 1200.0 KB/S. The qMax below keeps a finish
      // within the same millisecond from dividing by zero.
      const double sent = task.FileSize * (100 - qBound(0, run->fromProgress, 100)) / 100.0;
      const double speed = sent * 1000.0 / qMax<quint32>(1, now - run->startedAt);
      if (speed > 0) task.speed = QString::number(speed, 'f', 1) + QStringLiteral(" KB/S");
    }
    return;
  }
  auto it = samples.find(task.SourceID);
  if (it == samples.end()) {
    task.speed = QStringLiteral("0 KB/S");
    task.lastTime = kNoTimeYet;
    samples.insert(task.SourceID, UploadTime{now, 0});
    return;
  }
  // Unsigned subtraction, so the span stays right when the millisecond clock wraps round to 0.
  const quint32 elapsed = now - it->lastTime;
  if (elapsed <= 1000) {
    ++it->count;
    return;
  }
  if (run) run->measured = true;
  // Each counted report stands for 8 KB: 50 reports over 1600 ms give 50 * 8000 / 1600 = 250 KB/S.
  // A 10000 KB file at 60 percent then has 4000 KB to go, which is 16 seconds.
  const double speed = it->count * 8000.0 / elapsed;
  if (speed > 0) {
    task.speed = QString::number(speed, 'f', 1) + QStringLiteral(" KB/S");
    const double seconds = task.FileSize * (100 - progress) / 100.0 / speed;
    if (task.FileSize > 0 && seconds > 0) task.lastTime = FormatSecondsHMS(qint64(seconds));
  } else {
    task.speed = QStringLiteral("0 KB/S");
    task.lastTime = kNoTimeYet;
  }
  *it = UploadTime{now, 1};
}

// Adds characters until the text with its dots reaches the width, and keeps the one that reached
// it, so the result can run slightly past the width; callers here pass the cell's width less a
// margin. With characters 10 wide, dots 15 in all and a width of 50, four characters stay and the
// result is 55 wide. A text that fits comes back unchanged.
QString CutToWidth(const QFontMetrics& metrics, const QString& text, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  const QString dots = QStringLiteral("...");
  QString taken;
  for (const QChar c : text) {
    taken += c;
    if (metrics.horizontalAdvance(taken + dots) >= width) break;
  }
  return taken + dots;
}

// Gives the message that refuses a file, or nothing when it may be uploaded. The order decides
// which message wins: a missing file comes before a name that is too long, and a task visible on
// the page before one found in the store. The caller looks both up by the bare name, so a second
// file of the same name from another folder is refused as well.
std::optional<QString> RefuseRequest(const QString& path, bool onPage, bool stored) {
  if (!QFileInfo(path).isFile()) return path + QStringLiteral("，所选择文件不存在。");
  const QString name = BareName(path);
  if (AnsiLengthExceeds(name, 250))
    return name + QStringLiteral("\n\r") + QStringLiteral("文件名不允许超过250个字符");
  if (onPage) return path + QStringLiteral(" 已经在上传任务列表中");
  if (stored) return path + QStringLiteral(" 已经在任务列表中");
  return std::nullopt;
}

// ControlTick compares the status label with these texts to tell what it shows, so the label has
// to be filled from this function. A value outside the enumeration gives empty text.
QString StatusText(TransStatus status) {
  switch (status) {
    case WORKING:
      return QStringLiteral("上传状态: 正在上传");
    case WAITING:
      return QStringLiteral("上传状态: 等待上传");
    case STOP:
      return QStringLiteral("上传状态: 暂停上传");
    case COMPLETE:
      return QStringLiteral("上传状态: 已上传完成");
  }
  return {};
}

}  // namespace uploadtask

using namespace uploadtask;

// A dialog to the window system, with the buttons of a main window of a single border: only a
// dialog is mapped as the window of its owner, which is what keeps it in front of the modal task
// window. Its columns are laid out for its one size, so it neither maximises nor resizes (window
// managers that ignore the missing maximise box still offer none for a window of one size).
TFormUploadTask::TFormUploadTask(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FormUploadTask"));
  setWindowTitle(QStringLiteral("上传任务管理"));
  setFixedSize(866, 454);
  alive_ = this;
  QElapsedTimer* since = new QElapsedTimer;
  since->start();
  // Milliseconds since the window was made, the one time base for speed windows, stall checks and
  // retry delays. The shared pointer lets copies of the function keep the timer alive. The 32-bit
  // value wraps after about 49.7 days, which the unsigned differences elsewhere tolerate.
  Clock = [since = std::shared_ptr<QElapsedTimer>(since)] { return quint32(since->elapsed()); };

  auto* outer = new QHBoxLayout(this);
  auto* bar = new QVBoxLayout;
  auto tool = [&](const QString& text) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setCheckable(true);
    b->setAutoExclusive(true);
    b->setMinimumSize(90, 40);
    bar->addWidget(b);
    return b;
  };
  btnUploading = tool(QStringLiteral("    正在上传   "));
  btnUploaded = tool(QStringLiteral("已上传"));
  btnTrash = tool(QStringLiteral("垃圾箱"));
  bar->addStretch();
  outer->addLayout(bar);

  pages = new QStackedWidget(this);
  // A page: its buttons above its grid.
  auto page = [&](QAbstractItemView* g, const QList<QToolButton*>& buttons) {
    auto* p = new QWidget(pages);
    auto* v = new QVBoxLayout(p);
    auto* row = new QHBoxLayout;
    for (auto* b : buttons) row->addWidget(b);
    row->addStretch();
    v->addLayout(row);
    g->setParent(p);
    v->addWidget(g);
    // Pages are numbered in the order they are added: 0 uploading, 1 uploaded, 2 trash. ShowPage
    // and ShowDetails rely on these numbers.
    pages->addWidget(p);
  };
  auto grid = [&](const QStringList& headers, const QList<QToolButton*>& buttons) {
    auto* g = new QTableWidget(0, headers.size());
    g->setHorizontalHeaderLabels(headers);
    g->verticalHeader()->hide();
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    page(g, buttons);
    return g;
  };
  auto history = [&](const QStringList& headers, bool trash, const QList<QToolButton*>& buttons) {
    auto* g = new THistoryGrid(headers, trash, nullptr);
    page(g, buttons);
    return g;
  };
  auto speed = [&](const QString& text) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setEnabled(false);
    return b;
  };
  btnContinue = speed(QStringLiteral("继续任务"));
  btnPause = speed(QStringLiteral("暂停任务"));
  btnDelete = speed(QStringLiteral("删除任务"));
  gridUploading = grid({QStringLiteral("状态"), QStringLiteral("文件名"), QStringLiteral("进度"),
                        QStringLiteral("速度"), QStringLiteral("剩余时间"), QString(), QString()},
                       {btnContinue, btnPause, btnDelete});
  gridUploading->setColumnHidden(cSourceId, true);
  gridUploading->setColumnHidden(cKey, true);
  QFont yahei(QStringLiteral("微软雅黑"));
  yahei.setFamilies(
      {QStringLiteral("微软雅黑"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
  yahei.setPointSize(10);
  gridUploading->setFont(yahei);
  gridUploading->setColumnWidth(cStatus, 35);
  gridUploading->setColumnWidth(cProgress, 80);
  gridUploading->setColumnWidth(cSpeed, 80);
  gridUploading->setColumnWidth(cRemain, 60);
  // What the fixed widths leave of the window: 866 - 140 - 35 - 80 - 80 - 60 - 30 = 441 pixels.
  // ShowSpeed may narrow it later.
  gridUploading->setColumnWidth(cName, 866 - 140 - 35 - 80 - 80 - 60 - 30);
  auto button = [&](const QString& text) {
    auto* b = new QToolButton(this);
    b->setText(text);
    return b;
  };
  btnUploadedDelete = button(QStringLiteral("删除"));
  btnUploadedClear = button(QStringLiteral("清空"));
  btnTrashDelete = button(QStringLiteral("删除"));
  btnTrashClear = button(QStringLiteral("清空"));
  btnRestore = button(QStringLiteral("还原"));
  btnOpenFolder = button(QStringLiteral("打开文件夹"));
  btnOpenFile = button(QStringLiteral("打开文件"));
  gridUploaded = history({QStringLiteral("文件名"), QStringLiteral("大小"), QStringLiteral("完成时间")},
                         false, {btnUploadedDelete, btnUploadedClear});
  gridUploaded->setColumnWidth(1, 50);
  gridUploaded->setColumnWidth(2, 160);
  gridUploaded->setColumnWidth(0, 866 - 140 - 210 - 30);
  // Sizes such as "1000KB" and the times shown whole; the file name takes the rest.
  FitColumns(gridUploaded, 0);
  gridTrash = history(
      {QStringLiteral("文件名"), QStringLiteral("大小"), QStringLiteral("删除时间"), QStringLiteral("状态")},
      true, {btnTrashDelete, btnTrashClear, btnRestore, btnOpenFolder, btnOpenFile});
  btnOpenFolder->hide();
  btnOpenFile->hide();
  gridTrash->setColumnWidth(1, 50);
  gridTrash->setColumnWidth(2, 150);
  gridTrash->setColumnWidth(3, 50);
  gridTrash->setColumnWidth(0, 866 - 140 - 250 - 30);
  FitColumns(gridTrash, 0);

  auto* right = new QVBoxLayout;
  right->addWidget(pages, 1);
  auto label = [&] {
    auto* l = new QLabel(this);
    l->setTextFormat(Qt::PlainText);
    // The text is fitted to the label, never the window to the text: a long name or folder would
    // widen it past the screen.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    right->addWidget(l);
    return l;
  };
  lblName = label();
  lblSize = label();
  lblStatus = label();
  lblCreate = label();
  lblComplete = label();
  lblPath = label();
  // The filter hears these two labels being resized, when their shortened texts must be fitted
  // anew.
  lblName->installEventFilter(this);
  lblPath->installEventFilter(this);
  outer->addLayout(right, 1);

  connect(btnUploading, &QToolButton::clicked, this, [this] { ShowPage(0); });
  connect(btnUploaded, &QToolButton::clicked, this, [this] { ShowPage(1); });
  connect(btnTrash, &QToolButton::clicked, this, [this] { ShowPage(2); });
  connect(gridUploading, &QTableWidget::itemSelectionChanged, this, &TFormUploadTask::ShowDetails);
  for (THistoryGrid* g : {gridUploaded, gridTrash})
    connect(g->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFormUploadTask::ShowDetails);
  connect(btnPause, &QToolButton::clicked, this, [this] {
    const auto tasks = SelectedTasks();
    if (tasks.isEmpty()) return MsgInfo(QStringLiteral("请先选择要暂停的任务！"));
    // Queues copies and returns; ControlTick acts on them, checking against the live task because
    // its state may have moved on meanwhile.
    for (const auto& t : tasks) gStopQueue.enqueue(t);
  });
  connect(btnContinue, &QToolButton::clicked, this, [this] {
    const auto tasks = SelectedTasks();
    if (tasks.isEmpty()) return MsgInfo(QStringLiteral("请先选择要启动的任务！"));
    for (const auto& t : tasks) gStartManualQueue.enqueue(t);
  });
  connect(btnDelete, &QToolButton::clicked, this, [this] {
    const auto tasks = SelectedTasks();
    if (tasks.isEmpty()) return MsgInfo(QStringLiteral("请先选择要删除的任务！"));
    if (!MsgBoxOkCancel(QStringLiteral("确定删除%1个任务？").arg(tasks.size()), AppTitle())) return;
    for (auto it = tasks.rbegin(); it != tasks.rend(); ++it) gDelManualQueue.enqueue(*it);
  });

  const QString title = AppTitle();
  connect(btnUploadedDelete, &QToolButton::clicked, this, [this, title] {
    const QList<int> rows = gridUploaded->SelectedRows();
    if (rows.isEmpty()) return MsgInfo(QStringLiteral("请先选择要删除的任务！"));
    if (!MsgBoxOkCancel(QStringLiteral("确定删除任务？"), title)) return;
    TUploadTasks tasks;
    for (int r : rows) tasks.append(UploadedTasks[r]);
    MoveToTrash(tasks);
  });
  connect(btnUploadedClear, &QToolButton::clicked, this, [this, title] {
    if (!MsgBoxOkCancel(QStringLiteral("确定清空任务？"), title)) return;
    MoveToTrash(UploadedTasks);
  });
  connect(btnTrashDelete, &QToolButton::clicked, this, [this, title] {
    if (UploadTaskdels.isEmpty()) return;
    const QList<int> rows = gridTrash->SelectedRows();
    if (rows.isEmpty()) return MsgInfo(QStringLiteral("请先选择要删除的任务！"));
    if (!MsgBoxOkCancel(QStringLiteral("确定删除任务？"), title)) return;
    TUploadTasks tasks;
    for (int r : rows) tasks.append(UploadTaskdels[r]);
    DataCache->DC_DeleteUploadTask(tasks);
    RefreshShow();
  });
  connect(btnTrashClear, &QToolButton::clicked, this, [this, title] {
    if (UploadTaskdels.isEmpty()) return;
    if (!MsgBoxOkCancel(QStringLiteral("确定清空任务？"), title)) return;
    DataCache->DC_DeleteUploadTask(UploadTaskdels);
    RefreshShow();
  });
  connect(btnRestore, &QToolButton::clicked, this, &TFormUploadTask::Restore);
  connect(btnOpenFolder, &QToolButton::clicked, this, [this] { OpenInTrash(true); });
  connect(btnOpenFile, &QToolButton::clicked, this, [this] { OpenInTrash(false); });

  // RefreshShow, called by RestoreStored below, reloads the page whose button is checked, so this
  // must come first. setChecked does not send clicked, hence the page index is set by hand.
  btnUploading->setChecked(true);
  pages->setCurrentIndex(0);
  DataCache->DC_StopAllUPload();
  RestoreStored();

  tmr_UploadControl = new QTimer(this);
  tmr_UploadControl->setInterval(kTickMs);
  connect(tmr_UploadControl, &QTimer::timeout, this, &TFormUploadTask::ControlTick);
  tmr_UploadControl->start();
  ShowDetails();
}

TFormUploadTask::~TFormUploadTask() {
  tmr_UploadControl->stop();
  // No transfer may run on and report to a window that is gone, whatever the setting says.
  for (auto it = TaskThreadlist.begin(); it != TaskThreadlist.end(); ++it) {
    TUploadTask& t = *it;
    if (t.Status == WORKING)
      TransStopUpload(t.TaskID, BareName(t.filename), QFileInfo(t.filename).absolutePath());
    // With the setting on, a running upload is stored as waiting, the state StartNextTask picks
    // up, and one already stopped stays stopped. With it off, whatever is not complete is stored
    // as stopped.
    if (SystemSet.beginupafteropen) {
      if (t.Status == WORKING) t.Status = WAITING;
    } else if (t.Status != COMPLETE) {
      t.Status = STOP;
    }
    Store(t);
  }
}

QWidget* TFormUploadTask::MainForm() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
  return nullptr;
}

// Shows the window above the window in use. The owner is the active modal window, else the
// opener's window, else the main window. The position is set on the first showing alone, centred
// over the main window or, without one, on the free screen area; after that the window stays where
// the user put it.
void TFormUploadTask::ShowInFront(QWidget* opener) {
  // The task window shows modally: a window that is not its own stays under it, where neither the
  // teacher nor the window manager can raise or use it.
  QWidget* owner = QApplication::activeModalWidget();
  if (!owner && opener && opener->window() != this) owner = opener->window();
  if (!owner) owner = MainForm();
  if (!placed_) {
    placed_ = true;
    const QWidget* main = MainForm();
    const QScreen* screen =
        main ? main->screen() : (owner ? owner->screen() : QGuiApplication::primaryScreen());
    const QRect over = main ? main->frameGeometry() : screen ? screen->availableGeometry() : QRect();
    if (over.isValid()) move(over.center() - QPoint(width() / 2, height() / 2));
  }
  // Before the window maps, so that the window manager places it as the owner's; and again after,
  // should showing have given it another.
  KeepInFrontOf(owner);
  if (isMinimized())
    showNormal();
  else
    show();
  if (windowHandle() && windowHandle()->transientParent() != (owner ? owner->windowHandle() : nullptr))
    KeepInFrontOf(owner);
  raise();
  activateWindow();
}

// Makes owner the window this one is stacked above and watches it for closing. The filter moves
// from the old owner to the new, since eventFilter follows one owner at a time. A null owner, or
// the window itself, leaves it with none.
void TFormUploadTask::KeepInFrontOf(QWidget* owner) {
  if (owner == this) owner = nullptr;
  if (owner_ && owner_ != owner) owner_->removeEventFilter(this);
  owner_ = owner;
  if (owner) owner->installEventFilter(this);
  // Forces the native window into being, because the transient parent is a property of the window
  // handle and must be set before the window maps.
  create();
  QWindow* w = windowHandle();
  QWindow* parent = owner ? owner->windowHandle() : nullptr;
  if (!w || w->transientParent() == parent) return;
  // The window system learns whose window this is only when the window maps: a shown manager is
  // mapped again for a new owner.
  const bool shown = isVisible();
  const bool minimized = isMinimized();
  if (shown) hide();
  w->setTransientParent(parent);
  if (!shown) return;
  if (minimized)
    showMinimized();
  else
    show();
}

bool TFormUploadTask::TakesManager(const QWidget* modal) const {
  if (!modal || !modal->isVisible() || modal->isMinimized()) return false;
  // Its own questions, and the boxes and pickers of any window, stand in front of it instead.
  for (const QWidget* w = modal; w; w = w->parentWidget())
    if (w == this) return false;
  if (qobject_cast<const QMessageBox*>(modal) || qobject_cast<const QInputDialog*>(modal) ||
      qobject_cast<const QFileDialog*>(modal) || qobject_cast<const QProgressDialog*>(modal))
    return false;
  // A dialog of the modal window it stands in front of (the cite dialog of the task window) stands
  // in front of both: the manager stays with the window the dialog belongs to, below the dialog.
  if (owner_ && owner_->windowModality() != Qt::NonModal) {
    // Climbs from the modal window through its parents, using the native transient parent where
    // there is no parent widget. The limit of 32 steps ends the climb if the links run in a
    // circle.
    int depth = 0;
    for (const QWidget* at = modal; at && depth < 32; ++depth) {
      if (at == owner_) return false;
      const QWindow* parent = at->windowHandle() ? at->windowHandle()->transientParent() : nullptr;
      const QWidget* next = at->parentWidget() ? at->parentWidget()->window() : nullptr;
      if (!next && parent)
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->windowHandle() == parent) next = w;
      at = next;
    }
  }
  return true;
}

void TFormUploadTask::FollowOwner(QWidget* gone) {
  QWidget* next = QApplication::activeModalWidget();
  // The closed window can still be the active modal one, and it may not take the manager again.
  // Without another that fits, the main window serves; without a visible main window there is no
  // owner.
  if (next == gone || !TakesManager(next)) next = MainForm();
  KeepInFrontOf(next && next->isVisible() && next != gone ? next : nullptr);
}

bool TFormUploadTask::eventFilter(QObject* watched, QEvent* e) {
  if (watched == lblName || watched == lblPath) {
    if (e->type() == QEvent::Resize) FitDetails();
    return QWidget::eventFilter(watched, e);
  }
  if (watched != owner_) return QWidget::eventFilter(watched, e);
  // A minimise hides the window it stands in front of only for a while (a hide that the window
  // system brings, not a close): it stays that window's, and the window manager brings it back
  // with it. The manager never raises itself: in front of its owner it stays by being the owner's,
  // and a raise of its own would put it over the owner's dialogs (a file dialog, the cite dialog)
  // or bring it back over the work each time the owner became active again.
  if (e->type() == QEvent::Hide && e->spontaneous()) return QWidget::eventFilter(watched, e);
  if (e->type() == QEvent::Hide || e->type() == QEvent::Destroy) {
    // The window it stood in front of has closed: the modal window under it, or else the main
    // window, takes its place.
    QMetaObject::invokeMethod(
        this, [this, gone = QPointer<QWidget>(static_cast<QWidget*>(watched))] { FollowOwner(gone); },
        Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, e);
}

// Hangs a finished upload under a task node without the window that asked for it; UpdateRow calls
// this when that window is gone. A failure is reported to the user and leaves the upload itself
// complete.
void TFormUploadTask::AttachToNode(qint64 parentId, const QString& title, qint64 sourceId, int levelSeq) {
  rTask t = NewOwnTaskNode(parentId, 40, levelSeq);
  t.PreparingName = title;
  t.CreateMethod = 3;
  t.SOURCEID = sourceId;
  QString error;
  if (RuvApi.CreateTaskResource(t, error) < 1) MsgError(kAttachFailed + kRuvErrorSeparator + error);
}

void TFormUploadTask::UploadFileResource(const TUpLoadSource& request, qint64 parentNodeId, int levelSeq) {
  // The 0 is StoredID and means not stored yet; it stays so without a connection, and InsertTask
  // then has no request row to delete.
  TRequest r{request, parentNodeId, 0, levelSeq};
  if (DataModuleMain && DataModuleMain->Connected()) {
    try {
      DataModuleMain->BeginTrans();
      DataModuleMain->ExecuteSQL(
          QStringLiteral("insert into UploadRequest (UserName, Path, FileType, TargetDir, ParentID)"
                         " values (:user, :path, :type, :dir, :parent)"),
          {{QStringLiteral("user"), CurLoginInfo.UserName},
           {QStringLiteral("path"), request.UpLoadSourcePathName},
           {QStringLiteral("type"), request.FileType},
           {QStringLiteral("dir"), request.TargetDir},
           {QStringLiteral("parent"), parentNodeId}});
      TQuery q;
      // SQLite gives the row ID of the latest insert on this connection, so no other insert may
      // come between the two statements.
      DataModuleMain->QuerySQL(q, QStringLiteral("select last_insert_rowid()"));
      r.StoredID = q.Eof() ? 0 : q.Fields(0).AsLargeInt();
      DataModuleMain->CommitTrans();
    } catch (const std::exception& e) {
      DataModuleMain->RollbackTrans();
      WriteTransferLog(QStringLiteral("beginUpLoadResource(添加任务)"), QString::fromUtf8(e.what()));
      // The upload still runs; the user learns that it would not survive an end of the program.
      MsgError(request.UpLoadSourcePathName + uploadtask::kRequestNotStored + QString::fromUtf8(e.what()));
    }
  }
  gAddUploadQueue.enqueue(r);
}

// Fills in where a loaded task belongs: its folder and its parent node, kept in a table of their
// own. Without a row or a connection the task keeps the values it came with.
void TFormUploadTask::ReadTarget(TUploadTask& t) {
  if (!DataModuleMain || !DataModuleMain->Connected()) return;
  try {
    TQuery q;
    DataModuleMain->QuerySQL(
        q, QStringLiteral("select DirID, ParentID from UploadTaskTarget where TaskID=:task"),
        {{QStringLiteral("task"), t.TaskID}});
    if (q.Eof()) return;
    t.DirID = q.Fields(0).AsLargeInt();
    t.ParentID = q.Fields(1).AsLargeInt();
  } catch (const std::exception& e) {
    WriteTransferLog(QStringLiteral("StartNextTask"), QString::fromUtf8(e.what()));
  }
}

void TFormUploadTask::ForgetRequest(qint64 storedId) {
  if (!storedId || !DataModuleMain || !DataModuleMain->Connected()) return;
  try {
    DataModuleMain->ExecuteSQL(QStringLiteral("delete from UploadRequest where ID=:id"),
                               {{QStringLiteral("id"), storedId}});
  } catch (const std::exception& e) {
    WriteTransferLog(QStringLiteral("beginUpLoadResource(添加任务)"), QString::fromUtf8(e.what()));
  }
}

// The task, its target and the end of its request in one transaction: a crash leaves either the
// request or the task, never both and never neither.
bool TFormUploadTask::InsertTask(const TUploadTask& t, qint64 storedId) {
  // Without a connection the cache's insert stands in, and the target row and the request's
  // removal below are not run.
  if (!DataModuleMain || !DataModuleMain->Connected()) return DataCache->DC_InsertUploadTask(t);
  try {
    DataModuleMain->BeginTrans();
    DataModuleMain->ExecuteSQL(
        QStringLiteral(
            "insert into UploadTask(UserName,TaskID,ResourceID,filename,Status,FileSize,Progress,CreateTime)"
            " values (:user,:task,:res,:file,:status,:size,:progress,:created)"),
        {{QStringLiteral("user"), CurLoginInfo.UserName},
         {QStringLiteral("task"), t.TaskID},
         {QStringLiteral("res"), t.SourceID},
         {QStringLiteral("file"), t.filename},
         {QStringLiteral("status"), int(t.Status)},
         {QStringLiteral("size"), t.FileSize},
         {QStringLiteral("progress"), t.progress},
         {QStringLiteral("created"), t.CreateTime}});
    DataModuleMain->ExecuteSQL(
        QStringLiteral("insert or replace into UploadTaskTarget (TaskID, UserName, DirID, ParentID)"
                       " values (:task, :user, :dir, :parent)"),
        {{QStringLiteral("task"), t.TaskID},
         {QStringLiteral("user"), CurLoginInfo.UserName},
         {QStringLiteral("dir"), t.DirID},
         {QStringLiteral("parent"), t.ParentID}});
    if (storedId)
      DataModuleMain->ExecuteSQL(QStringLiteral("delete from UploadRequest where ID=:id"),
                                 {{QStringLiteral("id"), storedId}});
    DataModuleMain->CommitTrans();
    return true;
  } catch (const std::exception& e) {
    // Undoes the statements together; the caller adds no row to the page on false, so page and
    // tables agree.
    DataModuleMain->RollbackTrans();
    WriteTransferLog(QStringLiteral("beginUpLoadResource(添加任务)"), QString::fromUtf8(e.what()));
    return false;
  }
}

// A new window takes up what an earlier run left: its waiting requests and its unfinished tasks.
void TFormUploadTask::RestoreStored() {
  if (!DataModuleMain || !DataModuleMain->Connected()) return;
  try {
    TQuery q;
    DataModuleMain->QuerySQL(
        q,
        QStringLiteral("select ID, Path, FileType, TargetDir, ParentID from UploadRequest"
                       " where UserName=:user order by ID"),
        {{QStringLiteral("user"), CurLoginInfo.UserName}});
    // Queued in ID order, which is the order of asking; ControlTick then takes one per tick.
    // StoredID goes along so that InsertTask can delete the row once the task exists. LevelSeq has
    // no column here, so a restored request carries the default of TRequest.
    for (; !q.Eof(); q.Next()) {
      TRequest r;
      r.StoredID = q.Fields(0).AsLargeInt();
      r.Source.UpLoadSourcePathName = q.Fields(1).AsString();
      r.Source.FileType = q.Fields(2).AsInteger();
      r.Source.TargetDir = q.Fields(3).AsLargeInt();
      r.ParentID = q.Fields(4).AsLargeInt();
      gAddUploadQueue.enqueue(r);
    }
  } catch (const std::exception& e) {
    WriteTransferLog(QStringLiteral("beginUpLoadResource(添加任务)"), QString::fromUtf8(e.what()));
  }
  RefreshShow();
}

bool TFormUploadTask::CheckUploadTask() const {
  int working = 0;
  for (const auto& t : TaskThreadlist)
    if (t.Status == WORKING) ++working;
  return working >= kMaxWorking;
}

// Reloads the page whose button is checked and leaves the other lists as they are. The uploading
// page empties its grid and TaskThreadlist together and refills both through AddTask, since a row
// without its task, or a task without its row, would be passed over by the tick.
void TFormUploadTask::RefreshShow() {
  if (btnUploading->isChecked()) {
    gridUploading->setRowCount(0);
    TaskThreadlist.clear();
    TUploadTasks tasks;
    DataCache->DC_QueryUploadTask(tasks, 0);
    for (auto& t : tasks) {
      ReadTarget(t);
      AddTask(t);
    }
  } else if (btnUploaded->isChecked()) {
    UploadedTasks.clear();
    DataCache->DC_QueryUploadTask(UploadedTasks, 3);
    gridUploaded->Show(UploadedTasks);
  } else {
    UploadTaskdels.clear();
    DataCache->DC_QueryUploadTaskDel(UploadTaskdels);
    gridTrash->Show(UploadTaskdels);
  }
}

void TFormUploadTask::AddTask(const TUploadTask& task) {
  const QString key = BareName(task.filename);
  TUploadTask t = task;
  t.LastTransTime = Clock();
  TaskThreadlist.insert(key, t);
  // Remembered by name for UpdateRow, which needs the node once the upload is complete; 0 means no
  // node.
  if (task.ParentID) parentOf_.insert(key, task.ParentID);
  const int r = gridUploading->rowCount();
  gridUploading->insertRow(r);
  gridUploading->setItem(r, cStatus, new QTableWidgetItem(StatusPicture(t.Status)));
  gridUploading->setItem(r, cKey, new QTableWidgetItem(key));
  const QFontMetrics fm(gridUploading->font());
  gridUploading->setItem(r, cName,
                         new QTableWidgetItem(CutToWidth(fm, key, gridUploading->columnWidth(cName) - 30)));
  auto* bar = new QProgressBar;
  bar->setRange(0, 100);
  bar->setValue(qBound(0, t.progress, 100));
  bar->setStyleSheet(
      QStringLiteral("QProgressBar{background:#FFFFFF;text-align:center}"
                     "QProgressBar::chunk{background:#5594E3}"));
  gridUploading->setCellWidget(r, cProgress, bar);
  gridUploading->setItem(r, cSpeed, new QTableWidgetItem(QStringLiteral("0 KB/s")));
  gridUploading->setItem(r, cRemain, new QTableWidgetItem(kNoTimeYet));
  gridUploading->setItem(r, cSourceId, new QTableWidgetItem(t.SourceID));
}

void TFormUploadTask::ShowSpeed(int row, const QString& text) {
  gridUploading->item(row, cSpeed)->setText(text);
  // A fast upload's speed has more digits than the column was made for: the column grows to show
  // it whole and the name column gives the room, its names cut again to their narrower cells.
  const int margin =
      2 * (gridUploading->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, gridUploading) + 1);
  const int need = QFontMetrics(gridUploading->font()).horizontalAdvance(text) + margin + 2;
  const int have = gridUploading->columnWidth(cSpeed);
  if (need <= have) return;
  // The name column gives what the speed column gains, down to 60 pixels. With 441 and 80 to begin
  // with, a text needing 95 leaves 426, and names are cut to 396. The speed column does not shrink
  // back, so names are cut again just when a wider text arrives.
  const int nameWidth = qMax(60, gridUploading->columnWidth(cName) - (need - have));
  gridUploading->setColumnWidth(cSpeed, need);
  gridUploading->setColumnWidth(cName, nameWidth);
  const QFontMetrics fm(gridUploading->font());
  for (int r = 0; r < gridUploading->rowCount(); ++r)
    if (QTableWidgetItem* key = gridUploading->item(r, cKey))
      gridUploading->item(r, cName)->setText(CutToWidth(fm, key->text(), nameWidth - 30));
}

int TFormUploadTask::RowOf(const QString& key) const {
  for (int r = 0; r < gridUploading->rowCount(); ++r)
    if (auto* it = gridUploading->item(r, cKey); it && it->text() == key) return r;
  return -1;
}

void TFormUploadTask::Store(const TUploadTask& task) {
  DataCache->DC_UpdataUploadTask(task);
}

// Moves a task to another status in its three places at once: the live list, the stored row and
// the picture on the page. An unknown key does nothing, and a task without a row still gets the
// first two.
void TFormUploadTask::SetRowStatus(const QString& key, TransStatus status) {
  auto it = TaskThreadlist.find(key);
  if (it == TaskThreadlist.end()) return;
  it->Status = status;
  Store(*it);
  if (const int r = RowOf(key); r >= 0) gridUploading->item(r, cStatus)->setText(StatusPicture(status));
}

// Turns one queued request into a waiting task: the file is checked, the server is asked for a
// ticket that becomes the task ID, the tables are written, and last the row appears. A step that
// fails ends the work there, so the page does not show a task that was not stored.
void TFormUploadTask::AddRequest(const TRequest& request) {
  try {
    const QString path = request.Source.UpLoadSourcePathName;
    const QString name = BareName(path);
    const auto refusal = RefuseRequest(path, RowOf(name) >= 0, DataCache->DC_CheckUploadTask(name));
    if (refusal) return MsgError(*refusal);
    const qint64 size = GetFileSizeKB(path);
    QString ticket, error;
    if (!ResApi.PreUploadResource(path, quint32(size), request.Source.FileType, request.Source.TargetDir,
                                  ticket, error))
      return MsgError(error);
    TUploadTask t;
    t.TaskID = ticket;
    t.DirID = request.Source.TargetDir;
    t.filename = path;
    t.FileSize = size;
    t.CreateTime = Now();
    t.Status = WAITING;
    t.ParentID = request.ParentID;
    if (!InsertTask(t, request.StoredID)) return;
    // Kept by name until the row is removed; UpdateRow uses 1 when there is no entry.
    if (request.LevelSeq > 0) levelOf_.insert(name, request.LevelSeq);
    AddTask(t);
  } catch (const std::exception& e) {
    WriteTransferLog(QStringLiteral("beginUpLoadResource(添加任务)"), QString::fromUtf8(e.what()));
  }
}

// Starts a transfer for the copy it is given and sets the copy's transfer ID, status and time; the
// caller carries them to the live task. The run record notes the start time and the progress
// reached so far, which ApplyProgress needs for the average of a short upload.
bool TFormUploadTask::StartTransfer(TUploadTask& task, QString* error) {
  QString uid;
  const QFileInfo fi(task.filename);
  // Reports may come while the start still waits.
  runs_.insert(fi.fileName(), TUploadRun{Clock(), task.progress, false});
  const bool ok = TransUploadFile(task.TaskID, fi.fileName(), fi.absolutePath(),
                                  IniOptions ? IniOptions->iSvrIP : QString(),
                                  IniOptions ? IniOptions->iSvrPort : 0, 0, this, error, &uid);
  if (!ok) {
    task.SourceID = uid;
    return false;
  }
  task.LastTransTime = Clock();
  task.SourceID = uid;
  task.Status = WORKING;
  return true;
}

// Starts waiting tasks from the top row down until kMaxWorking are running. A task without a
// ticket gets one first, while one that has a ticket must have it renewed by the server. A start
// can let other events in while it waits, so the window is checked through self and the live task
// is looked up again afterwards.
void TFormUploadTask::StartNextTask() {
  QPointer<TFormUploadTask> self(this);
  try {
    for (int r = 0; self && r < gridUploading->rowCount(); ++r) {
      if (CheckUploadTask()) break;
      const QString key = gridUploading->item(r, cKey)->text();
      if (!TaskThreadlist.contains(key) || TaskThreadlist[key].Status != WAITING) continue;
      TUploadTask t = TaskThreadlist[key];
      QString error;
      if (t.TaskID.isEmpty()) {
        QString ticket;
        if (!ResApi.PreUploadResource(t.filename, quint32(t.FileSize), 0, t.DirID, ticket, error)) {
          MsgError(error);
          continue;
        }
        t.TaskID = ticket;
        TaskThreadlist[key].TaskID = ticket;
        Store(t);
        if (!QFileInfo::exists(t.filename)) {
          MsgError(t.filename + QStringLiteral(" 文件不存在"));
          continue;
        }
        const bool ok = StartTransfer(t, &error);
        if (!self) return;
        if (!ok) {
          MsgError(error);
          continue;
        }
      } else {
        // A refused renewal waits before the next try: every tick would flood the server.
        if (auto it = renewRefusedAt_.find(key); it != renewRefusedAt_.end() && Clock() - *it < kRenewRetryMs)
          continue;
        if (!ResApi.ReUploadResource(t.TaskID, error)) {
          // The first refusal is logged, the repeats are not: the entry stays until a renewal
          // succeeds, the task is continued by hand or its row is removed.
          if (!renewRefusedAt_.contains(key))
            WriteTransferLog(QStringLiteral("StartNextTask"), t.filename + error);
          renewRefusedAt_.insert(key, Clock());
          continue;
        }
        renewRefusedAt_.remove(key);
        if (!QFileInfo::exists(t.filename)) {
          SetRowStatus(key, STOP);
          MsgError(t.filename + QStringLiteral(" 文件不存在"));
          continue;
        }
        const bool ok = StartTransfer(t, &error);
        if (!self) return;
        if (!ok) {
          TaskThreadlist[key].SourceID = t.SourceID;
          SetRowStatus(key, STOP);
          MsgError(t.filename + error);
          continue;
        }
      }
      if (!TaskThreadlist.contains(key)) continue;
      TUploadTask& live = TaskThreadlist[key];
      // Copies field by field: replacing the whole entry would throw away progress that arrived
      // while the start was waiting.
      live.TaskID = t.TaskID;
      live.SourceID = t.SourceID;
      live.LastTransTime = t.LastTransTime;
      if (const int row = RowOf(key); row >= 0) gridUploading->item(row, cSourceId)->setText(t.SourceID);
      // Marks the task as working before the loop goes on, so that CheckUploadTask counts it for
      // the next row.
      SetRowStatus(key, WORKING);
      ShowDetails();
    }
  } catch (const std::exception& e) {
    WriteTransferLog(QStringLiteral("StartNextTask"), QString::fromUtf8(e.what()));
  }
}

// Receives the transfers' reports, matched to tasks by transfer ID, and keeps them to the list in
// memory; the next ControlTick shows them. A fast stream of reports therefore does not redraw the
// grid each time.
bool TFormUploadTask::event(QEvent* e) {
  if (e->type() == QEvent::WindowBlocked && isVisible()) {
    // A window opened modally since it was shown would leave it behind, out of reach until asked
    // for again: it moves in front of that window.
    QMetaObject::invokeMethod(
        this,
        [this] {
          QWidget* modal = QApplication::activeModalWidget();
          if (!isVisible() || !TakesManager(modal) || modal == owner_) return;
          KeepInFrontOf(modal);
          raise();
        },
        Qt::QueuedConnection);
  }
  if (e->type() == WM_TRANSFER_ALIVE) {
    // The server reads on without saying how far it is (no heartbeat answered, or few): the
    // transfer lives, and only the stall rule hears of it; the progress and speed stay as the
    // server's answers made them.
    const QString uid = static_cast<TTransferAliveEvent*>(e)->text;
    for (auto& t : TaskThreadlist)
      if (!uid.isEmpty() && t.SourceID == uid && t.Status == WORKING) t.LastTransTime = Clock();
    return true;
  }
  if (e->type() != WM_TRANSFER_PROGRESS) return QWidget::event(e);
  const auto* p = static_cast<TTransferProgressEvent*>(e);
  for (auto& t : TaskThreadlist) {
    if (t.SourceID.isEmpty() || t.SourceID != p->text) continue;
    // A failure changes no status here. The last report time is set back by one more than
    // kStallMs, which makes the stall test in ControlTick true on its next run, and HandleStop
    // then does the stopping.
    if (p->progress == TTransferProgressEvent::Failed) {
      // The transfer ended on its own: the stall rule would stop it in ten seconds anyway.
      t.LastTransTime = Clock() - kStallMs - 1;
      WriteTransferLog(QStringLiteral("UploadTask.ChangeProcess"), t.filename + p->error);
    } else {
      const auto run = runs_.find(BareName(t.filename));
      ApplyProgress(t, TimeList, p->progress, Clock(), run == runs_.end() ? nullptr : &*run);
      if (p->progress == TTransferProgressEvent::Finished) runs_.remove(BareName(t.filename));
    }
    break;
  }
  return true;
}

// Shows a task's progress in its row and, when the transfer has finished, completes the upload
// with the server. ControlTick calls it for a row that has a transfer ID and is not yet complete,
// so a success here ends the calls.
void TFormUploadTask::UpdateRow(const QString& key) {
  try {
    const int r = RowOf(key);
    if (r < 0 || !TaskThreadlist.contains(key)) return;
    TUploadTask& t = TaskThreadlist[key];
    auto* bar = qobject_cast<QProgressBar*>(gridUploading->cellWidget(r, cProgress));
    if (t.progress == TTransferProgressEvent::Finished) {
      if (bar) bar->setValue(100);
      // Replaces the Finished mark, so this branch runs once per finished report even if the
      // server turns the completion down.
      t.progress = 100;
      // The row shows how the upload went until it leaves the page.
      ShowSpeed(r, t.speed);
      gridUploading->item(r, cRemain)->setText(t.lastTime);
      TUploadData data(1);
      data[0].Title = BareName(t.filename);
      data[0].ResourceSize = t.FileSize;
      data[0].TaskIdentity = t.TaskID;
      data[0].Dir = t.DirID;
      QString error;
      QPointer<TFormUploadTask> self(this);
      const bool ok = ResApi.CompleteUploadResource(data, error);
      // The call may have let the window go or the row be removed, and t may refer to nothing now:
      // hence the new lookup.
      if (!self || !TaskThreadlist.contains(key)) return;
      TUploadTask& live = TaskThreadlist[key];
      if (!ok) {
        // Stopped rather than left working, so the task holds no transfer slot and can be
        // continued by hand.
        SetRowStatus(key, STOP);
        MsgError(error);
        return;
      }
      live.CompleteTime = Now();
      SetRowStatus(key, COMPLETE);
      doneAt_.insert(key, Clock());
      PopMessage.MsgTimeOut = 3;
      PopMessage.MsgTitle = kPromptBoxCaption;
      PopMessage.MsgText = BareName(live.filename) + kDone;
      PopMessage.ShowPromptBox();
      const qint64 parent = parentOf_.value(key, live.ParentID);
      if (CallHandle) {
        // The parent comes before the first slash: parent 15 and a.doc give "15/a.doc". The bare
        // name has no slash of its own, so the two parts can be split without doubt.
        const QString payload = QString::number(parent) + QLatin1Char('/') + key;
        QCoreApplication::postEvent(CallHandle, new TTransferDoneEvent(data[0].ID, payload));
      } else if (parent > 0) {
        // The window that queued the upload has closed: its task still receives the resource.
        AttachToNode(parent, key, data[0].ID, levelOf_.value(key, 1));
      }
      return;
    }
    if (t.Status != WORKING) t.lastTime = kNoTimeYet;
    if (bar && bar->value() != qBound(0, t.progress, 100)) bar->setValue(qBound(0, t.progress, 100));
    ShowSpeed(r, t.speed);
    gridUploading->item(r, cRemain)->setText(t.lastTime);
  } catch (const std::exception& e) {
    WriteTransferLog(QStringLiteral("UploadTask.ChangeProcess"), QString::fromUtf8(e.what()));
  }
}

// Pauses a task. The queued copy may be old, so the live entry decides whether a transfer has to
// be stopped; a waiting task has none and merely changes status. An upload whose copy had already
// finished is left alone, so that UpdateRow can complete it.
void TFormUploadTask::HandleStop(const TUploadTask& copy) {
  const QString key = BareName(copy.filename);
  if (RowOf(key) < 0 || copy.Status == STOP || copy.progress == TTransferProgressEvent::Finished) return;
  if (!TaskThreadlist.contains(key)) return;
  TUploadTask& t = TaskThreadlist[key];
  if (t.progress < TTransferProgressEvent::Finished && t.Status == WORKING)
    TransStopUpload(t.TaskID, key, QFileInfo(t.filename).absolutePath());
  t.speed.clear();
  t.lastTime = kNoTimeYet;
  SetRowStatus(key, STOP);
}

// Lets a stopped task compete for a slot again; StartNextTask does the starting. Both the queued
// copy and the live task must be stopped, so a second click queued for the same task finds it
// waiting and does nothing. Clearing the refusal time allows a renewal at once.
void TFormUploadTask::HandleStart(const TUploadTask& copy) {
  const QString key = BareName(copy.filename);
  if (copy.Status != STOP || !TaskThreadlist.contains(key) || TaskThreadlist[key].Status != STOP) return;
  renewRefusedAt_.remove(key);
  SetRowStatus(key, WAITING);
}

// Takes a row off the page, for the delete button and for finished rows leaving by themselves. A
// complete task is just stored once more; another is stopped if it is running, stored, and marked
// with 1, the mark that Restore sets back to 0.
void TFormUploadTask::HandleDelete(const TUploadTask& copy) {
  const QString key = BareName(copy.filename);
  const int r = RowOf(key);
  if (r < 0) return;
  if (TaskThreadlist.contains(key)) {
    TUploadTask& t = TaskThreadlist[key];
    if (t.Status == COMPLETE) {
      Store(t);
    } else {
      if (t.Status == WORKING) {
        t.Status = STOP;
        TransStopUpload(t.TaskID, key, QFileInfo(t.filename).absolutePath());
      }
      t.lastTime = kNoTimeYet;
      Store(t);
      DataCache->DC_UpdataUploadTaskDel(t.TaskID, 1);
    }
  }
  RemoveRow(r);
}

void TFormUploadTask::RemoveRow(int row) {
  const QString key = gridUploading->item(row, cKey)->text();
  // Whatever is filed under the name must go with the row: a later upload of a file with the same
  // name would otherwise inherit the old parent node, level or completion time.
  TaskThreadlist.remove(key);
  parentOf_.remove(key);
  levelOf_.remove(key);
  doneAt_.remove(key);
  renewRefusedAt_.remove(key);
  gridUploading->removeRow(row);
  if (gridUploading->rowCount() == 0) {
    btnContinue->setEnabled(false);
    btnPause->setEnabled(false);
    btnDelete->setEnabled(false);
  }
  ShowDetails();
}

// Copies of the selected tasks, found through the hidden key column; a row whose task is no longer
// in the list is left out.
QList<TUploadTask> TFormUploadTask::SelectedTasks() const {
  QList<TUploadTask> out;
  for (const auto& range : gridUploading->selectedRanges())
    for (int r = range.topRow(); r <= range.bottomRow(); ++r)
      if (auto* it = gridUploading->item(r, cKey); it && TaskThreadlist.contains(it->text()))
        out.append(TaskThreadlist[it->text()]);
  return out;
}

void TFormUploadTask::MoveToTrash(const TUploadTasks& tasks) {
  for (const auto& t : tasks) DataCache->DC_UpdataUploadTaskDel(t.TaskID, 1);
  // After the loop, because tasks can be UploadedTasks itself, which the reload empties.
  RefreshShow();
}

void TFormUploadTask::Restore() {
  if (UploadTaskdels.isEmpty()) return;
  const QList<int> rows = gridTrash->SelectedRows();
  if (rows.isEmpty()) return MsgError(QStringLiteral("请选择要还原的任务！"));
  if (!MsgBoxOkCancel(QStringLiteral("确定还原任务？"), AppTitle())) return;
  for (int r : rows) {
    TUploadTask t = UploadTaskdels[r];
    if (!DataCache->DC_UpdataUploadTaskDel(t.TaskID, 0)) continue;
    // A completed task goes back to the completed page; the others return to the uploading page.
    if (t.Status == COMPLETE) continue;
    // The target must be read first: AddTask files the parent node under the name for UpdateRow.
    ReadTarget(t);
    AddTask(t);
  }
  // Reloads after the loop, as the row numbers index the old trash list until then.
  RefreshShow();
}

// Through the desktop's own handler: a path never becomes part of a command line.
void TFormUploadTask::OpenInTrash(bool folder) {
  if (UploadTaskdels.isEmpty()) return;
  const QList<int> rows = gridTrash->SelectedRows();
  if (rows.size() != 1) return MsgError(QStringLiteral("请选择要操作的任务！"));
  const QFileInfo fi(UploadTaskdels[rows.first()].filename);
  QDesktopServices::openUrl(QUrl::fromLocalFile(folder ? fi.absolutePath() : fi.absoluteFilePath()));
}

void TFormUploadTask::ShowDetails() {
  // The panel describes the one row selected on the visible page; the task buttons follow the
  // uploading page's selection.
  const int page = pages->currentIndex();
  const auto uploading = SelectedTasks();
  QList<TUploadTask> selected = uploading;
  if (page > 0) {
    const TUploadTasks& list = page == 1 ? UploadedTasks : UploadTaskdels;
    selected.clear();
    for (int r : (page == 1 ? gridUploaded : gridTrash)->SelectedRows())
      if (r >= 0 && r < list.size()) selected.append(list[r]);
  }
  const bool one = selected.size() == 1;
  for (QLabel* l : {lblName, lblSize, lblStatus, lblCreate, lblComplete, lblPath}) {
    l->setVisible(one);
    if (one) continue;
    // The tooltips hold the full texts and are compared further down; emptied here, they make the
    // next selection fit its labels anew.
    l->clear();
    SetPlainToolTip(l, QString());
  }
  if (uploading.size() > 1) {
    // With several tasks selected their states are not compared; HandleStart passes over those
    // that are not stopped, HandleStop those that are.
    btnContinue->setEnabled(true);
    btnPause->setEnabled(true);
    btnDelete->setEnabled(true);
  } else if (uploading.isEmpty()) {
    btnContinue->setEnabled(false);
    btnPause->setEnabled(false);
    btnDelete->setEnabled(false);
  } else {
    const TUploadTask& u = uploading.first();
    btnPause->setEnabled(u.Status == WORKING);
    btnContinue->setEnabled(u.Status == WAITING || u.Status == STOP);
    btnDelete->setEnabled(true);
  }
  if (!one) return;
  const TUploadTask& t = selected.first();
  // Fitted again only when the texts change (the tick refreshes the panel a hundred times a
  // second) or the labels' width does.
  const QString name = QStringLiteral("文件名称:") + BareName(t.filename);
  const QString folder = (page == 0 ? QStringLiteral("文件路径: ") : QStringLiteral("文件路径:")) +
                         QFileInfo(t.filename).absolutePath();
  if (PlainToolTip(lblName) != name || PlainToolTip(lblPath) != folder) {
    SetPlainToolTip(lblName, name);
    SetPlainToolTip(lblPath, folder);
    FitDetails();
  }
  lblSize->setText(QStringLiteral("文件大小:") + QString::number(t.FileSize) + QStringLiteral("KB"));
  lblStatus->setText(StatusText(t.Status));
  lblCreate->setText(QStringLiteral("创建时间:") + t.CreateTime);
  // The table gives "---" for a task that never completed.
  const bool never = t.CompleteTime.isEmpty() || t.CompleteTime == QLatin1String("---") ||
                     t.CompleteTime.startsWith(QStringLiteral("1899"));
  lblComplete->setText(never ? QStringLiteral("完成时间: --") : QStringLiteral("完成时间:") + t.CompleteTime);
}

void TFormUploadTask::FitDetails() {
  // Labels just shown have no place yet; a window not on screen lays them out at its own size.
  if (QLayout* l = layout()) l->activate();
  FitLabelHint(lblName);
  // Shortened from the full path in the tooltip, not from the label, whose text may be cut already
  // and could not grow back when the label widens.
  const QString folder = PlainToolTip(lblPath);
  if (!folder.isEmpty())
    SetPlainText(lblPath, lblPath->fontMetrics().elidedText(folder, Qt::ElideMiddle, lblPath->width()));
}

void TFormUploadTask::ShowPage(int index) {
  pages->setCurrentIndex(index);
  // The uploading page is kept current by the tick, and a reload would rebuild its rows and lose
  // the selection, so just the other two are read again.
  if (index > 0) RefreshShow();
  ShowDetails();
}

// One round of the manager's work: queued actions first, then a look at the rows for finished and
// stalled uploads, then new transfers, and last one new request. What the row check finds is
// queued, not done on the spot, so HandleStop and HandleDelete run at the start of the next tick,
// when no loop is walking the rows.
void TFormUploadTask::ControlTick() {
  QPointer<TFormUploadTask> self(this);
  // Stopped while the tick runs, because processEvents below lets timer events through and a
  // second tick would work on the same rows. The restart at the end makes the interval count from
  // the end of a tick.
  tmr_UploadControl->stop();
  ShowDetails();
  while (self && !gStopQueue.isEmpty()) HandleStop(gStopQueue.dequeue());
  while (self && !gStartManualQueue.isEmpty()) HandleStart(gStartManualQueue.dequeue());
  while (self && !gDelManualQueue.isEmpty()) HandleDelete(gDelManualQueue.dequeue());
  bool autoDeleted = false;
  while (self && !gDelAutoQueue.isEmpty()) {
    HandleDelete(gDelAutoQueue.dequeue());
    autoDeleted = true;
  }
  if (!self) return;
  if (autoDeleted && btnUploaded->isChecked()) RefreshShow();
  for (int r = gridUploading->rowCount() - 1; self && r >= 0; --r) {
    // Events handled at the foot of the loop can have removed rows.
    if (r >= gridUploading->rowCount()) continue;
    const QString key = gridUploading->item(r, cKey)->text();
    if (!TaskThreadlist.contains(key)) continue;
    const TUploadTask t = TaskThreadlist[key];
    if (t.Status == COMPLETE) {
      // A quick upload's row would be gone before its speed could be read.
      const auto done = doneAt_.constFind(key);
      // A complete task without a recorded finish time leaves without the wait.
      if (done == doneAt_.cend() || Clock() - *done >= kShowDoneMs) gDelAutoQueue.enqueue(t);
    } else if (t.Status == WORKING && Clock() - t.LastTransTime > kStallMs) {
      gStopQueue.enqueue(t);
      if (lblStatus->text() == StatusText(WORKING) && SelectedTasks().size() == 1 &&
          BareName(SelectedTasks().first().filename) == key)
        lblStatus->setText(StatusText(STOP));
    }
    if (!t.SourceID.isEmpty() && t.Status != COMPLETE) UpdateRow(key);
    // Keeps the window answering between rows. An event handled here could close the window, so
    // self is tested before the loop goes on.
    QCoreApplication::processEvents();
  }
  if (!self) return;
  StartNextTask();
  if (!self) return;
  // One request per tick, since AddRequest waits for the server's ticket; the rest stay queued in
  // order.
  if (!gAddUploadQueue.isEmpty()) AddRequest(gAddUploadQueue.dequeue());
  if (self) tmr_UploadControl->start();
}
