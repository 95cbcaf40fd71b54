// Forged requests against the stand-in, one row per right: each row is refused with the
// server's reason and leaves the store as it was. The client's windows never send them; a client
// that skips its own checks must get no further.
#include <QDir>

#include "AdminFixture.h"
#include "QovKeys.h"
#include "QovTransport.h"
#include "StandinStore.h"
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
const QString kBadMember = QStringLiteral("请求参数格式不正确。");
const QString kNoPackageTemplate = QStringLiteral("备课包模板不存在。");
const QString kNeedAdmin = QStringLiteral("此操作需要管理员权限。");
const QString kNotCreator = QStringLiteral("只有模板的创建者才能执行此操作。");
const QString kOwnRoles = QStringLiteral("不能修改自己的角色和审核级别。");
const QString kLevelAboveScope = QStringLiteral("审核级别不能高于您所管理部门的级别。");
const QString kBadTeacherList = QStringLiteral("教师编号列表无效。");
const QString kShareSetAbove = QStringLiteral("该模板的共享由您管理范围以外的单位设定，不能更改。");
const QString kOwnDeptOnly = QStringLiteral("只能共享到本单位。");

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

  // Every row of every table of the stand-in's store, as text with each value's type.
  static QStringList Store() {
    standin::TStore store;
    QString error;
    bool created = false;
    EXPECT_TRUE(
        store.Open(QDir(standin().DataFolder()).filePath(QStringLiteral("standin.db")), &created, &error))
        << S(error);
    QStringList rows;
    for (const standin::TRow& t :
         store.Query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
      const QString table = t.value("name").toString();
      for (const standin::TRow& r : store.Query(QStringLiteral("SELECT * FROM \"%1\"").arg(table))) {
        QStringList cells;
        for (auto it = r.cbegin(); it != r.cend(); ++it)
          cells << it.key() + QLatin1Char('=') + QLatin1String(it.value().typeName()) + QLatin1Char(':') +
                       (it.value().typeId() == QMetaType::QByteArray
                            ? QString::fromLatin1(it.value().toByteArray().toHex())
                            : it.value().toString());
        rows << table + QLatin1Char('|') + cells.join(QLatin1Char(';'));
      }
    }
    rows.sort();
    return rows;
  }

  // What differs between two readings of the store, for the failure message.
  static std::string StoreChange(const QStringList& before, const QStringList& after) {
    QStringList gone, came;
    for (const QString& r : before)
      if (!after.contains(r)) gone << r;
    for (const QString& r : after)
      if (!before.contains(r)) came << r;
    return S(QStringLiteral("gone: ") + gone.mid(0, 3).join(QStringLiteral(" / ")) +
             QStringLiteral(" came: ") + came.mid(0, 3).join(QStringLiteral(" / ")));
  }

  // A request body as typed, sent through the client's transport under the signed-in user's key;
  // the reply as JSON.
  static qjson::Json Forge(const QString& path, const QString& body) {
    qovtransport::TExchange ex;
    ex.url = standin().HttpBase() + path;
    ex.body = body.toUtf8();
    ex.loginKey = path.startsWith(QLatin1String("/RuvAPI/")) ? RuvApi.LoginID() : ResApi.LoginKey;
    ex.cipherKey = QovKeys().DefaultKey.toLatin1();
    ex.failReply = qovtransport::TFailReply::Lesson;
    qjson::Json reply;
    EXPECT_TRUE(qjson::ParseObject(qovtransport::SendRequest(ex), reply)) << S(path);
    return reply;
  }

  // A reply that reports success in either envelope, and none of its Boolean results false.
  static bool Passed(const qjson::Json& reply) {
    if (qjson::Has(reply, "Result") && !qjson::Bool(reply, "Result")) return false;
    if (!qjson::Text(reply, "ErrorCode").isEmpty() || !qjson::Text(reply, "Message").isEmpty()) return false;
    for (const char* k : {"updateResult", "deleteResult", "Result"})
      if (qjson::Member(reply, k).is_boolean() && !qjson::Bool(reply, k)) return false;
    return true;
  }
};

// The spellings of a number that are no JSON integer, each made from the number it stands for.
QString Exponent(qint64 v) {
  const QString digits = QString::number(v);
  QString mantissa = digits.left(1);
  QString rest = digits.mid(1);
  while (rest.endsWith(QLatin1Char('0'))) rest.chop(1);
  if (!rest.isEmpty()) mantissa += QLatin1Char('.') + rest;
  return mantissa + QStringLiteral("e%1").arg(digits.size() - 1);
}

