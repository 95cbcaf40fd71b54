/*
 * Lists the signed-in teacher's preparation tasks page by page and runs the actions on the
 * selected one. A query copies the filters into the record behind PreTaskQuery; LoadTaskPage then
 * fetches through LoadTaskList, which stores the answer in PreTaskPage and builds the rows.
 * Selecting a row fills the info pane from that stored page, while participants are fetched when
 * their tab is opened. A successful finish, stop, restart, delete or quit ends in a new query, so
 * rows and stored page are renewed together. Loading keeps selection and tab signals from loading
 * details meanwhile.
 */
#include "UnitPreTask.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "UnitPreListParts.h"
#include "UnitPreTaskInfo.h"
#include "UnitPreTaskInfoBase_New.h"
#include "uAnsiLimit.h"
#include "uColumnFit.h"
#include "uShowText.h"

// A QPointer turns null by itself when the page is destroyed, so test it before use.
QPointer<TfrmPreTask> frmPreTask;

namespace {

const QString kAll = QStringLiteral("全部");
// The state texts are more than labels: TaskStateText writes them into the list, and the button
// handlers compare the cell with them to decide what is allowed. kRunning is also looked up among
// the names of TaskStateList to preset the filter, so it has to match the name there.
const QString kRunning = QStringLiteral("进行中");
const QString kStopped = QStringLiteral("中止");
const QString kNoRow = QStringLiteral("请先选中想要操作的备课任务！");
const QString kNotRunning = QStringLiteral("您选中的不是“进行中”状态的备课任务，不允许进行该操作！");
const QString kLoadingText = QStringLiteral("正在加载备课任务信息，请稍候...");
constexpr int kInfoWidth = 320;

// The order must match both the titles given to FlatList and the texts of a row in LoadTaskList. A
// column inserted in only one of these places shifts the others, and toLongLong on a cell that
// holds a name gives 0 as the task ID.
enum Column {
  cNo,
  cID,
  cName,
  cType,
  cPublish,
  cSubject,
  cGrade,
  cHour,
  cMaster,
  cMasterID,
  cState,
  cLesson
};

using prelist::InfoBox;

QComboBox* Filter(QWidget* parent, const char* name, const QStringList& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  c->addItems(items);
  return c;
}

QStringList Names(const lCatalog& list) {
  // "全部" goes in first, so the combo boxes filled from this list start on it without an index
  // being set.
  QStringList out{kAll};
  for (const rCatalog& c : list) out << c.entry_name;
  return out;
}

}  // namespace

rTaskListParam& PreTaskQuery() {
  static rTaskListParam query;
  return query;
}

// LoadTaskList replaces the whole content when a fetch succeeds, so a pointer or reference to one
// of its tasks must not be kept across a load.
rTaskList& PreTaskPage() {
  static rTaskList page;
  return page;
}

QString TaskStateText(int taskState) {
  switch (taskState) {
    case -1:
      return kStopped;
    case 0:
      return kRunning;
    default:
      return QStringLiteral("异常");
  }
}

QString LessonTypeText(qint64 classTypes) {
  return LessonTypeNameByID(classTypes, false);
}

