// The stand-in's side of user administration: what a school administrator may not do that a
// system administrator may, the role sets it refuses, and the k-th-call fault the enrolment
// batches are tested with.
#include "AdminFixture.h"
#include "QuorinCryptUit.h"
#include "UApiIntf_Ruv.h"

namespace {

using admintest::ReviewTest;
using hometest::S;

class UserRightsTest : public ReviewTest {
 protected:
  static rUpdateUser Roles(const lID& ids, const char* power, int level = 0, qint64 audit = 0,
                           qint64 manage = 0) {
    // Names the signed-in user as the one making the change. It is read at each call, so the same
    // table row carries school01 in one pass and admin01 in the next. Zero stands for no level or
    // no department.
    return rUpdateUser{ids, QString::fromLatin1(power), level, CurRuvUser.UserID, audit, manage};
  }
  static rUser Account(const QString& name, const QString& password) {
    rUser u;
    u.UserName = name;
    // The password travels enciphered, as the page's reset button sends it too.
    u.Password = EncryptStr(password);
    return u;
  }
  bool AddAccounts(int count, qint64 dept) {
    qovhttp::TRequest req;
    req.url = standin().HttpBase() + QStringLiteral("/__standin/addaccounts");
    qjson::Json j = qjson::Json::object();
    j["count"] = count;
    j["dept"] = dept;
    req.body = qjson::Dump(j);
    req.contentType = "application/json";
    return qovhttp::Post(req).ok;
  }
};

const QString kNotSysAdmin = QStringLiteral("只有系统管理员才能执行此操作。");
const QString kOutOfScope = QStringLiteral("该用户不在您管理的部门范围内。");
const QString kDeptOutOfScope = QStringLiteral("所选部门不在您管理的部门范围内。");

// Each row is tried first as school01 (administrator of school 111 only), then as admin01.
TEST_F(UserRightsTest, SchoolAdministratorIsRefusedWhatOnlyTheSystemAdministratorMay) {
  struct Case {
    const char* what;
    std::function<bool(QString&)> act;
    QString schoolMessage;
  };
  // The calls in the table capture these by reference, so they have to outlive it.
  bool del = false;
  lNotRuvUser waiting;
  const rCommonParam teacher{"", "1000", 0, 0, 0, 0};
  const std::vector<Case> cases = {
      {"list platform accounts",
       [&](QString& e) {
         return RuvApi.GetNotRuvUserList({111, ""}, waiting, e);
       },
       kNotSysAdmin},
      {"enrol",
       [&](QString& e) {
         return RuvApi.CreateRuvUserList({{109, "teacher09"}}, {teacher}, {}, {}, e);
       },
       kNotSysAdmin},
      {"delete one", [&](QString& e) { return RuvApi.DeleteRuvUser(106, del, e); }, kNotSysAdmin},
      {"delete several",
       [&](QString& e) {
         // In the pass as admin01 the row before has already deleted 106, so this also shows that
         // a list naming a user who is gone is accepted.
         return RuvApi.DeleteRuvUserList({106, 107}, del, e);
       },
       kNotSysAdmin},
      {"grant the fourth flag",
       [&](QString& e) { return RuvApi.UpdateRuvUserList(Roles({102}, "1001"), {}, {}, e); }, kNotSysAdmin},
      {"change a user outside school 111",
       [&](QString& e) { return RuvApi.UpdateRuvUserList(Roles({105}, "1000"), {}, {}, e); }, kOutOfScope},
      {"name an audit department outside",
       [&](QString& e) { return RuvApi.UpdateRuvUserList(Roles({102}, "1100", 3, 121), {}, {}, e); },
       kDeptOutOfScope},
      {"name a managed department outside",
       [&](QString& e) { return RuvApi.UpdateRuvUserList(Roles({102}, "1010", 0, 0, 1), {}, {}, e); },
       kDeptOutOfScope},
      {"reset admin01's password",
       [&](QString& e) { return RuvApi.RevertPwd(Account("admin01", standin().Keys().InitialPassword), e); },
       kOutOfScope},
  };
  As("school01");
  for (const Case& c : cases) {
    QString error;
    EXPECT_FALSE(c.act(error)) << c.what;
    EXPECT_EQ(error, c.schoolMessage) << c.what;
  }
  // Nothing of that happened.
  rUser u;
  QString error;
  // Three of the refused rows tried to change the roles of user 102, so the untouched "1000" shows
  // that none of them was stored. It has to be read before the second pass, which does change
  // them.
  ASSERT_TRUE(RuvApi.GetRuvUserInfo(102, u, error));
  EXPECT_EQ(u.UserPower, "1000");

  // The same requests now succeed, so the refusals came from who asked and not from a malformed
  // request. This pass comes second because it really deletes and changes users.
  As("admin01");
  for (const Case& c : cases) {
    QString error;
    EXPECT_TRUE(c.act(error)) << c.what << ": " << S(error);
  }
}

TEST_F(UserRightsTest, SchoolAdministratorChangesRolesAndResetsPasswordsInsideItsSchool) {
  As("school01");
  QString error;
  ASSERT_TRUE(RuvApi.UpdateRuvUserList(Roles({101}, "1100", 3, 111), {{0, 2, 7}}, {{0, 2, 7}}, error))
      << S(error);
  rUser u;
  ASSERT_TRUE(RuvApi.GetRuvUserInfo(101, u, error));
  EXPECT_EQ(u.UserPower, "1100");
  EXPECT_EQ(u.AuditLevel, 3);
  EXPECT_EQ(u.AuditDeptID, 111);

  // teacher02, because every test starts by signing teacher01 in with the initial password.
  ASSERT_TRUE(RuvApi.RevertPwd(Account("teacher02", "school-reset"), error)) << S(error);
  SignIn("teacher02", "school-reset");
  EXPECT_EQ(CurUserInfo.ID, 102);
}

TEST_F(UserRightsTest, RoleSetsAreCheckedLikeTheDialogDoes) {
  // admin01 isn't held to one school, so the refusals left are those about the role set itself.
  As("admin01");
  struct Case {
    const char* power;
    int level;
    qint64 audit, manage;
    QString message;  // empty: accepted
  };
  // Levels 2 and 6 are refused although a department is given, and level 4 is refused without one.
  // The last row, with level 5 and both departments, is accepted and changes user 102.
  const Case cases[] = {
      {"0000", 0, 0, 0, QStringLiteral("用户权限不能全为空。")},
      {"0100", 2, 111, 0, QStringLiteral("审核员需要审核级别和审核部门。")},
      {"0100", 6, 111, 0, QStringLiteral("审核员需要审核级别和审核部门。")},
      {"0100", 4, 0, 0, QStringLiteral("审核员需要审核级别和审核部门。")},
      {"0010", 0, 0, 0, QStringLiteral("管理员需要管理部门。")},
      {"10x0", 0, 0, 0, QStringLiteral("用户角色无效。")},
      {"0110", 5, 1, 11, QString()},
  };
  for (const Case& c : cases) {
    QString error;
    const bool ok =
        RuvApi.UpdateRuvUserList(Roles({102}, c.power, c.level, c.audit, c.manage), {}, {}, error);
    EXPECT_EQ(ok, c.message.isEmpty()) << c.power << " " << c.level;
    EXPECT_EQ(error, c.message) << c.power << " " << c.level;
  }
  // A user without the reviewer flag keeps no level nor audit department, one without the
  // administrator flag no managed department, whatever the request says.
  QString error;
  // The last row of the table left user 102 with level 5, audit department 1 and managed
  // department 11. The zeros read below therefore show that dropping the flags clears the stored
  // values, besides ignoring the 4, 11 and 11 sent here.
  ASSERT_TRUE(RuvApi.UpdateRuvUserList(Roles({102}, "1000", 4, 11, 11), {}, {}, error)) << S(error);
  rUser u;
  ASSERT_TRUE(RuvApi.GetRuvUserInfo(102, u, error));
  EXPECT_EQ(u.UserPower, "1000");
  EXPECT_EQ(u.AuditLevel, 0);
  EXPECT_EQ(u.AuditDeptID, 0);
  EXPECT_EQ(u.ManageDeptID, 0);
}

TEST_F(UserRightsTest, PlatformAccountsOfTheSubtreeAndAFaultOnlyOnTheKthCall) {
  As("admin01");
  QString error;
  lNotRuvUser waiting;
  ASSERT_TRUE(RuvApi.GetNotRuvUserList({112, ""}, waiting, error)) << S(error);
  QStringList names;
  for (const rNotRuvUser& w : waiting) names << w.UserName;
  EXPECT_EQ(names, (QStringList{"teacher03", "teacher08"}));

  ASSERT_TRUE(AddAccounts(3, 112));
  ASSERT_TRUE(RuvApi.GetNotRuvUserList({112, ""}, waiting, error));
  // Fatal, because waiting[2] to waiting[4] are read next: the three added accounts follow the two
  // that were there.
  ASSERT_EQ(waiting.size(), 5);
  EXPECT_EQ(waiting[2].UserName, "bulk112_1");
  EXPECT_EQ(waiting[4].TrueName, QStringLiteral("批量教师3"));

  // The second call fails and enrols nobody; the first and third go through.
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/RuvUser/CreateRuvUserList"), "envelope", 0, 2));
  const rCommonParam teacher{EncryptStr(standin().Keys().InitialPassword), "1000", 0, 901, 0, 0};
  // One account per call, so the index tells the call: 2 is the first, 3 the second and failing
  // one, 4 the third, which goes through with the fault still set. waiting[3] is bulk112_2, the
  // one that stays in the list below.
  for (int i = 2; i < 5; ++i) {
    const bool ok =
        RuvApi.CreateRuvUserList({{waiting[i].UserID, waiting[i].UserName}}, {teacher}, {}, {}, error);
    EXPECT_EQ(ok, i != 3) << i;
  }
  lNotRuvUser left;
  ASSERT_TRUE(RuvApi.GetNotRuvUserList({112, ""}, left, error));
  names.clear();
  for (const rNotRuvUser& w : left) names << w.UserName;
  EXPECT_EQ(names, (QStringList{"teacher03", "teacher08", "bulk112_2"}));
  // An added account signs in with the initial password once enrolled.
  SignIn("bulk112_1");
  EXPECT_EQ(CurRuvUser.UserPower, "1000");
}

}  // namespace