const struct {
  const char* what;
  QString (*spell)(qint64);
} kSpellings[] = {
    {"a text with a fraction", [](qint64 v) { return QStringLiteral("\"%1.0\"").arg(v); }},
    {"a text with an exponent", [](qint64 v) { return QStringLiteral("\"%1\"").arg(Exponent(v)); }},
    {"a text ending in a point", [](qint64 v) { return QStringLiteral("\"%1.\"").arg(v); }},
    {"a text with a plus sign", [](qint64 v) { return QStringLiteral("\"+%1\"").arg(v); }},
    {"a text with a leading blank", [](qint64 v) { return QStringLiteral("\" %1\"").arg(v); }},
    {"the number as text", [](qint64 v) { return QStringLiteral("\"%1\"").arg(v); }},
    {"a number with a fraction", [](qint64 v) { return QStringLiteral("%1.0").arg(v); }},
    {"a number with an exponent", [](qint64 v) { return Exponent(v); }},
    {"a number out of range", [](qint64) { return QStringLiteral("1e99"); }},
    {"an integer past 64 bits", [](qint64) { return QStringLiteral("18446744073709551615"); }},
    {"a word", [](qint64) { return QStringLiteral("\"abc\""); }},
    {"null", [](qint64) { return QStringLiteral("null"); }},
    {"true", [](qint64) { return QStringLiteral("true"); }},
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
      {"teacher04", 2002, false},   // a folder of teacher02's task in another county
      {"teacher02", 2002, true},    // the same folder for its teacher in charge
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

// Every number a route checks or stores travels as a JSON integer. Each other spelling of it is
// refused and leaves the store as it was; the same request with the integer passes. teacher02's
// spellings of 3024 (teacher01's private file) are the ones that once let his node name it.
TEST_F(StandinRightsTest, EveryRouteTakesItsNumbersAsJsonIntegersOnly) {
  As("teacher02");
  QString error;
  rTask planRecord;
  planRecord.ParentID = 2001;
  planRecord.PreparingName = QStringLiteral("教案");
  planRecord.ResourceKind = 10;
  planRecord.CreateMethod = 1;
  planRecord.LevelSeq = 2;
  const qint64 plan = RuvApi.CreateTaskResource(planRecord, error);
  ASSERT_GT(plan, 0) << S(error);
  rTask doomedRecord;
  doomedRecord.ParentID = 2001;
  doomedRecord.PreparingName = QStringLiteral("待删除");
  doomedRecord.ResourceKind = 2;
  doomedRecord.LevelSeq = 3;
  const qint64 doomed = RuvApi.CreateTaskPreparing(doomedRecord, error);
  ASSERT_GT(doomed, 0) << S(error);

  const QString node = QStringLiteral(
      R"("PreparingName":"练习卷.pdf","PreparingComm":"","Creater":102,"Master":102,"ResourceKind":40,)"
      R"("UsingPhase":0,"LevelSeq":1,"CreateMethod":4)");
  const QString planNode =
      QStringLiteral(
          R"({"ID":%1,"ParentID":2001,"PreparingName":"教案","PreparingComm":"","Creater":102,"Master":102,)"
          R"("ResourceKind":10,"UsingPhase":0,"LevelSeq":2,"Enabled":1,"CreateMethod":1,)")
          .arg(plan);
  const QString pack = QStringLiteral(
      R"("PreparingName":"新备课","PreparingComm":"","UsingPhase":0,"Grade":7,"Chapters":0,"PackType":0,)"
      R"("ClassHour":1,"PreparClass":"","ClassTypes":0,"CurrencyID":0,"ResourceCost":0)");
  const struct {
    const char* account;
    const char* path;
    const char* member;
    qint64 spelled;  // the number the forged spellings spell
    qint64 allowed;  // the number the passing request sends
    QString body;    // @ stands for the member's value
    QString refusal;
  } rows[] = {
      {"teacher02", "/RuvAPI/Task/CreateTaskResource", "SOURCEID", 3024, 3101,
       "{\"ParentID\":2002," + node + ",\"SOURCEID\":@,\"TemplateID\":0}", kBadMember},
      {"teacher02", "/RuvAPI/Task/CreateTaskResource", "ParentID", 2002, 2002,
       "{\"ParentID\":@," + node + ",\"SOURCEID\":3101,\"TemplateID\":0}", kBadMember},
      {"teacher02", "/RuvAPI/Task/CreateTaskResource", "TemplateID", 3024, 0,
       "{\"ParentID\":2002," + node + ",\"SOURCEID\":3101,\"TemplateID\":@}", kBadMember},
      {"teacher02", "/RuvAPI/Task/UpdateTaskResource", "SOURCEID", 3024, 3101,
       planNode + "\"SOURCEID\":@,\"TemplateID\":0}", kBadMember},
      {"teacher02", "/RuvAPI/Task/UpdateTaskResource", "ID", plan, plan,
       QString(planNode).replace(QStringLiteral("\"ID\":%1").arg(plan), QStringLiteral("\"ID\":@")) +
           "\"SOURCEID\":3101,\"TemplateID\":0}",
       kBadMember},
      {"teacher02", "/RuvAPI/Task/UpdateResourceID", "SOURCEID", 3024, 3101,
       QStringLiteral("{\"ID\":%1,\"SOURCEID\":@}").arg(plan), kBadMember},
      {"teacher02", "/RuvAPI/Task/CreateTaskPreparing", "ParentID", 2002, 2002,
       R"({"ParentID":@,"PreparingName":"新文件夹","PreparingComm":"","Creater":102,"Master":102,)"
       R"("ResourceKind":2,"UsingPhase":0,"LevelSeq":2})",
       kBadMember},
      {"teacher02", "/RuvAPI/Task/UpdateTaskPreparing", "LevelSeq", 1, 1,
       R"({"ID":2002,"ParentID":2001,"PreparingName":"课堂教学","PreparingComm":"","Creater":102,"Master":102,)"
       R"("ResourceKind":2,"UsingPhase":0,"LevelSeq":@,"Enabled":1})",
       kBadMember},
      {"teacher02", "/RuvAPI/Task/DeleteTaskContent", "ID", doomed, doomed, R"({"ID":@,"ResourceKind":2})",
       kBadMember},
      {"teacher02", "/RuvAPI/Task/GetResourceDetailByTaskID", "TaskID", 2001, 2001, R"({"TaskID":@})",
       kBadMember},
      {"teacher02", "/RuvAPI/Task/CreateTaskPackage", "Subject", 2, 2, "{" + pack + ",\"Subject\":@}",
       kBadMember},
      {"teacher02", "/RuvAPI/Task/CreateTaskByTemplate", "TemplateID", 2, 2,
       "{\"ID\":0,\"ParentID\":0," + pack +
           ",\"Subject\":2,\"Creater\":102,\"Master\":102,\"ResourceKind\":1," +
           "\"LevelSeq\":1,\"Enabled\":1,\"SharedScope\":1,\"VerifyState\":1,\"TemplateID\":@}",
       kBadMember},
      {"teacher02", "/RuvAPI/Task/CreateTaskByPackageID", "packageID", 3011, 3011,
       R"({"packageID":@,"userID":102})", kBadMember},
      {"teacher02", "/RuvAPI/Task/CreateTaskByPackageID", "userID", 102, 102,
       R"({"packageID":3011,"userID":@})", kBadMember},
      {"teacher02", "/RuvAPI/Template/GetTemplateList", "TeacherID", 102, 102,
       R"({"TemplateType":1,"TeacherID":@,"DeptID":111,"Range":1,"GradeID":0,"SubjectID":0,"LessonID":0})",
       kBadMember},
      {"teacher02", "/RuvAPI/Template/GetTemplateDetail", "templateID", 3, 3, R"({"templateID":@})",
       kBadMember},
      {"teacher02", "/RuvAPI/template/UpdateTemplate", "ID", 3, 3,
       R"({"ID":@,"TeacherID":102,"UserName":"","Name":"复习课教案模板","TemplateType":1,)"
       R"("TemplateContent":"[{\"Topic\":\"知识梳理\",\"TemplateID\":0}]","ShareRange":1,"RangeList":[]})",
       kBadMember},
      {"teacher02", "/RuvAPI/template/DeleteTemplateByID", "templateID", 3, 3, R"({"templateID":@})",
       kBadMember},
      {"teacher01", "/TirvAPI/ResourceLibrary/PreDownloadResource", "Resources", 3024, 3024,
       R"({"Resources":[@]})", QStringLiteral("资源列表无法识别。")},
      {"teacher01", "/TirvAPI/RcManage/RequestSharingResources", "Resource", 3003, 3003,
       R"({"ResourceSharingInfos":[{"Resource":@,"Cost":0}],"Scope":3,"Subject":0})", kBadMember},
      {"school01", "/RuvAPI/Template/UpdateTemplateShareRange", "ShareDeptID", 111, 111,
       R"({"ID":1,"ShareDeptID":@})", kBadMember},
      {"school01", "/RuvAPI/RuvUser/GetRuvUserInfo", "UserID", 101, 101, R"({"UserID":@})", kBadMember},
      {"school01", "/RuvAPI/RuvUser/UpdateRuvUserList", "AuditLevel", 3, 3,
       R"({"UserIDList":[101],"UserPower":"1100","AuditLevel":@,"CreateID":201,"AuditDeptID":111,)"
       R"("ManageDeptID":0,"TeacherInfoList":[],"AuditrangeInfoList":[]})",
       kBadMember},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.path) + " " + r.member);
    As(QString::fromLatin1(r.account));
    for (const auto& spelling : kSpellings) {
      const QString value = spelling.spell(r.spelled);
      const QStringList before = Store();
      const qjson::Json reply = Forge(QString::fromLatin1(r.path), QString(r.body).replace('@', value));
      EXPECT_FALSE(Passed(reply)) << spelling.what << " " << S(value);
      EXPECT_EQ(qjson::Text(reply, "Message"), r.refusal) << spelling.what << " " << S(value);
      const QStringList after = Store();
      EXPECT_TRUE(before == after) << spelling.what << " " << S(value) << ": " << StoreChange(before, after);
    }
    const qjson::Json passed =
        Forge(QString::fromLatin1(r.path), QString(r.body).replace('@', QString::number(r.allowed)));
    EXPECT_TRUE(Passed(passed)) << qjson::Dump(passed).toStdString();
  }

  // No node names 3024 by any spelling, so no ticket for its bytes is issued to teacher02.
  As("teacher02");
  QString ticket;
  EXPECT_FALSE(ResApi.PreDownloadResource({3024}, error, ticket));
  standin::TStore store;
  bool created = false;
  ASSERT_TRUE(
      store.Open(QDir(standin().DataFolder()).filePath(QStringLiteral("standin.db")), &created, &error));
  EXPECT_FALSE(
      store
          .Scalar(QStringLiteral("SELECT ID FROM TaskNode WHERE SOURCEID = 3024 OR SOURCEID = '3024.0' "
                                 "OR CAST(SOURCEID AS INTEGER) = 3024"))
          .isValid());
}

