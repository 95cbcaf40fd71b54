#pragma once
// Shared pieces of the lesson-preparation task families (lists, editing, participants, sharing,
// favourites, templates, discussion and messages): who the acting user is to a task or package,
// the organisation tree, the share states, and strict reading of ID lists.
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <optional>

#include "Standin.h"

namespace standin::lessonrest {

inline QString Now() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Unread messages older than this many days are overdue: the unread tab and the home page's
// unread counter leave them out alike.
inline constexpr int kOverdueDays = 30;
inline QString OverdueBefore() {
  return QDateTime::currentDateTime().addDays(-kOverdueDays).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Task states of the store: the wire's 0 in progress and -1 stopped, and 1 for a finished task,
// which is a package from then on.
inline constexpr int kInProgress = 0, kStopped = -1, kFinished = 1;
// Invitation states.
inline constexpr int kInvited = 1, kAccepted = 2, kRefused = 3, kRemoved = 4, kQuit = 5;
// Share scopes.
inline constexpr int kTaskScope = 1, kUnshared = 2, kSchool = 3, kCounty = 4, kCity = 5;

// The columns of a node, named as the wire's members.
inline const char* const kNodeColumns[] = {
    "ID",           "ParentID",   "PreparingName", "PreparingComm",  "Creater",     "CreaterName",
    "Master",       "MasterName", "DeptName",      "ResourceKind",   "UsingPhase",  "CreateTime",
    "CommitTime",   "LevelSeq",   "Enabled",       "Subject",        "SubjectName", "Grade",
    "GradeName",    "Chapters",   "ChaptersName",  "PackType",       "ClassHour",   "SharedScope",
    "PreparClass",  "ClassTypes", "CurrencyID",    "ResourceCost",   "VerifyState", "TemplateID",
    "CreateMethod", "SOURCEID",   "RefURL",        "TaskState",      "Pageviews",   "Comments",
    "Collections",  "Score",      "IsChoiced",     "StartShareScope"};

inline Json NodeJson(const TRow& r) {
  Json j = Json::object();
  for (const char* c : kNodeColumns) j[c] = ColumnValue(r.value(QLatin1String(c)));
  j["IsChoiced"] = r.value("IsChoiced").toLongLong() != 0;
  return j;
}

inline TRow Node(TStore& s, qint64 id) {
  const TRows rows = s.Query(QStringLiteral("SELECT * FROM TaskNode WHERE ID = ?"), {id});
  return rows.isEmpty() ? TRow() : rows.first();
}

// The root node of a task or package.
inline TRow Root(TStore& s, qint64 taskId) {
  const TRows rows =
      s.Query(QStringLiteral("SELECT * FROM TaskNode WHERE ID = ? AND ResourceKind = 1"), {taskId});
  return rows.isEmpty() ? TRow() : rows.first();
}

inline QString RealName(TStore& s, qint64 userId) {
  return s.Scalar(QStringLiteral("SELECT RealName FROM User WHERE ID = ?"), {userId}).toString();
}

inline qint64 UserDept(TStore& s, qint64 userId) {
  return s.Scalar(QStringLiteral("SELECT DeptID FROM User WHERE ID = ?"), {userId}).toLongLong();
}

inline QString DeptName(TStore& s, qint64 deptId) {
  return s.Scalar(QStringLiteral("SELECT Name FROM Dept WHERE ID = ?"), {deptId}).toString();
}

inline bool UserExists(TStore& s, qint64 userId) {
  return s.Scalar(QStringLiteral("SELECT ID FROM User WHERE ID = ?"), {userId}).isValid();
}

// True when dept is ancestor or lies below it. Bounded: a damaged chain never loops.
inline bool DeptWithin(TStore& s, qint64 dept, qint64 ancestor) {
  for (int depth = 0; depth < 32 && dept > 0; ++depth) {
    if (dept == ancestor) return true;
    const QVariant parent = s.Scalar(QStringLiteral("SELECT ParentID FROM Dept WHERE ID = ?"), {dept});
    if (!parent.isValid()) return false;
    dept = parent.toLongLong();
  }
  return false;
}

// The department of the given type (3 school, 4 county, 5 city) at or above dept; 0 when none.
inline qint64 DeptOfType(TStore& s, qint64 dept, int type) {
  for (int depth = 0; depth < 32 && dept > 0; ++depth) {
    const TRows rows = s.Query(QStringLiteral("SELECT ParentID, DeptType FROM Dept WHERE ID = ?"), {dept});
    if (rows.isEmpty()) return 0;
    if (rows.first().value("DeptType").toInt() == type) return dept;
    dept = rows.first().value("ParentID").toLongLong();
  }
  return 0;
}

// A reviewer's level (3 school, 4 county, 5 city) and the department it reviews; level 0 for
// anyone else.
struct TReviewer {
  int level = 0;
  qint64 dept = 0;
};
inline TReviewer Reviewer(TStore& s, qint64 userId) {
  // The lesson-preparation entry alone decides: the reviewer flag, the level and the audit
  // department an administrator gave it. Without an entry (never enrolled, or deleted) a user
  // reviews nothing, whatever its platform account says.
  const TRows ruv = s.Query(
      QStringLiteral("SELECT r.UserPower, r.AuditLevel, r.AuditDeptID, u.DeptID FROM RuvUser r JOIN User u "
                     "ON u.ID = r.UserID WHERE r.UserID = ?"),
      {userId});
  if (ruv.isEmpty()) return {};
  const TRow& r = ruv.first();
  const int level = r.value("AuditLevel").toInt();
  if (r.value("UserPower").toString().mid(1, 1) != QLatin1String("1") || level < 3 || level > 5) return {};
  const qint64 dept = r.value("AuditDeptID").toLongLong();
  return {level, dept > 0 ? dept : r.value("DeptID").toLongLong()};
}

// A system administrator of the lesson-preparation roles (the fourth flag).
inline bool IsSystemAdmin(TStore& s, qint64 userId) {
  const QString p =
      s.Scalar(QStringLiteral("SELECT UserPower FROM RuvUser WHERE UserID = ?"), {userId}).toString();
  return p.size() >= 4 && p[3] == QLatin1Char('1');
}

// An administrator or a system administrator (third or fourth flag).
inline bool IsAnyAdmin(TStore& s, qint64 userId) {
  const QString p =
      s.Scalar(QStringLiteral("SELECT UserPower FROM RuvUser WHERE UserID = ?"), {userId}).toString();
  return (p.size() >= 3 && p[2] == QLatin1Char('1')) || (p.size() >= 4 && p[3] == QLatin1Char('1'));
}

// The department an administrator manages (with everything below it): its managed department,
// or its own when it manages none.
inline qint64 ManagedDept(TStore& s, qint64 userId) {
  const qint64 managed =
      s.Scalar(QStringLiteral("SELECT ManageDeptID FROM RuvUser WHERE UserID = ?"), {userId}).toLongLong();
  return managed > 0 ? managed : UserDept(s, userId);
}

// The template's creator lies in the departments the user manages.
inline bool ManagesCreatorOf(TStore& s, qint64 user, const TRow& t) {
  return DeptWithin(s, UserDept(s, t.value("TeacherID").toLongLong()), ManagedDept(s, user));
}

// The templates a user may see and build from: its own, those shared with a department it
// belongs to, and, where it acts as an administrator, those whose creator lies in the departments
// it manages.
inline bool CanSeeTemplate(TStore& s, qint64 user, const TRow& t, bool asAdmin) {
  if (t.isEmpty()) return false;
  if (t.value("TeacherID").toLongLong() == user) return true;
  if (asAdmin && ManagesCreatorOf(s, user, t)) return true;
  const qint64 dept = t.value("ShareDeptID").toLongLong();
  return dept > 0 && DeptWithin(s, UserDept(s, user), dept);
}

inline TRow TemplateRow(TStore& s, qint64 id) {
  const TRows rows = s.Query(QStringLiteral("SELECT * FROM RuvTemplate WHERE ID = ?"), {id});
  return rows.isEmpty() ? TRow() : rows.first();
}

// A template the user may use outside the template windows' lists (a new task, a plan's outline):
// one it sees, as an administrator when it is one.
inline bool MayUseTemplate(TStore& s, qint64 user, qint64 templateId) {
  return CanSeeTemplate(s, user, TemplateRow(s, templateId), IsAnyAdmin(s, user));
}

// The package's department: the school of its teacher in charge.
inline qint64 PackageDept(TStore& s, const TRow& root) {
  return UserDept(s, root.value("Master").toLongLong());
}

inline bool IsMaster(qint64 userId, const TRow& root) {
  return !root.isEmpty() && root.value("Master").toLongLong() == userId;
}

inline int TeacherState(TStore& s, qint64 taskId, qint64 userId) {
  return s
      .Scalar(QStringLiteral("SELECT State FROM TaskTeacher WHERE TaskID = ? AND TeacherID = ?"),
              {taskId, userId})
      .toInt();
}

// The teacher in charge or a teacher who accepted the invitation.
inline bool IsParticipant(TStore& s, qint64 userId, const TRow& root) {
  if (root.isEmpty()) return false;
  return IsMaster(userId, root) || TeacherState(s, root.value("ID").toLongLong(), userId) == kAccepted;
}

// Share states that leave a package shared at some level.
inline bool IsSharedState(int state) {
  return state == 3 || state == 7 || state == 11 || state == 14 || state == 15;
}

// The scope a package is shared at in a state (2 not shared).
inline int ScopeOfState(int state) {
  switch (state) {
    case 3:
    case 6:
    case 8:
    case 9:
    case 14:
      return kSchool;
    case 7:
    case 10:
    case 12:
    case 13:
    case 15:
      return kCounty;
    case 11:
      return kCity;
    default:
      return kUnshared;
  }
}

// Its own people and a reviewer whose department holds the package's school.
inline bool IsOwnOrReviewer(TStore& s, qint64 userId, const TRow& root) {
  if (IsParticipant(s, userId, root)) return true;
  const TReviewer rv = Reviewer(s, userId);
  return rv.level > 0 && DeptWithin(s, PackageDept(s, root), rv.dept);
}

// A shared package is visible inside the region of its scope; its own people always see it.
inline bool CanSeePackage(TStore& s, qint64 userId, const TRow& root) {
  if (root.isEmpty()) return false;
  if (IsOwnOrReviewer(s, userId, root)) return true;
  const qint64 dept = PackageDept(s, root);
  const int state = root.value("VerifyState").toInt();
  if (!IsSharedState(state)) return false;
  const qint64 region = DeptOfType(s, dept, ScopeOfState(state));
  return region > 0 && DeptWithin(s, UserDept(s, userId), region);
}

// Who may read a task or package: its own people, a reviewer whose department holds the
// package's school, and, once the package is finished, anyone inside the region its share scope
// names (school, county or city).
inline bool CanReadTask(TStore& s, qint64 userId, const TRow& root) {
  if (root.isEmpty()) return false;
  if (IsOwnOrReviewer(s, userId, root)) return true;
  if (root.value("TaskState").toInt() != kFinished) return false;
  const int scope = root.value("SharedScope").toInt();
  if (scope < kSchool || scope > kCity) return false;
  const qint64 region = DeptOfType(s, PackageDept(s, root), scope);
  return region > 0 && DeptWithin(s, UserDept(s, userId), region);
}
inline const QString kNoReadRight = QStringLiteral("您无权查看此备课任务。");

// A resource that a node of a task or package names (a lesson plan, a courseware file) may be read
// by whoever may read that task or see that package, shared or not; replacing it stays its
// owner's right. A never-saved plan's node names its template, not a resource.
inline bool ReadableThroughNode(TStore& s, qint64 userId, qint64 resourceId) {
  if (resourceId <= 0) return false;
  const TRows tasks = s.Query(QStringLiteral("SELECT DISTINCT TaskID FROM TaskNode WHERE SOURCEID = ? AND "
                                             "ResourceKind NOT IN (1, 2, 50) AND "
                                             "(TemplateID IS NULL OR TemplateID <> SOURCEID)"),
                              {resourceId});
  for (const TRow& t : tasks) {
    const TRow root = Root(s, t.value("TaskID").toLongLong());
    if (CanReadTask(s, userId, root) || CanSeePackage(s, userId, root)) return true;
  }
  return false;
}

// An array member of numbers, strictly: nullopt when it is no array or holds anything else.
inline std::optional<QList<qint64>> IdArray(const Json& body, const char* key) {
  const Json& arr = qjson::Member(body, key);
  if (!arr.is_array()) return std::nullopt;
  QList<qint64> ids;
  for (const Json& v : arr) {
    const auto id = qjson::ExactInt(v);
    if (!id) return std::nullopt;
    ids << *id;
  }
  return ids;
}

// "(1,2,3)" read strictly: integers only; nullopt for anything malformed.
inline std::optional<QList<qint64>> ParseIdList(const QString& text) {
  static const QRegularExpression form(
      QStringLiteral("^\\((\\s*-?\\d{1,18}\\s*(,\\s*-?\\d{1,18}\\s*)*)?\\)$"));
  const QString t = text.trimmed();
  if (!form.match(t).hasMatch()) return std::nullopt;
  QList<qint64> ids;
  for (const QString& part : t.mid(1, t.size() - 2).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const qint64 id = part.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    ids << id;
  }
  return ids;
}

inline Json Result(const char* key, bool value) {
  Json r = RuvOk();
  r[key] = value;
  return r;
}

inline Json IdReply(const char* key, qint64 id) {
  Json r = RuvOk();
  r[key] = id;
  return r;
}

// Texts of this server.
inline const QString kNoTask = QStringLiteral("备课任务不存在。");
inline const QString kNoPackage = QStringLiteral("备课包不存在。");
inline const QString kNotMaster = QStringLiteral("只有备课任务的负责人才能执行此操作。");
inline const QString kNotParticipant = QStringLiteral("只有备课任务的参与教师才能修改备课内容。");
inline const QString kNotReviewer = QStringLiteral("您没有此级别或此单位的审核权限。");
inline const QString kBadIdList = QStringLiteral("编号列表格式不正确。");
inline const QString kNotYours = QStringLiteral("只能操作自己的数据。");
inline const QString kNotCreator = QStringLiteral("只有模板的创建者才能执行此操作。");
inline const QString kBadState = QStringLiteral("备课包当前的共享状态不允许此操作。");

// A message to a teacher.
inline void SendMessage(TStore& s, qint64 from, qint64 to, qint64 taskId, const QString& text, int type) {
  s.Exec(
      QStringLiteral("INSERT INTO RuvMessage (TeacherID, ToTeacherID, TaskID, Message, MessageType, IsRead, "
                     "CreateTime, ReadTime) VALUES (?,?,?,?,?,0,?,'')"),
      {from, to, taskId, text, type, Now()});
}

// A finished package of the demo subject and grade with the share history that led it to its
// state (the demo data and the paging control path use it).
void AddDemoPackage(TStore& s, qint64 id, qint64 master, const QString& name, int verifyState,
                    bool choiced = false, int pageviews = 0, double score = 0, int startShareScope = 0);

}  // namespace standin::lessonrest
