// The task page: paging over the stand-in's demo tasks, the keyword refusal, an empty result, and
// every action with its confirmation, request and answer.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include "PrepFixture.h"
#include "uShowText.h"

namespace {

using namespace preptest;

class TaskPageTest : public PrepTest {
 protected:
  // Overwrites the global without freeing an earlier page, so a test that needs a second one must
  // delete the first. The fixed size gives every run the same layout.
  TfrmPreTask* Page() {
    frmPreTask = new TfrmPreTask;
    frmPreTask->resize(1300, 800);
    frmPreTask->show();
    return frmPreTask;
  }
  // An ASSERT in a helper ends only the helper, not the calling test; the test goes on and its
  // later checks fail as well.
  void Select(TfrmPreTask* p, qint64 id) {
    for (int i = 0; i < p->tlTask->topLevelItemCount(); ++i)
      if (p->tlTask->topLevelItem(i)->text(1).toLongLong() == id)
        p->tlTask->setCurrentItem(p->tlTask->topLevelItem(i));
    ASSERT_TRUE(p->SelectedRow());
    ASSERT_EQ(p->SelectedRow()->text(1).toLongLong(), id);
  }
  qjson::Json Body(const char* path) { return Sent(QStringLiteral("/RuvAPI/") + QLatin1String(path)); }
};

TEST_F(TaskPageTest, QueryOverTwoPagesAndTheNavigator) {
  SignInAs(QStringLiteral("teacher06"));
  TfrmPreTask* p = Page();
  // At first only the running tasks of the leader: one page.
  EXPECT_EQ(S(p->pager->lblPageCount->text()), "共1页，第");
  // All 19 fit on one page of 20; the stopped tasks appear only after the filter is widened.
  EXPECT_EQ(p->tlTask->topLevelItemCount(), 19);
  p->cbbState->setCurrentIndex(p->cbbState->findText(QStringLiteral("全部")));
  p->btnQuery->click();
  const qjson::Json sent = Body("Task/GetTaskList");
  EXPECT_EQ(qjson::Int(sent, "Master"), 106);
  EXPECT_EQ(qjson::Int(sent, "JION"), 0);
  // Choosing "全部" is sent as state 0, while -1 leaves the package type and the subject open. The
  // leader is the signed-in teacher, 106.
  EXPECT_EQ(qjson::Int(sent, "State"), 0);
  EXPECT_EQ(qjson::Int(sent, "PackType"), -1);
  EXPECT_EQ(qjson::Int(sent, "Subject"), -1);
  EXPECT_EQ(qjson::Int(sent, "PageSize"), 20);
  EXPECT_EQ(qjson::Int(sent, "PageIndex"), 1);
  EXPECT_TRUE(p->pager->isVisible());
  EXPECT_EQ(S(p->pager->lblPageCount->text()), "共2页，第");
  // A full page of 20, and the next one holds 3: 23 tasks in all, which makes the two pages of the
  // label.
  ASSERT_EQ(p->tlTask->topLevelItemCount(), 20);
  EXPECT_FALSE(p->pager->btnPrev->isEnabled());
  EXPECT_TRUE(p->pager->btnNext->isEnabled());
  // The first row is selected and shown; columns as the page lists them.
  QTreeWidgetItem* first = p->SelectedRow();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->text(0), "1");
  EXPECT_EQ(p->edtName->text(), first->text(2));
  EXPECT_EQ(first->toolTip(2), PlainTipText(first->text(2)));
  EXPECT_TRUE(first->text(10) == QStringLiteral("进行中") || first->text(10) == QStringLiteral("中止"));
  EXPECT_EQ(first->text(9), "106");

  p->pager->btnNext->click();
  EXPECT_EQ(qjson::Int(Body("Task/GetTaskList"), "PageIndex"), 2);
  EXPECT_EQ(p->tlTask->topLevelItemCount(), 3);
  EXPECT_EQ(p->pager->spnPage->value(), 2);
  EXPECT_FALSE(p->pager->btnNext->isEnabled());
  EXPECT_TRUE(p->pager->btnPrev->isEnabled());
  // The spin box would limit the value to its maximum. Raising that to 9 lets 3 through, so the
  // page's own range check has to refuse it.
  p->pager->spnPage->setMaximum(9);
  p->pager->spnPage->setValue(3);
  p->pager->btnGo->click();
  EXPECT_EQ(S(BoxTexts().last()), "超出页码范围！");
  // A refused page number leaves the rows of page 2 in place.
  EXPECT_EQ(p->tlTask->topLevelItemCount(), 3);
  p->pager->btnFirst->click();
  EXPECT_EQ(p->tlTask->topLevelItemCount(), 20);

