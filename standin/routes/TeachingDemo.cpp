// The package a demo teacher teaches a whole lesson from: teacher01's finished "有理数的混合运算"
// (3009) gets nested folders, one resource of every viewer kind (teacher01's own demo files), two
// Flash movies and two videos (for the one-at-a-time questions) and an internet link. Its lesson
// plan is resource 5001, the real lesson document of the personal space's demo data.
// "相反数" (3005) keeps its never-saved plan.
#include <QFile>

#include "Standin.h"
#include "StoreResources.h"

namespace {

using namespace standin;

constexpr qint64 kPackage = 3009;
constexpr qint64 kTeachingFolder = kPackage * 10 + 1;  // "课堂教学", made with the package

void PackageFile(TStore& s, qint64 id, const QString& title, const QByteArray& content) {
  const QString stored = QStringLiteral("res-%1").arg(id);
  const qint64 sizeKB = res::PutFile(s, stored, content);
  s.Exec(QStringLiteral("INSERT INTO Resource (ID, OwnerID, Dir, Title, ResourceSize, StoredName, UploadTime)"
                        " VALUES (?, 0, 0, ?, ?, ?, '2026-09-10 08:00:00')"),
         {id, title, qMax<qint64>(0, sizeKB), stored});
}

void AddNode(TStore& s, qint64 id, qint64 parent, int kind, int seq, const QString& name, qint64 source = 0,
             const QString& url = QString()) {
  s.Exec(
      QStringLiteral("INSERT INTO TaskNode (ID, TaskID, ParentID, ResourceKind, LevelSeq, PreparingName, "
                     "Creater, CreaterName, Master, MasterName, CreateTime, CreateMethod, SOURCEID, RefURL) "
                     "SELECT ?, ?, ?, ?, ?, ?, Creater, CreaterName, Master, MasterName, CreateTime, ?, ?, ? "
                     "FROM TaskNode WHERE ID = ?"),
      {id, kPackage, parent, kind, seq, name, kind == 40 ? 4 : 0, source, url, kPackage});
}

void Demo(TContext& ctx) {
  TStore& s = ctx.store;
  QFile swf(QStringLiteral(":/demo/animation.swf"));
  if (swf.open(QIODevice::ReadOnly)) PackageFile(s, 5010, QStringLiteral("运算顺序动画.swf"), swf.readAll());

  s.Exec(QStringLiteral("UPDATE TaskNode SET PreparingComm = ?, ChaptersName = ?, ClassHour = 2, "
                        "PreparClass = ? WHERE ID = ?"),
         {QStringLiteral("有理数加、减、乘、除、乘方的混合运算顺序与技巧"),
          QStringLiteral("1.6 有理数的混合运算"), QStringLiteral("七(1)班、七(3)班"), kPackage});
  const qint64 before = 300901, examples = 300902, after = 300903;
  AddNode(s, before, kPackage, 2, 0, QStringLiteral("课前预习"));
  AddNode(s, examples, kTeachingFolder, 2, 2, QStringLiteral("例题讲解"));
  AddNode(s, after, kPackage, 2, 3, QStringLiteral("课后作业"));
  struct Item {
    qint64 id, parent, source;
    const char* name;
  } const items[] = {
      {300911, before, 3004, "学习要点.txt"},
      {300912, before, 3013, "有理数加法法则.htm"},
      {300913, before, 3007, "课文朗读.mp3"},
      {300921, kTeachingFolder, 3010, "动画演示.swf"},
      {300922, kTeachingFolder, 5010, "运算顺序动画.swf"},
      {300923, kTeachingFolder, 3008, "微课讲解.mp4"},
      {300924, kTeachingFolder, 3002, "有理数的加法.ppt"},
      {300931, examples, 3005, "数轴.jpg"},
      {300932, examples, 3006, "数轴示意.png"},
      {300933, examples, 3009, "实验演示.flv"},
      {300934, examples, 3014, "课堂音乐.mid"},
      {300941, after, 3003, "课后练习.pdf"},
      {300942, after, 3001, "有理数的加法教案.doc"},
      {300943, after, 3011, "成绩统计.xls"},
  };
  int seq = 10;
  for (const Item& i : items) AddNode(s, i.id, i.parent, 40, seq++, QString::fromUtf8(i.name), i.source);
  AddNode(s, 300951, kTeachingFolder, 50, seq, QStringLiteral("运算顺序微课（在线）"), 0,
          QStringLiteral("https://www.example.edu/order-of-operations"));
}

const bool kRegistered = RegisterFamily({"TeachingDemo", 47, nullptr, &Demo, nullptr});

}  // namespace