// Templates of teacher05 (school 121, the other county) lie outside school01's school 111: it
// neither lists, reads, shares nor deletes them, and no teacher of another school builds a task
// from them. Inside its school, and for admin01 over the province, the same calls pass.
TEST_F(StandinRightsTest, TemplatesKeepToTheDepartmentsAnAdministratorManages) {
  const auto make = [](const char* name, int type) {
    rTemplate t;
    t.TeacherID = CurUserInfo.ID;
    t.UserName = CurUserInfo.RealName;
    t.Name = QString::fromUtf8(name);
    t.TemplateType = type;
    t.TemplateContent = {{QStringLiteral("课前预习"), 0}, {QStringLiteral("教案"), 1}};
    t.ShareRange = 1;
    QString error;
    const qint64 id = RuvApi.CreateTemplate(t, error);
    EXPECT_GT(id, 0) << S(error);
    return id;
  };
  As("teacher05");
  const qint64 foreign = make("周老师的备课包模板", 2);
  As("teacher01");
  const qint64 inSchool = make("张老师的备课包模板", 2);
  const qint64 toDelete = make("待删除的模板", 2);

  const auto listed = [](qint64 id) {
    rTemplateType q;
    q.TemplateType = 2;
    q.TeacherID = CurUserInfo.ID;
    q.DeptID = CurUserInfo.Department.ID;
    q.Range = 2;
    rTempList list;
    QString error;
    EXPECT_TRUE(RuvApi.GetTemplateList(q, list, error)) << S(error);
    return std::any_of(list.List.begin(), list.List.end(), [id](const rTemplate& t) { return t.ID == id; });
  };
  const auto detail = [](qint64 id) {
    rTemplate t;
    QString error;
    EXPECT_TRUE(RuvApi.GetTemplateDetail(id, t, error)) << S(error);
    return t.ID == id;
  };
  const auto share = [](qint64 id, qint64 dept, QString& e) {
    rTemplate t;
    t.ID = id;
    t.ShareDeptID = dept;
    return RuvApi.UpdateTemplateShareRange(t, e);
  };
  const auto remove = [](qint64 id, QString& e) {
    return RuvApi.DeleteTemplateList({QStringLiteral("(%1)").arg(id)}, e);
  };
  const auto fromTemplate = [](qint64 id, QString& e) {
    rTask t;
    t.PreparingName = QStringLiteral("由模板新建");
    t.Creater = t.Master = CurUserInfo.ID;
    t.ResourceKind = 1;
    t.TemplateID = id;
    return RuvApi.CreateTaskByTemplate(t, e) > 0;
  };

  for (const char* account : {"school01", "teacher01"}) {
    SCOPED_TRACE(account);
    As(QString::fromLatin1(account));
    const QStringList before = Store();
    EXPECT_FALSE(listed(foreign));
    EXPECT_FALSE(detail(foreign));
    ExpectRefused({
        {"share it with school 111", [&](QString& e) { return share(foreign, 111, e); }, kNeedAdmin},
        {"delete it", [&](QString& e) { return remove(foreign, e); }, kNotCreator},
        {"build a task from it", [&](QString& e) { return fromTemplate(foreign, e); }, kNoPackageTemplate},
    });
    EXPECT_TRUE(before == Store()) << StoreChange(before, Store());
  }

  // Inside its school the administrator's extra sight, share and delete stand.
  As("school01");
  QString error;
  EXPECT_TRUE(listed(inSchool));
  EXPECT_TRUE(detail(inSchool));
  EXPECT_TRUE(share(inSchool, 111, error)) << S(error);
  EXPECT_TRUE(remove(toDelete, error)) << S(error);
  EXPECT_FALSE(detail(toDelete));
  // Shared with school 111, teacher02 builds from it; teacher05's own template is its own to use.
  As("teacher02");
  EXPECT_TRUE(fromTemplate(inSchool, error)) << S(error);
  As("teacher05");
  EXPECT_TRUE(fromTemplate(foreign, error)) << S(error);
  // admin01 manages the province: teacher05's template is in its reach.
  As("admin01");
  EXPECT_TRUE(listed(foreign));
  EXPECT_TRUE(detail(foreign));
}