TfrmPreTask::TfrmPreTask(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPreTask"));
  setWindowTitle(QStringLiteral("备课任务"));
  // Docked over the home page: the page paints its own background.
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(4, 4, 4, 4);

  auto* tools = new QHBoxLayout;
  auto push = [this](const char* name, const QString& text) { return prelist::Button(this, name, text); };
  auto toggle = [this](const char* name, const QString& text) {
    return prelist::ModeButton(this, name, text);
  };
  btnMine = toggle("btnMine", QStringLiteral("我负责的"));
  btnMine->setChecked(true);
  btnJoined = toggle("btnJoined", QStringLiteral("我参与的"));
  btnOpen = push("btnOpen", QStringLiteral("编辑"));
  btnFinish = push("btnFinish", QStringLiteral("完成"));
  btnStop = push("btnStop", QStringLiteral("中止"));
  btnDelete = push("btnDelete", QStringLiteral("删除"));
  // Hidden only until the first show, when btnMineClick sets the buttons for the mode.
  btnDelete->hide();
  btnQuit = push("btnQuit", QStringLiteral("退出"));
  for (QWidget* w :
       {static_cast<QWidget*>(btnMine), static_cast<QWidget*>(btnJoined), static_cast<QWidget*>(btnOpen),
        static_cast<QWidget*>(btnFinish), static_cast<QWidget*>(btnStop), static_cast<QWidget*>(btnDelete),
        static_cast<QWidget*>(btnQuit)})
    tools->addWidget(w);
  tools->addStretch();
  root->addLayout(tools);

  auto* filters = new QGridLayout;
  QStringList states;
  for (const rTaskState& s : TaskStateList) states << s.Name;
  QStringList types;
  for (const rPackType& t : PackTypeList) types << t.Name;
  QStringList lessons{kAll};
  for (const rLessonType& t : LessonTypeList) lessons << t.LessonType;
  cbbState = Filter(this, "cbbState", states);
  // findText gives -1 when the text is missing; max turns that into 0, so the first entry is
  // chosen rather than none.
  cbbState->setCurrentIndex(std::max(0, cbbState->findText(kRunning)));
  cbbPackType = Filter(this, "cbbPackType", types);
  cbbPackType->setCurrentIndex(std::max(0, cbbPackType->findText(kAll)));
  cbbSubject = Filter(this, "cbbSubject", Names(SubjectList));
  cbbGrade = Filter(this, "cbbGrade", Names(GradeList));
  cbbLessonType = Filter(this, "cbbLessonType", lessons);
  edtKeyword = new QLineEdit(this);
  edtKeyword->setObjectName(QStringLiteral("edtKeyword"));
  edtKeyword->setPlaceholderText(QStringLiteral("请输入任务名称"));
  edtKeyword->setMaxLength(255);
  btnQuery = push("btnQuery", QStringLiteral("查询"));
  btnClear = push("btnClear", QStringLiteral("清空条件"));
  prelist::AddFilterCells(filters, this,
                          {{"任务状态：", cbbState},
                           {"备课类型：", cbbPackType},
                           {"学科：", cbbSubject},
                           {"年级：", cbbGrade},
                           {"课程类型：", cbbLessonType},
                           {"关键字：", edtKeyword}},
                          3, Qt::Alignment());
  filters->addWidget(btnQuery, 0, 6);
  filters->addWidget(btnClear, 1, 6);
  root->addLayout(filters);

  auto* body = new QHBoxLayout;
  auto* listSide = new QVBoxLayout;
  tlTask =
      prelist::FlatList(this, "tlTask",
                        {QStringLiteral("序号"), QStringLiteral("任务ID"), QStringLiteral("任务名称"),
                         QStringLiteral("备课类型"), QStringLiteral("版本"), QStringLiteral("学科"),
                         QStringLiteral("年级"), QStringLiteral("课时"), QStringLiteral("负责人"),
                         QStringLiteral("负责人ID"), QStringLiteral("状态"), QStringLiteral("课程类型")});
  // Mouse and paint events of a scroll area go to its viewport, so a filter on tlTask itself would
  // miss them.
  tlTask->viewport()->installEventFilter(this);
  // The short columns as wide as their texts; the task name takes the rest.
  FitColumns(tlTask, 2);
  listSide->addWidget(tlTask, 1);
  edtEmpty = InfoBox(this, "edtEmpty");
  edtEmpty->setText(QStringLiteral("没有检索到符合条件的记录！"));
  edtEmpty->hide();
  listSide->addWidget(edtEmpty);
  pager = new TListPager(this);
  listSide->addWidget(pager);
  body->addLayout(listSide, 1);

  // The whole record is kept for SetInfoCollapsed; the three public pointers below refer to the
  // same widgets.
  infoPane_ = prelist::AddInfoPane(this, body, kInfoWidth, "pgInfo");
  btnInfoToggle = infoPane_.Toggle;
  pnlInfo = infoPane_.Panel;
  pgInfo = infoPane_.Tabs;
  auto* detail = new QWidget;
  auto* dl = new QGridLayout(detail);
  edtName = InfoBox(detail, "edtName");
  edtPackType = InfoBox(detail, "edtPackType");
  edtSubject = InfoBox(detail, "edtSubject");
  edtGrade = InfoBox(detail, "edtGrade");
  edtClassHour = InfoBox(detail, "edtClassHour");
  edtClass = InfoBox(detail, "edtClass");
  edtChapter = InfoBox(detail, "edtChapter");
  btnChapter = prelist::ChapterButton(detail);
  edtLessonType = InfoBox(detail, "edtLessonType");
  memComm = new QPlainTextEdit(detail);
  memComm->setObjectName(QStringLiteral("memComm"));
  memComm->setReadOnly(true);
  const int r = prelist::AddInfoRows(dl, detail,
                                     {{"任务名称：", edtName},
                                      {"备课类型：", edtPackType},
                                      {"学科：", edtSubject},
                                      {"年级：", edtGrade},
                                      {"课时：", edtClassHour},
                                      {"授课班级：", edtClass},
                                      {"教材章节：", edtChapter},
                                      {"课程类型：", edtLessonType},
                                      {"任务说明：", memComm}},
                                     0, edtChapter, btnChapter);
  dl->setRowStretch(r, 1);
  pgInfo->addTab(detail, QStringLiteral("任务详情"));
  lvTeachers = prelist::TeachersList();
  pgInfo->addTab(lvTeachers, QStringLiteral("参与老师"));
  root->addLayout(body, 1);

  connect(btnQuery, &QPushButton::clicked, this, &TfrmPreTask::btnQueryClick);
  // Enter in the keyword box searches, as "查询" does (the page has no default button of its own).
  connect(edtKeyword, &QLineEdit::returnPressed, btnQuery, &QPushButton::click);
  connect(btnClear, &QPushButton::clicked, this, &TfrmPreTask::btnClearClick);
  connect(btnMine, &QToolButton::clicked, this, &TfrmPreTask::btnMineClick);
  connect(btnJoined, &QToolButton::clicked, this, &TfrmPreTask::btnJoinedClick);
  connect(btnOpen, &QPushButton::clicked, this, &TfrmPreTask::btnOpenClick);
  connect(btnFinish, &QPushButton::clicked, this, &TfrmPreTask::btnFinishClick);
  connect(btnStop, &QPushButton::clicked, this, &TfrmPreTask::btnStopClick);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmPreTask::btnDeleteClick);
  connect(btnQuit, &QPushButton::clicked, this, &TfrmPreTask::btnQuitClick);
  // Paging goes through LoadTaskPage and so uses the stored query, not filters edited since the
  // last search.
  pager->OnPage = [this](int page) { LoadTaskPage(page); };
  connect(tlTask, &QTreeWidget::itemSelectionChanged, this, &TfrmPreTask::RowSelected);
  connect(tlTask, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (item && item->isSelected()) btnOpen->click();
  });
  // Participants need a server call, so they are fetched only when tab 1 is opened. RowSelected
  // goes back to tab 0, so the participants of a newly selected row are fetched when the tab is
  // opened again.
  connect(pgInfo, &QTabWidget::currentChanged, this, [this](int index) {
    QTreeWidgetItem* row = SelectedRow();
    if (index == 1 && row && !Loading) LoadTaskTeachers(row->text(cID).toLongLong());
  });
  connect(btnChapter, &QPushButton::clicked, this,
          [this] { BrowseChapter(edtSubject, edtGrade, edtChapter, this); });
}

