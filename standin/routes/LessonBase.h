#pragma once
// Shared pieces of the lesson-preparation base families (users, textbooks, dictionaries, system
// parameters, portal): the rights of the acting user, the organisation tree and the strict
// reading of "(1,2,3)" ID lists.
#include <QDateTime>
#include <QPair>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <optional>

#include "Standin.h"

namespace standin::lessonbase {

// The lesson-preparation roles of a user: four "0"/"1" characters (teacher, reviewer,
// administrator, system administrator); "" when the user is none.
inline QString UserPower(TStore& s, qint64 userId) {
  return s.Scalar(QStringLiteral("SELECT UserPower FROM RuvUser WHERE UserID = ?"), {userId}).toString();
}

inline bool IsAdmin(TStore& s, qint64 userId) {
  const QString p = UserPower(s, userId);
  return (p.size() >= 3 && p[2] == QLatin1Char('1')) || (p.size() >= 4 && p[3] == QLatin1Char('1'));
}

inline const QString kNotAdmin = QStringLiteral("没有管理员权限，无法执行此操作。");

// The failure reply when the acting user is no administrator, or nothing.
inline std::optional<Json> RequireAdmin(const TCall& call) {
  if (IsAdmin(call.ctx->store, call.userId)) return std::nullopt;
  return RuvFail(kNotAdmin, QStringLiteral("Forbidden"));
}

// The reference data (catalogue, textbooks and chapters, course types, system parameters) is the
// system administrator's alone: the client shows those menus to no one else.
inline bool IsSystemAdmin(TStore& s, qint64 userId) {
  const QString p = UserPower(s, userId);
  return p.size() >= 4 && p[3] == QLatin1Char('1');
}

inline const QString kNotSystemAdmin = QStringLiteral("没有系统管理员权限，无法执行此操作。");

inline std::optional<Json> RequireSystemAdmin(const TCall& call) {
  if (IsSystemAdmin(call.ctx->store, call.userId)) return std::nullopt;
  return RuvFail(kNotSystemAdmin, QStringLiteral("Forbidden"));
}

// The department and every department below it, parents before children.
inline QList<qint64> DeptSubtree(TStore& s, qint64 root) {
  QList<qint64> out;
  if (!s.Scalar(QStringLiteral("SELECT ID FROM Dept WHERE ID = ?"), {root}).isValid()) return out;
  out << root;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const TRows kids =
        s.Query(QStringLiteral("SELECT ID FROM Dept WHERE ParentID = ? ORDER BY ID"), {out[i]});
    for (const TRow& k : kids) out << k.value("ID").toLongLong();
  }
  return out;
}

// The departments an administrator acts in: its managed department and everything below it, or
// its own department's subtree when it manages none.
inline QList<qint64> AdminScope(TStore& s, qint64 userId) {
  qint64 root =
      s.Scalar(QStringLiteral("SELECT ManageDeptID FROM RuvUser WHERE UserID = ?"), {userId}).toLongLong();
  if (root <= 0)
    root = s.Scalar(QStringLiteral("SELECT DeptID FROM User WHERE ID = ?"), {userId}).toLongLong();
  return DeptSubtree(s, root);
}

inline bool UserInScope(TStore& s, const QList<qint64>& scope, qint64 userId) {
  const QVariant dept = s.Scalar(QStringLiteral("SELECT DeptID FROM User WHERE ID = ?"), {userId});
  return dept.isValid() && scope.contains(dept.toLongLong());
}

inline const QString kOutOfScope = QStringLiteral("该用户不在您管理的部门范围内。");
inline const QString kDeptOutOfScope = QStringLiteral("所选部门不在您管理的部门范围内。");
inline const QString kOverSystemAdmin = QStringLiteral("只有系统管理员才能修改系统管理员的信息。");

// Why the acting administrator may not act on this user, or nothing: the user must belong to the
// departments it manages, and only a system administrator acts on a system administrator.
inline std::optional<Json> RefuseActOn(TStore& s, qint64 actor, const QList<qint64>& scope, qint64 target) {
  if (!UserInScope(s, scope, target)) return RuvFail(kOutOfScope, QStringLiteral("Forbidden"));
  if (IsSystemAdmin(s, target) && !IsSystemAdmin(s, actor))
    return RuvFail(kOverSystemAdmin, QStringLiteral("Forbidden"));
  return std::nullopt;
}

inline const QString kOwnRights = QStringLiteral("不能修改自己的角色和审核级别。");

// A set of subject/grade pairs; the order and repeats of a request list do not count.
using TPairSet = QSet<QPair<qint64, qint64>>;

// The pairs of one kind (0 teaching, 1 audit) the store holds for the user.
inline TPairSet HeldPairs(TStore& s, qint64 userId, int kind) {
  TPairSet held;
  for (const TRow& r : s.Query(
           QStringLiteral("SELECT SubjectID, GradeID FROM RuvTeacherPair WHERE TeacherID = ? AND Kind = ?"),
           {userId, kind}))
    held.insert({r.value("SubjectID").toLongLong(), r.value("GradeID").toLongLong()});
  return held;
}

// The pairs a request list names; with a teacher, only the elements whose "TeacherID" is that one.
inline TPairSet AskedPairs(const Json& list, std::optional<qint64> teacher = std::nullopt) {
  TPairSet asked;
  if (!list.is_array()) return asked;
  for (const Json& p : list)
    if (!teacher || IntMember(p, "TeacherID") == *teacher)
      asked.insert({IntMember(p, "SubjectID"), IntMember(p, "GradeID")});
  return asked;
}

inline QString Placeholders(qsizetype n) {
  QStringList q;
  for (qsizetype i = 0; i < n; ++i) q << QStringLiteral("?");
  return q.join(',');
}

inline QVariantList Variants(const QList<qint64>& ids) {
  QVariantList v;
  for (qint64 id : ids) v << id;
  return v;
}

// "(1,2,3)" read strictly: integers only, nothing else; nullopt for anything malformed.
inline std::optional<QList<qint64>> ParseIdList(const QString& text) {
  static const QRegularExpression form(QStringLiteral("^\\(\\s*(-?\\d+\\s*(,\\s*-?\\d+\\s*)*)?\\)$"));
  const QString t = text.trimmed();
  if (!form.match(t).hasMatch()) return std::nullopt;
  QList<qint64> ids;
  for (const QString& part : t.mid(1, t.size() - 2).split(',', Qt::SkipEmptyParts)) {
    bool ok = false;
    const qint64 id = part.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    ids << id;
  }
  return ids;
}

// An array member of the body as IDs; non-numbers are refused.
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

inline QString Now() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Moves a table's update time so that other clients' downloads see the change.
inline void TouchUpdateTime(TStore& s, const char* table) {
  s.Exec(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS RuvUpdateHistory (TableName TEXT PRIMARY KEY, LastTime TEXT NOT NULL)"));
  s.Exec(QStringLiteral("INSERT OR REPLACE INTO RuvUpdateHistory (TableName, LastTime) VALUES (?, ?)"),
         {QLatin1String(table), Now()});
}

// One statement that must change at least one row (under the store's lock, so that no other
// request's changes are counted).
inline bool ExecChanged(TStore& s, const QString& sql, const QVariantList& params) {
  return s.Transaction(
      [&] { return s.Exec(sql, params) && s.Scalar(QStringLiteral("SELECT changes()")).toInt() > 0; });
}

// A reply with one Boolean result member.
inline Json Result(const char* key, bool value) {
  Json r = RuvOk();
  r[key] = value;
  return r;
}

}  // namespace standin::lessonbase
