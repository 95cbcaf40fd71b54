// Task content and task records, read from the stand-in's demo task.
#include <gtest/gtest.h>

#include <algorithm>

#include "QuorinCryptUit.h"
#include "StandinFixture.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"

namespace {

using qovtest::StandinTest;

class TaskContentTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    SingleSignOn = false;
    QString error;
    ASSERT_TRUE(ResApi.login(
        "teacher01", EncryptStr(standin().Keys().InitialPassword, standin().Keys().DefaultKey), error))
        << error.toStdString();
  }
  void TearDown() override {
    StandinTest::TearDown();
    ResApi.loginout();
  }
};

const rTask* ByID(const lTask& list, qint64 id) {
  auto it = std::find_if(list.begin(), list.end(), [id](const rTask& t) { return t.ID == id; });
  return it == list.end() ? nullptr : &*it;
}

TEST_F(TaskContentTest, ContentFillsItsFourLists) {
  QString error;
  CurTaskInfo = rTaskInfo();
  ASSERT_TRUE(RuvApi.GetTaskContent(1001, 101, CurTaskInfo, error)) << error.toStdString();
  EXPECT_EQ(CurTaskInfo.TaskList.size(), 1);
  EXPECT_EQ(CurTaskInfo.PreparingList.size(), 3);
  EXPECT_EQ(CurTaskInfo.ResourceList.size(), 3);
  EXPECT_EQ(CurTaskInfo.ReferencesList.size(), 1);
  const qjson::Json seen = standin().LastRequest("/RuvAPI/Task/GetTaskContent");
  EXPECT_EQ(qjson::Text(seen, "Plain"), "{\"taskID\":1001,\"UserID\":101}");
  // The key of the resource-platform sign-in travels with every lesson-preparation request.
  EXPECT_EQ(qjson::Text(seen, "Identity"), ResApi.LoginKey);
  EXPECT_FALSE(qjson::Bool(seen, "HasCredential"));

  // Each list takes only its member groups.
  struct Case {
    const char* what;
    const lTask& list;
    qint64 id, parent;
    int kind;
    qint64 sourceId;
    int createMethod;
    QString refUrl, subjectName;
  };
  const Case cases[] = {
      {"root", CurTaskInfo.TaskList, 1001, 0, 1, 0, 0, "", QStringLiteral("数学")},
      {"folder", CurTaskInfo.PreparingList, 1003, 1001, 2, 0, 0, "", ""},
      {"lesson plan", CurTaskInfo.ResourceList, 1005, 1003, 10, 5001, 1, "", ""},
      {"uploaded resource", CurTaskInfo.ResourceList, 1006, 1003, 40, 5002, 3, "", ""},
      {"link", CurTaskInfo.ReferencesList, 1008, 1002, 50, 0, 0, "https://www.example.edu/numberline", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const rTask* t = ByID(c.list, c.id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ParentID, c.parent);
    EXPECT_EQ(t->ResourceKind, c.kind);
    EXPECT_EQ(t->SOURCEID, c.sourceId);
    EXPECT_EQ(t->CreateMethod, c.createMethod);
    EXPECT_EQ(t->RefURL, c.refUrl);
    EXPECT_EQ(t->SubjectName, c.subjectName);
    EXPECT_EQ(t->CreaterName, QStringLiteral("王老师"));
    EXPECT_EQ(t->CreateTime, "2026-09-01 08:00:00");
    // The unset commit date arrives as an empty text.
    EXPECT_TRUE(t->CommitTime.isEmpty());
    // Statistics are no member group of the content lists.
    EXPECT_EQ(t->Pageviews, 0);
  }
  EXPECT_FALSE(CurTaskInfo.JsonStr.contains("2012-01-01 00:00:00"));
  EXPECT_TRUE(CurTaskInfo.JsonStr.contains("\"TaskList\""));
}

TEST_F(TaskContentTest, AFailedReadKeepsTheListsButNotTheReplyText) {
  QString error;
  rTaskInfo info;
  ASSERT_TRUE(RuvApi.GetTaskContent(1001, 101, info, error));
  struct Case {
    const char* what;
    qint64 taskID;
    const char* fault;
    QString error;
  };
  const Case cases[] = {
      {"unknown task", 999999, "", QStringLiteral("备课任务不存在。")},
      {"empty reply", 1001, "empty", qovtransport::kTimeoutMessage},
      {"undecipherable reply", 1001, "badtag", UApiIntf_Ruv::kNoReplyMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    standin().SetFault("/RuvAPI/Task/GetTaskContent", c.fault);
    error.clear();
    EXPECT_FALSE(RuvApi.GetTaskContent(c.taskID, 101, info, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(info.ResourceList.size(), 3);
    EXPECT_EQ(info.TaskList.value(0).ID, 1001);
  }
  EXPECT_TRUE(info.JsonStr.isEmpty());  // the last reply was nothing usable

  QString jsonStr;
  standin().SetFault("/RuvAPI/Task/GetTaskContent", "");
  ASSERT_TRUE(RuvApi.GetPacksContent(1001, 101, info, jsonStr, error));
  EXPECT_EQ(jsonStr, info.JsonStr);
}

TEST_F(TaskContentTest, TaskDetailAndResourceDetail) {
  QString error;
  rTask task;
  task.RefURL = "kept";
  ASSERT_TRUE(RuvApi.GetTaskDetail(1001, task, error)) << error.toStdString();
  EXPECT_EQ(task.PreparingName, QStringLiteral("七年级数学·有理数的加法"));
  EXPECT_EQ(task.ClassHour, 2);
  EXPECT_EQ(task.PreparClass, QStringLiteral("七(1)班、七(2)班"));
  EXPECT_DOUBLE_EQ(task.Score, 4.5);
  EXPECT_EQ(task.Collections, 3);
  EXPECT_EQ(task.StartShareScope, 3);
  EXPECT_EQ(task.RefURL, "kept");  // no member group of the record read

  // No such task: the reply's "task" is an empty text; success, and nothing changes.
  rTask none = task;
  ASSERT_TRUE(RuvApi.GetTaskDetail(424242, none, error));
  EXPECT_EQ(none.ID, 1001);

  rTask res;
  ASSERT_TRUE(RuvApi.GetResourceDetailByTaskID(1006, res, error));
  EXPECT_EQ(qjson::Text(standin().LastRequest("/RuvAPI/Task/GetResourceDetailByTaskID"), "Plain"),
            "{\"TaskID\":1006}");
  EXPECT_EQ(res.SOURCEID, 5002);
  EXPECT_EQ(res.CreateMethod, 3);
  EXPECT_EQ(res.PreparingName, QStringLiteral("数轴演示.pdf"));
}

// Only the task's people, a reviewer over its school, and (once it is a finished package) the
// region its share scope names may read a task; everyone else gets the refusal in the envelope.
// Task 1001 is teacher01's, in progress, teacher02 taking part; 3003 is shared with school 111,
// 3009 with the city, 3001 is not shared; teacher05 teaches in another county of the city.
TEST_F(TaskContentTest, OnlyTheTrustedReadATask) {
  const struct {
    const char* account;
    qint64 task;
    bool reads;
  } cases[] = {
      {"teacher01", 1001, true},  {"teacher02", 1001, true},  {"school01", 1001, true},
      {"county01", 1001, true},   {"city01", 1001, true},     {"teacher05", 1001, false},
      {"teacher02", 3003, true},  {"teacher05", 3003, false}, {"teacher05", 3009, true},
      {"teacher02", 3001, false}, {"admin01", 1001, false},
  };
  const QString refusal = QStringLiteral("您无权查看此备课任务。");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.account) + " " + std::to_string(c.task));
    ResApi.loginout();
    QString error;
    ASSERT_TRUE(ResApi.login(
        c.account, EncryptStr(standin().Keys().InitialPassword, standin().Keys().DefaultKey), error))
        << error.toStdString();
    rTaskInfo info;
    error.clear();
    EXPECT_EQ(RuvApi.GetTaskContent(c.task, CurUserInfo.ID, info, error), c.reads);
    EXPECT_EQ(error, c.reads ? QString() : refusal);
    EXPECT_EQ(info.TaskList.isEmpty(), !c.reads);
    rTask task;
    error.clear();
    EXPECT_EQ(RuvApi.GetTaskDetail(c.task, task, error), c.reads);
    EXPECT_EQ(task.ID, c.reads ? c.task : 0);
    EXPECT_EQ(error, c.reads ? QString() : refusal);
  }
  // The demo task is in progress and not shared.
  ResApi.loginout();
  QString error;
  ASSERT_TRUE(ResApi.login("teacher01",
                           EncryptStr(standin().Keys().InitialPassword, standin().Keys().DefaultKey), error));
  rTask demo;
  ASSERT_TRUE(RuvApi.GetTaskDetail(1001, demo, error)) << error.toStdString();
  EXPECT_EQ(demo.SharedScope, 2);
}

TEST_F(TaskContentTest, TaskReadsNeedASignIn) {
  ResApi.loginout();
  RuvApi.SetLoginID(QString());
  rTask task;
  QString error;
  EXPECT_FALSE(RuvApi.GetTaskDetail(1001, task, error));
  EXPECT_EQ(error, QStringLiteral("登录已失效，请重新登录。"));
}

}  // namespace