  // "清空条件" empties the filters without a query.
  p->edtKeyword->setText(QStringLiteral("复习"));
  p->cbbState->setCurrentIndex(p->cbbState->findText(QStringLiteral("进行中")));
  p->btnClearClick();
  EXPECT_EQ(S(p->cbbState->currentText()), "全部");
  EXPECT_TRUE(p->edtKeyword->text().isEmpty());
  // The last request is still the one sent by the first-page button.
  EXPECT_EQ(qjson::Int(Body("Task/GetTaskList"), "PageIndex"), 1);
}

TEST_F(TaskPageTest, PagingBeforeAQueryKeywordRefusalAndAnEmptyResult) {
  auto* p = new TfrmPreTask;
  frmPreTask = p;
  // The page hasn't been shown, so no query has run yet and there is nothing to page through.
  EXPECT_FALSE(p->LoadTaskPage(1));
  EXPECT_EQ(S(BoxTexts().last()), "请先点击“查询”按钮查询数据！");
  p->show();
  // One sample each for the underscore, the percent sign and the apostrophe. Every refusal also
  // empties the field, so the next sample starts clean.
  for (const char* bad : {"a_b", "50%", "it's"}) {
    SCOPED_TRACE(bad);
    p->edtKeyword->setText(QString::fromUtf8(bad));
    p->btnQuery->click();
    EXPECT_EQ(S(BoxTexts().last()), "关键字不能包含下列任何字符 / \\ : * ? “ < > | % _ ' 请重新输入！");
    EXPECT_TRUE(p->edtKeyword->text().isEmpty());
  }
  p->edtKeyword->setText(QStringLiteral("没有这样的任务"));
  p->btnQuery->click();
  EXPECT_EQ(p->tlTask->topLevelItemCount(), 0);
  // An empty result replaces the list with its notice and clears both the selection and the
  // details, so nothing of an earlier row remains.
  EXPECT_TRUE(p->edtEmpty->isVisible());
  EXPECT_FALSE(p->SelectedRow());
  EXPECT_TRUE(p->edtName->text().isEmpty());
  // The query record outlives the page.
  delete p;
  // The page was deleted through the local pointer, so the global is cleared as well before the
  // query record is read.
  frmPreTask.clear();
  EXPECT_EQ(S(PreTaskQuery().PreparingName), "没有这样的任务");
}

TEST_F(TaskPageTest, ParticipantsTabAndAPressBelowTheRows) {
  TfrmPreTask* p = Page();
  Select(p, 1001);
  p->pgInfo->setCurrentIndex(1);
  ASSERT_EQ(p->lvTeachers->topLevelItemCount(), 1);
  // The name contains quotes and angle brackets, which must appear as typed and not be taken for
  // markup.
  EXPECT_EQ(S(p->lvTeachers->topLevelItem(0)->text(1)), "李\"小\"明<初二>");
  EXPECT_EQ(S(p->lvTeachers->topLevelItem(0)->text(2)), "八年级语文");
  EXPECT_EQ(S(p->lvTeachers->topLevelItem(0)->text(4)), S(MsgStateNameByID(2)));
  EXPECT_EQ(S(p->btnOpen->text()), "编辑");
  EXPECT_EQ(S(p->btnStop->text()), "中止");
  // Has the effect of a press below the rows: with no row selected, the details must be emptied
  // too.
  p->tlTask->clearSelection();
  EXPECT_TRUE(p->edtName->text().isEmpty());
}

// What the stand-in keeps of the teacher's task: 1 when it is among his finished packages, else its
// state among his tasks (0 running, -1 stopped); 99 when it is neither.
int StoredState(qint64 id, const QString& name) {
  QString error;
  // Narrowed to the teacher and the name, with room for 100 rows, because several tasks made by
  // this test share one name and the one wanted shouldn't fall on a second page.
  rTaskListParam tasks;
  tasks.Master = CurUserInfo.ID;
  tasks.PreparingName = name;
  tasks.PageSize = 100;
  rTaskList found;
  // EXPECT rather than ASSERT, since ASSERT needs a function that returns void.
  EXPECT_TRUE(RuvApi.GetTaskList(tasks, found, error)) << S(error);
  for (const rTask& t : found.List)
    if (t.ID == id) return t.TaskState;
  rPacksListParam packs;
  packs.SelectType = 1;
  packs.teacherID = CurUserInfo.ID;
  packs.Key = name;
  packs.PageSize = 100;
  packs.DeptID = CurUserInfo.Department.ID;
  EXPECT_TRUE(RuvApi.GetPacksList(packs, found, error)) << S(error);
  // Being listed among the packages is enough for the result 1; the state field isn't read here.
  for (const rTask& t : found.List)
    if (t.ID == id) return 1;
  return 99;
}

