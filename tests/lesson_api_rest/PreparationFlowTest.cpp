// A whole preparation through the stand-in: a task with content and a participant, finished,
// shared at school level, passed, pushed to the county and marked excellent, each step seen in
// the next list query; a teacher without the right is refused on the way.
#include "RestFixture.h"

namespace {

using namespace lessonrest_test;

// The helpers ask the list queries as the current user, so the same package can be present for one
// account and absent for another. The test uses this to see each step from the side of the person
// concerned.
class PreparationFlowTest : public SignedInTest {
 protected:
  // The package as the given scope lists it, or nullptr.
  const rTask* Listed(int selectType, qint64 id, rTaskList& data, const QString& auditLevel = "") {
    // The result points into the caller's data, so it is valid only until that list is filled
    // again or destroyed. Callers that reuse a list must take the new pointer.
    rPacksListParam p;
    p.SelectType = selectType;
    p.teacherID = CurUserInfo.ID;
    p.AuditLevel = auditLevel;
    // Only this one page is searched; a package beyond the first 100 entries would count as not
    // listed.
    p.PageSize = 100;
    QString error;
    EXPECT_TRUE(RuvApi.GetPacksList(p, data, error)) << S(error);
    for (const rTask& t : data.List)
      if (t.ID == id) return &t;
    return nullptr;
  }
  bool TaskListed(qint64 id) {
    // The current user goes in the first place, which finds the tasks it leads. The query for
    // joined tasks further down puts the teacher in the second place instead.
    rTaskListParam p{CurUserInfo.ID, 0, 0, -1, 0, 0, "", 100, 1, 0};
    rTaskList data;
    QString error;
    EXPECT_TRUE(RuvApi.GetTaskList(p, data, error)) << S(error);
    return std::any_of(data.List.begin(), data.List.end(), [&](const rTask& t) { return t.ID == id; });
  }
};

// One package passes through the share states 1 (finished), 2 (asked), 3 (passed by the school), 6
// (pushed) and 7 (passed by the county). No step can be left out or moved, because each is
// accepted only from the state before it.
TEST_F(PreparationFlowTest, FromANewTaskToAnExcellentCountyPackage) {
  QString error;
  rTask task;
  task.PreparingName = QStringLiteral("七年级数学·角的比较");
  task.ResourceKind = 1;
  task.Subject = 2;
  task.Grade = 7;
  task.ID = RuvApi.CreateTaskPackage(task, error);
  ASSERT_GT(task.ID, 0) << S(error);
  // Listed as a task while it is being prepared; once finished, it must be gone from here and show
  // up among the packages.
  ASSERT_TRUE(TaskListed(task.ID));

  // Builds a small tree: the folder hangs below the task, the link and the file below the folder.
  // The folder's ID is therefore needed before the other two can be created.
  rTask folder;
  folder.ParentID = task.ID;
  folder.ResourceKind = 2;
  folder.PreparingName = QStringLiteral("课堂教学");
  folder.LevelSeq = 1;
  folder.ID = RuvApi.CreateTaskPreparing(folder, error);
  ASSERT_GT(folder.ID, 0) << S(error);
  // Copied after the folder has its ID, so fields not set below, such as LevelSeq 1, come from the
  // folder.
  rTask link = folder;
  link.ParentID = folder.ID;
  link.ResourceKind = 50;
  link.PreparingName = QStringLiteral("量角器演示");
  link.RefURL = "https://www.example.edu/angle";
  ASSERT_GT(RuvApi.CreateTaskReferences(link, error), 0) << S(error);
  rTask res = folder;
  res.ParentID = folder.ID;
  res.ResourceKind = 40;
  res.PreparingName = QStringLiteral("角的比较.pptx");
  res.LevelSeq = 2;
  res.CreateMethod = 4;
  res.SOURCEID = 3005;  // a file of the teacher's space
  ASSERT_GT(RuvApi.CreateTaskResource(res, error), 0) << S(error);
  rTaskInfo info;
  ASSERT_TRUE(RuvApi.GetTaskContent(task.ID, kTeacher01, info, error));
  // Each list holds one entry, since the kinds 2, 50 and 40 end up in separate lists. The task
  // itself is not counted among the folders.
  EXPECT_EQ(info.PreparingList.size(), 1);
  EXPECT_EQ(info.ReferencesList.size(), 1);
  EXPECT_EQ(info.ResourceList.size(), 1);

  rTaskTeacherParam invite{task.ID, kTeacher01, {kTeacher02},
                           1,       0,          QStringLiteral("王老师邀请您参与备课任务!")};
  ASSERT_TRUE(RuvApi.InviterTeacherList(invite, error)) << S(error);
  SignIn("teacher02");
  rTaskTeacherParam accept{task.ID, 0, {}, 2, kTeacher02, QStringLiteral("同意")};
  ASSERT_TRUE(RuvApi.UpdateStateTaskTeacher(accept, error)) << S(error);
  rTaskList joined;
  rTaskListParam mine{0, kTeacher02, 0, -1, 0, 0, "", 100, 1, 0};
  ASSERT_TRUE(RuvApi.GetTaskList(mine, joined, error));
  // The tasks that teacher02 has joined may include others, so only the presence of this one is
  // checked.
  const std::vector<qint64> joinedIds = IdsOf(joined.List);
  EXPECT_NE(std::find(joinedIds.begin(), joinedIds.end(), task.ID), joinedIds.end());
  // The participant may not finish the task: the stand-in says why.
  EXPECT_FALSE(RuvApi.UpdateTaskState(task.ID, 1, error));
  // Compared in full, so that a refusal for some other reason does not pass as the expected one.
  EXPECT_EQ(error, QStringLiteral("只有备课任务的负责人才能执行此操作。"));

  SignIn("teacher01");
  ASSERT_TRUE(RuvApi.UpdateTaskState(task.ID, 1, error)) << S(error);
  // The finished task has left the task list, and the query below finds it as a package with share
  // state 1.
  EXPECT_FALSE(TaskListed(task.ID));
  rTaskList led;
  const rTask* pkg = Listed(1, task.ID, led);
  ASSERT_NE(pkg, nullptr);
  EXPECT_EQ(pkg->VerifyState, 1);

  rSharedNew ask;
  ask.PackageIDList = {task.ID};
  ask.SubjectIDList = {2};
  ask.GradeIDList = {7};
  ask.SubmitUser = kTeacher01;
  ask.DeptID = 111;
  // Kind 2 with state 2 and scope 3 is the request for sharing at school level.
  ask.VerifyKind = 2;
  ask.VerifyState = 2;
  ask.SharedScope = 3;
  ASSERT_TRUE(RuvApi.CreateSharedPackageList(ask, error)) << S(error);
  // Refills the same list, which makes the earlier pointer useless; hence the new assignment.
  pkg = Listed(1, task.ID, led);
  ASSERT_NE(pkg, nullptr);
  EXPECT_EQ(pkg->VerifyState, 2);

  // The school's reviewer finds it pending and passes it.
  SignIn("school01");
  rTaskList pending;
  // The level "(3)" matches the scope 3 that was asked for. The county's query later uses "(4)" in
  // the same way.
  ASSERT_NE(Listed(9, task.ID, pending, "(3)"), nullptr);
  // The decision has to name the change it answers, and that ID comes with the pending list rather
  // than with the package.
  const auto change = std::find_if(pending.SharedList.begin(), pending.SharedList.end(),
                                   [&](const rAuditPackage& a) { return a.PID == task.ID; });
  ASSERT_NE(change, pending.SharedList.end());
  rSharedNew pass;
  pass.PackageIDList = {task.ID};
  pass.ChangeIDList = {change->ChangeID};
  pass.VerifyKind = 4;
  pass.VerifyState = 3;
  pass.VerifyUser = kSchoolReviewer;
  pass.VerifyView = QStringLiteral("通过");
  ASSERT_TRUE(RuvApi.AuditSharedPackageList(pass, error)) << S(error);
  // Passing takes the package off the pending list. The query also overwrites the list that the
  // iterator above points into, so the iterator must not be used from here on.
  EXPECT_EQ(Listed(9, task.ID, pending, "(3)"), nullptr);

  // The teacher in charge hears of the decision.
  SignIn("teacher01");
  lMessage news;
  ASSERT_TRUE(RuvApi.GetNoReadList(kTeacher01, news, error)) << S(error);
  // The teacher may have other unread messages, so one of type 6 about this task is enough.
  EXPECT_TRUE(std::any_of(news.begin(), news.end(),
                          [&](const rMessage& m) { return m.TaskID == task.ID && m.MessageType == 6; }));

  // Shared at school: teachers of the school see it among the system's shared packages.
  SignIn("teacher02");
  rTaskList shared;
  pkg = Listed(4, task.ID, shared);
  ASSERT_NE(pkg, nullptr);
  EXPECT_EQ(pkg->SharedScope, 3);
  EXPECT_NE(Listed(2, task.ID, shared), nullptr);  // and its participant among the joined ones

  SignIn("school01");
  // The push uses the same operation as the teacher's request; kind 7, state 6 and scope 4 make
  // the difference.
  rSharedNew push;
  push.PackageIDList = {task.ID};
  push.VerifyKind = 7;
  push.VerifyState = 6;
  push.SharedScope = 4;
  push.SubmitDesc = QStringLiteral("推荐到区县");
  ASSERT_TRUE(RuvApi.CreateSharedPackageList(push, error)) << S(error);

  SignIn("county01");
  rTaskList countyPending;
  ASSERT_NE(Listed(9, task.ID, countyPending, "(4)"), nullptr);
  // Unlike the school's pass, this one names no change and no reviewer, and is still accepted for
  // the package alone.
  rSharedNew countyPass;
  countyPass.PackageIDList = {task.ID};
  countyPass.VerifyKind = 9;
  countyPass.VerifyState = 7;
  ASSERT_TRUE(RuvApi.AuditSharedPackageList(countyPass, error)) << S(error);
  const rPackageChoiceStatus excellent{{task.ID}, 1};
  ASSERT_TRUE(RuvApi.PackageChoiceStatusChange(excellent, error)) << S(error);

  // Written out here because Listed has no way to ask for excellent packages only.
  rPacksListParam choice;
  choice.SelectType = 10;
  choice.teacherID = kCountyReviewer;
  choice.AuditLevel = "(4)";
  choice.IsChoiced = 1;
  rTaskList reviewed;
  ASSERT_TRUE(RuvApi.GetPacksList(choice, reviewed, error)) << S(error);
  const auto it = std::find_if(reviewed.List.begin(), reviewed.List.end(),
                               [&](const rTask& t) { return t.ID == task.ID; });
  ASSERT_NE(it, reviewed.List.end());
  // State 7 and scope 4 belong together: the wider scope holds now that the county has passed the
  // package.
  EXPECT_EQ(it->VerifyState, 7);
  EXPECT_EQ(it->SharedScope, 4);
  EXPECT_TRUE(it->IsChoiced);
}

}  // namespace
