// Users and departments against the stand-in's demo data: records, roles, the administration
// list, enrolment, passwords, account names and the organisation trees.
#include <functional>

#include "LessonBaseFixture.h"

namespace {

using lessonbase_test::SignedInTest;

class UsersTest : public SignedInTest {};

// Not the text of the textbook calls, which ask for a system administrator; here the message
// speaks of an administrator only.
const QString kNotAdmin = QStringLiteral("没有管理员权限，无法执行此操作。");

TEST_F(UsersTest, UserRecordFillsRolesAndPairsButNeverAPassword) {
  // The numbers are the audit level and the expected counts of teaching and audit pairs. The cases
  // cover a teacher reading the own record, an administrator reading user 201, and the teacher
  // refused for that same user, which leaves the fields checked here at their defaults.
  struct Case {
    const char* account;
    qint64 id;
    bool ok;
    QString power;
    int level, teach, audit;
    QString auditDept, error;
  };
  const Case cases[] = {
      {"teacher01", 101, true, "1000", 0, 2, 0, "", ""},
      {"admin01", 201, true, "1110", 3, 1, 2, QStringLiteral("青山区实验中学"), ""},
      {"teacher01", 201, false, "", 0, 0, 0, "", QStringLiteral("无权查看或修改其他用户的信息。")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account);
    SignIn(c.account);
    rUser u;
    // These two values are not part of the reply. They are set beforehand to show that reading a
    // user leaves them as they were, in the refused case as well.
    u.UserDepts.SchoolName = "kept";
    u.PageIndex = 7;
    QString error;
    ASSERT_EQ(RuvApi.GetRuvUserInfo(c.id, u, error), c.ok);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(u.UserPower, c.power);
    EXPECT_EQ(u.AuditLevel, c.level);
    EXPECT_EQ(u.TeacherList.size(), c.teach);
    EXPECT_EQ(u.AuditInfoList.size(), c.audit);
    EXPECT_EQ(u.AuditDeptName, c.auditDept);
    EXPECT_TRUE(u.Password.isEmpty());
    EXPECT_EQ(u.UserDepts.SchoolName, "kept");
    EXPECT_EQ(u.PageIndex, 7);
  }
}

// A blank record ("userInfo": "") is a user without a lesson-preparation record: nothing of the
// previous user may stay behind, the pairs are replaced and the rest of the record is left.
TEST_F(UsersTest, BlankUserRecordClearsThePreviousUsersRoles) {
  SignIn("admin01");
  rUser u;
  QString error;
  // The record is first filled with the roles of user 201, so that the blank reply for 103 has
  // something to clear. With a new record the checks below would pass without any clearing.
  ASSERT_TRUE(RuvApi.GetRuvUserInfo(201, u, error));
  ASSERT_EQ(u.UserPower, "1110");
  // Marks a field outside the roles, which the blank reply must not touch.
  u.UserDepts.CityID = 1;
  ASSERT_TRUE(RuvApi.GetRuvUserInfo(103, u, error)) << error.toStdString();
  EXPECT_EQ(u.UserID, 0);
  EXPECT_TRUE(u.UserPower.isEmpty());
  EXPECT_EQ(u.AuditLevel, 0);
  EXPECT_EQ(u.AuditDeptID, 0);
  EXPECT_EQ(u.ManageDeptID, 0);
  EXPECT_TRUE(u.TeacherList.isEmpty());
  EXPECT_TRUE(u.AuditInfoList.isEmpty());
  EXPECT_EQ(u.UserDepts.CityID, 1);

  rUserSubjectGrade g;
  ASSERT_TRUE(RuvApi.GetRuvUserGradeSubject(201, g, error));
  EXPECT_EQ(g.AuditDeptID, 111);
  EXPECT_EQ(g.AuditInfoList.size(), 2);
}

TEST_F(UsersTest, CheckUserNameAnswersInItsFlag) {
  // The return value tells whether the question was answered, the flag whether another user has
  // the name. For user 101 "teacher02" is taken, while "teacher01" is the user's own name and
  // counts as free.
  struct Case {
    QString name, fault;
    bool ok, exists;
    QString error;
  };
  const Case cases[] = {
      {"teacher02", "", true, true, "before"},
      {"teacher01", "", true, false, "before"},
      {"nobody", "", true, false, "before"},
      {"teacher02", "envelope", false, false, QStringLiteral("测试故障：服务器处理失败。")},
      {"teacher02", "badtag", false, false, QStringLiteral("服务器无返回信息。")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString() + " " + c.fault.toStdString());
    // Set on every round, with an empty text for the ordinary cases, so each case states its own
    // fault.
    standin().SetFault("/RuvAPI/RuvUser/CheckUserName", c.fault);
    bool exists = false;
    // The starting text shows whether a call writes to the error: a successful one leaves "before"
    // in place, even when the name is taken.
    QString error = "before";
    EXPECT_EQ(RuvApi.CheckUserName({101, c.name}, exists, error), c.ok);
    EXPECT_EQ(exists, c.exists);
    EXPECT_EQ(error, c.error);
  }
}

// The lists named silent keep the error text on an empty reply; the others say so.
TEST_F(UsersTest, AnEmptyReplyIsSilentOnlyForTheListsThatAreSo) {
  struct Case {
    const char* path;
    // The calls take different arguments, so each is wrapped in a function that needs only the
    // error text. The wrappers hold references to the lists declared below, which therefore have
    // to outlive the loop.
    std::function<bool(QString&)> call;
    bool silent;
  };
  lDept depts;
  lNotRuvUser notRuv;
  lPlatformUser platform;
  lInviterTeacher teachers;
  rUserList list;
  // Starts as true, so the check after the loop proves that the failed deletion set it to false.
  bool del = true;
  const Case cases[] = {
      {"RuvUser/GetDeptList", [&](QString& e) { return RuvApi.GetDeptList(11, depts, e); }, true},
      {"RuvUser/GetInviterDeptList", [&](QString& e) { return RuvApi.GetInviterDeptList(11, depts, e); },
       true},
      {"RuvUser/GetQovUserList", [&](QString& e) { return RuvApi.GetQovUserList(111, platform, e); }, true},
      {"RuvUser/GetRuvUserList", [&](QString& e) { return RuvApi.GetRuvUserList({}, list, e); }, true},
      {"RuvUser/GetInviterTeacherList",
       [&](QString& e) { return RuvApi.GetInviterTeacherList({}, teachers, e); }, true},
      {"RuvUser/GetPlatformUser", [&](QString& e) { return RuvApi.GetNotRuvUserList({}, notRuv, e); }, false},
      {"RuvUser/DeleteRuvUser", [&](QString& e) { return RuvApi.DeleteRuvUser(105, del, e); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The path is the one the call requests, which need not match the method's name:
    // GetNotRuvUserList asks GetPlatformUser. A fault on the wrong path would leave the call
    // working and the case would fail.
    standin().SetFault(QStringLiteral("/RuvAPI/") + QLatin1String(c.path), "badtag");
    QString error = "before";
    EXPECT_FALSE(c.call(error));
    EXPECT_EQ(error, c.silent ? QStringLiteral("before") : QStringLiteral("服务器无返回信息。"));
  }
  EXPECT_FALSE(del);
}

TEST_F(UsersTest, DepartmentTreesAndOrganisations) {
  QString error;
  lDept depts;
  ASSERT_TRUE(RuvApi.GetDeptList(11, depts, error));
  // The tree includes the department asked for, as its first row, followed by the two below it.
  // Its parent, 1, is named although it has no row here.
  ASSERT_EQ(depts.size(), 3);
  EXPECT_EQ(depts[0].DeptID, 11);
  EXPECT_EQ(depts[0].ParentId, 1);
  EXPECT_EQ(depts[2].DeptName, QStringLiteral("青山区第一小学"));
  // An empty list gives an empty tree, not the department asked for before.
  ASSERT_TRUE(RuvApi.GetInviterDeptList(999, depts, error));
  EXPECT_TRUE(depts.isEmpty());

  rUserDepts d;
  ASSERT_TRUE(RuvApi.GetUserDepts(101, d, error));
  EXPECT_EQ(d.SchoolID, 111);
  EXPECT_EQ(d.CountyName, QStringLiteral("青山区教育局"));
  EXPECT_EQ(d.CityID, 1);

  lCityAndCounty orgs;
  ASSERT_TRUE(RuvApi.GetCityCountySchoolList(100, orgs, error));
  ASSERT_EQ(orgs.size(), 6);
  EXPECT_EQ(orgs[0].DeptID, 1);
  EXPECT_EQ(orgs[0].ParentId, 100);
  EXPECT_EQ(orgs[0].ShareLevel, 5);
  // ParentId is not read from this list: the rows keep what they held.
  ASSERT_TRUE(RuvApi.GetCityAndCountyList(orgs, error));
  // The list shrinks from six rows to three, and row 0 still shows parent 100 from the call
  // before. The new list further down has nothing to keep, so its parents are 0.
  ASSERT_EQ(orgs.size(), 3);
  EXPECT_EQ(orgs[2].DeptID, 12);
  EXPECT_EQ(orgs[2].ShareLevel, 4);
  EXPECT_EQ(orgs[0].ParentId, 100);
  lCityAndCounty fresh;
  ASSERT_TRUE(RuvApi.GetCityAndCountyList(fresh, error));
  for (const rCityAndCounty& o : fresh) EXPECT_EQ(o.ParentId, 0);
}

TEST_F(UsersTest, AdministrationListAndPlatformAccounts) {
  QString error;
  rRuvUserList list;
  EXPECT_FALSE(RuvApi.GetNewRuvUserList({"", 0, 50, 1}, list, error));
  EXPECT_EQ(error, kNotAdmin);

  SignIn("admin01");
  ASSERT_TRUE(RuvApi.GetNewRuvUserList({"", 100, 50, 1}, list, error)) << error.toStdString();
  EXPECT_EQ(list.RecordCounts, 9);
  EXPECT_EQ(list.PageCount, 1);
  // Gives a blank record when the ID is not in the list, so a check for emptiness alone would also
  // pass for a missing user.
  auto byId = [&](qint64 id) {
    for (const rRuvUser& u : list.RuvUserList)
      if (u.UserID == id) return u;
    return rRuvUser();
  };
  const rRuvUser school = byId(201), city = byId(401);
  EXPECT_EQ(school.CreateName, QStringLiteral("系统管理员"));
  EXPECT_EQ(school.Mobile, "13800000201");
  EXPECT_EQ(school.Mail, "school01@school.example");
  EXPECT_EQ(school.AuditUserInfoList.size(), 2);
  EXPECT_EQ(school.TeacherInfoList.size(), 1);
  // Null ranges are empty ones, and leave the other users alone.
  EXPECT_TRUE(city.TeacherInfoList.isEmpty());
  EXPECT_TRUE(city.AuditUserInfoList.isEmpty());
  // This level is what proves that user 401 was found, since the two empty lists above would look
  // the same in a blank record.
  EXPECT_EQ(city.AuditLevel, 5);

  // The third value is the page size: the 3 matching users at one per page make 3 pages, while the
  // 9 users above fit on one page of 50.
  ASSERT_TRUE(RuvApi.GetNewRuvUserList({QStringLiteral("老师"), 111, 1, 2}, list, error));
  EXPECT_EQ(list.RecordCounts, 3);  // teacher01 and the task page's demo teachers 06 and 07
  EXPECT_EQ(list.PageCount, 3);

  // The row starts with the flag set to true, and it must read false afterwards. This list
  // therefore resets the flag instead of keeping what the caller's row held.
  lPlatformUser platform(1);
  platform[0].ISRuv = true;
  ASSERT_TRUE(RuvApi.GetQovUserList(111, platform, error));
  ASSERT_EQ(platform.size(), 5);
  for (const rPlatformUser& p : platform) {
    EXPECT_FALSE(p.ISRuv);
    EXPECT_TRUE(p.UserPasswd.isEmpty());
    EXPECT_TRUE(p.UserState);
  }
}

TEST_F(UsersTest, EnrolChangeAndRemoveUsers) {
  QString error;
  EXPECT_FALSE(RuvApi.CreateRuvUser(lessonbase_test::Account("teacher03", ""), error));
  EXPECT_EQ(error, kNotAdmin);

  SignIn("admin01");
  lNotRuvUser waiting;
  ASSERT_TRUE(RuvApi.GetNotRuvUserList({1, ""}, waiting, error));
  ASSERT_EQ(waiting.size(), 4);
  EXPECT_EQ(waiting[0].UserName, "teacher03");

  // One record of shared values serves both users in the call; the "1000" in it is the role text.
  const rCommonParam common{"", "1000", 0, 901, 0, 0};
  ASSERT_TRUE(RuvApi.CreateRuvUserList({{103, "teacher03"}, {104, "teacher04"}}, {common},
                                       {{0, 2, 7}, {0, 3, 7}}, {}, error))
      << error.toStdString();
  ASSERT_TRUE(RuvApi.GetNotRuvUserList({1, ""}, waiting, error));
  ASSERT_EQ(waiting.size(), 2);  // teacher08 and teacher09 still wait
  EXPECT_EQ(waiting[0].UserName, "teacher08");
  // Enrolling twice is refused as a whole.
  EXPECT_FALSE(RuvApi.CreateRuvUserList({{104, "teacher04"}}, {common}, {}, {}, error));

  // The pairs carry teacher ID 0 and apply to the users named in the call. User 104 ends with the
  // single teaching pair of subject 1, so an update replaces the two pairs given at enrolment.
  ASSERT_TRUE(
      RuvApi.UpdateRuvUserList({{103, 104}, "1100", 3, 901, 111, 0}, {{0, 1, 8}}, {{0, 2, 7}}, error));
  rUser u;
  ASSERT_TRUE(RuvApi.GetRuvUserInfo(104, u, error));
  EXPECT_EQ(u.UserPower, "1100");
  EXPECT_EQ(u.AuditDeptID, 111);
  ASSERT_EQ(u.TeacherList.size(), 1);
  EXPECT_EQ(u.TeacherList[0].SubjectID, 1);
  EXPECT_EQ(u.CreateName, QStringLiteral("系统管理员"));

  bool del = false;
  // Even an administrator cannot remove this user, and the flag stays false along with the result.
  EXPECT_FALSE(RuvApi.DeleteRuvUser(901, del, error));
  EXPECT_FALSE(del);
  ASSERT_TRUE(RuvApi.DeleteRuvUserList({103, 104}, del, error));
  EXPECT_TRUE(del);
  // The record still holds the role text "1100" from the read above. A removed user reads as a
  // blank record, so the call succeeds and the text must be cleared.
  ASSERT_TRUE(RuvApi.GetRuvUserInfo(104, u, error));
  EXPECT_TRUE(u.UserPower.isEmpty());
}

TEST_F(UsersTest, PasswordsAndAccountNames) {
  const QString key = standin().Keys().DefaultKey;
  QString error;
  SignIn("teacher05");
  // Someone else's password needs an administrator; a reset without sign-in needs an answer check.
  EXPECT_FALSE(RuvApi.RevertPwd(lessonbase_test::Account("teacher04", EncryptStr("x1", key)), error));
  EXPECT_FALSE(RuvApi.RevertPwd_NoAuthr(lessonbase_test::Account("teacher05", EncryptStr("x1", key)), error));
  EXPECT_EQ(error, QStringLiteral("请先正确回答密保问题。"));
  ASSERT_TRUE(RuvApi.RevertPwd(lessonbase_test::Account("teacher05", EncryptStr("new-pw", key)), error))
      << error.toStdString();
  // The session is ended first, so the sign-in that follows depends on the new password.
  ResApi.loginout();
  EXPECT_TRUE(ResApi.login("teacher05", EncryptStr("new-pw", key), error)) << error.toStdString();

  bool exists = true;
  ASSERT_TRUE(RuvApi.UpdateUserName({105, "teacher05b"}, error)) << error.toStdString();
  // Asked on behalf of user 101, because a user's own name does not count as taken.
  ASSERT_TRUE(RuvApi.CheckUserName({101, "teacher05b"}, exists, error));
  EXPECT_TRUE(exists);
  EXPECT_FALSE(RuvApi.UpdateUserName({105, "teacher01"}, error));
  EXPECT_EQ(error, QStringLiteral("该用户名已被使用。"));
  // The name is free, so the refusal comes from the ID: the signed-in user is 105 and may not
  // rename 101.
  EXPECT_FALSE(RuvApi.UpdateUserName({101, "mine"}, error));
}

TEST_F(UsersTest, AResetWithoutSignInTakesTheAnswerCheckOfThatAccount) {
  const QString key = standin().Keys().DefaultKey;
  QString error;
  SignIn("teacher04");
  // Questions and answers alternate here, whereas CheckQuestion takes the three question texts
  // first and then the three answers.
  ASSERT_TRUE(ResApi.UpdateQuestion(1, 2, 3, "q1", "a", "q2", "b", "q3", "c", error)) << error.toStdString();
  ResApi.loginout();
  // Answers of another account do not open this one.
  EXPECT_FALSE(RuvApi.RevertPwd_NoAuthr(lessonbase_test::Account("teacher03", EncryptStr("x1", key)), error));
  // This has to come before the reset and name the same account. The question texts stay blank,
  // and the numbers with the answers "a", "b" and "c" are enough.
  ASSERT_TRUE(ResApi.CheckQuestion(1, 2, 3, "", "", "", "a", "b", "c", "teacher04", error));
  ASSERT_TRUE(RuvApi.RevertPwd_NoAuthr(lessonbase_test::Account("teacher04", EncryptStr("reset-pw", key)), error))
      << error.toStdString();
  // The check is used up by the reset.
  EXPECT_FALSE(RuvApi.RevertPwd_NoAuthr(lessonbase_test::Account("teacher04", EncryptStr("again", key)), error));
  EXPECT_TRUE(ResApi.login("teacher04", EncryptStr("reset-pw", key), error)) << error.toStdString();
  // Back to the initial password for the other cases.
  ResApi.loginout();
  // The reset above used up the earlier check, so restoring the password needs a new one.
  ASSERT_TRUE(ResApi.CheckQuestion(1, 2, 3, "", "", "", "a", "b", "c", "teacher04", error));
  EXPECT_TRUE(RuvApi.RevertPwd_NoAuthr(
      lessonbase_test::Account("teacher04", EncryptStr(standin().Keys().InitialPassword, key)), error));
}

TEST_F(UsersTest, InvitableTeachersLeaveOutTheMasterAndTheCaller) {
  // Every organisation offered, filtered by grade and subject.
  SignIn("admin01");
  QString error;
  lSystemParam params;
  ASSERT_TRUE(RuvApi.GetSystemParamList(params, error)) << error.toStdString();
  // The whole list is read, three values are changed and everything is sent back, so the other
  // parameters keep their values.
  for (rSystemParam& p : params) {
    if (p.Param == "InviterTeacher_Dept") p.Value = "0";
    if (p.Param == "InviterTeacher_Grade" || p.Param == "InviterTeacher_Subject") p.Value = "1";
  }
  ASSERT_TRUE(RuvApi.UpdateSystemParam(params, error)) << error.toStdString();
  // The parameters need an administrator, so the switch to the inviting teacher comes only after
  // they are saved.
  SignIn("teacher02");
  lInviterTeacher list;
  ASSERT_TRUE(RuvApi.GetInviterTeacherList({1, 1001, "", 0, 0}, list, error)) << error.toStdString();
  QList<qint64> ids;
  for (const rInviterTeacher& t : list) ids << t.UserID;
  // The IDs were collected in reply order, so this fixes the order as well as the content. The
  // outer parentheses keep the macro from splitting its arguments at the comma inside the braces.
  EXPECT_EQ(ids, (QList<qint64>{106, 201}));  // the task's grade 7 and subject 2
  // Without a task, the last two values supply the filter that task 1001 supplied before.
  ASSERT_TRUE(RuvApi.GetInviterTeacherList({1, 0, "", 3, 9}, list, error));
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].DeptName, QStringLiteral("临江区第二中学"));
}

}  // namespace