// A never-saved plan names its template twice; that passes only for a template its creator may
// use, so that no such node names another teacher's resource by the template's number.
TEST_F(StandinRightsTest, APlanNamingItsTemplateNeedsATemplateItsCreatorMayUse) {
  As("teacher05");
  rTemplate own;
  own.TeacherID = CurUserInfo.ID;
  own.Name = QStringLiteral("周老师的模板");
  own.TemplateType = 2;
  QString error;
  const qint64 foreign = RuvApi.CreateTemplate(own, error);
  ASSERT_GT(foreign, 0) << S(error);

  As("teacher02");
  const auto plan = [&](qint64 id, QString& e) {
    rTask t;
    t.ParentID = 2001;
    t.PreparingName = QStringLiteral("教案");
    t.ResourceKind = 10;
    t.CreateMethod = 1;
    t.LevelSeq = 4;
    t.SOURCEID = t.TemplateID = id;
    return RuvApi.CreateTaskResource(t, e) > 0;
  };
  const QStringList before = Store();
  ExpectRefused({
      {"teacher01's private resource as a template", [&](QString& e) { return plan(3024, e); }, kCannotName},
      {"teacher05's private template", [&](QString& e) { return plan(foreign, e); }, kCannotName},
  });
  EXPECT_TRUE(before == Store()) << StoreChange(before, Store());
  // The package template shared with school 111 is his to use.
  EXPECT_TRUE(plan(2, error)) << S(error);
}