void TfrmPreTask::SetInfoCollapsed(bool collapsed) {
  prelist::SetInfoPaneCollapsed(infoPane_, collapsed);
}

// A widget can be shown many times, but only the first show starts a query. The click sets the
// "我负责的" mode and searches with the preset filters; a page that is built but not shown asks the
// server for nothing.
void TfrmPreTask::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!firstShow_) return;
  firstShow_ = false;
  btnMine->click();
}

// Both steps run before the list handles the event, and the base class result then lets the event
// go on to it. The scroll bar is hidden at each paint because a new layout of the view can bring
// it back.
bool TfrmPreTask::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tlTask->viewport()) {
    prelist::PressSelectsRow(tlTask, event);
    if (event->type() == QEvent::Paint) tlTask->horizontalScrollBar()->hide();
  }
  return QWidget::eventFilter(watched, event);
}

QTreeWidgetItem* TfrmPreTask::SelectedRow() const {
  return prelist::SelectedRow(tlTask);
}

const rTask* TfrmPreTask::TaskOfRow(const QTreeWidgetItem* row) const {
  if (!row) return nullptr;
  const qint64 id = row->text(cID).toLongLong();
  for (const rTask& t : PreTaskPage().List)
    if (t.ID == id) return &t;
  return nullptr;
}

