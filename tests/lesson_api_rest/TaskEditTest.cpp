// Task editing through the stand-in: what each operation sends, who may change what, and what
// the changes leave behind.
#include <functional>

#include "RestFixture.h"

namespace {

using namespace lessonrest_test;

class TaskEditTest : public SignedInTest {
 protected:
  // A new blank task of the signed-in teacher.
  qint64 NewTask(const QString& name) {
    rTask t;
    t.PreparingName = name;
    // Kind 1 stands for the task itself; deleting a whole task sends the same kind.
    t.ResourceKind = 1;
    t.Subject = 2;
    t.Grade = 7;
    QString error;
    const qint64 id = RuvApi.CreateTaskPackage(t, error);
    // Does not stop the test, so the ID is returned even when the creation failed, and later steps
    // then fail on it.
    EXPECT_GT(id, 0) << S(error);
    return id;
  }
  // Fills a record without sending it, and leaves the ID for the caller to set after a creation.
  // The kinds used here are 2 for a folder, 10 for a lesson plan, 40 for a file and 50 for a link.
  rTask Child(qint64 parent, int kind, const QString& name) {
    rTask t;
    t.ParentID = parent;
    t.ResourceKind = kind;
    t.PreparingName = name;
    t.LevelSeq = 1;
    t.Enabled = 1;
    return t;
  }
};

// One richly filled record goes through many operations, so each expected body shows which members
// that operation picks out of it.
TEST_F(TaskEditTest, EachOperationSendsItsPathAndBody) {
  rTask t;
  t.ID = 999001;
  t.ParentID = 999000;
  t.PreparingName = QStringLiteral("课堂练习");
  t.PreparingComm = "c";
  t.Creater = 101;
  t.Master = 101;
  t.ResourceKind = 40;
  t.LevelSeq = 3;
  t.Enabled = 1;
  t.Subject = 2;
  t.Grade = 7;
  t.Chapters = 3101;
  t.ClassHour = 2;
  t.SharedScope = 1;
  t.PreparClass = QStringLiteral("七(1)班");
  t.ClassTypes = 1;
  t.VerifyState = 1;
  t.TemplateID = 2;
  t.CreateMethod = 3;
  t.SOURCEID = 5002;
  t.RefURL = "https://www.example.edu/a";
  rTaskParam copy{999009, 101};
  // The first list holds folders and the second resources.
  rTaskListDeleteParam del{{}, {999005, 999006}};
  const rPackageChoiceStatus choice{{999007}, 1};
  // Receives the score from the grading call; the request does not contain it.
  double score = 0;
  // The members shared by the node operations, without braces or an outer comma, so that each case
  // can put an ID before them and further members behind. "UsingPhase" is not set above, and its 0
  // is the record's default.
  const QString head = R"("ParentID":999000,"PreparingName":"课堂练习","PreparingComm":"c","Creater":101,)"
                       R"("Master":101,"ResourceKind":40,"UsingPhase":0,"LevelSeq":3)";
  // The members that the package operations add to head. A package creation is thus "{" + head +
  // "," + pack + "}". "PackType", "CurrencyID" and "ResourceCost" show their defaults.
  const QString pack =
      R"("Subject":2,"Grade":7,"Chapters":3101,"PackType":0,"ClassHour":2,"SharedScope":1,)"
      R"("PreparClass":"七(1)班","ClassTypes":1,"CurrencyID":0,"ResourceCost":0,"VerifyState":1)";
  struct Case {
    const char* path;
    std::function<void(QString&)> call;
    QString body;
  };
  // CreateTaskByTemplate differs from the other creations from this record: its body does carry
  // the ID and "Enabled". Neighbouring raw strings join with nothing between them, so the comma
  // has to stand inside the first one.
  const Case cases[] = {
      // Creations send no ID, no "Enabled" and no dates.
      {"Task/CreateTaskPackage", [&](QString& e) { RuvApi.CreateTaskPackage(t, e); },
       "{" + head + "," + pack + "}"},
      {"Task/CreateTaskByTemplate", [&](QString& e) { RuvApi.CreateTaskByTemplate(t, e); },
       R"({"ID":999001,)" + head + R"(,"Enabled":1,)" + pack + R"(,"TemplateID":2})"},
      {"Task/CreateTaskByPackageID", [&](QString& e) { RuvApi.CreateTaskByPackageID(copy, e); },
       R"({"packageID":999009,"userID":101})"},
      {"Task/CreateTaskPreparing", [&](QString& e) { RuvApi.CreateTaskPreparing(t, e); }, "{" + head + "}"},
      {"Task/CreateTaskReferences", [&](QString& e) { RuvApi.CreateTaskReferences(t, e); },
       "{" + head + R"(,"RefURL":"https://www.example.edu/a"})"},
      {"Task/CreateTaskResource", [&](QString& e) { RuvApi.CreateTaskResource(t, e); },
       "{" + head + R"(,"CreateMethod":3,"SOURCEID":5002,"TemplateID":2})"},
      // "CreateTime" goes out as a text, empty as it is.
      {"Task/UpdateTaskPackage", [&](QString& e) { RuvApi.UpdateTaskPackage(t, e); },
       R"({"ID":999001,"ParentID":999000,"PreparingName":"课堂练习","PreparingComm":"c","Creater":101,"Master":101,)"
       R"("ResourceKind":40,"UsingPhase":0,"CreateTime":"","LevelSeq":3,)" +
           pack + R"(,"Enabled":1})"},
      {"Task/UpdateTaskPreparing", [&](QString& e) { RuvApi.UpdateTaskPreparing(t, e); },
       R"({"ID":999001,)" + head + R"(,"Enabled":1})"},
      {"Task/UpdateTaskReferences", [&](QString& e) { RuvApi.UpdateTaskReferences(t, e); },
       R"({"ID":999001,)" + head + R"(,"Enabled":1,"RefURL":"https://www.example.edu/a"})"},
      {"Task/UpdateTaskResource", [&](QString& e) { RuvApi.UpdateTaskResource(t, e); },
       R"({"ID":999001,)" + head + R"(,"Enabled":1,"CreateMethod":3,"SOURCEID":5002,"TemplateID":2})"},
      {"Task/UpdateTaskState", [&](QString& e) { RuvApi.UpdateTaskState(999001, 2, e); },
       R"({"taskID":999001,"state":2})"},
      {"Task/UpdateResourceID", [&](QString& e) { RuvApi.UpdateResourceID(t, e); },
       R"({"ID":999001,"SOURCEID":5002})"},
      {"Task/DeleteTaskContent", [&](QString& e) { RuvApi.DeleteTaskContent(t, e); },
       R"({"ID":999001,"ResourceKind":40})"},
      // An empty folder list is still an array.
      {"Task/DeleteTaskListContent", [&](QString& e) { RuvApi.DeleteTaskListContent(del, e); },
       R"({"FolderList":[],"ResourceList":[999005,999006]})"},
      {"Task/PackageChoiceStatusChange", [&](QString& e) { RuvApi.PackageChoiceStatusChange(choice, e); },
       R"({"PackageList":[999007],"IsChoice":1})"},
      {"Task/PublishPackageGrading",
       [&](QString& e) { RuvApi.PublishResourceGrading(999007, 101, 4, score, e); },
       R"({"PackageID":999007,"PublishUserID":101,"Grade":4})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    QString error;
    // The result is ignored, since these IDs are made up for the request; what counts is the body
    // recorded for the path.
    c.call(error);
    EXPECT_EQ(S(Sent(c.path)), S(c.body));
  }
}

// Creates a task in each of three ways, checks what each one contains, and then looks for all
// three in teacher01's list.
TEST_F(TaskEditTest, NewTasksBlankFromATemplateAndCopied) {
  QString error;
  const qint64 blank = NewTask(QStringLiteral("新任务"));
  rTask detail;
  ASSERT_TRUE(RuvApi.GetTaskDetail(blank, detail, error));
  EXPECT_EQ(detail.PreparingName, QStringLiteral("新任务"));
  // NewTask sets no Master, so the teacher in charge comes from the signed-in account.
  EXPECT_EQ(detail.Master, kTeacher01);
  EXPECT_EQ(detail.MasterName, QStringLiteral("王老师"));

  rTask fromTemplate;
  fromTemplate.PreparingName = QStringLiteral("模板任务");
  fromTemplate.ResourceKind = 1;
  // The template brings the content: two folders and a lesson plan, none of which this test
  // creates itself.
  fromTemplate.TemplateID = 2;
  const qint64 templated = RuvApi.CreateTaskByTemplate(fromTemplate, error);
  ASSERT_GT(templated, 0) << S(error);
  rTaskInfo info;
  ASSERT_TRUE(RuvApi.GetTaskContent(templated, kTeacher01, info, error));
  ASSERT_EQ(info.PreparingList.size(), 2);
  EXPECT_EQ(info.PreparingList[0].PreparingName, QStringLiteral("课前预习"));
  ASSERT_EQ(info.ResourceList.size(), 1);
  EXPECT_EQ(info.ResourceList[0].ResourceKind, 10);
  // Never saved: the node names the package template as its template and its source, the mark
  // from which the editor outlines the plan.
  EXPECT_EQ(info.ResourceList[0].TemplateID, 2);
  EXPECT_EQ(info.ResourceList[0].SOURCEID, 2);
  EXPECT_EQ(info.ResourceList[0].CreateMethod, 1);
  // value(0) yields a default record for an empty list, so a missing entry fails the comparison
  // instead of reading out of range.
  EXPECT_EQ(info.TaskList.value(0).TemplateID, 2);

  // The package to copy and the user who copies it; the user has to be the one signed in, as the
  // forOther case below shows.
  rTaskParam copy{3009, kTeacher01};
  const qint64 copied = RuvApi.CreateTaskByPackageID(copy, error);
  ASSERT_GT(copied, 0) << S(error);
  // Reads into the same info as before. Its first task is the copy only if the call replaces the
  // template task's content instead of appending to it.
  ASSERT_TRUE(RuvApi.GetTaskContent(copied, kTeacher01, info, error));
  EXPECT_EQ(info.TaskList.value(0).PreparingName, QStringLiteral("有理数的混合运算"));
  // The copy holds what the package holds, under the copy's own folders.
  rTaskInfo source;
  ASSERT_TRUE(RuvApi.GetTaskContent(3009, kTeacher01, source, error));
  ASSERT_EQ(info.PreparingList.size(), source.PreparingList.size());
  ASSERT_EQ(info.ResourceList.size(), source.ResourceList.size());
  // The copy's root is included because a resource may lie directly under it. A resource that
  // still pointed to a folder of package 3009 would not be found here.
  QList<qint64> folders{copied};
  for (const rTask& f : info.PreparingList) folders << f.ID;
  for (const rTask& r : info.ResourceList) EXPECT_TRUE(folders.contains(r.ParentID)) << r.ID;
  rTaskList tasks;
  // By position: led by teacher01, not filtered by joining, state 1 for running tasks, no pack
  // type, subject, grade or name, then 50 entries on page 1. The large page keeps the three new
  // tasks from slipping to a second one.
  rTaskListParam mine{kTeacher01, 0, 1, -1, 0, 0, "", 50, 1, 0};
  ASSERT_TRUE(RuvApi.GetTaskList(mine, tasks, error));
  const std::vector<qint64> ids = IdsOf(tasks.List);
  // Looks for each ID on its own, because the list also holds demo tasks.
  for (qint64 id : {blank, templated, copied})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;

  // Not a package this teacher may see, and not for someone else.
  rTaskParam foreign{3011, kTeacher01};
  // A refused creation returns 0 in place of an ID.
  EXPECT_EQ(RuvApi.CreateTaskByPackageID(foreign, error), 0);
  rTaskParam forOther{3009, kTeacher02};
  EXPECT_EQ(RuvApi.CreateTaskByPackageID(forOther, error), 0);
  EXPECT_EQ(error, QStringLiteral("只能操作自己的数据。"));
}

// Builds a task with a folder that holds a link and a file, changes all three nodes, then deletes
// the folder and finally the task. Each stage works on what the stage before it left.
TEST_F(TaskEditTest, NodesAreAddedChangedAndDeleted) {
  QString error;
  const qint64 task = NewTask(QStringLiteral("节点任务"));
  rTask folder = Child(task, 2, QStringLiteral("课堂教学"));
  // The returned ID is needed at once: the link and the file name it as their parent.
  folder.ID = RuvApi.CreateTaskPreparing(folder, error);
  ASSERT_GT(folder.ID, 0) << S(error);
  rTask link = Child(folder.ID, 50, QStringLiteral("在线演示"));
  link.RefURL = "https://www.example.edu/demo";
  link.ID = RuvApi.CreateTaskReferences(link, error);
  ASSERT_GT(link.ID, 0) << S(error);
  rTask res = Child(folder.ID, 40, QStringLiteral("练习.docx"));
  res.CreateMethod = 4;
  res.SOURCEID = 3004;  // a file of the teacher's space
  res.ID = RuvApi.CreateTaskResource(res, error);
  ASSERT_GT(res.ID, 0) << S(error);

  link.RefURL = "https://www.example.edu/demo2";
  EXPECT_TRUE(RuvApi.UpdateTaskReferences(link, error)) << S(error);
  // UpdateResourceID sends just the ID and SOURCEID, so this change reaches the server without the
  // node's other members.
  res.SOURCEID = 6001;
  EXPECT_TRUE(RuvApi.UpdateResourceID(res, error)) << S(error);
  folder.PreparingName = QStringLiteral("课堂教学（修订）");
  EXPECT_TRUE(RuvApi.UpdateTaskPreparing(folder, error)) << S(error);
  // One read after the three updates shows that each change was stored, not merely accepted.
  rTaskInfo info;
  ASSERT_TRUE(RuvApi.GetTaskContent(task, kTeacher01, info, error));
  EXPECT_EQ(info.ReferencesList.value(0).RefURL, "https://www.example.edu/demo2");
  EXPECT_EQ(info.ResourceList.value(0).SOURCEID, 6001);
  EXPECT_EQ(info.PreparingList.value(0).PreparingName, QStringLiteral("课堂教学（修订）"));

  // A node update names the right kind: a link is no folder.
  rTask wrongKind = link;
  EXPECT_FALSE(RuvApi.UpdateTaskPreparing(wrongKind, error));

  // Deleting a folder takes what lies in it.
  rTaskListDeleteParam del{{folder.ID}, {}};
  EXPECT_TRUE(RuvApi.DeleteTaskListContent(del, error)) << S(error);
  ASSERT_TRUE(RuvApi.GetTaskContent(task, kTeacher01, info, error));
  EXPECT_TRUE(info.PreparingList.isEmpty());
  EXPECT_TRUE(info.ResourceList.isEmpty());
  EXPECT_TRUE(info.ReferencesList.isEmpty());

  rTask root;
  // DeleteTaskContent sends just the ID and the kind, so no other member has to be filled.
  root.ID = task;
  root.ResourceKind = 1;
  EXPECT_TRUE(RuvApi.DeleteTaskContent(root, error)) << S(error);
  // Once its root is gone, the task can no longer be opened.
  EXPECT_FALSE(RuvApi.GetTaskContent(task, kTeacher01, info, error));
}

// Takes one task through its states and then finds it among the packages.
TEST_F(TaskEditTest, StateChangesFollowTheTaskLife) {
  const qint64 task = NewTask(QStringLiteral("状态任务"));
  struct Case {
    int state;
    bool ok;
    int taskState;
  };
  // Restart only a stopped task, finish only a running one.
  const Case cases[] = {{3, false, 0}, {2, true, -1}, {1, false, -1},
                        {3, true, 0},  {1, true, 0},  {2, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    QString error;
    EXPECT_EQ(RuvApi.UpdateTaskState(task, c.state, error), c.ok) << S(error);
  }
  // Finished, it is a package of the led scope, not yet shared.
  rPacksListParam p;
  p.SelectType = 1;
  p.teacherID = kTeacher01;
  // Searching by the task's name keeps teacher01's demo packages out of the result.
  p.Key = QStringLiteral("状态任务");
  rTaskList data;
  QString error;
  ASSERT_TRUE(RuvApi.GetPacksList(p, data, error));
  // The package has the task's own ID, so finishing creates no second record. This must hold
  // before List[0] is read below.
  ASSERT_EQ(IdsOf(data.List), std::vector<qint64>{task});
  EXPECT_EQ(data.List[0].VerifyState, 1);
  EXPECT_EQ(data.List[0].SharedScope, 2);
  // The test never supplies a commit time; it is there once the task is finished.
  EXPECT_FALSE(data.List[0].CommitTime.isEmpty());
}

// Prepares the records as the teacher signed in at the start, then runs each case under its own
// account and compares both the result and the exact refusal text.
TEST_F(TaskEditTest, OnlyTheRightPeopleChangeATask) {
  struct Case {
    const char* what;
    const char* account;
    std::function<bool(QString&)> call;
    QString error;  // "" = allowed
  };
  rTask underDemo = Child(1003, 2, QStringLiteral("补充"));
  // Node 2004 belongs to a stopped task and 1003 to the running demo task; apart from the parent
  // the two records are alike.
  rTask underStopped = Child(2004, 2, QStringLiteral("补充"));
  rTask demoRoot;
  demoRoot.ID = 1001;
  demoRoot.ResourceKind = 1;
  // The same mark is sent by a teacher, who is refused, and by the school's reviewer, who is not.
  const rPackageChoiceStatus mark{{3003}, 1};
  const QString notMaster = QStringLiteral("只有备课任务的负责人才能执行此操作。");
  const QString notParticipant = QStringLiteral("只有备课任务的参与教师才能修改备课内容。");
  // The demo task's lesson plan, and the plan of a task of teacher01's that he stopped.
  rTask demoPlan = Child(1003, 10, QStringLiteral("有理数加法教案"));
  // Child leaves the ID empty. Setting 1005 turns the record into an update of the existing plan.
  demoPlan.ID = 1005;
  demoPlan.CreateMethod = 1;
  demoPlan.SOURCEID = 5001;
  // Differs from demoPlan in the file alone, so teacher02 is refused both for a file of his own
  // and for the plan's present one.
  rTask own = demoPlan;
  own.SOURCEID = 3101;  // a file of teacher02's own
  rTask stoppedPlan;
  {
    // The block keeps its error and info local, so the same names can be declared again after the
    // loop.
    rTask t;
    t.PreparingName = QStringLiteral("中止的模板任务");
    t.ResourceKind = 1;
    // The template supplies a plan node of kind 10, which saves this test from creating one.
    t.TemplateID = 2;
    QString error;
    const qint64 stopped = RuvApi.CreateTaskByTemplate(t, error);
    ASSERT_GT(stopped, 0) << S(error);
    rTaskInfo info;
    ASSERT_TRUE(RuvApi.GetTaskContent(stopped, kTeacher01, info, error)) << S(error);
    for (const rTask& r : info.ResourceList)
      if (r.ResourceKind == 10) stoppedPlan = r;
    // Without a node of kind 10, stoppedPlan would keep its default ID, and the case below would
    // not be about a plan at all.
    ASSERT_GT(stoppedPlan.ID, 0);
    // The task is stopped after its plan has been picked out, so the plan belongs to a task that
    // once ran.
    ASSERT_TRUE(RuvApi.UpdateTaskState(stopped, 2, error)) << S(error);
    // Gives the record the same method and file as demoPlan, which teacher01 may save. What is
    // left to cause the refusal is the stopped task.
    stoppedPlan.CreateMethod = 1;
    stoppedPlan.SOURCEID = 5001;
  }
  const Case cases[] = {
      {"a participant does not make the plan name his file", "teacher02",
       [&](QString& e) { return RuvApi.UpdateTaskResource(own, e); }, notMaster},
      {"a participant does not rename the plan's file", "teacher02",
       [&](QString& e) { return RuvApi.UpdateTaskResource(demoPlan, e); }, notMaster},
      {"the teacher in charge names the plan's file", "teacher01",
       [&](QString& e) { return RuvApi.UpdateTaskResource(demoPlan, e); }, ""},
      {"a stopped task's plan stays", "teacher01",
       [&](QString& e) { return RuvApi.UpdateTaskResource(stoppedPlan, e); },
       QStringLiteral("备课任务不在进行中，不能修改内容。")},
      {"a participant adds content", "teacher02",
       [&](QString& e) { return RuvApi.CreateTaskPreparing(underDemo, e) > 0; }, ""},
      {"a participant does not stop the task", "teacher02",
       [&](QString& e) { return RuvApi.UpdateTaskState(1001, 2, e); }, notMaster},
      {"a participant does not delete the task", "teacher02",
       [&](QString& e) { return RuvApi.DeleteTaskContent(demoRoot, e); }, notMaster},
      {"an outsider adds nothing", "school01",
       [&](QString& e) { return RuvApi.CreateTaskPreparing(underDemo, e) > 0; }, notParticipant},
      {"a stopped task takes no content", "teacher01",
       [&](QString& e) { return RuvApi.CreateTaskPreparing(underStopped, e) > 0; },
       QStringLiteral("备课任务不在进行中，不能修改内容。")},
      {"a teacher marks nothing excellent", "teacher01",
       [&](QString& e) { return RuvApi.PackageChoiceStatusChange(mark, e); },
       QStringLiteral("您没有此级别或此单位的审核权限。")},
      {"a reviewer of the school marks", "school01",
       [&](QString& e) { return RuvApi.PackageChoiceStatusChange(mark, e); }, ""},
  };
  // The order matters for the demo plan: teacher02's refused changes come before teacher01's
  // accepted one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SignIn(c.account);
    QString error;
    EXPECT_EQ(c.call(error), c.error.isEmpty());
    EXPECT_EQ(error, c.error);
  }
  rTask pkg;
  QString error;
  ASSERT_TRUE(RuvApi.GetTaskDetail(3003, pkg, error));
  // Set by the reviewer's call, the last case, after the teacher's attempt had been refused.
  EXPECT_TRUE(pkg.IsChoiced);
  // The content is requested for teacher01, so he is signed in again after the reviewer.
  SignIn("teacher01");
  rTaskInfo info;
  ASSERT_TRUE(RuvApi.GetTaskContent(1001, kTeacher01, info, error)) << S(error);
  for (const rTask& r : info.ResourceList) {
    if (r.ID == 1005) {
      EXPECT_EQ(r.SOURCEID, 5001);
    }
  }
}

// A repeated score still succeeds, and the caller can recognise it only by the negative score.
TEST_F(TaskEditTest, AScoreIsGivenOncePerTeacher) {
  SignIn("teacher02");
  struct Case {
    qint64 package;
    qint64 grade;
    bool ok;
    double score;  // after the call; the starting value when unchanged
  };
  const Case cases[] = {
      {3009, 3, true, -1.0},    // teacher02 scored it before: a negative score
      {3003, 2, true, 2.0},     // a first score: the package's new average
      {3003, 5, true, -1.0},    // the same teacher again
      {999999, 4, false, 7.0},  // no such package: the score is left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.package);
    // 7.0 is none of the results expected from a successful call, so finding it afterwards means
    // that the score was not written.
    double score = 7.0;
    QString error;
    EXPECT_EQ(RuvApi.PublishResourceGrading(c.package, kTeacher02, c.grade, score, error), c.ok) << S(error);
    EXPECT_DOUBLE_EQ(score, c.score);
  }
}

}  // namespace