// An administrator cannot raise its own rights, nor give a review level above its own scope;
// admin01 over the province gives what school01 may not.
TEST_F(StandinRightsTest, AnAdministratorNeverRaisesItsOwnRights) {
  As("school01");
  const auto roles = [](qint64 user, const char* power, int level, qint64 auditDept, qint64 manageDept) {
    return rUpdateUser{{user}, QString::fromLatin1(power), level, CurRuvUser.UserID, auditDept, manageDept};
  };
  const QStringList before = Store();
  ExpectRefused({
      {"city-level review of its own school",
       [&](QString& e) { return RuvApi.UpdateRuvUserList(roles(201, "1110", 5, 111, 111), {}, {}, e); },
       kOwnRoles},
      {"county-level review for itself",
       [&](QString& e) { return RuvApi.UpdateRuvUserList(roles(201, "1110", 4, 111, 111), {}, {}, e); },
       kOwnRoles},
      {"system administrator for itself",
       [&](QString& e) { return RuvApi.UpdateRuvUserList(roles(201, "1111", 3, 111, 111), {}, {}, e); },
       kOwnRoles},
      {"itself with teacher01",
       [&](QString& e) {
         rUpdateUser u = roles(101, "1100", 3, 111, 0);
         u.UserIDList = {101, 201};
         return RuvApi.UpdateRuvUserList(u, {}, {}, e);
       },
       kOwnRoles},
      {"county-level review for teacher01",
       [&](QString& e) { return RuvApi.UpdateRuvUserList(roles(101, "1100", 4, 111, 0), {}, {}, e); },
       kLevelAboveScope},
      {"city-level review for teacher01",
       [&](QString& e) { return RuvApi.UpdateRuvUserList(roles(101, "1100", 5, 111, 0), {}, {}, e); },
       kLevelAboveScope},
  });
  EXPECT_TRUE(before == Store()) << StoreChange(before, Store());
  SignIn("school01");
  EXPECT_EQ(CurRuvUser.UserPower, "1110");
  EXPECT_EQ(CurRuvUser.AuditLevel, 3);

  // The level of its own school it gives; admin01 gives a county's.
  QString error;
  EXPECT_TRUE(RuvApi.UpdateRuvUserList(roles(101, "1100", 3, 111, 0), {}, {}, error)) << S(error);
  As("admin01");
  EXPECT_TRUE(RuvApi.UpdateRuvUserList(roles(101, "1100", 4, 11, 0), {}, {}, error)) << S(error);
  EXPECT_TRUE(RuvApi.UpdateRuvUserList(roles(101, "1000", 0, 0, 0), {{0, 2, 7}, {0, 2, 8}}, {}, error))
      << S(error);
}