prelist::TTaskBoxes TfrmPreTask::TaskBoxes() const {
  return {edtName,      edtPackType, edtSubject,    edtGrade, edtChapter,
          edtClassHour, edtClass,    edtLessonType, memComm};
}

void TfrmPreTask::ClearInfo() {
  prelist::ClearTaskBoxes(TaskBoxes());
  lvTeachers->clear();
}

// This is where the filter boxes are copied into the stored query, so a filter changed afterwards
// has no effect on paging until the next search. A refused keyword returns before anything is
// changed, and the previous query can still be paged.
void TfrmPreTask::btnQueryClick() {
  const QString keyword = edtKeyword->text().trimmed();
  if (prelist::RefuseKeyword(edtKeyword, HasInvalidNameChars(keyword, true))) return;
  Queried = false;
  rTaskListParam& q = PreTaskQuery();
  const bool mine = btnMine->isChecked();
  // One of Master and JION carries the user's ID and the other is 0. For a user with ID 57, "我负责的"
  // gives Master 57 and JION 0; "我参与的" gives the reverse.
  q.Master = mine ? CurUserInfo.ID : 0;
  q.JION = mine ? 0 : CurUserInfo.ID;
  q.State = TaskStateIDByName(TaskStateList, cbbState->currentText().trimmed());
  q.PackType = PackTypeIDByName(PackTypeList, cbbPackType->currentText().trimmed());
  q.Subject = SubjectIDByName(SubjectList, cbbSubject->currentText().trimmed());
  q.Grade = GradeIDByName(GradeList, cbbGrade->currentText().trimmed());
  q.ClassTypes = LessonTypeIDByName(cbbLessonType->currentText().trimmed());
  q.PreparingName = keyword;
  q.PageSize = 20;
  Queried = true;
  // "首页" itself stays disabled until a page has loaded.
  LoadTaskPage(1);
}

// Resets the boxes only; the list and the stored query stay as they are until the next search. The
// state filter goes to "全部" here, or to its first entry if that text is missing, and not back to
// the "进行中" preset.
void TfrmPreTask::btnClearClick() {
  for (QComboBox* c : {cbbState, cbbPackType, cbbSubject, cbbGrade, cbbLessonType})
    c->setCurrentIndex(std::max(0, c->findText(kAll)));
  edtKeyword->clear();
}

bool TfrmPreTask::LoadTaskPage(int page) {
  if (!Queried) {
    MsgInfo(QStringLiteral("请先点击“查询”按钮查询数据！"));
    return false;
  }
  // The copy keeps the page number out of the shared query, which holds only what btnQueryClick
  // put there.
  rTaskListParam q = PreTaskQuery();
  q.PageIndex = page;
  // click() does nothing on a disabled button, so no second search can start through it during the
  // fetch. It is enabled again after a failure too.
  btnQuery->setEnabled(false);
  bool ok = false;
  {
    // The braces end the life of this object as soon as the fetch is over, before a row is
    // selected.
    const prelist::TLoadingShown loading(kLoadingText);
    ok = LoadTaskList(q);
  }
  if (ok) {
    const bool empty = tlTask->topLevelItemCount() == 0;
    edtEmpty->setVisible(empty);
    // The new selection leads to RowSelected. By now LoadTaskList has filled PreTaskPage and reset
    // Loading, and the details need both to appear.
    if (!empty) tlTask->setCurrentItem(tlTask->topLevelItem(0));
  }
  btnQuery->setEnabled(true);
  return ok;
}

