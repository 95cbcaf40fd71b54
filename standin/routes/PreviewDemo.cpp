/*
 * Answers a POST by giving teacher01 three resources with real files and adding a preview folder
 * to task 1001. The handler runs Fill in one transaction: AddResource comes first, because a node
 * of the folder points at resource 5004, then AddNode makes the folder and its entries. Each stage
 * looks for its rows before inserting, so a repeated call succeeds and returns the same folder ID.
 * A step that returns false ends the run with status 500.
 */
#include "PreviewDemo.h"

#include <httplib.h>
#include <QFile>

#include "Standin.h"
#include "StoreResources.h"

namespace standin {

namespace {

constexpr qint64 kTask = 1001, kFolder = 1009, kTeacher = 101;

QByteArray DemoFile(const char* name) {
  QFile f(QStringLiteral(":/demo/") + QLatin1String(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// teacher01's own resource in his "教学资源" folder, with its file on the file server.
bool AddResource(TStore& s, qint64 id, const QString& title, const char* file) {
  // An existing row counts as success, and its file is not stored again.
  if (s.Scalar(QStringLiteral("SELECT 1 FROM Resource WHERE ID = ?"), {id}).isValid()) return true;
  // The folder with the lowest ID wins if several share the name; without one the resource goes to
  // Dir 0.
  const QVariant dir =
      s.Scalar(QStringLiteral("SELECT ID FROM Folder WHERE UserID = ? AND Name = ? ORDER BY ID LIMIT 1"),
               {kTeacher, QStringLiteral("教学资源")});
  const QString stored = QStringLiteral("res-%1").arg(id);
  const qint64 sizeKB = res::PutFile(s, stored, DemoFile(file));
  return s.Exec(
      QStringLiteral("INSERT INTO Resource (ID, OwnerID, Dir, Author, Title, ResourceSize, StoredName, "
                     "SharingStatus, UploadTime, LastUpdateTime) VALUES (?,?,?,?,?,?,?,?,?,?)"),
      {id, kTeacher, dir.isValid() ? dir.toLongLong() : 0, QStringLiteral("王老师"), title,
       qMax<qint64>(0, sizeKB), stored, res::kPrivate, QStringLiteral("2026-09-02 09:00:00"),
       QStringLiteral("2026-09-02 10:00:00")});
}

// INSERT ... SELECT copies creator, master and creation time from the task's root node, so new
// nodes always agree with it. The last parameter is the WHERE of that SELECT. Kind 2, the folder,
// gets CreateMethod 0 and other kinds 4.
bool AddNode(TStore& s, qint64 id, qint64 parent, int kind, int seq, const QString& name, qint64 source) {
  return s.Exec(
      QStringLiteral("INSERT INTO TaskNode (ID, TaskID, ParentID, ResourceKind, LevelSeq, PreparingName, "
                     "Creater, CreaterName, Master, MasterName, CreateTime, CreateMethod, SOURCEID) "
                     "SELECT ?, ?, ?, ?, ?, ?, Creater, CreaterName, Master, MasterName, CreateTime, ?, ? "
                     "FROM TaskNode WHERE ID = ?"),
      {id, kTask, parent, kind, seq, name, kind == 2 ? 0 : 4, source, kTask});
}

bool Fill(TStore& s) {
  if (!AddResource(s, 5002, QStringLiteral("数轴演示.pdf"), "exercises.pdf") ||
      !AddResource(s, 5003, QStringLiteral("课堂练习.docx"), "exercises.docx") ||
      !AddResource(s, 5004, QStringLiteral("数轴动画.swf"), "animation.swf"))
    return false;
  // The folder stands for its entries too, as all of them are added in the same transaction.
  if (s.Scalar(QStringLiteral("SELECT 1 FROM TaskNode WHERE ID = ?"), {kFolder}).isValid()) return true;
  struct TEntry {
    const char* name;
    qint64 source;
  };
  // The demo's own files, one per viewer family, then a second movie and a second video.
  const TEntry entries[] = {{"数轴.jpg", 3005},     {"微课讲解.mp4", 3008}, {"课文朗读.mp3", 3007},
                            {"动画演示.swf", 3010}, {"学习要点.txt", 3004}, {"有理数加法法则.htm", 3013},
                            {"数轴动画.swf", 5004}, {"实验演示.flv", 3009}};
  if (!AddNode(s, kFolder, kTask, 2, 4, QStringLiteral("课件预览"), 0)) return false;
  int seq = 0;
  // Entries take the IDs right after the folder's, 1010 to 1017; a longer list needs that range
  // free.
  for (const TEntry& e : entries) {
    ++seq;
    if (!AddNode(s, kFolder + seq, kFolder, 40, seq, QString::fromUtf8(e.name), e.source)) return false;
  }
  return true;
}

}  // namespace

void AddPreviewDemoControls(httplib::Server& server, TContext& ctx) {
  // ctx is captured by reference, so it must live as long as the server that keeps this handler.
  server.Post("/__standin/previewdemo", [&ctx](const httplib::Request&, httplib::Response& res) {
    TStore& s = ctx.store;
    if (!s.Transaction([&] { return Fill(s); })) {
      res.status = 500;
      return;
    }
    Json reply = Json::object();
    reply["folder"] = kFolder;
    const QByteArray b = qjson::Dump(reply);
    res.set_content(std::string(b.constData(), size_t(b.size())), "application/json");
  });
}

}  // namespace standin