TEST_F(TaskPageTest, ActionsConfirmSendAndQueryAgain) {
  const QString longName =
      QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十末");  // 31
  // The questions show the first 30 of the 31 characters followed by "...". The invitation
  // message, checked further down, carries the full name.
  const QString cut = longName.left(30) + QStringLiteral("...");
  // An empty path skips the checks on the request. sentState and storedState matter only for
  // "Task/UpdateTaskState" and use different numbers: 1 finishes and is stored as 1, 2 stops and
  // is stored as -1, 3 restarts and is stored as 0.
  struct Case {
    const char* what;
    int taskState;  // 0 running, -1 stopped
    bool invited;
    const char* button;
    QList<QMessageBox::StandardButton> answers;
    QStringList texts;    // every box, in order
    const char* path;     // the request that the action sends, or ""
    int sentState = 0;    // the "state" of "Task/UpdateTaskState"
    int storedState = 0;  // the task's state on the server afterwards: 1 finished, -1 stopped, 0 running
  };
  const QString ok = QString(), none;
  // The stop button also restarts a stopped task. If teachers had been invited, a second question
  // follows: Ok sends "Task/ReInviterTeacher", Cancel sends "Task/DeleteInviterTeacher", and both
  // end with the same success message.
  const Case cases[] = {
      {"finish",
       0,
       false,
       "btnFinish",
       {QMessageBox::Ok},
       {"确认要完成【" + cut + "】备课任务吗？\r\r完成的备课任务将被列入已完成备课！", "已完成备课任务！"},
       "Task/UpdateTaskState",
       1,
       1},
      {"finish refused on a stopped task",
       -1,
       false,
       "btnFinish",
       {},
       {"您选中的不是“进行中”状态的备课任务，不允许进行该操作！"},
       ""},
      {"stop",
       0,
       false,
       "btnStop",
       {QMessageBox::Ok},
       {"确认要中止【" + cut +
            "】备课任务吗？\r\r被中止的备课任务将不允许再进行编辑，中止后也可以根据需要重启任务！",
        "已中止备课任务！"},
       "Task/UpdateTaskState",
       2,
       -1},
      {"stop cancelled",
       0,
       false,
       "btnStop",
       {QMessageBox::Cancel},
       {"确认要中止【" + cut +
        "】备课任务吗？\r\r被中止的备课任务将不允许再进行编辑，中止后也可以根据需要重启任务！"},
       ""},
      {"restart without participants",
       -1,
       false,
       "btnStop",
       {QMessageBox::Ok},
       {"确认要重启【" + cut + "】备课任务吗？", "已成功重启备课任务！"},
       "Task/UpdateTaskState",
       3,
       0},
      {"restart inviting again",
       -1,
       true,
       "btnStop",
       {QMessageBox::Ok, QMessageBox::Ok},
       {"确认要重启【" + cut + "】备课任务吗？", "是否重新邀请原参与该备课任务的老师？",
        "已成功重启备课任务！"},
       "Task/ReInviterTeacher"},
      {"restart dropping the invitations",
       -1,
       true,
       "btnStop",
       {QMessageBox::Ok, QMessageBox::Cancel},
       {"确认要重启【" + cut + "】备课任务吗？", "是否重新邀请原参与该备课任务的老师？",
        "已成功重启备课任务！"},
       "Task/DeleteInviterTeacher"},
      {"delete",
       0,
       false,
       "btnDelete",
       {QMessageBox::Ok},
       {"确认要删除【" + cut + "】备课任务吗？\r\r被删除的备课任务将不能恢复，请谨慎操作！",
        "备课任务已删除！"},
       "Task/DeleteTaskContent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SignInAs(QStringLiteral("teacher01"));
    // Every case gets its own task, so one case's finish, stop or delete can't affect the next.
    // The names are equal, which is why the row is selected by ID later.
    const qint64 id = NewTask(longName);
    QString error;
    // Invites while the task is still running; a case that needs a stopped task stops it only
    // afterwards.
    if (c.invited) {
      rTaskTeacherParam invite{id, CurUserInfo.ID, {102}, 1, 0, QStringLiteral("邀请")};
      ASSERT_TRUE(RuvApi.InviterTeacherList(invite, error)) << S(error);
    }
    if (c.taskState == -1) {
      ASSERT_TRUE(RuvApi.UpdateTaskState(id, 2, error)) << S(error);
    }
    TfrmPreTask* p = Page();
    // A stopped task isn't in the page's first list, so all states are queried before the row is
    // looked up.
    p->cbbState->setCurrentIndex(p->cbbState->findText(QStringLiteral("全部")));
    p->edtKeyword->setText(longName);
    p->btnQuery->click();
    Select(p, id);
    // The path may hold a request from an earlier case. Comparing the text before and after the
    // click proves that this click sent a new one.
    const std::string before =
        c.path[0]
            ? qjson::Text(standin().LastRequest(QStringLiteral("/RuvAPI/") + c.path), "Plain").toStdString()
            : "";
    // The recorded calls are emptied last, so the comparison sees only the boxes of the action
    // itself.
    boxes_->calls.clear();
    for (auto a : c.answers) boxes_->answers.append(TMsgBoxAnswer{a, QString()});
    // The button is found by its object name, so the names in the table must match those on the
    // page.
    p->findChild<QPushButton*>(QLatin1String(c.button))->click();
    EXPECT_EQ(S(BoxTexts().join("|")), S(c.texts.join("|")));
    if (c.path[0]) {
      const qjson::Json body = Body(c.path);
      EXPECT_NE(
          qjson::Text(standin().LastRequest(QStringLiteral("/RuvAPI/") + c.path), "Plain").toStdString(),
          before);
      const QString path = QLatin1String(c.path);
      if (path == "Task/UpdateTaskState") {
        EXPECT_EQ(qjson::Int(body, "taskID"), id);
        EXPECT_EQ(qjson::Int(body, "state"), c.sentState);
        EXPECT_EQ(StoredState(id, longName), c.storedState);
      }
      if (path == "Task/ReInviterTeacher") {
        EXPECT_EQ(S(qjson::Text(body, "Message")),
                  S(CurUserInfo.RealName + "邀请您参与【" + longName + "】备课任务!"));
      }
      if (path == "Task/DeleteTaskContent") {
        EXPECT_EQ(qjson::Int(body, "ResourceKind"), 1);
      }
    }
    // An answer left unused would otherwise be given to the first question of the next case.
    boxes_->answers.clear();
    delete frmPreTask.data();
  }
}

TEST_F(TaskPageTest, QuitAJoinedTaskAndAFailedDelete) {
  SignInAs(QStringLiteral("teacher02"));
  TfrmPreTask* p = Page();
  p->btnJoined->click();
  EXPECT_FALSE(p->btnDelete->isVisible());
  EXPECT_TRUE(p->btnQuit->isVisible());
  Select(p, 1001);
  // A participant who doesn't lead the task may only look at it, so the button reads "查看" where
  // the leader sees "编辑".
  EXPECT_EQ(S(p->btnOpen->text()), "查看");
  boxes_->calls.clear();
  // No answer is queued, and the action still goes through, so the recorder's own reply confirms
  // the question.
  p->btnQuit->click();
  EXPECT_EQ(S(BoxTexts().join("|")),
            "确认要退出【七年级数学·有理数的加法】备课任务吗？|您已成功退出该备课任务！");
  const qjson::Json body = Body("Task/UpdateStateTaskTeacher");
  // State 5 is sent for quitting, together with the teacher's own ID, 102.
  EXPECT_EQ(qjson::Int(body, "State"), 5);
  EXPECT_EQ(qjson::Int(body, "TeacherID"), 102);
  EXPECT_EQ(S(qjson::Text(body, "message")), S(CurUserInfo.RealName + QStringLiteral("退出")));
  EXPECT_EQ(p->tlTask->topLevelItemCount(), 0);  // queried again: no longer taking part

  SignInAs(QStringLiteral("teacher01"));
  // The old page belongs to the previous teacher's session and is freed before Page() replaces the
  // global.
  delete frmPreTask.data();
  p = Page();
  Select(p, 1001);
  // Set after the page has loaded and only for the delete request, so the list itself comes in
  // normally.
  ASSERT_TRUE(
      standin().SetFault(QStringLiteral("/RuvAPI/Task/DeleteTaskContent"), QStringLiteral("envelope")));
  boxes_->calls.clear();
  p->btnDelete->click();
  // ASSERT, because the next line reads the second entry: the first is the question, the second
  // the failure with the server's reason after it.
  ASSERT_EQ(BoxTexts().size(), 2);
  EXPECT_EQ(S(BoxTexts()[1]), "删除备课任务失败！\r测试故障：服务器处理失败。");
  // After a failed delete the rows must still be there.
  EXPECT_GT(p->tlTask->topLevelItemCount(), 0);
}

}  // namespace
