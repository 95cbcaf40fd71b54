// Personal space: every account's folder tree (a root, the "收藏夹" folder inside it) and the
// account's own resources, demo resources of every viewer type among them. They hold real files
// (standin/demo, made by its make-demo-files and make-office-files and carried as a resource of this
// program); the lesson recording holds a line of text.
#include <QFile>

#include "StoreResources.h"

namespace {

using namespace standin;

void Schema(TStore& store) {
  res::CreateSchema(store);
}

qint64 AddFolder(TStore& s, qint64 user, qint64 parent, const QString& name, int type) {
  qint64 id = 0;
  s.Exec("INSERT INTO Folder (UserID, ParentID, Name, Type, Created) VALUES (?,?,?,?,?)",
         {user, parent, name, type, QStringLiteral("2026-09-01 08:00:00")}, &id);
  return id;
}

struct TDemoResource {
  qint64 id;
  qint64 owner;
  const char* title;  // with the extension that picks the viewer
  int sharing;
  qint64 subject;
  qint64 grade;
  qint64 media;
  qint64 kind;
  int cost;
  bool choiced;
  int downloads;
  const char* demoFile;  // in standin/demo; none: a line of text stands in for the file
};

// IDs 3001... belong to teacher01, 3101... to teacher02 (shared, favourites of teacher01).
const TDemoResource kResources[] = {
    {3001, 101, "有理数的加法教案.doc", res::kPublic, 202, 101, 407, 501, 0, true, 12, "lesson-plan.doc"},
    {3002, 101, "有理数的加法.ppt", res::kPublic, 202, 101, 406, 502, 0, false, 30, "addition.ppt"},
    {3003, 101, "课后练习.pdf", res::kPrivate, 202, 101, 407, 503, 0, false, 0, "exercises.pdf"},
    {3004, 101, "学习要点.txt", res::kPrivate, 202, 101, 401, 504, 0, false, 0, "key-points.txt"},
    {3005, 101, "数轴.jpg", res::kPublic, 202, 101, 402, 504, 5, false, 3, "number-line.jpg"},
    {3006, 101, "数轴示意.png", res::kPrivate, 202, 101, 402, 504, 0, false, 0, "number-line-sketch.png"},
    {3007, 101, "课文朗读.mp3", res::kPrivate, 201, 101, 403, 504, 0, false, 0, "reading.mp3"},
    {3008, 101, "微课讲解.mp4", res::kAuditing, 202, 101, 404, 5000000001LL, 0, false, 0, "micro-lesson.mp4"},
    {3009, 101, "实验演示.flv", res::kPrivate, 204, 102, 404, 504, 0, false, 0, "experiment.flv"},
    {3010, 101, "动画演示.swf", res::kPrivate, 202, 101, 405, 504, 0, false, 0, "animation.swf"},
    {3011, 101, "成绩统计.xls", res::kRejected, 202, 101, 407, 504, 0, false, 0, "scores.xls"},
    {3012, 101, "课堂实录.rvf", res::kPrivate, 202, 101, 407, 501, 0, false, 0, nullptr},
    {3013, 101, "有理数加法法则.htm", res::kPrivate, 202, 101, 407, 504, 0, false, 0, "addition-rules.htm"},
    {3014, 101, "课堂音乐.mid", res::kPrivate, 202, 101, 403, 504, 0, false, 0, "class-music.mid"},
    {3101, 102, "八年级物理复习.ppt", res::kPublic, 204, 102, 406, 502, 0, true, 40, "physics-review.ppt"},
    {3102, 102, "英语听力材料.mp3", res::kPublic, 203, 102, 403, 504, 10, false, 25, "listening.mp3"},
    {3103, 102, "三角形全等证明.doc", res::kPublic, 202, 1021, 407, 501, 0, false, 8, "triangles.doc"},
    {3104, 102, "古诗词赏析.pdf", res::kPublic, 201, 103, 407, 504, 0, true, 16, "poems.pdf"},
};

const TDemoResource kLessonPlan = {5001,  101, "有理数的加法教案.rvf", res::kPrivate, 202, 101, 407, 501, 0,
                                   false, 0,   "lesson-plan.rvf"};

// Task 1001's exercise (its node "课堂练习.docx").
const TDemoResource kTaskFiles[] = {
    {5003, 101, "课堂练习.docx", res::kPrivate, 202, 101, 407, 504, 0, false, 0, "class-exercises.docx"},
};

// The demo textbook (catalogue 500) of a subject and a grade; 0 when the demo has none.
qint64 DemoTextbook(qint64 subject, qint64 grade) {
  if (grade == 1021 || grade == 10211) grade = 102;
  const struct {
    qint64 subject, grade, book;
  } books[] = {{202, 101, 510}, {201, 101, 511}, {203, 102, 512},
               {204, 102, 513}, {201, 103, 514}, {202, 102, 515}};
  for (const auto& b : books)
    if (b.subject == subject && b.grade == grade) return b.book;
  return 0;
}

QByteArray DemoContent(const TDemoResource& r, const QString& title) {
  if (r.demoFile) {
    QFile f(QStringLiteral(":/demo/") + QLatin1String(r.demoFile));
    if (f.open(QIODevice::ReadOnly)) return f.readAll();
  }
  return QStringLiteral("Orvanta demo resource %1: %2\n").arg(r.id).arg(title).toUtf8();
}

void DemoDeepSpace(TStore& s);

void AddDemoResource(TStore& s, const TDemoResource& r, qint64 dir, int day) {
  const QString title = QString::fromUtf8(r.title);
  const QString stored = QStringLiteral("res-%1").arg(r.id);
  const qint64 sizeKB = qMax<qint64>(0, res::PutFile(s, stored, DemoContent(r, title)));
  s.Exec(
      QStringLiteral("INSERT INTO Resource (ID, OwnerID, Dir, Author, AuthorUnit, Title, Summary, Keys, "
                     "Lang, Copyright, "
                     "Version, LastUpdateTime, UploadTime, ResourceSize, StoredName, SharingStatus, Cost, "
                     "Score, IsChoiced, "
                     "DownloadCount, Subject, Grade) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
      {r.id,
       r.owner,
       dir,
       r.owner == 101 ? QStringLiteral("王老师") : QStringLiteral("李明"),
       QStringLiteral("青山区实验中学"),
       title,
       QStringLiteral("%1的简介").arg(title),
       QStringLiteral("演示,%1").arg(title.section('.', 0, 0)),
       QStringLiteral("中文"),
       QStringLiteral("滨江市教育局"),
       QStringLiteral("1.0"),
       QStringLiteral("2026-09-%1 10:00:00").arg(day, 2, 10, QLatin1Char('0')),
       QStringLiteral("2026-09-%1 09:00:00").arg(day, 2, 10, QLatin1Char('0')),
       sizeKB,
       stored,
       r.sharing,
       r.cost,
       r.choiced ? 4.5 : 3.0,
       r.choiced ? 1 : 0,
       r.downloads,
       r.subject,
       r.grade});
  for (qint64 e : {r.subject, r.grade, r.media, r.kind, DemoTextbook(r.subject, r.grade)})
    if (e > 0) s.Exec("INSERT OR IGNORE INTO ResourceCatalog (ResourceID, EntryID) VALUES (?,?)", {r.id, e});
}

void Demo(TContext& ctx) {
  TStore& s = ctx.store;
  QHash<qint64, qint64> folderOf, rootOf;
  const QList<qint64> users = {101, 102, 201, 301, 401, 901};
  for (qint64 u : users) {
    const qint64 root = AddFolder(s, u, -1, QStringLiteral("我的空间"), res::kSpaceFolder);
    folderOf[u] = root;
    rootOf[u] = root;
    const qint64 fav = AddFolder(s, u, root, res::kFavouritesName, res::kFavouritesFolderType);
    if (u == 101) {
      folderOf[u] = AddFolder(s, u, root, QStringLiteral("教学资源"), res::kSpaceFolder);
      const qint64 unit = AddFolder(s, u, folderOf[u], QStringLiteral("第一单元"), res::kSpaceFolder);
      AddFolder(s, u, unit, QStringLiteral("课后练习"), res::kSpaceFolder);
      AddFolder(s, u, fav, QStringLiteral("数学收藏"), res::kFavouritesFolderType);
    }
  }
  for (const TDemoResource& r : kResources) AddDemoResource(s, r, folderOf.value(r.owner), int(r.id % 100));
  // Files that tasks name by their SOURCEID lie in no folder of the personal space, and their days
  // follow those of the space's resources.
  for (const TDemoResource& r : kTaskFiles) AddDemoResource(s, r, 0, 20);
  // The lesson plan of task 1001 and of the demo packages, saved from the lesson-plan editor into
  // its upload folder: a real lesson document (made at build time by MakeDemoLesson).
  const qint64 lessons = AddFolder(s, 101, rootOf.value(101), QStringLiteral("备授课"), res::kSpaceFolder);
  AddDemoResource(s, kLessonPlan, lessons, 20);
  DemoDeepSpace(s);
}

// teacher01's folders three deep hold one resource of each preview class (a packed file without
// preview, a video, a lesson document), a frozen one and a name too wide for the list column.
void DemoDeepSpace(TStore& s) {
  const auto folder = [&](const char* name) {
    return s
        .Scalar("SELECT ID FROM Folder WHERE UserID = 101 AND Name = ? ORDER BY ID",
                {QString::fromUtf8(name)})
        .toLongLong();
  };
  struct R {
    qint64 id;
    const char* folder;
    const char* title;
    int status;
    const char* demoFile;
  };
  const R rows[] = {
      {3021, "第一单元", "单元资料包.rar", 0, nullptr},
      {3022, "第一单元", "单元导入视频.mp4", 0, "micro-lesson.mp4"},
      {3023, "课后练习", "课后练习讲评.rvf", 0, nullptr},
      {3024, "课后练习", "已冻结的练习卷.pdf", 3, "exercises.pdf"},
      {3025, "课后练习",
       "七年级数学上册第一单元有理数的加法与减法综合练习及详细解答过程说明（教师用书配套，含课堂小测、课后作"
       "业、单元检测与拓展阅读材料的完整版本）.pdf",
       0, "exercises.pdf"},
  };
  for (const R& r : rows) {
    const QString title = QString::fromUtf8(r.title);
    const QString stored = QStringLiteral("res-%1").arg(r.id);
    QByteArray bytes = QStringLiteral("Orvanta demo resource %1\n").arg(r.id).toUtf8();
    if (r.demoFile) {
      QFile f(QStringLiteral(":/demo/") + QLatin1String(r.demoFile));
      if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    }
    const qint64 sizeKB = qMax<qint64>(0, res::PutFile(s, stored, bytes));
    s.Exec(
        "INSERT INTO Resource (ID, OwnerID, Dir, Author, Title, Summary, LastUpdateTime, UploadTime, "
        "ResourceSize, StoredName, Status, Subject, Grade) VALUES (?,101,?,?,?,?,?,?,?,?,?,202,101)",
        {r.id, folder(r.folder), QStringLiteral("王老师"), title, QStringLiteral("%1的简介").arg(title),
         QStringLiteral("2026-10-%1 10:00:00").arg(int(r.id % 100), 2, 10, QLatin1Char('0')),
         QStringLiteral("2026-10-%1 09:00:00").arg(int(r.id % 100), 2, 10, QLatin1Char('0')), sizeKB, stored,
         r.status});
  }
}

Json Refused(const QString& message) {
  return PlatformFail(message);
}

Json ResultReply(bool ok) {
  Json reply = PlatformOk();
  reply["Result"] = ok;
  return reply;
}

bool IsFixedFolder(const TRow& f) {
  return f.value("ParentID").toLongLong() == -1 || f.value("Name").toString() == res::kFavouritesName;
}

Json CreateDirectory(TCall& call) {
  TStore& s = call.ctx->store;
  const QString name = qjson::Text(call.body, "Dir").trimmed();
  const TRow parent = res::Folder(s, call.userId, IntMember(call.body, "ParentDir"));
  if (name.isEmpty()) return PlatformFail(QStringLiteral("文件夹名称不能为空。"));
  if (parent.isEmpty()) return Refused(QStringLiteral("上级文件夹不存在。"));
  if (s.Scalar("SELECT 1 FROM Folder WHERE ParentID = ? AND Name = ?", {parent.value("ID"), name}).isValid())
    return PlatformFail(QStringLiteral("同名文件夹已存在。"));
  qint64 id = 0;
  // A folder made inside the favourites is a favourites folder too.
  const int type = parent.value("Type").toInt();
  if (!s.Exec("INSERT INTO Folder (UserID, ParentID, Name, Type, Created) VALUES (?,?,?,?,?)",
              {call.userId, parent.value("ID"), name, type, res::Now()}, &id))
    return PlatformFail(QStringLiteral("创建文件夹失败。"));
  Json reply = PlatformOk();
  reply["DirID"] = id;
  return reply;
}

Json RenameDirectory(TCall& call) {
  TStore& s = call.ctx->store;
  const TRow f = res::Folder(s, call.userId, IntMember(call.body, "Dir"));
  const QString name = qjson::Text(call.body, "Name").trimmed();
  if (f.isEmpty()) return Refused(QStringLiteral("文件夹不存在。"));
  if (IsFixedFolder(f)) return Refused(QStringLiteral("该文件夹不能改名。"));
  if (name.isEmpty()) return PlatformFail(QStringLiteral("文件夹名称不能为空。"));
  s.Exec("UPDATE Folder SET Name = ? WHERE ID = ?", {name, f.value("ID")});
  return PlatformOk();
}

void DeleteFolderTree(TStore& s, qint64 id, int depth) {
  if (depth > 64) return;
  for (const TRow& c : s.Query("SELECT ID FROM Folder WHERE ParentID = ?", {id}))
    DeleteFolderTree(s, c.value("ID").toLongLong(), depth + 1);
  s.Exec("UPDATE Resource SET Status = ? WHERE Dir = ?", {res::kStatusDeleted, id});
  s.Exec("DELETE FROM Favourite WHERE Directory = ?", {id});
  s.Exec("DELETE FROM Folder WHERE ID = ?", {id});
}

Json DeleteDirectory(TCall& call) {
  TStore& s = call.ctx->store;
  const Json& dirs = qjson::Member(call.body, "Dirs");
  const auto dir = qjson::ExactInt(dirs);
  if (!dir) return PlatformFail(QStringLiteral("文件夹编号无法识别。"));
  const TRow f = res::Folder(s, call.userId, *dir);
  if (f.isEmpty() || IsFixedFolder(f)) return ResultReply(false);
  return ResultReply(s.Transaction([&] {
    DeleteFolderTree(s, f.value("ID").toLongLong(), 0);
    return true;
  }));
}

Json MoveDirectory(TCall& call) {
  TStore& s = call.ctx->store;
  QList<qint64> ids;
  if (!res::IdList(call.body, "Dirs", ids)) return PlatformFail(QStringLiteral("文件夹列表无法识别。"));
  const TRow target = res::Folder(s, call.userId, IntMember(call.body, "Target"));
  if (target.isEmpty()) return ResultReply(false);
  for (qint64 id : ids) {
    const TRow f = res::Folder(s, call.userId, id);
    // Never into itself or below itself.
    if (f.isEmpty() || IsFixedFolder(f) || res::IsInside(s, target.value("ID").toLongLong(), id))
      return ResultReply(false);
  }
  return ResultReply(s.Transaction([&] {
    for (qint64 id : ids)
      if (!s.Exec("UPDATE Folder SET ParentID = ? WHERE ID = ?", {target.value("ID"), id})) return false;
    return true;
  }));
}

// Every account has its space, as the platform gives one with the account: an account the demo
// data gave none (the teachers beyond the first two, an account the administration added) gets
// its root and its favourites folder when its space is first asked for, so that what a window
// makes inside it (the upload folder of the detail window) has a place.
void EnsureSpace(TStore& s, qint64 user) {
  if (user <= 0 || s.Scalar("SELECT 1 FROM Folder WHERE UserID = ? AND ParentID = -1", {user}).isValid()) return;
  qint64 root = 0;
  if (!s.Exec("INSERT INTO Folder (UserID, ParentID, Name, Type, Created) VALUES (?,?,?,?,?)",
              {user, -1, QStringLiteral("我的空间"), res::kSpaceFolder, res::Now()}, &root))
    return;
  s.Exec("INSERT INTO Folder (UserID, ParentID, Name, Type, Created) VALUES (?,?,?,?,?)",
         {user, root, res::kFavouritesName, res::kFavouritesFolderType, res::Now()});
}

Json QueryDirectoryInfo(TCall& call) {
  EnsureSpace(call.ctx->store, call.userId);
  Json reply = PlatformOk();
  reply["Directories"] = res::FolderTree(call.ctx->store, call.userId);
  return reply;
}

bool Matches(const TRow& r, const QString& keys) {
  if (keys.trimmed().isEmpty()) return true;
  for (const QString& word : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    bool hit = false;
    for (const char* c : {"Title", "Summary", "Keys"})
      if (r.value(QLatin1String(c)).toString().contains(word, Qt::CaseInsensitive)) hit = true;
    if (!hit) return false;
  }
  return true;
}

Json QueryMyResource(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 dir = IntMember(call.body, "Dir");
  const QString keys = qjson::Text(call.body, "Keys");
  TRows rows;
  if (dir > 0) {
    if (res::Folder(s, call.userId, dir).isEmpty()) return Refused(QStringLiteral("文件夹不存在。"));
    rows = s.Query("SELECT * FROM Resource WHERE OwnerID = ? AND Dir = ? AND Status <> ? ORDER BY ID",
                   {call.userId, dir, res::kStatusDeleted});
  } else {
    rows = s.Query("SELECT * FROM Resource WHERE OwnerID = ? AND Status <> ? ORDER BY ID",
                   {call.userId, res::kStatusDeleted});
  }
  Json list = Json::array();
  for (const TRow& r : rows)
    if (Matches(r, keys)) list.push_back(res::ResourceObject(r, {"SharingStatus", "Status"}));
  Json reply = PlatformOk();
  reply["MyResourceInfos"] = list;
  return reply;
}

bool OwnAll(TStore& s, qint64 user, const QList<qint64>& ids) {
  for (qint64 id : ids)
    if (!res::Owns(user, res::Resource(s, id))) return false;
  return !ids.isEmpty();
}

Json DeleteResources(TCall& call) {
  TStore& s = call.ctx->store;
  QList<qint64> ids;
  if (!res::IdList(call.body, "Resources", ids)) return PlatformFail(QStringLiteral("资源列表无法识别。"));
  if (!OwnAll(s, call.userId, ids)) return ResultReply(false);
  return ResultReply(s.Transaction([&] {
    for (qint64 id : ids)
      if (!s.Exec("UPDATE Resource SET Status = ? WHERE ID = ?", {res::kStatusDeleted, id})) return false;
    return true;
  }));
}

Json MoveResources(TCall& call) {
  TStore& s = call.ctx->store;
  QList<qint64> ids;
  if (!res::IdList(call.body, "Resources", ids)) return PlatformFail(QStringLiteral("资源列表无法识别。"));
  const TRow target = res::Folder(s, call.userId, IntMember(call.body, "Target"));
  if (target.isEmpty() || target.value("Type").toInt() != res::kSpaceFolder || !OwnAll(s, call.userId, ids))
    return ResultReply(false);
  return ResultReply(s.Transaction([&] {
    for (qint64 id : ids)
      if (!s.Exec("UPDATE Resource SET Dir = ? WHERE ID = ?", {target.value("ID"), id})) return false;
    return true;
  }));
}

// Above each route: who may call it, on whose data.
void Routes(TRouter& r) {
  const QString api = QLatin1String(kResApiBase);
  // signed in: inside its own folders only
  r.Add(api + "UserSpace/CreateDirectory", TAccess::SignedIn, CreateDirectory);
  // signed in: its own folders only
  r.Add(api + "UserSpace/RenameDirectory", TAccess::SignedIn, RenameDirectory);
  // signed in: its own folders only
  r.Add(api + "UserSpace/DeleteDirectory", TAccess::SignedIn, DeleteDirectory);
  // signed in: its own folders only
  r.Add(api + "UserSpace/MoveDirectory", TAccess::SignedIn, MoveDirectory);
  // signed in: its own folders only
  r.Add(api + "UserSpace/QueryDirectoryInfo", TAccess::SignedIn, QueryDirectoryInfo);
  // signed in: its own resources only
  r.Add(api + "RcManage/QueryMyResource", TAccess::SignedIn, QueryMyResource);
  // the resources' owner only
  r.Add(api + "RcManage/DeleteResources", TAccess::SignedIn, DeleteResources);
  // the resources' owner, into its own folders
  r.Add(api + "RcManage/MoveResources", TAccess::SignedIn, MoveResources);
}

const bool kRegistered = RegisterFamily({"Space", 21, &Schema, &Demo, &Routes});

}  // namespace