// The old rows and the info pane are cleared before the call, so a failure leaves an empty list,
// while PreTaskPage keeps the last page that loaded. Loading and the suspended repainting have to
// be undone on both paths, so do not return early from the middle.
bool TfrmPreTask::LoadTaskList(rTaskListParam& param) {
  Loading = true;
  pager->Withdraw();
  ClearInfo();
  tlTask->setUpdatesEnabled(false);
  tlTask->clear();
  QString error;
  rTaskList page;
  const bool ok = RuvApi.GetTaskList(param, page, error);
  if (ok) {
    PreTaskPage() = page;
    // The position comes from the server's answer, not from the page that was asked for.
    pager->ShowPage(page.PageIndex, page.PageCount);
    QList<QTreeWidgetItem*> rows;
    // The numbering restarts with each page: the first row of page 2 shows 1, not 21.
    int n = 0;
    for (const rTask& t : page.List) {
      // The handlers read the two IDs back from their cells with toLongLong, so these must stay
      // plain numbers.
      auto* row = new QTreeWidgetItem(
          {QString::number(++n), QString::number(t.ID), t.PreparingName,
           PackTypeNameByID(PackTypeList, t.PackType), PublishByChapterID(ChapterList, BooksList, t.Chapters),
           t.SubjectName, t.GradeName, QString::number(t.ClassHour), t.MasterName, QString::number(t.Master),
           TaskStateText(t.TaskState), LessonTypeText(t.ClassTypes)});
      row->setToolTip(cName, PlainTipText(t.PreparingName));
      rows << row;
    }
    // The tree takes ownership here; the clear() of the next load deletes the items.
    tlTask->addTopLevelItems(rows);
    tlTask->collapseAll();
  } else {
    MsgError(QStringLiteral("获取任务列表失败！") + kRuvErrorSeparator + error);
  }
  tlTask->setUpdatesEnabled(true);
  Loading = false;
  return ok;
}

void TfrmPreTask::RowSelected() {
  QTreeWidgetItem* row = SelectedRow();
  if (!row) {
    ClearInfo();
    return;
  }
  // Switching the tab back must not fetch the participants of the row.
  const bool wasLoading = Loading;
  Loading = true;
  pgInfo->setCurrentIndex(0);
  // The earlier value is put back rather than false, so a load in progress stays marked as such.
  Loading = wasLoading;
  if (!Loading) ShowTaskDetail(row->text(cID).toLongLong());
  // A row in neither state, shown as "异常", leaves both captions as they were for the row before.
  // That is why btnStopClick checks the state again instead of relying on the caption alone.
  const QString state = row->text(cState);
  if (state == kStopped) {
    btnOpen->setText(QStringLiteral("查看"));
    btnStop->setText(QStringLiteral("重启"));
  } else if (state == kRunning) {
    btnOpen->setText(btnJoined->isChecked() ? QStringLiteral("查看") : QStringLiteral("编辑"));
    btnStop->setText(kStopped);
  }
}

// Takes the details from the stored page, without a server call. The boxes are cleared first, so
// an ID that is not on the page leaves them empty.
void TfrmPreTask::ShowTaskDetail(qint64 taskID) {
  ClearInfo();
  const rTask* t = nullptr;
  for (const rTask& e : PreTaskPage().List)
    if (e.ID == taskID) {
      t = &e;
      break;
    }
  if (t) prelist::ShowTaskBoxes(TaskBoxes(), *t);
}

bool TfrmPreTask::LoadTaskTeachers(qint64 taskID) {
  return prelist::LoadTeachers(lvTeachers, taskID, QStringLiteral("获取任务参与教师列表失败！"));
}

// Reports a failure itself, so callers just return. They pass 1 to finish, 2 to stop and 3 to
// restart; these are not the values -1 and 0 that TaskStateText turns into text.
bool TfrmPreTask::SetTaskState(qint64 taskID, int state) {
  QString error;
  if (!RuvApi.UpdateTaskState(taskID, state, error)) {
    MsgError(QStringLiteral("更新任务状态失败！") + kRuvErrorSeparator + error);
    return false;
  }
  return true;
}

