// Forged requests against the stand-in, one row per right: each row is refused with the
// server's reason and leaves the store as it was. The client's windows never send them; a client
// that skips its own checks must get no further.
#include "AdminFixture.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"

namespace {

using admintest::ReviewTest;
using hometest::S;

const QString kNotReviewer = QStringLiteral("您没有此级别或此单位的审核权限。");
const QString kOutOfScope = QStringLiteral("该用户不在您管理的部门范围内。");
const QString kDeptOutOfScope = QStringLiteral("所选部门不在您管理的部门范围内。");
const QString kOverSystemAdmin = QStringLiteral("只有系统管理员才能修改系统管理员的信息。");
const QString kCannotName = QStringLiteral("资源不存在或无权使用。");
const QString kNoReadRight = QStringLiteral("您无权查看此备课任务。");

// A forged request: true when the stand-in accepted it, its reason in the out-parameter.
using TAct = std::function<bool(QString&)>;

struct TRow {
  const char* what;
  TAct act;
  QString refusal;
};

class StandinRightsTest : public ReviewTest {
 protected:
  // Every row is refused with its reason.
  static void ExpectRefused(const std::vector<TRow>& rows) {
    for (const TRow& r : rows) {
      QString error;
      EXPECT_FALSE(r.act(error)) << r.what;
      EXPECT_EQ(error, r.refusal) << r.what << ": " << S(error);
    }
  }

  // The pending query of a review level, as the pending list sends it.
  static rPacksListParam Pending(int level, qint64 dept) {
    rPacksListParam q;
    q.SelectType = 9;
    q.teacherID = CurUserInfo.ID;
    q.VerifyState = level == 3 ? 2 : level == 4 ? 6 : 10;
    q.DeptID = dept;
    q.AuditLevel = QStringLiteral("(%1)").arg(level);
    return q;
  }

  static rTask Package(qint64 id) {
    rTask t;
    QString error;
    EXPECT_TRUE(RuvApi.GetTaskDetail(id, t, error)) << S(error);
    return t;
  }

  static lTeacherList Pairs(qint64 teacher, bool audit) {
    lTeacherList pairs;
    QString error;
    const bool ok = audit ? RuvApi.GetTeacherAuditInfoList(teacher, pairs, error)
                          : RuvApi.GetTeacherInfoList(teacher, pairs, error);
    EXPECT_TRUE(ok) << S(error);
    return pairs;
  }

  static QList<QPair<qint64, qint64>> PairKeys(const lTeacherList& pairs) {
    QList<QPair<qint64, qint64>> keys;
    for (const rTeacherList& p : pairs) keys << qMakePair(p.SubjectID, p.GradeID);
    return keys;
  }

  static lTeacherInfo Teaching(qint64 teacher, qint64 subject, qint64 grade) {
    rTeacherInfo p;
    p.TeacherID = teacher;
    p.SubjectID = subject;
    p.GradeID = grade;
    return {p};
  }

