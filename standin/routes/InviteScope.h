#pragma once
// Whom the leader of a task may invite, as the switches "InviterTeacher_Dept",
// "InviterTeacher_Grade" and "InviterTeacher_Subject" say: the organisations offered, and the
// teachers offered within them. The list of teachers and the invitation itself share the rule,
// so that nobody can be invited whom the list would not offer.
#include "LessonBase.h"

namespace standin::invitescope {

inline bool ParamOn(TStore& s, const char* param) {
  return s.Scalar(QStringLiteral("SELECT Value FROM RuvSystemParam WHERE Param = ?"), {QLatin1String(param)})
             .toString() == QLatin1String("1");
}

// The caller's own organisation and those below it when "InviterTeacher_Dept" is on, else every
// organisation.
inline QList<qint64> InviteDepts(TStore& s, qint64 caller) {
  if (ParamOn(s, "InviterTeacher_Dept"))
    return lessonbase::DeptSubtree(
        s, s.Scalar(QStringLiteral("SELECT DeptID FROM User WHERE ID = ?"), {caller}).toLongLong());
  QList<qint64> all;
  for (const TRow& r : s.Query(QStringLiteral("SELECT ID FROM Dept ORDER BY ID"))) all << r.value("ID").toLongLong();
  return all;
}

// The teachers the caller may invite to the task, in organisations below dept (0: the whole
// scope) and with name part in their real name; by user ID.
inline QList<qint64> InviteCandidates(TStore& s, qint64 caller, qint64 taskId, qint64 dept, const QString& name) {
  QList<qint64> depts = InviteDepts(s, caller);
  if (dept > 0) {
    const QList<qint64> below = lessonbase::DeptSubtree(s, dept);
    QList<qint64> both;
    for (qint64 d : depts)
      if (below.contains(d)) both << d;
    depts = both;
  }
  if (depts.isEmpty()) return {};
  QString where = QStringLiteral(
                      "SELECT u.ID FROM RuvUser r JOIN User u ON u.ID = r.UserID WHERE u.DeptID IN (%1)"
                      " AND u.ID <> ? AND substr(r.UserPower, 1, 1) = '1'")
                      .arg(lessonbase::Placeholders(depts.size()));
  QVariantList params = lessonbase::Variants(depts);
  params << caller;
  if (!name.isEmpty()) {
    where += QStringLiteral(" AND instr(u.RealName, ?) > 0");
    params << name;
  }
  const TRows task = s.Query(
      QStringLiteral("SELECT Master, Subject, Grade FROM TaskNode WHERE ID = ? AND ResourceKind = 1"), {taskId});
  if (!task.isEmpty()) {
    where += QStringLiteral(" AND u.ID <> ?");
    params << task.first().value("Master").toLongLong();
    const struct {
      const char* param;
      const char* column;
      const char* pairColumn;
    } filters[] = {{"InviterTeacher_Grade", "Grade", "GradeID"}, {"InviterTeacher_Subject", "Subject", "SubjectID"}};
    for (const auto& f : filters)
      if (ParamOn(s, f.param)) {
        where += QStringLiteral(
                     " AND EXISTS (SELECT 1 FROM RuvTeacherPair p WHERE p.TeacherID = u.ID AND p.Kind = 0"
                     " AND p.%1 = ?)")
                     .arg(QLatin1String(f.pairColumn));
        params << task.first().value(QLatin1String(f.column)).toLongLong();
      }
  }
  QList<qint64> ids;
  for (const TRow& r : s.Query(where + QStringLiteral(" ORDER BY u.ID"), params)) ids << r.value("ID").toLongLong();
  return ids;
}

}  // namespace standin::invitescope