// Carries the saved values into three places: the boxes, the row and the record in PreTaskPage.
// The record matters because ShowTaskDetail fills the boxes from it: without that step, selecting
// another row and coming back would show the old name. Subject, grade, chapter and state are left
// as they were.
void TfrmPreTask::ShowSavedTask(const rTask& task) {
  QTreeWidgetItem* row = SelectedRow();
  // The saved task may not be the one selected here (a task opened by the new-task dialog).
  if (!row || row->text(cID).toLongLong() != task.ID) return;
  const QString type = PackTypeNameByID(PackTypeList, task.PackType);
  const QString lesson = LessonTypeText(task.ClassTypes);
  edtName->setText(task.PreparingName);
  edtPackType->setText(type);
  edtClassHour->setText(QString::number(task.ClassHour));
  edtClass->setText(task.PreparClass);
  edtLessonType->setText(lesson);
  memComm->setPlainText(task.PreparingComm);
  row->setText(cName, task.PreparingName);
  row->setToolTip(cName, PlainTipText(task.PreparingName));
  row->setText(cType, type);
  row->setText(cHour, QString::number(task.ClassHour));
  row->setText(cLesson, lesson);
  for (rTask& t : PreTaskPage().List)
    if (t.ID == task.ID) {
      t.PreparingName = task.PreparingName;
      t.PreparingComm = task.PreparingComm;
      t.PackType = task.PackType;
      t.ClassHour = task.ClassHour;
      t.PreparClass = task.PreparClass;
      t.ClassTypes = task.ClassTypes;
    }
}

bool TfrmPreTask::Confirm(const QString& verb, const QString& name, const QString& tail) {
  return prelist::ConfirmNamed(verb, name, QStringLiteral("备课任务"), tail);
}

void TfrmPreTask::btnMineClick() {
  // A click toggles a checkable button, so pressing the active mode again would release it; this
  // puts it back. Both buttons must be set before the search, because btnQueryClick reads btnMine
  // to choose between Master and JION.
  btnMine->setChecked(true);
  btnJoined->setChecked(false);
  btnFinish->show();
  btnStop->show();
  btnDelete->show();
  btnQuit->hide();
  btnQuery->click();
}

// The counterpart of btnMineClick: a participant gets "退出" in place of finishing, stopping and
// deleting.
void TfrmPreTask::btnJoinedClick() {
  btnJoined->setChecked(true);
  btnMine->setChecked(false);
  btnFinish->hide();
  btnStop->hide();
  btnDelete->hide();
  btnQuit->show();
  btnQuery->click();
}

void TfrmPreTask::btnOpenClick() {
  QTreeWidgetItem* row = SelectedRow();
  if (!row) {
    MsgInfo(kNoRow);
    return;
  }
  const QString state = row->text(cState);
  if (!frmPreTaskInfo) frmPreTaskInfo = new TfrmPreTaskInfo;
  TfrmPreTaskInfo* info = frmPreTaskInfo;
  info->lblTaskState->setText(QStringLiteral("任务进展状态：") + state);
  info->btnExportPacks->hide();
  info->btnLoadPacks->hide();
  const bool running = state == kRunning;
  // The mode and the state together decide the rights: a running task opens with sNormal under
  // "我负责的" and with sWriteLimited under "我参与的"; a task in another state opens with sBrowse in
  // both.
  info->OptState = btnMine->isChecked() ? (running ? sNormal : sBrowse) : (running ? sWriteLimited : sBrowse);
  info->CurrentTaskID = row->text(cID).toLongLong();
  info->MasterID = row->text(cMasterID).toLongLong();
  // exec() returns only when the window closes, so the state, the rights and both IDs have to be
  // set before it.
  info->exec();
  // The window is discarded after use, so the next opening builds a new one and nothing of this
  // task carries over.
  delete frmPreTaskInfo.data();
  frmPreTaskInfo.clear();
}

void TfrmPreTask::btnFinishClick() {
  QTreeWidgetItem* row = SelectedRow();
  if (!row) {
    MsgInfo(kNoRow);
    return;
  }
  if (row->text(cState) != kRunning) {
    MsgInfo(kNotRunning);
    return;
  }
  if (!Confirm(QStringLiteral("完成"), row->text(cName),
               QStringLiteral("\r\r完成的备课任务将被列入已完成备课！")))
    return;
  if (!SetTaskState(row->text(cID).toLongLong(), 1)) return;
  MsgInfo(QStringLiteral("已完成备课任务！"));
  // The search clears the list and deletes its items, so row must not be used after this. It also
  // returns to page 1 and takes in the filters as they stand now.
  btnQuery->click();
}