// admin01 shares a template with its city; school01 sees it there but may not share it with its own
// school, which would take it from every other school of the city. Its own template it shares.
TEST_F(StandinRightsTest, ATemplateSeenThroughAShareFromAboveIsNotSharedFromBelow) {
  const auto make = [](const char* name) {
    rTemplate t;
    t.TeacherID = CurUserInfo.ID;
    t.UserName = CurUserInfo.RealName;
    t.Name = QString::fromUtf8(name);
    t.TemplateType = 1;
    t.TemplateContent = {{QStringLiteral("教学目标"), 0}};
    QString error;
    const qint64 id = RuvApi.CreateTemplate(t, error);
    EXPECT_GT(id, 0) << S(error);
    return id;
  };
  const auto share = [](qint64 id, qint64 dept, QString& e) {
    rTemplate t;
    t.ID = id;
    t.ShareDeptID = dept;
    return RuvApi.UpdateTemplateShareRange(t, e);
  };
  const auto sharedWith = [](qint64 id) {
    rTemplate t;
    QString error;
    EXPECT_TRUE(RuvApi.GetTemplateDetail(id, t, error)) << S(error);
    return t.ID == id ? t.ShareDeptID : -1;
  };
  As("admin01");
  const qint64 city = CurUserInfo.Department.ID;
  const qint64 fromAbove = make("市级教案模板");
  QString error;
  ASSERT_TRUE(share(fromAbove, city, error)) << S(error);

  As("school01");
  EXPECT_EQ(sharedWith(fromAbove), city);
  const QStringList before = Store();
  ExpectRefused({
      {"share it with school 111", [&](QString& e) { return share(fromAbove, 111, e); }, kNeedAdmin},
      {"withdraw its share", [&](QString& e) { return share(fromAbove, 0, e); }, kNotCreator},
      {"delete it",
       [&](QString& e) { return RuvApi.DeleteTemplateList({QStringLiteral("(%1)").arg(fromAbove)}, e); },
       kNotCreator},
  });
  EXPECT_TRUE(before == Store()) << StoreChange(before, Store());
  // A teacher of another school of the city still sees it.
  As("teacher05");
  EXPECT_EQ(sharedWith(fromAbove), city);

  As("school01");
  const qint64 own = make("本校教案模板");
  EXPECT_TRUE(share(own, 111, error)) << S(error);
  EXPECT_EQ(sharedWith(own), 111);
}

// An administrator's review range and teaching pairs are part of its rights: with its roles
// unchanged, new pairs for itself are refused on every route that sets them, and the store stays as
// it was. The same set in another order passes, as do new pairs for a teacher it manages.
TEST_F(StandinRightsTest, AnAdministratorNeverChangesItsOwnPairs) {
  As("school01");
  const auto self = [](const lTeacherList& teach, const lAuditInfoList& audit, QString& e) {
    const rUpdateUser u{{CurRuvUser.UserID}, QStringLiteral("1110"), 3, CurRuvUser.UserID, 111, 111};
    return RuvApi.UpdateRuvUserList(u, teach, audit, e);
  };
  const lTeacherList teaching{{0, 2, 7}};
  const lAuditInfoList audit{{0, 2, 7}, {0, 1, 8}};
  ASSERT_EQ(PairKeys(Pairs(201, false)), PairKeys(teaching));
  ASSERT_EQ(PairKeys(Pairs(201, true)), PairKeys(audit));
  bool emptied = false;
  rTeacherEmptyParam ownAudit{QStringLiteral("201"), 2};
  rTeacherEmptyParam ownBoth{QStringLiteral("(101,201)"), 0};
  const QStringList before = Store();
  ExpectRefused({
      {"a wider review range",
       [&](QString& e) {
         return self(teaching, audit + lAuditInfoList{{0, 3, 9}}, e);
       },
       kOwnRoles},
      {"a narrower review range",
       [&](QString& e) {
         return self(teaching, {{0, 2, 7}}, e);
       },
       kOwnRoles},
      {"no review range", [&](QString& e) { return self(teaching, {}, e); }, kOwnRoles},
      {"another teaching pair",
       [&](QString& e) {
         return self(teaching + lTeacherList{{0, 3, 9}}, audit, e);
       },
       kOwnRoles},
      {"itself with teacher01",
       [&](QString& e) {
         const rUpdateUser u{{101, 201}, QStringLiteral("1110"), 3, CurRuvUser.UserID, 111, 111};
         return RuvApi.UpdateRuvUserList(u, teaching, {{0, 3, 9}}, e);
       },
       kOwnRoles},
      {"its review range by the audit pairs",
       [&](QString& e) {
         lAuditInfoList mine{{201, 3, 9}};
         return RuvApi.UpdateTeacherAuditInfo(mine, e);
       },
       kOwnRoles},
      {"its review range emptied", [&](QString& e) { return RuvApi.EmptyTeacherInfo(ownAudit, emptied, e); },
       kOwnRoles},
      {"its and teacher01's pairs emptied",
       [&](QString& e) { return RuvApi.EmptyTeacherInfo(ownBoth, emptied, e); }, kOwnRoles},
  });
  EXPECT_TRUE(before == Store()) << StoreChange(before, Store());

  // Its own set unchanged, in another order and with a repeat, passes; teacher01 gets new pairs.
  QString error;
  EXPECT_TRUE(self(teaching, {{0, 1, 8}, {0, 2, 7}, {0, 1, 8}}, error)) << S(error);
  EXPECT_EQ(PairKeys(Pairs(201, true)).size(), 2);
  const rUpdateUser teacher{{101}, QStringLiteral("1100"), 3, CurRuvUser.UserID, 111, 0};
  EXPECT_TRUE(RuvApi.UpdateRuvUserList(teacher, {{0, 2, 9}}, {{0, 2, 9}}, error)) << S(error);
  EXPECT_EQ(PairKeys(Pairs(101, true)), (QList<QPair<qint64, qint64>>{{2, 9}}));
}