  static rUpdateUser Roles(qint64 user, const char* power) {
    return rUpdateUser{{user}, QString::fromLatin1(power), 0, CurRuvUser.UserID, 0, 0};
  }
};

// county01 loses its entry, city01 its reviewer flag: from then on neither lists nor decides,
// and the packages waiting at their levels stay as they were.
TEST_F(StandinRightsTest, ARevokedReviewerReviewsNoMore) {
  struct Reviewer {
    const char* account;
    int level;
    qint64 dept, package;
    int passState, passKind, stopState, stopKind;
    std::function<bool(QString&)> revoke;
  };
  bool deleted = false;
  const Reviewer reviewers[] = {
      {"county01", 4, 11, 3006, 7, 9, 9, 11,
       [&](QString& e) { return RuvApi.DeleteRuvUser(301, deleted, e) && deleted; }},
      {"city01", 5, 1, 3008, 11, 14, 13, 16,
       [&](QString& e) { return RuvApi.UpdateRuvUserList(Roles(401, "1000"), {}, {}, e); }},
  };
  for (const Reviewer& rv : reviewers) {
    SCOPED_TRACE(rv.account);
    // While the right stands, the package waits in the reviewer's list.
    As(QString::fromLatin1(rv.account));
    rPacksListParam query = Pending(rv.level, rv.dept);
    rTaskList page;
    QString error;
    ASSERT_TRUE(RuvApi.GetPacksList(query, page, error)) << S(error);
    qint64 change = 0;
    for (const rAuditPackage& a : page.SharedList)
      if (a.PID == rv.package) change = a.ChangeID;
    ASSERT_GT(change, 0);

    As("admin01");
    ASSERT_TRUE(rv.revoke(error)) << S(error);

    As(QString::fromLatin1(rv.account));
    rSharedNew decision;
    decision.PackageIDList = {rv.package};
    decision.ChangeIDList = {change};
    decision.SubjectIDList = {2};
    decision.GradeIDList = {7};
    decision.VerifyUser = CurUserInfo.ID;
    decision.VerifyUserName = CurUserInfo.RealName;
    decision.DeptID = rv.dept;
    rSharedNew stop = decision;
    decision.VerifyState = rv.passState;
    decision.VerifyKind = rv.passKind;
    stop.VerifyState = rv.stopState;
    stop.VerifyKind = rv.stopKind;
    stop.SubmitUser = CurUserInfo.ID;
    ExpectRefused({
        {"list the pending packages", [&](QString& e) { return RuvApi.GetPacksList(query, page, e); },
         kNotReviewer},
        {"pass", [&](QString& e) { return RuvApi.AuditSharedPackageList(decision, e); }, kNotReviewer},
        {"stop", [&](QString& e) { return RuvApi.StopSharedPackageList(stop, e); }, kNotReviewer},
        {"mark as excellent",
         [&](QString& e) {
           return RuvApi.PackageChoiceStatusChange({{rv.package}, 1}, e);
         },
         kNotReviewer},
    });

    As("teacher01");
    const rTask left = Package(rv.package);
    EXPECT_EQ(left.VerifyState, rv.level == 4 ? 6 : 10);
    EXPECT_FALSE(left.IsChoiced);
  }
}

// school01 manages school 111 only: every list, read and change outside it is refused.
TEST_F(StandinRightsTest, AnAdministratorActsOnlyWithinTheDepartmentsItManages) {
  As("school01");
  const auto teachBefore = PairKeys(Pairs(105, false)), auditBefore = PairKeys(Pairs(301, true));
  rUserList users;
  rRuvUserList page;
  lPlatformUser accounts;
  rUser info;
  lTeacherInfo teach = Teaching(105, 1, 7);
  lAuditInfoList audit{{301, 1, 8}};
  rTeacherEmptyParam empty{QStringLiteral("(105)"), 0};
  bool emptied = false;
  ExpectRefused({
      {"platform users of department 12",
       [&](QString& e) {
         return RuvApi.GetRuvUserList({QString(), 12, 0, 0, 0, 50, 1}, users, e);
       },
       kDeptOutOfScope},
      {"administration list of department 12",
       [&](QString& e) {
         return RuvApi.GetNewRuvUserList({QString(), 12, 50, 1}, page, e);
       },
       kDeptOutOfScope},
      {"accounts of department 12", [&](QString& e) { return RuvApi.GetQovUserList(12, accounts, e); },
       kDeptOutOfScope},
      {"accounts of the city", [&](QString& e) { return RuvApi.GetQovUserList(1, accounts, e); },
       kDeptOutOfScope},
      {"teacher05's record", [&](QString& e) { return RuvApi.GetRuvUserInfo(105, info, e); }, kOutOfScope},
      {"rename admin01",
       [&](QString& e) {
         return RuvApi.UpdateUserName({901, QStringLiteral("locked")}, e);
       },
       kOutOfScope},
      {"rename teacher05",
       [&](QString& e) {
         return RuvApi.UpdateUserName({105, QStringLiteral("teacher05x")}, e);
       },
       kOutOfScope},
      {"teacher05's teaching pairs", [&](QString& e) { return RuvApi.UpdateTeacherInfo(teach, e); },
       kOutOfScope},
      {"county01's audit pairs", [&](QString& e) { return RuvApi.UpdateTeacherAuditInfo(audit, e); },
       kOutOfScope},
      {"empty teacher05's pairs", [&](QString& e) { return RuvApi.EmptyTeacherInfo(empty, emptied, e); },
       kOutOfScope},
  });

  // Asked for everything, the lists hold the managed school alone.
  QString error;
  ASSERT_TRUE(RuvApi.GetNewRuvUserList({QString(), 0, 50, 1}, page, error)) << S(error);
  ASSERT_FALSE(page.RuvUserList.isEmpty());
  for (const rRuvUser& u : page.RuvUserList) EXPECT_EQ(u.DeptID, 111) << S(u.UserName);
  ASSERT_TRUE(RuvApi.GetQovUserList(0, accounts, error)) << S(error);
  ASSERT_FALSE(accounts.isEmpty());
  for (const rPlatformUser& u : accounts) EXPECT_EQ(u.DeptID, 111) << S(u.Name);
  ASSERT_TRUE(RuvApi.GetRuvUserList({QString(), 0, 0, 0, 0, 50, 1}, users, error)) << S(error);
  QList<qint64> listed, managed;
  for (const rUser& u : users.List) listed << u.UserID;
  for (const rRuvUser& u : page.RuvUserList) managed << u.UserID;
  EXPECT_EQ(listed, managed);
  EXPECT_FALSE(managed.contains(105));

  // Nothing changed.
  As("admin01");
  ASSERT_TRUE(RuvApi.GetRuvUserInfo(901, info, error)) << S(error);
  EXPECT_EQ(info.UserName, "admin01");
  ASSERT_TRUE(RuvApi.GetRuvUserInfo(105, info, error)) << S(error);
  EXPECT_EQ(info.UserName, "teacher05");
  EXPECT_EQ(PairKeys(Pairs(105, false)), teachBefore);
  EXPECT_EQ(PairKeys(Pairs(301, true)), auditBefore);
  // admin01 reaches them all, so the refusals were about the department, not the request.
  EXPECT_TRUE(RuvApi.GetQovUserList(12, accounts, error)) << S(error);
  EXPECT_TRUE(RuvApi.GetNewRuvUserList({QString(), 12, 50, 1}, page, error)) << S(error);
}

// teacher02 of school 111 becomes a system administrator: school01 may no longer act on it.
TEST_F(StandinRightsTest, ALesserAdministratorNeverActsOnASystemAdministrator) {
  As("admin01");
  QString error;
  ASSERT_TRUE(RuvApi.UpdateRuvUserList(Roles(102, "1001"), {{0, 1, 8}}, {}, error)) << S(error);
  const lTeacherList before = Pairs(102, false);

  As("school01");
  rUser reset;
  reset.UserName = QStringLiteral("teacher02");
  reset.Password = EncryptStr(QStringLiteral("654321"));
  lTeacherInfo teach = Teaching(102, 2, 9);
  lAuditInfoList audit{{102, 2, 9}};
  rTeacherEmptyParam empty{QStringLiteral("(102)"), 0};
  bool emptied = false;
  ExpectRefused({
      {"rename",
       [&](QString& e) {
         return RuvApi.UpdateUserName({102, QStringLiteral("teacher02x")}, e);
       },
       kOverSystemAdmin},
      {"change the roles, keeping the fourth flag",
       [&](QString& e) { return RuvApi.UpdateRuvUserList(Roles(102, "1001"), {}, {}, e); }, kOverSystemAdmin},
      {"reset the password", [&](QString& e) { return RuvApi.RevertPwd(reset, e); }, kOverSystemAdmin},
      {"teaching pairs", [&](QString& e) { return RuvApi.UpdateTeacherInfo(teach, e); }, kOverSystemAdmin},
      {"audit pairs", [&](QString& e) { return RuvApi.UpdateTeacherAuditInfo(audit, e); }, kOverSystemAdmin},
      {"empty the pairs", [&](QString& e) { return RuvApi.EmptyTeacherInfo(empty, emptied, e); },
       kOverSystemAdmin},
  });

  // teacher02 is as admin01 left it and signs in with the password it had.
  SignIn("teacher02");
  EXPECT_EQ(CurRuvUser.UserName, "teacher02");
  EXPECT_EQ(CurRuvUser.UserPower, "1001");
  EXPECT_EQ(PairKeys(Pairs(102, false)), PairKeys(before));
  EXPECT_TRUE(Pairs(102, true).isEmpty());

  As("admin01");
  ASSERT_TRUE(RuvApi.UpdateRuvUserList(Roles(102, "1000"), {{0, 1, 8}}, {}, error)) << S(error);
}

// teacher02 names teacher01's private resource 3024 in his own task: refused whatever made the
// node, and no ticket for its bytes follows.
TEST_F(StandinRightsTest, ATaskNodeNamesOnlyWhatItsCreatorMayRead) {
  As("teacher02");
  QString error;
  rTask task;
  task.PreparingName = QStringLiteral("教师二的备课");
  const qint64 taskId = RuvApi.CreateTaskPackage(task, error);
  ASSERT_GT(taskId, 0) << S(error);
  const auto node = [&](int method, int kind, qint64 source) {
    rTask t;
    t.ParentID = taskId;
    t.PreparingName = QStringLiteral("练习卷.pdf");
    t.ResourceKind = kind;
    t.CreateMethod = method;
    t.SOURCEID = source;
    t.LevelSeq = 1;
    return t;
  };
  // A plan never saved names nothing: that is allowed, and changing it is what the rows below try.
  rTask plan = node(1, 10, 0);
  plan.ID = RuvApi.CreateTaskResource(plan, error);
  ASSERT_GT(plan.ID, 0) << S(error);

  std::vector<TRow> rows;
  for (const auto& [method, kind] :
       {std::pair{1, 10}, std::pair{3, 40}, std::pair{4, 40}, std::pair{0, 40}}) {
    rows.push_back({"a new node",
                    [&, method = method, kind = kind](QString& e) {
                      rTask t = node(method, kind, 3024);
                      return RuvApi.CreateTaskResource(t, e) > 0;
                    },
                    kCannotName});
  }
  rows.push_back({"the saved plan's resource",
                  [&](QString& e) {
                    rTask t = plan;
                    t.SOURCEID = 3024;
                    return RuvApi.UpdateResourceID(t, e);
                  },
                  kCannotName});
  rows.push_back({"the plan node's fields",
                  [&](QString& e) {
                    rTask t = plan;
                    t.SOURCEID = 3024;
                    return RuvApi.UpdateTaskResource(t, e);
                  },
                  kCannotName});
  ExpectRefused(rows);

  rTaskInfo content;
  ASSERT_TRUE(RuvApi.GetTaskContent(taskId, CurUserInfo.ID, content, error)) << S(error);
  ASSERT_EQ(content.ResourceList.size(), 1);
  EXPECT_EQ(content.ResourceList[0].SOURCEID, 0);
  QString ticket;
  EXPECT_FALSE(ResApi.PreDownloadResource({3024}, error, ticket));

  // His own shared resource is his to name.
  rTask own = node(4, 40, 3101);
  EXPECT_GT(RuvApi.CreateTaskResource(own, error), 0) << S(error);
}

// Node details follow the read rule of their task, as its record and content do.
TEST_F(StandinRightsTest, NodeDetailsOfATaskOnlyForItsReaders) {
  const struct {
    const char* account;
    qint64 id;  // a node, or a task (its first lesson plan)
    bool readable;
  } rows[] = {
      {"teacher05", 1006, false},   // a resource of teacher01's task in another county
      {"teacher05", 1001, false},   // the task itself
      {"teacher01", 30162, false},  // the plan of teacher05's package waiting in its own county
      {"teacher01", 1006, true},    // the task's teacher in charge
      {"teacher02", 1005, true},    // a participant
      {"school01", 1006, true},     // the reviewer of the task's school
  };
  for (const auto& r : rows) {
    As(QString::fromLatin1(r.account));
    rTask t;
    QString error;
    EXPECT_EQ(RuvApi.GetResourceDetailByTaskID(r.id, t, error), r.readable) << r.account << " " << r.id;
    if (!r.readable) {
      EXPECT_EQ(error, kNoReadRight) << r.account << " " << r.id;
      EXPECT_EQ(t.ID, 0);
    }
  }
  // Who takes part in it is no one else's business either.
  As("teacher05");
  lTeacherInfo teachers;
  QString error;
  EXPECT_FALSE(RuvApi.GetTaskTeacherList(1001, teachers, error));
  EXPECT_EQ(error, kNoReadRight);
}

}  // namespace
