// Demo data of the package page, as teacher01 (李老师) meets it: unshared packages whose course
// types start sharing at the school (有理数的乘法), the county (绝对值) and the city (相反数);
// favourites folders three levels below the top folder, the top one holding both sub-folders and
// a package, one name too wide for the list and one that looks like markup; comments and a score
// on teacher02's packages, 合并同类项 already rated by teacher01. Only rows the other lists do not
// count are added, so the demo packages and folders the other pages show stay as they were.
#include "LessonRest.h"

namespace {

using namespace standin;
using namespace standin::lessonrest;

void Demo(TContext& ctx) {
  TStore& s = ctx.store;
  const struct {
    qint64 id;
    int start;
  } starts[] = {{3001, kSchool}, {3004, kCounty}, {3005, kCity}};
  for (const auto& st : starts)
    s.Exec(QStringLiteral("UPDATE TaskNode SET StartShareScope = ? WHERE ID = ?"), {st.start, st.id});
  s.Exec(QStringLiteral("UPDATE TaskNode SET PreparingComm = ?, PreparClass = ? WHERE ID = ?"),
         {QStringLiteral("通过数轴上的距离理解绝对值。"), QStringLiteral("七年级（2）班"), 3004});

  const struct {
    qint64 id, parent;
    const char* name;
  } folders[] = {
      {11, 2, "七年级"},
      {12, 11, "第一章 有理数"},
      {13, 1, "一个名字很长很长的收藏夹，用来看看列表里放不下时候的样子"},
      {14, 1, "<b>公开课</b> & \"示范\""},
  };
  for (const auto& f : folders)
    s.Exec(QStringLiteral(
               "INSERT INTO FavoriteFolder (FavoriteID, PID, FavoriteName, TeacherID) VALUES (?,?,?,101)"),
           {f.id, f.parent, QString::fromUtf8(f.name)});

  s.Exec(QStringLiteral("INSERT INTO PackageScore (PackageID, UserID, Grade) VALUES (3012, 101, 3)"));
  const struct {
    qint64 package, teacher;
    const char* time;
    const char* text;
  } comments[] = {
      {3012, 101, "2026-09-22 09:30:00", "例题选得好，同类项的辨析很清楚。"},
      {3012, 103, "2026-09-23 14:10:00", "建议增加一组易错题。"},
      {3015, 101, "2026-09-24 08:45:00", "解方程的步骤归纳得很实用。"},
  };
  for (const auto& c : comments) {
    s.Exec(
        QStringLiteral("INSERT INTO Introspection (PackageID, Titel, Content, IsEvaluation, ThinkingTime, "
                       "TeacherID) VALUES (?,?,?,0,?,?)"),
        {c.package, QStringLiteral("评论"), QString::fromUtf8(c.text), QString::fromUtf8(c.time), c.teacher});
    s.Exec(QStringLiteral("UPDATE TaskNode SET Comments = Comments + 1 WHERE ID = ?"), {c.package});
  }
}

const bool kRegistered = RegisterFamily({"PackPageDemo", 52, nullptr, &Demo, nullptr});

}  // namespace
