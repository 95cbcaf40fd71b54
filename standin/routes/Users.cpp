// Lesson-preparation users and departments: each enrolled platform account's roles, teaching and
// audit pairs and settings text; user administration; the organisation trees. Passwords only ever
// go into the salted hash of the account; no reply carries one.
#include <QDateTime>

#include "AnswerChecks.h"
#include "InviteScope.h"
#include "LessonBase.h"
#include "QuorinCryptUit.h"

namespace {

using namespace standin;
using namespace standin::lessonbase;

// A RuvUser row is what makes a platform account an enrolled user. UserPower holds four flags: the
// code below reads the second as reviewer, the third as administrator and the fourth as system
// administrator. The unique key lets ReplacePairs skip a pair that is sent twice.
void Schema(TStore& store) {
  store.ExecScript(
      QStringLiteral("CREATE TABLE IF NOT EXISTS RuvUser ("
                     " UserID INTEGER PRIMARY KEY, UserPower TEXT NOT NULL DEFAULT '1000', AuditLevel "
                     "INTEGER NOT NULL DEFAULT 0,"
                     " CreateID INTEGER NOT NULL DEFAULT 0, CreateTime TEXT NOT NULL DEFAULT '',"
                     " AuditDeptID INTEGER NOT NULL DEFAULT 0, ManageDeptID INTEGER NOT NULL DEFAULT 0,"
                     " Config TEXT NOT NULL DEFAULT '');"
                     // Kind 0: a pair the teacher teaches; 1: a pair the reviewer audits.
                     "CREATE TABLE IF NOT EXISTS RuvTeacherPair ("
                     " TeacherID INTEGER NOT NULL, SubjectID INTEGER NOT NULL, GradeID INTEGER NOT NULL, "
                     "Kind INTEGER NOT NULL,"
                     " UNIQUE (TeacherID, SubjectID, GradeID, Kind));"));
}

// Every account gets its own salt but the same initial password. The mobile number comes from the
// ID padded to four digits: 103 gives 13900000103.
void AddUser(TContext& ctx, qint64 id, const char* name, const char* real, qint64 dept, const char* sex) {
  const QByteArray salt = NewSalt();
  ctx.store.Exec(
      QStringLiteral("INSERT INTO User (ID, Name, RealName, DeptID, UserSex, Mobile, Mail, Role, Salt, "
                     "Hash) VALUES (?,?,?,?,?,?,?,'teacher',?,?)"),
      {id, QString::fromUtf8(name), QString::fromUtf8(real), dept, QString::fromUtf8(sex),
       QStringLiteral("1390000%1").arg(id, 4, 10, QLatin1Char('0')),
       QString::fromUtf8(name) + QStringLiteral("@school.example"), salt,
       PasswordHash(ctx.keys.InitialPassword, salt)});
}

// The organisation tree under department 100 (the province's office), the lesson-preparation
// records of the demo accounts, and two platform accounts that are not enrolled yet.
void Demo(TContext& ctx) {
  TStore& s = ctx.store;
  s.Exec(
      "INSERT INTO Dept (ID, ParentID, Name, DeptType, DeptAcronym) VALUES (100, 0, '江南省教育厅', 6, "
      "'JNS')");
  // The condition moves department 1 only while it is still a root, so a parent it already has
  // stays.
  s.Exec("UPDATE Dept SET ParentID = 100 WHERE ID = 1 AND ParentID = 0");
  s.Exec(
      "INSERT INTO Dept (ID, ParentID, Name, DeptType, DeptAcronym) VALUES (12, 1, '临江区教育局', 4, "
      "'LJQ')");
  s.Exec(
      "INSERT INTO Dept (ID, ParentID, Name, DeptType, DeptAcronym) VALUES (112, 11, '青山区第一小学', 3, "
      "'DYXX')");
  s.Exec(
      "INSERT INTO Dept (ID, ParentID, Name, DeptType, DeptAcronym) VALUES (121, 12, '临江区第二中学', 3, "
      "'DEZX')");
  AddUser(ctx, 103, "teacher03", "陈老师", 112, "2");
  AddUser(ctx, 104, "teacher04", "刘老师", 121, "1");
  AddUser(ctx, 105, "teacher05", "周老师", 121, "2");
  // Two more accounts waiting to be enrolled, one in each of the other schools.
  AddUser(ctx, 108, "teacher08", "郑老师", 112, "1");
  AddUser(ctx, 109, "teacher09", "冯老师", 121, "2");

  struct R {
    qint64 id;
    const char* power;
    int level;
    qint64 auditDept, manageDept;
  };
  // The levels 3 to 5 are the department types of school, county and city. So 201 with "1110"
  // reviews at school level for department 111 and manages it too, while 901 with "0011" manages
  // everything from department 100 down. Of the accounts added above, 103, 104, 108 and 109 get no
  // row here and so count as not enrolled.
  const R users[] = {
      {101, "1000", 0, 0, 0},  {102, "1000", 0, 0, 0}, {105, "1000", 0, 0, 0},   {201, "1110", 3, 111, 111},
      {301, "0100", 4, 11, 0}, {401, "0100", 5, 1, 0}, {901, "0011", 0, 0, 100},
  };
  for (const R& u : users)
    s.Exec(QStringLiteral(
               "INSERT INTO RuvUser (UserID, UserPower, AuditLevel, CreateID, CreateTime, AuditDeptID, "
               "ManageDeptID) VALUES (?,?,?,901,'2026-08-20 09:00:00',?,?)"),
           {u.id, QString::fromUtf8(u.power), u.level, u.auditDept, u.manageDept});
  // Subjects: 1 语文, 2 数学, 3 英语; grades 7 to 9 (七年级 to 九年级).
  const qint64 pairs[][4] = {{101, 2, 7, 0}, {101, 2, 8, 0}, {102, 1, 8, 0}, {105, 3, 9, 0},
                             {201, 2, 7, 0}, {201, 2, 7, 1}, {201, 1, 8, 1}, {301, 2, 7, 1}};
  // Each row is teacher, subject, grade and kind. Teacher 201 has subject 2 in grade 7 twice, once
  // taught and once audited; Kind is part of the unique key, so both fit.
  for (const auto& p : pairs)
    s.Exec(
        QStringLiteral("INSERT INTO RuvTeacherPair (TeacherID, SubjectID, GradeID, Kind) VALUES (?,?,?,?)"),
        {p[0], p[1], p[2], p[3]});
}

// ID 0 stands for no department and gives an empty text without a query; an unknown ID gives an
// empty text as well.
QString DeptName(TStore& s, qint64 id) {
  return id > 0 ? s.Scalar(QStringLiteral("SELECT Name FROM Dept WHERE ID = ?"), {id}).toString() : QString();
}

// Reads the pairs of all given users in one query. Each entry carries its TeacherID, so a caller
// that asked for several users can still tell them apart.
Json Pairs(TStore& s, const QList<qint64>& users, int kind) {
  Json arr = Json::array();
  if (users.isEmpty()) return arr;
  QVariantList params = Variants(users);
  // The kind goes after the IDs because its question mark comes last in the statement.
  params << kind;
  const TRows rows =
      s.Query(QStringLiteral("SELECT TeacherID, SubjectID, GradeID FROM RuvTeacherPair WHERE TeacherID "
                             "IN (%1) AND Kind = ? ORDER BY TeacherID, GradeID, SubjectID")
                  .arg(Placeholders(users.size())),
              params);
  for (const TRow& r : rows) {
    Json e = Json::object();
    e["TeacherID"] = r.value("TeacherID").toLongLong();
    e["SubjectID"] = r.value("SubjectID").toLongLong();
    e["GradeID"] = r.value("GradeID").toLongLong();
    arr.push_back(std::move(e));
  }
  return arr;
}

// The inner join limits this select to enrolled accounts. The two left joins keep a user whose
// department or creator has no row, with an empty name. Callers append conditions that rely on the
// aliases u, r, d and c.
const QString kUserSelect = QStringLiteral(
    "SELECT u.ID AS UserID, u.Name, u.RealName, u.DeptID, d.Name AS DeptName, u.UserSex, u.IdentityCode, "
    "u.Mobile, "
    "u.WorkingPhone, u.HomePhone, u.Mail, u.QQ, r.UserPower, r.AuditLevel, r.CreateID, r.CreateTime, "
    "r.AuditDeptID, "
    "r.ManageDeptID, c.RealName AS CreateName FROM RuvUser r JOIN User u ON u.ID = r.UserID "
    "LEFT JOIN Dept d ON d.ID = u.DeptID LEFT JOIN User c ON c.ID = r.CreateID");

// The "userInfo" object of one user; the password member is always empty.
Json UserInfoJson(TStore& s, const TRow& r) {
  Json u = Json::object();
  u["UserID"] = r.value("UserID").toLongLong();
  u["TrueName"] = qjson::Str(r.value("RealName").toString());
  u["UserName"] = qjson::Str(r.value("Name").toString());
  u["Password"] = "";
  u["UserPower"] = qjson::Str(r.value("UserPower").toString());
  u["AuditLevel"] = r.value("AuditLevel").toLongLong();
  u["CreateID"] = r.value("CreateID").toLongLong();
  u["CreateName"] = qjson::Str(r.value("CreateName").toString());
  u["CreateTime"] = qjson::Str(r.value("CreateTime").toString());
  u["AuditDeptID"] = r.value("AuditDeptID").toLongLong();
  u["ManageDeptID"] = r.value("ManageDeptID").toLongLong();
  // The creator's name arrives with the row through the join, whereas each of these two names
  // takes a query of its own.
  u["AuditDeptName"] = qjson::Str(DeptName(s, r.value("AuditDeptID").toLongLong()));
  u["ManageDeptName"] = qjson::Str(DeptName(s, r.value("ManageDeptID").toLongLong()));
  return u;
}

const QString kNoRight = QStringLiteral("无权查看或修改其他用户的信息。");
const QString kNotSysAdmin = QStringLiteral("只有系统管理员才能执行此操作。");

// The length is tested before the index, so an empty power text gives false.
bool IsSysAdmin(TStore& s, qint64 userId) {
  const QString p = UserPower(s, userId);
  return p.size() >= 4 && p[3] == QLatin1Char('1');
}

// The convention of all these guards: a value is the finished refusal for the caller to return,
// nothing means go on. Here the caller has to pass RequireAdmin first and then hold the fourth
// flag.
std::optional<Json> RequireSysAdmin(const TCall& call) {
  if (auto denied = RequireAdmin(call)) return denied;
  if (IsSysAdmin(call.ctx->store, call.userId)) return std::nullopt;
  return RuvFail(kNotSysAdmin, QStringLiteral("Forbidden"));
}

// The user itself, or an administrator whose departments hold the user; the refusal, or nothing.
std::optional<Json> RefuseRead(const TCall& call, qint64 id) {
  TStore& s = call.ctx->store;
  // The own record needs no rights at all, so this comes before the administrator test that would
  // turn a plain teacher away.
  if (id == call.userId) return std::nullopt;
  if (!IsAdmin(s, call.userId)) return RuvFail(kNoRight, QStringLiteral("Forbidden"));
  if (!UserInScope(s, AdminScope(s, call.userId), id))
    return RuvFail(kOutOfScope, QStringLiteral("Forbidden"));
  return std::nullopt;
}

Json GetRuvUserInfo(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 id = IntMember(call.body, "UserID");
  if (auto refused = RefuseRead(call, id)) return *refused;
  const TRows rows = s.Query(kUserSelect + QStringLiteral(" WHERE r.UserID = ?"), {id});
  Json reply = RuvOk();
  // An account may lie in the administrator's scope without being enrolled. It finds no row here,
  // and userInfo is then an empty string instead of an object, in a reply that still reports
  // success.
  reply["userInfo"] = rows.isEmpty() ? Json("") : UserInfoJson(s, rows.first());
  reply["InfoList"] = Pairs(s, {id}, 0);
  reply["AuditInfoList"] = Pairs(s, {id}, 1);
  return reply;
}

// The settings text is the signed-in user's own.
Json GetRuvUserConfig(TCall& call) {
  // The UserID sent must be the signed-in one, so the query below can use the session's own ID. A
  // user without a RuvUser row gets an empty text.
  if (IntMember(call.body, "UserID") != call.userId) return RuvFail(kNoRight, QStringLiteral("Forbidden"));
  Json reply = RuvOk();
  reply["Config"] = qjson::Str(
      call.ctx->store.Scalar(QStringLiteral("SELECT Config FROM RuvUser WHERE UserID = ?"), {call.userId})
          .toString());
  return reply;
}

Json UpdateRuvUserConfig(TCall& call) {
  if (IntMember(call.body, "UserID") != call.userId) return RuvFail(kNoRight, QStringLiteral("Forbidden"));
  TStore& s = call.ctx->store;
  // An UPDATE that matches no row still succeeds, so without this test a user who is not enrolled
  // would be told the text was saved.
  if (!s.Scalar(QStringLiteral("SELECT UserID FROM RuvUser WHERE UserID = ?"), {call.userId}).isValid())
    return RuvFail(QStringLiteral("该用户不是备课用户。"));
  const bool ok = s.Exec(QStringLiteral("UPDATE RuvUser SET Config = ? WHERE UserID = ?"),
                         {qjson::Text(call.body, "Config"), call.userId});
  return Result("updateResult", ok);
}

// Users matching a name part and a department (with everything below it; 0: all).
struct TUserFilter {
  // The condition that is always true lets every filter simply append " AND ...". Values bind by
  // position, so each filter must add its values in the same step and order as its question marks.
  QString where = QStringLiteral(" WHERE 1 = 1");
  QVariantList params;
  // Finds the part anywhere in the column. With instr, "%" and "_" are ordinary characters, which
  // they would not be with LIKE. The column name becomes part of the SQL text, so it has to be a
  // constant from the code.
  void Name(const QString& part, const char* column) {
    if (part.isEmpty()) return;
    where += QStringLiteral(" AND instr(%1, ?) > 0").arg(QLatin1String(column));
    params << part;
  }
  // With 0 nothing is added and all departments stay in. A department whose subtree comes out
  // empty goes on to In and matches nobody.
  void Dept(TStore& s, qint64 dept) {
    if (dept <= 0) return;
    In(DeptSubtree(s, dept));
  }
  // An empty list means nobody, not everybody; leaving the condition out would show an
  // administrator without departments every user.
  void In(const QList<qint64>& ids) {
    if (ids.isEmpty()) {
      where += QStringLiteral(" AND 0");
      return;
    }
    where += QStringLiteral(" AND u.DeptID IN (%1)").arg(Placeholders(ids.size()));
    params += Variants(ids);
  }
};

// The administrator's lists answer only users of the departments it manages: the asked department
// (0: all of them) must lie there. The refusal, or nothing.
std::optional<Json> ScopedDept(const TCall& call, TUserFilter& f) {
  // For an administrator whose scope is 11, 111 and 112: asking for 111 lists that subtree, asking
  // for 12 is refused, and asking for 0 lists all three.
  TStore& s = call.ctx->store;
  const QList<qint64> scope = AdminScope(s, call.userId);
  const qint64 dept = IntMember(call.body, "DeptID");
  if (dept > 0 && !scope.contains(dept)) return RuvFail(kDeptOutOfScope, QStringLiteral("Forbidden"));
  if (dept > 0)
    f.Dept(s, dept);
  else
    f.In(scope);
  return std::nullopt;
}

// Rounds up: 21 records at 10 a page give (21 + 9) / 10 = 3 pages, and 0 records give 0. Without a
// page size everything is one page, if there is anything.
int PageCount(int records, int size) {
  return size > 0 ? (records + size - 1) / size : (records > 0 ? 1 : 0);
}

// Pages count from 1, and a lower index means the first page: size 10 and index 3 give LIMIT 10
// OFFSET 20. The product is taken in 64 bits, so a large index does not overflow. Without a size
// there is no limit.
QString Page(int size, int index) {
  if (size <= 0) return QString();
  return QStringLiteral(" LIMIT %1 OFFSET %2").arg(size).arg(qint64(std::max(index, 1) - 1) * size);
}

Json GetRuvUserList(TCall& call) {
  if (auto denied = RequireAdmin(call)) return *denied;
  TStore& s = call.ctx->store;
  TUserFilter f;
  f.Name(qjson::Text(call.body, "userName"), "u.RealName");
  if (auto refused = ScopedDept(call, f)) return *refused;
  const qint64 subject = IntMember(call.body, "SubjectID"), grade = IntMember(call.body, "GradeID");
  // Subject and grade have to be met by the same taught pair, not by two different ones. A value
  // of 0 leaves its side open, so IsSet 1 alone asks for any taught pair. Each value is bound
  // twice, once for the test against 0 and once for the comparison.
  if (subject > 0 || grade > 0 || IntMember(call.body, "IsSet") == 1) {
    f.where += QStringLiteral(
        " AND EXISTS (SELECT 1 FROM RuvTeacherPair p WHERE p.TeacherID = u.ID AND p.Kind = 0"
        " AND (? <= 0 OR p.SubjectID = ?) AND (? <= 0 OR p.GradeID = ?))");
    f.params << subject << subject << grade << grade;
  }
  const int size = int(IntMember(call.body, "PageSize")), index = int(IntMember(call.body, "PageIndex"));
  // Counts over the very select and filters that fetch the rows, so the total always fits the
  // pages.
  const int records =
      s.Scalar(QStringLiteral("SELECT count(*) FROM (%1%2)").arg(kUserSelect, f.where), f.params).toInt();
  // The fixed order by ID keeps users from showing up on two pages or on none. An index past the
  // last page gives an empty list.
  const TRows rows =
      s.Query(kUserSelect + f.where + QStringLiteral(" ORDER BY u.ID") + Page(size, index), f.params);
  Json list = Json::array();
  QList<qint64> ids;
  for (const TRow& r : rows) {
    list.push_back(UserInfoJson(s, r));
    // Collected so that the two pair lists in the reply cover just the users of this page.
    ids << r.value("UserID").toLongLong();
  }
  Json reply = RuvOk();
  reply["PageIndex"] = std::max(index, 1);
  reply["PageCount"] = PageCount(records, size);
  reply["PageSize"] = size;
  reply["RecordCounts"] = records;
  reply["userList"] = list;
  reply["InfoList"] = Pairs(s, ids, 0);
  reply["AuditInfoList"] = Pairs(s, ids, 1);
  return reply;
}

// The administration list, with its own member names; a user without pairs gets null ranges.
Json GetRuvUserInfoList(TCall& call) {
  if (auto denied = RequireAdmin(call)) return *denied;
  TStore& s = call.ctx->store;
  TUserFilter f;
  f.Name(qjson::Text(call.body, "TeacherName"), "u.RealName");
  if (auto refused = ScopedDept(call, f)) return *refused;
  // Size and index come under other names here than in GetRuvUserList but work the same way.
  const int size = int(IntMember(call.body, "Rows")), index = int(IntMember(call.body, "Page"));
  const int records =
      s.Scalar(QStringLiteral("SELECT count(*) FROM (%1%2)").arg(kUserSelect, f.where), f.params).toInt();
  const TRows rows =
      s.Query(kUserSelect + f.where + QStringLiteral(" ORDER BY u.ID") + Page(size, index), f.params);
  Json list = Json::array();
  for (const TRow& r : rows) {
    const qint64 id = r.value("UserID").toLongLong();
    Json u = Json::object();
    u["UserID"] = id;
    u["TrueName"] = qjson::Str(r.value("RealName").toString());
    u["UserName"] = qjson::Str(r.value("Name").toString());
    u["DeptID"] = r.value("DeptID").toLongLong();
    u["DeptName"] = qjson::Str(r.value("DeptName").toString());
    u["UserPower"] = qjson::Str(r.value("UserPower").toString());
    u["AuditLevel"] = r.value("AuditLevel").toLongLong();
    u["CreateID"] = r.value("CreateID").toLongLong();
    u["CreateUserName"] = qjson::Str(r.value("CreateName").toString());
    u["CreateTime"] = qjson::Str(r.value("CreateTime").toString());
    u["AuditDeptID"] = r.value("AuditDeptID").toLongLong();
    u["AuditDeptName"] = qjson::Str(DeptName(s, r.value("AuditDeptID").toLongLong()));
    u["ManageDeptID"] = r.value("ManageDeptID").toLongLong();
    u["ManageDeptName"] = qjson::Str(DeptName(s, r.value("ManageDeptID").toLongLong()));
    // The sign-in name serves as the code as well; GetQovUserList does the same.
    u["UserCode"] = qjson::Str(r.value("Name").toString());
    u["UserSex"] = qjson::Str(r.value("UserSex").toString());
    u["UserType"] = "1";
    u["IdentityCode"] = qjson::Str(r.value("IdentityCode").toString());
    u["MobilePhone"] = qjson::Str(r.value("Mobile").toString());
    u["WorkPhone"] = qjson::Str(r.value("WorkingPhone").toString());
    u["HomePhone"] = qjson::Str(r.value("HomePhone").toString());
    u["Email"] = qjson::Str(r.value("Mail").toString());
    u["QQ"] = qjson::Str(r.value("QQ").toString());
    u["UserTitle"] = "";
    u["DefaultState"] = 0;
    // RuvUser keeps no record of changes, so creator and creation time are sent again in the
    // update members.
    u["UpdateUser"] = r.value("CreateID").toLongLong();
    u["UpdateTime"] = qjson::Str(r.value("CreateTime").toString());
    // The pairs are nested in each user here, at the cost of two queries per row, while
    // GetRuvUserList sends them as separate lists beside the users.
    const Json teach = Pairs(s, {id}, 0), audit = Pairs(s, {id}, 1);
    u["TeacherInfoList"] = teach.empty() ? Json() : teach;
    u["AuditrangeInfoList"] = audit.empty() ? Json() : audit;
    list.push_back(std::move(u));
  }
  Json reply = RuvOk();
  reply["PageCount"] = PageCount(records, size);
  reply["RecordCounts"] = records;
  reply["UserList"] = list;
  return reply;
}

// Platform accounts of a department (and below) that are not enrolled yet, within the caller's
// own departments.
Json GetPlatformUser(TCall& call) {
  if (auto denied = RequireSysAdmin(call)) return *denied;
  TStore& s = call.ctx->store;
  TUserFilter f;
  f.Name(qjson::Text(call.body, "UserName"), "u.RealName");
  // This filter and the scope filter below both apply, so the result is their overlap. A
  // department outside the caller's scope therefore gives an empty list, not the refusal
  // ScopedDept would return.
  f.Dept(s, IntMember(call.body, "DeptID"));
  const QList<qint64> scope = AdminScope(s, call.userId);
  f.where += scope.isEmpty() ? QStringLiteral(" AND 0")
                             : QStringLiteral(" AND u.DeptID IN (%1)").arg(Placeholders(scope.size()));
  // The values follow the order in which the conditions were added: name part, asked department,
  // scope.
  f.params += Variants(scope);
  // Reads User directly, because kUserSelect joins RuvUser and would drop the very accounts wanted
  // here. It keeps the alias u, which the filter's conditions name.
  const TRows rows =
      s.Query(QStringLiteral("SELECT u.ID, u.DeptID, u.Name, u.RealName FROM User u") + f.where +
                  QStringLiteral(" AND u.ID NOT IN (SELECT UserID FROM RuvUser) ORDER BY u.ID"),
              f.params);
  Json list = Json::array();
  for (const TRow& r : rows) {
    Json u = Json::object();
    u["UserID"] = r.value("ID").toLongLong();
    u["DeptID"] = r.value("DeptID").toLongLong();
    u["UserName"] = qjson::Str(r.value("Name").toString());
    u["TrueName"] = qjson::Str(r.value("RealName").toString());
    list.push_back(std::move(u));
  }
  Json reply = RuvOk();
  reply["userList"] = list;
  return reply;
}

// Lists the accounts of the scope whether or not they are enrolled, as RuvUser takes no part in
// the query.
Json GetQovUserList(TCall& call) {
  if (auto denied = RequireAdmin(call)) return *denied;
  TStore& s = call.ctx->store;
  TUserFilter f;
  if (auto refused = ScopedDept(call, f)) return *refused;
  const TRows rows =
      s.Query(QStringLiteral("SELECT u.*, d.Name AS DeptName FROM User u LEFT JOIN Dept d ON d.ID = "
                             "u.DeptID") +
                  f.where + QStringLiteral(" ORDER BY u.ID"),
              f.params);
  Json list = Json::array();
  // The query fetches every account column, salt and hash included, so the reply is put together
  // member by member and never from the whole row.
  for (const TRow& r : rows) {
    Json u = Json::object();
    u["ID"] = r.value("ID").toLongLong();
    u["DeptID"] = r.value("DeptID").toLongLong();
    u["Name"] = qjson::Str(r.value("Name").toString());
    u["UserCode"] = qjson::Str(r.value("Name").toString());
    u["RealName"] = qjson::Str(r.value("RealName").toString());
    // For these the reply's member names are the same as the column names.
    for (const char* c : {"UserSex", "IdentityCode", "Mobile", "WorkingPhone", "HomePhone", "Mail", "QQ"})
      u[c] = qjson::Str(r.value(QLatin1String(c)).toString());
    u["UserType"] = "1";
    u["UserState"] = true;
    u["UserTitle"] = "";
    u["DefaultState"] = 0;
    u["UpdateUser"] = 0;
    u["UpdateTime"] = "";
    u["UserPasswd"] = "";
    u["DeptName"] = qjson::Str(r.value("DeptName").toString());
    u["ISRuv"] = true;  // the client decides this itself
    list.push_back(std::move(u));
  }
  Json reply = RuvOk();
  reply["userList"] = list;
  return reply;
}

const QString kBadPower = QStringLiteral("用户角色无效。");

// A match guarantees the four flags, so code that has passed this test may index 1 to 3.
bool ValidPower(const QString& p) {
  static const QRegularExpression form(QStringLiteral("^[01]{4}$"));
  return form.match(p).hasMatch();
}

// One role set as it is stored: a user who is no reviewer has no level and no audit department,
// one who is no administrator no managed department.
struct TRoles {
  QString power;
  qint64 level = 0, auditDept = 0, manageDept = 0;
};

// Brings the members into the form they are stored in, so that SameRoles can compare them field by
// field. RefuseRoles has to judge the result before it is written.
TRoles ReadRoles(const Json& j) {
  TRoles r{qjson::Text(j, "UserPower"), IntMember(j, "AuditLevel"), IntMember(j, "AuditDeptID"),
           IntMember(j, "ManageDeptID")};
  // A malformed text goes back as it came, since the flags below could not be indexed; RefuseRoles
  // then names the error.
  if (!ValidPower(r.power)) return r;
  // "1000" sent with level 4 and audit department 11 becomes level 0 and department 0.
  if (r.power[1] != QLatin1Char('1')) r.level = r.auditDept = 0;
  if (r.power[2] != QLatin1Char('1')) r.manageDept = 0;
  return r;
}

// Why the acting administrator may not give this role set, or nothing. oldPower is the user's
// current one ("" for a new user): only a system administrator grants or takes the fourth flag.
std::optional<Json> RefuseRoles(const TCall& call, const QList<qint64>& scope, const TRoles& r,
                                const QString& oldPower) {
  // This has to stay first, since all that follows indexes the flags.
  if (!ValidPower(r.power)) return RuvFail(kBadPower);
  if (r.power == QLatin1String("0000")) return RuvFail(QStringLiteral("用户权限不能全为空。"));
  const bool reviewer = r.power[1] == QLatin1Char('1'), admin = r.power[2] == QLatin1Char('1');
  // ReadRoles has already cleared the level and department of anyone who is no reviewer, so both
  // are demanded only where the flag is set.
  if (reviewer && (r.level < 3 || r.level > 5 || r.auditDept <= 0))
    return RuvFail(QStringLiteral("审核员需要审核级别和审核部门。"));
  if (admin && r.manageDept <= 0) return RuvFail(QStringLiteral("管理员需要管理部门。"));
  if ((reviewer && !scope.contains(r.auditDept)) || (admin && !scope.contains(r.manageDept)))
    return RuvFail(kDeptOutOfScope, QStringLiteral("Forbidden"));
  // The level of the granting administrator's own scope caps the review level it gives: a school's
  // administrator names school reviewers, a county's up to county reviewers.
  if (reviewer) {
    // The first ID of the scope stands for the whole scope, so this relies on the order in which
    // AdminScope lists the departments. An empty scope gives 0 and thereby refuses every level.
    const qint64 top = scope.isEmpty() ? 0
                                       : call.ctx->store
                                             .Scalar(QStringLiteral("SELECT DeptType FROM Dept WHERE ID = ?"),
                                                     {scope.first()})
                                             .toLongLong();
    // Under a county, type 4, levels 3 and 4 pass and 5 is refused. A province office has type 6,
    // which is cut to the highest review level, 5.
    if (r.level > qMin<qint64>(top, 5))
      return RuvFail(QStringLiteral("审核级别不能高于您所管理部门的级别。"), QStringLiteral("Forbidden"));
  }
  // Only a change of the fourth flag needs a system administrator. An ordinary administrator may
  // turn "0011" into "0111" as far as this test goes, but not into "0010".
  const bool wasSys = oldPower.size() >= 4 && oldPower[3] == QLatin1Char('1');
  if ((r.power[3] == QLatin1Char('1')) != wasSys && !IsSysAdmin(call.ctx->store, call.userId))
    return RuvFail(kNotSysAdmin, QStringLiteral("Forbidden"));
  return std::nullopt;
}

// The user's stored role set is the given one.
bool SameRoles(TStore& s, qint64 userId, const TRoles& r) {
  // Expects roles that went through ReadRoles; otherwise a leftover level sent for someone who is
  // no reviewer would look like a change. A user who is not enrolled has no stored set and gives
  // false.
  const TRows rows = s.Query(
      QStringLiteral("SELECT UserPower, AuditLevel, AuditDeptID, ManageDeptID FROM RuvUser WHERE UserID = ?"),
      {userId});
  if (rows.isEmpty()) return false;
  const TRow& o = rows.first();
  return o.value("UserPower").toString() == r.power && o.value("AuditLevel").toLongLong() == r.level &&
         o.value("AuditDeptID").toLongLong() == r.auditDept &&
         o.value("ManageDeptID").toLongLong() == r.manageDept;
}

// One salted hash for every account of a batch request: they all get the same password, and a
// thousand key derivations would hold the store for seconds.
struct TPasswordCache {
  // The cipher text the salt and hash belong to; a different one makes SetPassword derive them
  // anew. An empty hash means that nothing is cached yet.
  QString cipher;
  QByteArray salt, hash;
};

// The password under the string cipher's default key; an empty one leaves the account's as it is.
bool SetPassword(TContext& ctx, qint64 userId, const QString& cipher, TPasswordCache* cache = nullptr) {
  // True here means that nothing went wrong, not that a password was set. Callers that need a new
  // password have to refuse the empty one themselves.
  if (cipher.isEmpty()) return true;
  QByteArray salt, hash;
  if (cache && !cache->hash.isEmpty() && cache->cipher == cipher) {
    salt = cache->salt;
    hash = cache->hash;
  } else {
    const QString plain = DecryptStr(cipher, ctx.keys.DefaultKey);
    // A text that deciphers to nothing fails and leaves the account's password unchanged.
    if (plain.isEmpty()) return false;
    salt = NewSalt();
    hash = PasswordHash(plain, salt);
    if (cache) *cache = TPasswordCache{cipher, salt, hash};
  }
  return ctx.store.Exec(QStringLiteral("UPDATE User SET Salt = ?, Hash = ? WHERE ID = ?"),
                        {salt, hash, userId});
}

// Drops all the user's pairs of one kind and inserts the given ones; the other kind stays as it
// is. A failure can come after the delete, so the callers run this inside a transaction.
bool ReplacePairs(TStore& s, qint64 user, int kind, const Json& pairs) {
  if (!s.Exec(QStringLiteral("DELETE FROM RuvTeacherPair WHERE TeacherID = ? AND Kind = ?"), {user, kind}))
    return false;
  // A missing list is no error: the user simply ends up without pairs of this kind.
  if (!pairs.is_array()) return true;
  for (const Json& p : pairs)
    if (!s.Exec(QStringLiteral("INSERT OR IGNORE INTO RuvTeacherPair (TeacherID, SubjectID, GradeID, Kind) "
                               "VALUES (?,?,?,?)"),
                {user, IntMember(p, "SubjectID"), IntMember(p, "GradeID"), kind}))
      return false;
  return true;
}

// Adds one account as an enrolled user. It does not judge the roles, so RefuseRoles has to have
// passed for the same parameters. The row is written before the password and the pairs, which may
// still fail, so it needs a surrounding transaction.
bool Enrol(TCall& call, const QList<qint64>& scope, qint64 id, const Json& common, const Json& teach,
           const Json& audit, TPasswordCache* cache = nullptr) {
  TStore& s = call.ctx->store;
  if (!UserInScope(s, scope, id)) return false;
  // Refused instead of overwritten, so enrolling somebody twice cannot replace the roles already
  // given.
  if (s.Scalar(QStringLiteral("SELECT UserID FROM RuvUser WHERE UserID = ?"), {id}).isValid()) return false;
  const TRoles r = ReadRoles(common);
  if (!s.Exec(QStringLiteral(
                  "INSERT INTO RuvUser (UserID, UserPower, AuditLevel, CreateID, CreateTime, AuditDeptID, "
                  "ManageDeptID) VALUES (?,?,?,?,?,?,?)"),
              {id, r.power, r.level, call.userId, Now(), r.auditDept, r.manageDept}))
    return false;
  // Stops at the first failure. With an empty password the account keeps the one it has on the
  // platform.
  return SetPassword(*call.ctx, id, qjson::Text(common, "Password"), cache) &&
         ReplacePairs(s, id, 0, teach) && ReplacePairs(s, id, 1, audit);
}

Json CreateRuvUser(TCall& call) {
  if (auto denied = RequireSysAdmin(call)) return *denied;
  const QList<qint64> scope = AdminScope(call.ctx->store, call.userId);
  // The empty text stands for a new user without flags, so giving the fourth flag counts as a
  // change.
  if (auto refused = RefuseRoles(call, scope, ReadRoles(call.body), QString())) return *refused;
  const qint64 id = IntMember(call.body, "UserID");
  bool ok = false;
  // The assignment inside the return gives the outcome both to the transaction and to the code
  // after it. The null values mean that the new user starts without pairs.
  call.ctx->store.Transaction([&] { return ok = Enrol(call, scope, id, call.body, Json(), Json()); });
  if (!ok) return RuvFail(QStringLiteral("该账号不存在或已是备课用户。"));
  return Result("updateResult", true);
}

Json CreateRuvUserList(TCall& call) {
  if (auto denied = RequireSysAdmin(call)) return *denied;
  const Json& users = qjson::Member(call.body, "UserList");
  const Json& common = qjson::Member(call.body, "CommonParam");
  // The shared parameters come as an array of which only the first element is used, so its
  // presence and type are tested before it is indexed.
  if (!users.is_array() || !common.is_array() || common.empty() || !common[0].is_object())
    return RuvFail(kBadPower);
  const QList<qint64> scope = AdminScope(call.ctx->store, call.userId);
  if (auto refused = RefuseRoles(call, scope, ReadRoles(common[0]), QString())) return *refused;
  bool ok = false;
  TPasswordCache cache;
  call.ctx->store.Transaction([&] {
    // All users get the same roles, pairs and password. The first one that cannot be enrolled ends
    // the loop and fails the whole request.
    for (const Json& u : users)
      if (!Enrol(call, scope, IntMember(u, "UserID"), common[0], qjson::Member(call.body, "TeacherInfoList"),
                 qjson::Member(call.body, "AuditrangeInfoList"), &cache))
        return ok = false;
    return ok = true;
  });
  if (!ok) return RuvFail(QStringLiteral("有账号不存在、不在管理范围内或已是备课用户，未添加任何用户。"));
  return Result("updateResult", true);
}

Json UpdateRuvUserList(TCall& call) {
  if (auto denied = RequireAdmin(call)) return *denied;
  const auto ids = IdArray(call.body, "UserIDList");
  if (!ids) return RuvFail(kBadPower);
  TStore& s = call.ctx->store;
  const QList<qint64> scope = AdminScope(s, call.userId);
  const TRoles r = ReadRoles(call.body);
  // All IDs are checked before the first write, so a refusal for the last one leaves the earlier
  // ones untouched. The roles are judged anew for every user, because the rule on the fourth flag
  // depends on what each holds now.
  for (qint64 id : *ids) {
    // Nobody raises (or otherwise changes) its own rights: its roles and levels, and the pairs it
    // reviews and teaches, which decide what it sees and decides.
    if (id == call.userId &&
        (!SameRoles(s, id, r) ||
         AskedPairs(qjson::Member(call.body, "TeacherInfoList")) != HeldPairs(s, id, 0) ||
         AskedPairs(qjson::Member(call.body, "AuditrangeInfoList")) != HeldPairs(s, id, 1)))
      return RuvFail(kOwnRights, QStringLiteral("Forbidden"));
    if (auto refused = RefuseActOn(s, call.userId, scope, id)) return *refused;
    if (auto refused = RefuseRoles(call, scope, r, UserPower(s, id))) return *refused;
  }
  bool ok = false;
  s.Transaction([&] {
    for (qint64 id : *ids) {
      // Needed because an UPDATE for an ID that is not enrolled changes nothing and still
      // succeeds; ReplacePairs would then write pairs for somebody who is no user.
      if (!s.Scalar(QStringLiteral("SELECT UserID FROM RuvUser WHERE UserID = ?"), {id}).isValid())
        return ok = false;
      if (!s.Exec(QStringLiteral(
                      "UPDATE RuvUser SET UserPower = ?, AuditLevel = ?, AuditDeptID = ?, ManageDeptID = ? "
                      "WHERE UserID = ?"),
                  {r.power, r.level, r.auditDept, r.manageDept, id}) ||
          !ReplacePairs(s, id, 0, qjson::Member(call.body, "TeacherInfoList")) ||
          !ReplacePairs(s, id, 1, qjson::Member(call.body, "AuditrangeInfoList")))
        return ok = false;
    }
    return ok = true;
  });
  if (!ok) return RuvFail(QStringLiteral("有用户不存在，未修改任何用户。"));
  return Result("updateResult", true);
}

const QString kNoAccount = QStringLiteral("用户不存在。");
const QString kEmptyPassword = QStringLiteral("新密码不能为空。");

Json RevertPwd(TCall& call) {
  TStore& s = call.ctx->store;
  // The account is found by its sign-in name, and the rights are then judged by the ID that
  // belongs to it.
  const QVariant id =
      s.Scalar(QStringLiteral("SELECT ID FROM User WHERE Name = ?"), {qjson::Text(call.body, "UserName")});
  if (!id.isValid()) return RuvFail(kNoAccount);
  if (id.toLongLong() != call.userId) {
    if (!IsAdmin(s, call.userId)) return RuvFail(kNoRight, QStringLiteral("Forbidden"));
    if (auto refused = RefuseActOn(s, call.userId, AdminScope(s, call.userId), id.toLongLong()))
      return *refused;
  }
  // SetPassword takes an empty text as nothing to do and reports success, so it has to be refused
  // before the call.
  if (qjson::Text(call.body, "Password").isEmpty()) return RuvFail(kEmptyPassword);
  return Result("updateResult", SetPassword(*call.ctx, id.toLongLong(), qjson::Text(call.body, "Password")));
}

// Without a sign-in: only right after that account's security answer was checked, and once.
Json RevertPwdNoAuthr(TCall& call) {
  TStore& s = call.ctx->store;
  const QString name = qjson::Text(call.body, "UserName");
  const QVariant id = s.Scalar(QStringLiteral("SELECT ID FROM User WHERE Name = ?"), {name});
  if (!id.isValid()) return RuvFail(kNoAccount);
  if (qjson::Text(call.body, "Password").isEmpty()) return RuvFail(kEmptyPassword);
  // Comes after the other tests because it uses the check up: a request with an unknown name or an
  // empty password leaves it for the next attempt.
  if (!TakeAnswerCheck(id.toLongLong()))
    return RuvFail(QStringLiteral("请先正确回答密保问题。"), QStringLiteral("Forbidden"));
  return Result("updateResult", SetPassword(*call.ctx, id.toLongLong(), qjson::Text(call.body, "Password")));
}

// Ends the enrolment only. The platform account stays in User with its password, and
// GetPlatformUser lists it again.
bool Unenrol(TStore& s, qint64 id) {
  return s.Exec(QStringLiteral("DELETE FROM RuvTeacherPair WHERE TeacherID = ?"), {id}) &&
         s.Exec(QStringLiteral("DELETE FROM RuvUser WHERE UserID = ?"), {id});
}

Json DeleteRuvUser(TCall& call) {
  if (auto denied = RequireSysAdmin(call)) return *denied;
  // The member is spelled "userID" here, unlike the "UserID" of the other calls.
  const qint64 id = IntMember(call.body, "userID");
  TStore& s = call.ctx->store;
  if (id == call.userId) return RuvFail(QStringLiteral("不能删除自己。"));
  if (!s.Scalar(QStringLiteral("SELECT UserID FROM RuvUser WHERE UserID = ?"), {id}).isValid())
    return RuvFail(kNoAccount);
  if (!UserInScope(s, AdminScope(s, call.userId), id))
    return RuvFail(kOutOfScope, QStringLiteral("Forbidden"));
  return Result("updateResult", Unenrol(s, id));
}

Json DeleteRuvUserList(TCall& call) {
  if (auto denied = RequireSysAdmin(call)) return *denied;
  const auto ids = IdArray(call.body, "userList");
  if (!ids) return RuvFail(QStringLiteral("用户列表无效。"), QStringLiteral("BadRequest"));
  // One's own ID anywhere in the list refuses the whole request.
  if (ids->contains(call.userId)) return RuvFail(QStringLiteral("不能删除自己。"));
  TStore& s = call.ctx->store;
  const QList<qint64> scope = AdminScope(s, call.userId);
  // Every ID is tested before the transaction starts, so nothing is removed when one lies outside
  // the scope.
  for (qint64 id : *ids)
    if (!UserInScope(s, scope, id)) return RuvFail(kOutOfScope, QStringLiteral("Forbidden"));
  bool ok = false;
  s.Transaction([&] {
    // An account in scope that is not enrolled counts as done, since its deletes match no row;
    // DeleteRuvUser reports that case as an error.
    for (qint64 id : *ids)
      if (!Unenrol(s, id)) return ok = false;
    return ok = true;
  });
  return Result("updateResult", ok);
}

// Whether another account already has the name.
Json CheckUserName(TCall& call) {
  // The account's own row is left out, so keeping the present name does not count as taken. The
  // result is true when the name is in use.
  const int taken = call.ctx->store
                        .Scalar(QStringLiteral("SELECT count(*) FROM User WHERE Name = ? AND ID <> ?"),
                                {qjson::Text(call.body, "UserName"), IntMember(call.body, "UserID")})
                        .toInt();
  return Result("CheckResult", taken > 0);
}

Json UpdateUserName(TCall& call) {
  const qint64 id = IntMember(call.body, "UserID");
  // Trimmed before the tests, so a name of blanks counts as empty and the comparison uses the text
  // that will be stored.
  const QString name = qjson::Text(call.body, "UserName").trimmed();
  TStore& s = call.ctx->store;
  if (id != call.userId) {
    if (!IsAdmin(s, call.userId)) return RuvFail(kNoRight, QStringLiteral("Forbidden"));
    if (auto refused = RefuseActOn(s, call.userId, AdminScope(s, call.userId), id)) return *refused;
  }
  if (name.isEmpty()) return RuvFail(QStringLiteral("用户名不能为空。"));
  if (s.Scalar(QStringLiteral("SELECT count(*) FROM User WHERE Name = ? AND ID <> ?"), {name, id}).toInt() >
      0)
    return RuvFail(QStringLiteral("该用户名已被使用。"));
  return Result("updateResult", s.Exec(QStringLiteral("UPDATE User SET Name = ? WHERE ID = ?"), {name, id}));
}

// Builds the reply for all the department lists, under the member name given. The order of the IDs
// is kept, and an ID without a row is skipped.
Json DeptRows(TStore& s, const QList<qint64>& ids, bool withLevel, const char* member) {
  Json list = Json::array();
  for (qint64 id : ids) {
    const TRows rows =
        s.Query(QStringLiteral("SELECT ID, ParentID, Name, DeptType FROM Dept WHERE ID = ?"), {id});
    if (rows.isEmpty()) continue;
    const TRow& r = rows.first();
    // Leaves only types 3 to 5, so a province office of type 6 is missing from lists with levels.
    // The type is then sent as ShareLevel.
    if (withLevel && (r.value("DeptType").toInt() < 3 || r.value("DeptType").toInt() > 5)) continue;
    Json d = Json::object();
    d["DeptID"] = id;
    d["DeptName"] = qjson::Str(r.value("Name").toString());
    d["ParentId"] = r.value("ParentID").toLongLong();
    if (withLevel) d["ShareLevel"] = r.value("DeptType").toLongLong();
    list.push_back(std::move(d));
  }
  Json reply = RuvOk();
  reply[member] = list;
  return reply;
}

Json GetDeptList(TCall& call) {
  TStore& s = call.ctx->store;
  // Includes departments of every type, so no ShareLevel is sent.
  return DeptRows(s, DeptSubtree(s, IntMember(call.body, "DeptID")), false, "deptList");
}

// The organisations the caller may invite from; with the whole tree offered, its top is marked
// by the parent -1.
Json GetInviterDeptList(TCall& call) {
  TStore& s = call.ctx->store;
  // An organisation that does not exist gives an empty tree.
  const QList<qint64> asked = DeptSubtree(s, IntMember(call.body, "DeptID"));
  // The asked department only decides between an empty list and a full one; the entries come from
  // the caller's invitation scope, not from the asked subtree.
  Json reply =
      DeptRows(s, asked.isEmpty() ? asked : invitescope::InviteDepts(s, call.userId), false, "deptList");
  // With the parameter off, a root such as department 100 goes out with parent -1 instead of 0;
  // with it on, the parents stay as stored.
  if (!invitescope::ParamOn(s, "InviterTeacher_Dept"))
    for (Json& d : reply["deptList"])
      if (qjson::Int(d, "ParentId") == 0) d["ParentId"] = -1;
  return reply;
}

// Teachers below a department who can be invited to a package (InviteScope.h says who).
Json GetInviterTeacherList(TCall& call) {
  TStore& s = call.ctx->store;
  const QList<qint64> ids = invitescope::InviteCandidates(
      s, call.userId, IntMember(call.body, "PackageID"), IntMember(call.body, "DeptID"),
      qjson::Text(call.body, "TrueName"), IntMember(call.body, "SubjectID"), IntMember(call.body, "GradeID"));
  Json list = Json::array();
  // Candidates are read back through kUserSelect, so only enrolled ones appear, sorted by ID
  // whatever order they came in.
  if (!ids.isEmpty()) {
    const TRows rows = s.Query(
        kUserSelect + QStringLiteral(" WHERE u.ID IN (%1) ORDER BY u.ID").arg(Placeholders(ids.size())),
        Variants(ids));
    for (const TRow& r : rows) {
      Json u = Json::object();
      u["UserID"] = r.value("UserID").toLongLong();
      u["DeptID"] = r.value("DeptID").toLongLong();
      u["DeptName"] = qjson::Str(r.value("DeptName").toString());
      u["UserName"] = qjson::Str(r.value("Name").toString());
      u["TrueName"] = qjson::Str(r.value("RealName").toString());
      list.push_back(std::move(u));
    }
  }
  Json reply = RuvOk();
  reply["InviterTeacherList"] = list;
  return reply;
}

// The school, county and city above the user's department.
Json GetUserDepts(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 user = IntMember(call.body, "UserID");
  const QVariant dept = s.Scalar(QStringLiteral("SELECT DeptID FROM User WHERE ID = ?"), {user});
  Json reply = RuvOk();
  // An unknown user gets an empty string in place of the object, and the reply still reports
  // success.
  if (!dept.isValid()) {
    reply["UserDepts"] = "";
    return reply;
  }
  Json d = Json::object();
  d["UserID"] = user;
  QHash<int, QPair<qint64, QString>> byLevel;
  qint64 id = dept.toLongLong();
  // Climbs from the user's department towards the root and notes each one under its type; from 121
  // in the demo tree it goes to 12 and then to 1. The limit of 16 steps ends the walk even if
  // parent links form a circle. Should a type occur twice, the upper department replaces the
  // lower.
  for (int guard = 0; id > 0 && guard < 16; ++guard) {
    const TRows rows =
        s.Query(QStringLiteral("SELECT ParentID, Name, DeptType FROM Dept WHERE ID = ?"), {id});
    if (rows.isEmpty()) break;
    byLevel.insert(rows.first().value("DeptType").toInt(), {id, rows.first().value("Name").toString()});
    id = rows.first().value("ParentID").toLongLong();
  }
  const struct {
    int level;
    const char *id, *name;
  } levels[] = {{3, "SchoolID", "SchoolName"}, {4, "CountyID", "CountyName"}, {5, "CityID", "CityName"}};
  // A level the walk did not meet gives ID 0 and an empty name, so all six members are always
  // present.
  for (const auto& l : levels) {
    d[l.id] = byLevel.value(l.level).first;
    d[l.name] = qjson::Str(byLevel.value(l.level).second);
  }
  reply["UserDepts"] = d;
  return reply;
}

Json GetCityAndCountyList(TCall& call) {
  TStore& s = call.ctx->store;
  QList<qint64> ids;
  // The query already picks the types; DeptRows is still asked for levels so that each entry
  // carries its ShareLevel.
  for (const TRow& r : s.Query(QStringLiteral("SELECT ID FROM Dept WHERE DeptType IN (4, 5) ORDER BY ID")))
    ids << r.value("ID").toLongLong();
  return DeptRows(s, ids, true, "CityAndCountyList");
}

// The cities, counties and schools below a department.
Json GetCityCountySchoolList(TCall& call) {
  TStore& s = call.ctx->store;
  // Subtree entries of other types are dropped by DeptRows.
  return DeptRows(s, DeptSubtree(s, IntMember(call.body, "DeptID")), true, "CityCountySchoolList");
}

// Above each route: who may call it, on whose data.
void Routes(TRouter& r) {
  // Puts the common base before each path. SignedIn is the only condition set here for most
  // routes; the narrower rights noted above each one are tested inside its handler, so a new
  // handler has to bring its own guard.
  const auto add = [&](const char* path, TAccess access, THandler h) {
    r.Add(QLatin1String(kRuvBase) + QLatin1String(path), access, std::move(h));
  };
  // itself, or an administrator for a user of its subtree
  add("RuvUser/GetRuvUserInfo", TAccess::SignedIn, GetRuvUserInfo);
  // itself only
  add("RuvUser/GetRuvUserConfig", TAccess::SignedIn, GetRuvUserConfig);
  // itself only
  add("RuvUser/UpdateRuvUserConfig", TAccess::SignedIn, UpdateRuvUserConfig);
  // an administrator: users of its subtree only
  add("RuvUser/GetRuvUserList", TAccess::SignedIn, GetRuvUserList);
  // an administrator: users of its subtree only
  add("RuvUser/GetRuvUserInfoList", TAccess::SignedIn, GetRuvUserInfoList);
  // a system administrator: accounts of its subtree only
  add("RuvUser/GetPlatformUser", TAccess::SignedIn, GetPlatformUser);
  // an administrator: accounts of its subtree only
  add("RuvUser/GetQovUserList", TAccess::SignedIn, GetQovUserList);
  // a system administrator: accounts of its subtree only
  add("RuvUser/CreateRuvUser", TAccess::SignedIn, CreateRuvUser);
  // a system administrator: accounts of its subtree only
  add("RuvUser/CreateRuvUserList", TAccess::SignedIn, CreateRuvUserList);
  // an administrator: users it may act on, departments of its subtree
  add("RuvUser/UpdateRuvUserList", TAccess::SignedIn, UpdateRuvUserList);
  // itself, or an administrator for users it may act on
  add("RuvUser/RevertPwd", TAccess::SignedIn, RevertPwd);
  // anyone: right after that account's answers were checked, once
  add("NoAuthr/RevertPwd", TAccess::Anyone, RevertPwdNoAuthr);
  // a system administrator: users of its subtree, never itself
  add("RuvUser/DeleteRuvUser", TAccess::SignedIn, DeleteRuvUser);
  // a system administrator: users of its subtree, never itself
  add("RuvUser/DeleteRuvUserList", TAccess::SignedIn, DeleteRuvUserList);
  // signed in: whether a name is taken (the rename dialog asks)
  add("RuvUser/CheckUserName", TAccess::SignedIn, CheckUserName);
  // itself, or an administrator for users it may act on
  add("RuvUser/UpdateUserName", TAccess::SignedIn, UpdateUserName);
  // signed in: the organisation tree is public
  add("RuvUser/GetDeptList", TAccess::SignedIn, GetDeptList);
  // signed in: the departments its invitation scope offers
  add("RuvUser/GetInviterDeptList", TAccess::SignedIn, GetInviterDeptList);
  // signed in: the teachers its invitation scope offers
  add("RuvUser/GetInviterTeacherList", TAccess::SignedIn, GetInviterTeacherList);
  // signed in: the school, county and city of a user are public
  add("RuvUser/GetUserDepts", TAccess::SignedIn, GetUserDepts);
  // signed in: the organisation tree is public
  add("RuvUser/GetCityAndCountyList", TAccess::SignedIn, GetCityAndCountyList);
  // signed in: the organisation tree is public
  add("RuvUser/GetCityCountySchoolList", TAccess::SignedIn, GetCityCountySchoolList);
}

// Hands over the tables, the demo data and the routes during static initialisation, before main
// runs; nothing else here refers to those three functions.
const bool kRegistered = RegisterFamily({"Users", 20, &Schema, &Demo, &Routes});

}  // namespace
