// Demo data of the home page's windows for teacher05 (no other demo family reads its messages):
// eight read messages 4-11 and a fresh unread notice for the message window, a QQ number and a
// head picture for the personal centre. The newer the message, the lower its ID, so that the
// read list (newest first) shows them in ID order.
#include "LessonRest.h"

namespace {

using namespace standin;

// A 1 x 1 PNG picture.
constexpr const char* kDemoIcon =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

void Demo(TContext& ctx) {
  TStore& s = ctx.store;
  s.Exec(QStringLiteral("UPDATE User SET QQ = ?, Icon = ? WHERE ID = 105"),
         {QStringLiteral("800105"), QString::fromLatin1(kDemoIcon)});
  for (int id = 4; id <= 11; ++id)
    s.Exec(QStringLiteral(
               "INSERT INTO RuvMessage (ID, TeacherID, ToTeacherID, TaskID, Message, MessageType, IsRead, "
               "CreateTime, ReadTime) VALUES (?, 201, 105, 3016, ?, 6, 1, ?, ?)"),
           {id, QStringLiteral("您的备课包【函数初步】审核进度通知（%1）。").arg(id),
            QStringLiteral("2026-09-%1 09:00:00").arg(25 - id),
            QStringLiteral("2026-09-%1 10:00:00").arg(25 - id)});
  s.Exec(
      QStringLiteral("INSERT INTO RuvMessage (TeacherID, ToTeacherID, TaskID, Message, MessageType, IsRead, "
                     "CreateTime) VALUES (301, 105, 3016, ?, 7, 0, ?)"),
      {QStringLiteral("您的备课包【函数初步】已提交区县级审核。"), lessonrest::Now()});
}

const bool kRegistered = RegisterFamily({"HomeDemo", 91, nullptr, &Demo, nullptr});

}  // namespace