// One button serves both directions, and its caption, set by RowSelected, chooses between them.
// Stopping requires a row that is "进行中", restarting one that is "中止"; each asks for confirmation
// before the server is called.
void TfrmPreTask::btnStopClick() {
  QTreeWidgetItem* row = SelectedRow();
  if (!row) {
    MsgInfo(kNoRow);
    return;
  }
  const qint64 id = row->text(cID).toLongLong();
  const QString name = row->text(cName);
  if (btnStop->text() == kStopped) {
    if (row->text(cState) != kRunning) {
      MsgInfo(kNotRunning);
      return;
    }
    if (!Confirm(QStringLiteral("中止"), name,
                 QStringLiteral("\r\r被中止的备课任务将不允许再进行编辑，中止后也可以根据需要重启任务！")))
      return;
    if (!SetTaskState(id, 2)) return;
    MsgInfo(QStringLiteral("已中止备课任务！"));
    btnQuery->click();
    return;
  }
  if (row->text(cState) != kStopped) {
    MsgInfo(QStringLiteral("您选中的不是“中止”状态的备课任务，不允许进行该操作！"));
    return;
  }
  if (!Confirm(QStringLiteral("重启"), name, QString())) return;
  if (!SetTaskState(id, 3)) return;
  QString error;
  // The task is already restarted here; the rest concerns its participants. With a count of 0 or
  // less no question is asked. OK invites them again, while Cancel calls DeleteInviterTeacher for
  // the task. The closing message and the reload follow in each case.
  if (RuvApi.GetTaskTeacherCount(id, error) > 0) {
    if (MsgOkCancel(QStringLiteral("是否重新邀请原参与该备课任务的老师？"))) {
      rTaskTeacherParam p;
      p.TaskID = id;
      p.Inviter = CurUserInfo.ID;
      p.State = 1;
      p.InviteMessage =
          CurUserInfo.RealName + QStringLiteral("邀请您参与【") + name + QStringLiteral("】备课任务!");
      if (!RuvApi.ReInviterTeacher(p, error))
        MsgError(QStringLiteral("邀请老师失败！") + kRuvErrorSeparator + error);
    } else {
      RuvApi.DeleteInviterTeacher(id, error);
    }
  }
  MsgInfo(QStringLiteral("已成功重启备课任务！"));
  btnQuery->click();
}

void TfrmPreTask::btnDeleteClick() {
  QTreeWidgetItem* row = SelectedRow();
  if (!row) {
    MsgInfo(QStringLiteral("请先选中想要删除的备课任务！"));
    return;
  }
  // The list is reloaded only on true; otherwise the rows and the selection stay.
  if (prelist::DeleteRootAsked(QStringLiteral("备课任务"), row->text(cName), row->text(cID).toLongLong()))
    btnQuery->click();
}

void TfrmPreTask::btnQuitClick() {
  QTreeWidgetItem* row = SelectedRow();
  if (!row) {
    MsgInfo(QStringLiteral("请先选中想要退出的备课任务！"));
    return;
  }
  if (!Confirm(QStringLiteral("退出"), row->text(cName), QString())) return;
  rTaskTeacherParam p;
  p.TaskID = row->text(cID).toLongLong();
  // The request pairs the task with the signed-in user, so it concerns his own participation and
  // does not go through SetTaskState.
  p.TeacherID = CurUserInfo.ID;
  p.State = 5;
  p.InviteMessage = CurUserInfo.RealName + QStringLiteral("退出");
  QString error;
  if (!RuvApi.UpdateStateTaskTeacher(p, error)) {
    MsgError(QStringLiteral("设置失败！") + kRuvErrorSeparator + error);
    // Returning before the search keeps the row selected, so the user can try again.
    return;
  }
  MsgInfo(QStringLiteral("您已成功退出该备课任务！"));
  btnQuery->click();
}
