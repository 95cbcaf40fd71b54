// Demo data of the task page: teacher06 (孙老师) of teacher01's school leads 23 tasks, running and
// stopped, of every preparation type, three subjects, three grades and two lesson types, so that
// the page shows two pages; teacher06 and teacher07 (吴老师) can be invited by teacher01.
#include "Standin.h"

namespace {

using namespace standin;

// Writes a teacher of school 111 into three tables under one ID: the User row for the sign-in, the
// RuvUser row and the subject and grade pair. The phone number pads the ID to four digits, so 106
// becomes 13900000106.
void AddTeacher(TContext& ctx, qint64 id, const char* name, const char* real, qint64 subject, qint64 grade) {
  TStore& s = ctx.store;
  // The salt is stored beside the hash made with it; a hash made with any other salt would not
  // match at sign-in.
  const QByteArray salt = NewSalt();
  s.Exec(
      QStringLiteral("INSERT INTO User (ID, Name, RealName, DeptID, UserSex, Mobile, Mail, Role, Salt, Hash)"
                     " VALUES (?,?,?,111,'2',?,?,'teacher',?,?)"),
      {id, QString::fromUtf8(name), QString::fromUtf8(real),
       QStringLiteral("1390000%1").arg(id, 4, 10, QLatin1Char('0')),
       QString::fromUtf8(name) + QStringLiteral("@school.example"), salt,
       PasswordHash(ctx.keys.InitialPassword, salt)});
  s.Exec(
      QStringLiteral("INSERT INTO RuvUser (UserID, UserPower, AuditLevel, CreateID, CreateTime, AuditDeptID, "
                     "ManageDeptID) VALUES (?,'1000',0,901,'2026-08-20 09:00:00',0,0)"),
      {id});
  s.Exec(QStringLiteral("INSERT INTO RuvTeacherPair (TeacherID, SubjectID, GradeID, Kind) VALUES (?,?,?,0)"),
         {id, subject, grade});
}

void Demo(TContext& ctx) {
  TStore& s = ctx.store;
  AddTeacher(ctx, 106, "teacher06", "孙老师", 2, 7);
  AddTeacher(ctx, 107, "teacher07", "吴老师", 1, 8);
  const char* const subjects[] = {"语文", "数学", "英语"};
  const char* const grades[] = {"七年级", "八年级", "九年级"};
  const char* const topics[] = {"单元复习", "新课导入", "专题探究", "课堂练习", "阅读指导", "错题讲评"};
  for (int i = 0; i < 23; ++i) {
    const qint64 id = 6001 + i;
    // The subject changes with each task and the grade after every three, so nine tasks in a row
    // cover all nine pairs. For i = 4 both are 1: 八年级 and 数学.
    const int subject = i % 3, grade = (i / 3) % 3;
    const QString name = QStringLiteral("%1%2·%3（%4）")
                             .arg(QString::fromUtf8(grades[grade]), QString::fromUtf8(subjects[subject]),
                                  QString::fromUtf8(topics[i % 6]))
                             .arg(i + 1);
    const QVariantList common = {QStringLiteral("孙老师"), QStringLiteral("孙老师"),
                                 QStringLiteral("青山区实验中学")};
    // A task's root node has its own ID as TaskID and 0 as ParentID. subject + 1 and grade + 7
    // turn the array positions into the stored numbers. Every fifth task (i = 4, 9, 14, 19) gets
    // state -1. The class takes the grade's first character, as in 七(1)班 for i = 0.
    s.Exec(
        QStringLiteral(
            "INSERT INTO TaskNode (ID, TaskID, ParentID, ResourceKind, LevelSeq, PreparingName, "
            "PreparingComm,"
            " Creater, CreaterName, Master, MasterName, DeptName, Subject, SubjectName, Grade, GradeName,"
            " PackType, ClassHour, PreparClass, ClassTypes, TaskState, SharedScope, VerifyState, CreateTime)"
            " VALUES (?,?,0,1,1,?,?,106,?,106,?,?,?,?,?,?,?,?,?,?,?,1,1,?)"),
        {id, id, name, QStringLiteral("孙老师的集体备课任务"), common[0], common[1], common[2], subject + 1,
         QString::fromUtf8(subjects[subject]), grade + 7, QString::fromUtf8(grades[grade]), i % 3, 1 + i % 4,
         QStringLiteral("%1(%2)班").arg(QString::fromUtf8(grades[grade]).left(1)).arg(1 + i % 5), 1 + i % 2,
         i % 5 == 4 ? -1 : 0,
         QStringLiteral("2026-09-%1 08:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'))});
    // Each task also gets one child node. Its ID is the task's times ten plus one, so 6001 gives
    // 60011, well clear of the task IDs 6001 to 6023.
    s.Exec(QStringLiteral(
               "INSERT INTO TaskNode (ID, TaskID, ParentID, ResourceKind, LevelSeq, PreparingName, Creater,"
               " CreaterName, Master, MasterName, CreateTime) VALUES (?,?,?,2,1,'课堂教学',106,?,106,?,"
               "'2026-09-01 08:00:00')"),
           {id * 10 + 1, id, id, common[0], common[1]});
  }
}

// Both null entries are deliberate: the family only adds rows, so the tables it fills must exist
// before Demo runs.
const bool kRegistered = RegisterFamily({"PreTaskDemo", 93, nullptr, &Demo, nullptr});

}  // namespace