// The teachers to empty travel as IDs joined by "," or as the same in parentheses, integers only;
// every other text is refused and empties nothing.
TEST_F(StandinRightsTest, EmptyingTakesItsTeachersAsIntegersWithOrWithoutParentheses) {
  As("admin01");
  bool emptied = false;
  std::vector<TRow> rows;
  for (const char* text : {"101;102", "101,,102", "(101,102", "101,102)", "((101,102))", "101.0,102", "1e2",
                           "101,abc", "101 102", "", "()", "(101) or 1=1", "101,102;DELETE"}) {
    rows.push_back({text,
                    [text, &emptied](QString& e) {
                      rTeacherEmptyParam p{QString::fromLatin1(text), 1};
                      return RuvApi.EmptyTeacherInfo(p, emptied, e);
                    },
                    kBadTeacherList});
  }
  const QStringList before = Store();
  ExpectRefused(rows);
  EXPECT_TRUE(before == Store()) << StoreChange(before, Store());

  struct Passing {
    const char* text;
    qint64 teacher;
  } passing[] = {{"(102)", 102}, {"101,102", 101}, {" 105 ", 105}};
  for (const Passing& p : passing) {
    SCOPED_TRACE(p.text);
    EXPECT_FALSE(Pairs(p.teacher, false).isEmpty());
    rTeacherEmptyParam param{QString::fromLatin1(p.text), 1};
    QString error;
    EXPECT_TRUE(RuvApi.EmptyTeacherInfo(param, emptied, error)) << S(error);
    EXPECT_TRUE(emptied);
    EXPECT_TRUE(Pairs(p.teacher, false).isEmpty());
  }
}

// A share belongs to the department it was shared with: once set, it is changed (narrowed to a
// department below, widened to one above, withdrawn) only by an administrator whose managed
// departments hold that department. A fresh suite, because its administrators get new roles.
class TemplateShareRightsTest : public StandinRightsTest {
 protected:
  // Administrators over the province, the city and the county beside school01 (school 111), and a
  // second one over the county and over the city: teacher03 is moved into the province's office.
  void Staff() {
    As("admin01");
    QString error;
    rUser enrol;
    enrol.UserID = 103;
    enrol.UserName = QStringLiteral("teacher03");
    enrol.UserPower = QStringLiteral("1000");
    enrol.CreateID = CurRuvUser.UserID;
    ASSERT_TRUE(RuvApi.CreateRuvUser(enrol, error)) << S(error);
    const struct {
      qint64 user;
      const char* power;
      int level;
      qint64 auditDept, manageDept;
    } roles[] = {{103, "0010", 0, 0, 100},
                 {401, "0110", 5, 1, 1},
                 {301, "0110", 4, 11, 11},
                 {102, "1010", 0, 0, 11},
                 {105, "1010", 0, 0, 1}};
    for (const auto& r : roles)
      ASSERT_TRUE(RuvApi.UpdateRuvUserList(
          rUpdateUser{
              {r.user}, QString::fromLatin1(r.power), r.level, CurRuvUser.UserID, r.auditDept, r.manageDept},
          {}, {}, error))
          << r.user << " " << S(error);
    standin::TStore store;
    bool created = false;
    ASSERT_TRUE(
        store.Open(QDir(standin().DataFolder()).filePath(QStringLiteral("standin.db")), &created, &error));
    ASSERT_TRUE(store.Exec(QStringLiteral("UPDATE User SET DeptID = 100 WHERE ID = 103")));
  }

  static qint64 Make(const char* name) {
    rTemplate t;
    t.TeacherID = CurUserInfo.ID;
    t.UserName = CurUserInfo.RealName;
    t.Name = QString::fromUtf8(name);
    t.TemplateType = 1;
    t.TemplateContent = {{QStringLiteral("教学目标"), 0}};
    QString error;
    const qint64 id = RuvApi.CreateTemplate(t, error);
    EXPECT_GT(id, 0) << S(error);
    return id;
  }
  static bool Share(qint64 id, qint64 dept, QString& e) {
    rTemplate t;
    t.ID = id;
    t.ShareDeptID = dept;
    return RuvApi.UpdateTemplateShareRange(t, e);
  }
  static qint64 SharedWith(qint64 id) {
    rTemplate t;
    QString error;
    EXPECT_TRUE(RuvApi.GetTemplateDetail(id, t, error)) << S(error);
    return t.ID == id ? t.ShareDeptID : -1;
  }
};

TEST_F(TemplateShareRightsTest, AShareIsChangedOnlyFromTheDepartmentItWasSharedWithOrAbove) {
  Staff();
  // Accounts: teacher03 over the province (its office, 100); city01 over the city (1), teacher05
  // a second one (its school 121 lies in the city); county01 over the county (11), teacher02 a
  // second one (its school 111); school01 over school 111.
  const struct {
    const char* what;
    const char* creator;
    const char* sharer;
    const char* changer;
    qint64 dept;
    QString refusal;  // empty: the change passes
  } rows[] = {
      {"the city's share of a teacher's template narrowed from below", "teacher01", "admin01", "school01",
       111, kShareSetAbove},
      {"the province's share narrowed from below (city)", "school01", "teacher03", "city01", 1,
       kShareSetAbove},
      {"the province's share narrowed from below (county)", "school01", "teacher03", "county01", 11,
       kShareSetAbove},
      {"the province's share narrowed from below (school)", "school01", "teacher03", "school01", 111,
       kShareSetAbove},
      {"the province's share withdrawn from below by its creator", "school01", "teacher03", "school01", 0,
       kShareSetAbove},
      {"the province's share widened from below (re-shared with it)", "school01", "teacher03", "city01", 100,
       kShareSetAbove},
      {"the province's share narrowed from the same level", "school01", "teacher03", "admin01", 1, {}},
      {"the province's share widened from the same level", "school01", "teacher03", "admin01", 100,
       kOwnDeptOnly},
      {"the city's share narrowed from below (county)", "school01", "city01", "county01", 11, kShareSetAbove},
      {"the city's share narrowed from below (school)", "school01", "city01", "school01", 111,
       kShareSetAbove},
      {"the city's share withdrawn from below by its creator", "school01", "city01", "school01", 0,
       kShareSetAbove},
      {"the city's share widened from below", "school01", "city01", "county01", 100, kShareSetAbove},
      {"the city's share narrowed from the same level", "school01", "city01", "teacher05", 121, {}},
      {"the city's share widened from the same level", "school01", "city01", "teacher05", 100, kOwnDeptOnly},
      {"the city's share narrowed from above", "school01", "city01", "teacher03", 11, kOwnDeptOnly},
      {"the city's share widened from above", "school01", "city01", "teacher03", 100, {}},
      {"the county's share narrowed from below", "school01", "county01", "school01", 111, kShareSetAbove},
      {"the county's share withdrawn from below by its creator", "school01", "county01", "school01", 0,
       kShareSetAbove},
      {"the county's share widened from below", "school01", "county01", "school01", 1, kShareSetAbove},
      {"the county's share narrowed from the same level", "school01", "county01", "teacher02", 111, {}},
      {"the county's share widened from the same level", "school01", "county01", "teacher02", 1,
       kOwnDeptOnly},
      {"the county's share narrowed from above", "school01", "county01", "city01", 111, kOwnDeptOnly},
      {"the county's share withdrawn from above by another", "school01", "county01", "city01", 0,
       kNotCreator},
      {"the county's share widened from above (city)", "school01", "county01", "city01", 1, {}},
      {"the county's share widened from above (province)", "school01", "county01", "teacher03", 100, {}},
      // Today's rule where nobody shared it, and a share within the creator's own reach.
      {"an unshared template shared from above", "school01", nullptr, "county01", 11, {}},
      {"an unshared template withdrawn by its creator", "school01", nullptr, "school01", 0, {}},
      {"the school's share withdrawn by its creator", "school01", "school01", "school01", 0, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    As(QString::fromLatin1(r.creator));
    const qint64 id = Make(r.what);
    QString error;
    qint64 shared = 0;
    if (r.sharer) {
      As(QString::fromLatin1(r.sharer));
      shared = CurUserInfo.Department.ID;
      ASSERT_TRUE(Share(id, shared, error)) << S(error);
    }
    As(QString::fromLatin1(r.changer));
    const QStringList before = Store();
    error.clear();
    const bool passed = Share(id, r.dept, error);
    const QStringList after = Store();
    EXPECT_EQ(passed, r.refusal.isEmpty()) << S(error);
    EXPECT_EQ(error, r.refusal) << S(error);
    if (!passed) EXPECT_TRUE(before == after) << StoreChange(before, after);
    As(QString::fromLatin1(r.creator));
    EXPECT_EQ(SharedWith(id), passed ? r.dept : shared);
  }
}

}  // namespace
