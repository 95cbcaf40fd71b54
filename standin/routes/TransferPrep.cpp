// Transfer preparation: the "TaskIdentity" tickets of uploads, downloads and replacements (the ticket
// table shared with the file server), and their completion, which makes or updates the resource.
#include <QFileInfo>
#include <optional>

#include "LessonRest.h"
#include "StoreResources.h"
#include "Tickets.h"

namespace {

using namespace standin;

// What the web side remembers of a ticket beyond the shared table: the target folder of an upload
// and the size change of a replacement.
void Schema(TStore& store) {
  res::CreateSchema(store);
  store.ExecScript(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS TransferPrep ("
      " TaskIdentity TEXT PRIMARY KEY, Dir INTEGER NOT NULL DEFAULT 0, SizeKB INTEGER NOT NULL DEFAULT 0,"
      " RelDeviation INTEGER NOT NULL DEFAULT 0, Resources TEXT NOT NULL DEFAULT '',"
      " Cancelled INTEGER NOT NULL DEFAULT 0, Completed INTEGER NOT NULL DEFAULT 0);"));
}

Json ResultReply(bool ok) {
  Json reply = PlatformOk();
  reply["Result"] = ok;
  return reply;
}

Json NoTickets() {
  return PlatformFail(QStringLiteral("传输服务不可用。"));
}

// The caller's own ticket of that kind that the web side has not completed or abandoned yet.
// The file server marks a ticket done once it holds the whole file; that ends a resume, not the
// completion that follows.
std::optional<TTicket> OpenTicket(TCall& call, const QString& kind, bool transferMayBeDone = true) {
  if (!Tickets()) return std::nullopt;
  const std::optional<TTicket> t = Tickets()->Find(qjson::Text(call.body, "TaskIdentity"));
  if (!t || t->UserID != call.userId || t->Kind != kind || (t->Done && !transferMayBeDone))
    return std::nullopt;
  const TRows state = call.ctx->store.Query(
      "SELECT Cancelled, Completed FROM TransferPrep WHERE TaskIdentity = ?", {t->TaskIdentity});
  if (state.isEmpty() || state.first().value("Cancelled").toInt() || state.first().value("Completed").toInt())
    return std::nullopt;
  return t;
}

bool MarkCompleted(TStore& s, const QString& ticket) {
  return s.Exec("UPDATE TransferPrep SET Completed = 1 WHERE TaskIdentity = ?", {ticket});
}

// The file server keeps an upload under "upload-<ticket>" and a resource's file under "res-<ID>".
QString UploadName(const QString& ticket) {
  return QStringLiteral("upload-") + ticket;
}
QString ResourceName(qint64 id) {
  return QStringLiteral("res-%1").arg(id);
}

Json Issue(TCall& call, TTicket ticket, qint64 dir, qint64 sizeKB, qint64 deviation,
           const QList<qint64>& resources) {
  if (!Tickets()) return NoTickets();
  ticket.UserID = call.userId;
  if (!Tickets()->Issue(ticket)) return PlatformFail(QStringLiteral("无法创建传输任务。"));
  QStringList ids;
  for (qint64 id : resources) ids << QString::number(id);
  call.ctx->store.Exec(
      "INSERT INTO TransferPrep (TaskIdentity, Dir, SizeKB, RelDeviation, Resources) VALUES (?,?,?,?,?)",
      {ticket.TaskIdentity, dir, sizeKB, deviation, ids.join(',')});
  Json reply = PlatformOk();
  reply["TaskIdentity"] = qjson::Str(ticket.TaskIdentity);
  return reply;
}

// Uploads go into a folder of the user's space, never into the favourites.
Json PreUploadResource(TCall& call) {
  TStore& s = call.ctx->store;
  const TRow folder = res::Folder(s, call.userId, IntMember(call.body, "target"));
  const qint64 size = IntMember(call.body, "size");
  if (folder.isEmpty() || folder.value("Type").toInt() != res::kSpaceFolder)
    return PlatformFail(QStringLiteral("目标文件夹不存在。"));
  if (size < 0) return PlatformFail(QStringLiteral("文件大小无法识别。"));
  TTicket t;
  t.Kind = QStringLiteral("upload");
  t.FileSize = size * 1024;
  return Issue(call, t, folder.value("ID").toLongLong(), size, 0, {});
}

// The resources an upload ticket made when the web side completed it, as long as every one of
// them is still there; nothing for any other ticket.
std::optional<QList<qint64>> CompletedUpload(TCall& call) {
  if (!Tickets()) return std::nullopt;
  const std::optional<TTicket> t = Tickets()->Find(qjson::Text(call.body, "TaskIdentity"));
  if (!t || t->UserID != call.userId || t->Kind != QLatin1String("upload")) return std::nullopt;
  TStore& s = call.ctx->store;
  const TRows state = s.Query(
      "SELECT Cancelled, Completed, Resources FROM TransferPrep WHERE TaskIdentity = ?", {t->TaskIdentity});
  if (state.isEmpty() || state.first().value("Cancelled").toInt() ||
      !state.first().value("Completed").toInt())
    return std::nullopt;
  QList<qint64> ids;
  for (const QString& id :
       state.first().value("Resources").toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
    ids.append(id.toLongLong());
  if (ids.isEmpty()) return std::nullopt;
  for (qint64 id : ids)
    if (res::Resource(s, id).isEmpty()) return std::nullopt;
  return ids;
}

// An upload stays renewable while its ticket is open, also once the file server holds the whole
// file, and after its completion while what it made is there: a client that died before it heard
// the answer renews, its session ends at once and its completion gives back the same resources.
Json ReUploadResource(TCall& call) {
  return ResultReply(OpenTicket(call, QStringLiteral("upload")).has_value() ||
                     CompletedUpload(call).has_value());
}

Json DeleteUploadTask(TCall& call) {
  const std::optional<TTicket> t = OpenTicket(call, QStringLiteral("upload"));
  if (!t) return PlatformFail(QStringLiteral("上传任务不存在。"));
  call.ctx->store.Exec("UPDATE TransferPrep SET Cancelled = 1 WHERE TaskIdentity = ?", {t->TaskIdentity});
  const QString held = res::FilesDir(call.ctx->store) + QLatin1Char('/') + UploadName(t->TaskIdentity);
  QFile::remove(held + QStringLiteral(".part"));
  QFile::remove(held);
  return PlatformOk();
}

// The bytes the file server holds for a ticket, in KiB; -1 when the file is not complete there.
qint64 StoredKB(TStore& s, const QString& storedName) {
  const QFileInfo f(res::FilesDir(s) + QLatin1Char('/') + storedName);
  return f.exists() ? f.size() / 1024 : -1;
}

// The caller's upload folder "备授课" below the first root of the space, made when missing.
qint64 LessonUploadFolder(TStore& s, qint64 user) {
  const QVariant root =
      s.Scalar("SELECT ID FROM Folder WHERE UserID = ? AND ParentID = -1 AND Type = ? ORDER BY ID LIMIT 1",
               {user, res::kSpaceFolder});
  if (!root.isValid()) return 0;
  const QVariant found = s.Scalar("SELECT ID FROM Folder WHERE UserID = ? AND ParentID = ? AND Name = ?",
                                  {user, root, QStringLiteral("备授课")});
  if (found.isValid()) return found.toLongLong();
  qint64 id = 0;
  s.Exec("INSERT INTO Folder (UserID, ParentID, Name, Type, Created) VALUES (?,?,?,?,?)",
         {user, root, QStringLiteral("备授课"), res::kSpaceFolder, res::Now()}, &id);
  return id;
}

// A server-side copy of a replacement ticket (update or copy-only) that the file server has
// finished: it becomes a new resource of the caller.
std::optional<TTicket> FinishedCopy(TCall& call) {
  for (const char* kind : {"update", "copy"}) {
    const std::optional<TTicket> t = OpenTicket(call, QLatin1String(kind));
    if (t && StoredKB(call.ctx->store, UploadName(t->TaskIdentity)) >= 0) return t;
  }
  return std::nullopt;
}

Json CompleteUploadResource(TCall& call) {
  TStore& s = call.ctx->store;
  // Completing an upload again answers with what the first completion made, and makes nothing.
  if (const std::optional<QList<qint64>> made = CompletedUpload(call)) {
    Json ids = Json::array();
    for (qint64 id : *made) {
      Json o = Json::object();
      o["ID"] = id;
      ids.push_back(o);
    }
    Json reply = ResultReply(true);
    reply["Attributes"] = ids;
    return reply;
  }
  std::optional<TTicket> t = OpenTicket(call, QStringLiteral("upload"));
  const bool copy = !t;
  if (copy) t = FinishedCopy(call);
  const Json& attributes = qjson::Member(call.body, "Attributes");
  if (!t || !attributes.is_array() || attributes.empty()) return ResultReply(false);
  const qint64 dir =
      copy ? LessonUploadFolder(s, call.userId)
           : s.Scalar("SELECT Dir FROM TransferPrep WHERE TaskIdentity = ?", {t->TaskIdentity}).toLongLong();
  if (dir <= 0) return ResultReply(false);
  // A target of 0 is the ticket's own folder; any other folder than the ticket's is refused.
  const qint64 target = IntMember(call.body, "Target");
  if (!copy && target != 0 && target != dir) return ResultReply(false);
  const QString files = res::FilesDir(s) + QLatin1Char('/');
  const QString uploaded = files + UploadName(t->TaskIdentity);
  const qint64 held = StoredKB(s, UploadName(t->TaskIdentity));
  Json ids = Json::array();
  QList<qint64> added;
  const bool ok = s.Transaction([&] {
    for (const Json& a : attributes) {
      Json meta = a;
      if (held >= 0) meta["ResourceSize"] = held;
      const qint64 id = res::AddResource(s, call.userId, dir, meta, QString());
      if (id <= 0 || !s.Exec("UPDATE Resource SET StoredName = ? WHERE ID = ?", {ResourceName(id), id}))
        return false;
      added.append(id);
      Json o = Json::object();
      o["ID"] = id;
      ids.push_back(o);
    }
    TTicket done = *t;
    done.SourceID = added.first();
    QStringList made;
    for (qint64 id : added) made << QString::number(id);
    return Tickets()->Complete(done) && MarkCompleted(s, t->TaskIdentity) &&
           (copy || s.Exec("UPDATE TransferPrep SET Resources = ? WHERE TaskIdentity = ?",
                           {made.join(QLatin1Char(',')), t->TaskIdentity}));
  });
  if (ok && held >= 0) {
    // Every new resource gets its own copy of the uploaded file.
    for (qint64 id : added) QFile::copy(uploaded, files + ResourceName(id));
    QFile::remove(uploaded);
  }
  Json reply = ResultReply(ok);
  if (ok) reply["Attributes"] = ids;
  return reply;
}

// The request's resources into ids, each one passing the caller's check, and the first of them,
// which names the ticket, into first; a refusal comes back as the reply.
template <class Allowed>
std::optional<Json> RequestedResources(TCall& call, Allowed allowed, const QString& refusal,
                                       QList<qint64>& ids, TRow& first) {
  TStore& s = call.ctx->store;
  if (!res::IdList(call.body, "Resources", ids) || ids.isEmpty())
    return PlatformFail(QStringLiteral("资源列表无法识别。"));
  for (qint64 id : ids) {
    const TRow r = res::Resource(s, id);
    if (!allowed(r)) return PlatformFail(refusal);
    if (first.isEmpty()) first = r;
  }
  return std::nullopt;
}

// A file of a package the caller leads or created (the export and resource download of a package).
bool InOwnPackage(TStore& s, qint64 userId, const TRow& r) {
  if (r.isEmpty()) return false;
  return s.Scalar(
              "SELECT COUNT(*) FROM TaskNode n JOIN TaskNode t ON t.ID = n.TaskID AND t.ResourceKind = 1"
              " WHERE n.SOURCEID = ? AND n.ResourceKind NOT IN (1, 2, 50) AND n.TemplateID <> n.SOURCEID"
              " AND (t.Master = ? OR t.Creater = ?)",
              {r.value("ID"), userId, userId})
             .toLongLong() > 0;
}

// The lesson plan of a finished package the caller may see (a reference package).
bool InVisiblePackage(TStore& s, qint64 userId, const TRow& r) {
  if (r.isEmpty()) return false;
  const TRows roots = s.Query(
      "SELECT DISTINCT n.TaskID FROM TaskNode n WHERE n.SOURCEID = ? AND n.ResourceKind = 10 AND "
      "n.TemplateID <> n.SOURCEID",
      {r.value("ID")});
  for (const TRow& row : roots) {
    const TRow root = lessonrest::Root(s, row.value("TaskID").toLongLong());
    if (root.value("TaskState").toInt() == lessonrest::kFinished &&
        lessonrest::CanSeePackage(s, userId, root))
      return true;
  }
  return false;
}

// Downloads and previews: every resource must be readable by the caller; the ticket names the first.
Json PreDownload(TCall& call, const QString& kind) {
  TStore& s = call.ctx->store;
  QList<qint64> ids;
  TRow first;
  const auto readable = [&](const TRow& r) {
    return res::CanRead(s, call.userId, r) || InOwnPackage(s, call.userId, r) ||
           (!r.isEmpty() && lessonrest::ReadableThroughNode(s, call.userId, r.value("ID").toLongLong()));
  };
  if (auto refused = RequestedResources(call, readable, QStringLiteral("资源不存在或无权下载。"), ids, first))
    return *refused;
  TTicket t;
  t.Kind = kind;
  t.SourceID = first.value("ID").toLongLong();
  t.FileName = first.value("Title").toString();
  t.FileSize = first.value("ResourceSize").toLongLong() * 1024;
  return Issue(call, t, 0, first.value("ResourceSize").toLongLong(), 0, ids);
}

Json PreDownloadResource(TCall& call) {
  return PreDownload(call, QStringLiteral("download"));
}
Json PreDownloadResourceForPreview(TCall& call) {
  return PreDownload(call, QStringLiteral("download"));
}

Json CompleteDownloadResource(TCall& call) {
  TStore& s = call.ctx->store;
  const std::optional<TTicket> t = OpenTicket(call, QStringLiteral("download"));
  if (!t) return ResultReply(false);
  const bool ok = s.Transaction([&] {
    return s.Exec("UPDATE Resource SET DownloadCount = DownloadCount + 1 WHERE ID = ?", {t->SourceID}) &&
           s.Exec("INSERT INTO DownloadLog (UserID, ResourceID, DownloadTime) VALUES (?,?,?)",
                  {call.userId, t->SourceID, res::Now()}) &&
           Tickets()->Complete(*t) && MarkCompleted(s, t->TaskIdentity);
  });
  return ResultReply(ok);
}

Json NotifyDownloadSuspended(TCall& call) {
  if (!OpenTicket(call, QStringLiteral("download"))) return PlatformFail(QStringLiteral("下载任务不存在。"));
  return PlatformOk();
}

// The caller's own resources get a replacement ticket; resources the caller may only read (the
// plan of a reference package) get a ticket good for a server-side copy and nothing else.
Json PreUpdateResource(TCall& call) {
  TStore& s = call.ctx->store;
  QList<qint64> ids;
  TRow first;
  bool allOwned = true;
  const auto usable = [&](const TRow& r) {
    if (res::Owns(call.userId, r)) return true;
    allOwned = false;
    return res::CanRead(s, call.userId, r) || InOwnPackage(s, call.userId, r) ||
           InVisiblePackage(s, call.userId, r);
  };
  if (auto refused = RequestedResources(call, usable, QStringLiteral("只能更新自己的资源。"), ids, first))
    return *refused;
  const qint64 deviation = allOwned ? IntMember(call.body, "RelDeviation") : 0;
  TTicket t;
  t.Kind = allOwned ? QStringLiteral("update") : QStringLiteral("copy");
  t.SourceID = first.value("ID").toLongLong();
  t.FileName = first.value("Title").toString();
  t.FileSize = qMax<qint64>(0, first.value("ResourceSize").toLongLong() + deviation) * 1024;
  return Issue(call, t, first.value("Dir").toLongLong(), first.value("ResourceSize").toLongLong() + deviation,
               deviation, ids);
}

// New metadata for the caller's own resources; only the members of the wire's update order. The
// time of the change is the server's own, as for a new resource.
bool UpdateMetadata(TStore& s, qint64 user, const Json& list) {
  if (!list.is_array() || list.empty()) return false;
  for (const Json& a : list)
    if (!res::Owns(user, res::Resource(s, IntMember(a, "ID")))) return false;
  return s.Transaction([&] {
    for (const Json& a : list) {
      QStringList sets = {QStringLiteral("LastUpdateTime = ?")};
      QVariantList values = {res::Now()};
      for (int i = 0; i < res::kMetaColumnCount; ++i) {
        const QString c = QLatin1String(res::kMetaColumns[i]);
        if (c == QLatin1String("ID") || c == QLatin1String("LastUpdateTime") ||
            !qjson::Has(a, res::kMetaColumns[i]))
          continue;
        sets << c + QStringLiteral(" = ?");
        values << (c == QLatin1String("ResourceSize") ? QVariant(IntMember(a, res::kMetaColumns[i]))
                                                      : QVariant(qjson::Text(a, res::kMetaColumns[i])));
      }
      values << IntMember(a, "ID");
      if (!s.Exec(QStringLiteral("UPDATE Resource SET %1 WHERE ID = ?").arg(sets.join(QStringLiteral(", "))),
                  values))
        return false;
    }
    return true;
  });
}

Json CompleteUpdateResource(TCall& call) {
  TStore& s = call.ctx->store;
  const std::optional<TTicket> t = OpenTicket(call, QStringLiteral("update"));
  if (!t) return ResultReply(false);
  const Json& attributes = qjson::Member(call.body, "Attributes");
  if (!UpdateMetadata(s, call.userId, attributes)) return ResultReply(false);
  const TRow r = res::Resource(s, t->SourceID);
  const qint64 held = StoredKB(s, r.value("StoredName").toString());
  if (held >= 0) s.Exec("UPDATE Resource SET ResourceSize = ? WHERE ID = ?", {held, t->SourceID});
  return ResultReply(Tickets()->Complete(*t) && MarkCompleted(s, t->TaskIdentity));
}

Json UpdateResourceInfos(TCall& call) {
  return ResultReply(UpdateMetadata(call.ctx->store, call.userId, qjson::Member(call.body, "ResourceInfos")));
}

// Above each route: who may call it, on whose data.
void Routes(TRouter& r) {
  const QString api = QLatin1String(kResApiBase);
  // signed in: a ticket of its own, into its own folder
  r.Add(api + "RcManage/PreUploadResource", TAccess::SignedIn, PreUploadResource);
  // signed in: its own upload ticket only
  r.Add(api + "RcManage/ReUploadResource", TAccess::SignedIn, ReUploadResource);
  // signed in: its own upload ticket only
  r.Add(api + "RcManage/DeleteUploadTask", TAccess::SignedIn, DeleteUploadTask);
  // signed in: its own upload ticket only
  r.Add(api + "RcManage/CompleteUploadResource", TAccess::SignedIn, CompleteUploadResource);
  // only resources it may read (own, shared, or named by a task it may read)
  r.Add(api + "ResourceLibrary/PreDownloadResource", TAccess::SignedIn, PreDownloadResource);
  // only resources it may read (own, shared, or named by a task it may read)
  r.Add(api + "ResourceLibrary/PreDownloadResourceForPreview", TAccess::SignedIn,
        PreDownloadResourceForPreview);
  // signed in: its own download ticket only
  r.Add(api + "ResourceLibrary/CompleteDownloadResource", TAccess::SignedIn, CompleteDownloadResource);
  // signed in: its own download ticket only
  r.Add(api + "ResourceLibrary/NotifyDownloadSuspended", TAccess::SignedIn, NotifyDownloadSuspended);
  // the resource's owner, or a participant replacing a plan of its task
  r.Add(api + "RcManage/PreUpdateResource", TAccess::SignedIn, PreUpdateResource);
  // signed in: its own update ticket only
  r.Add(api + "RcManage/CompleteUpdateResource", TAccess::SignedIn, CompleteUpdateResource);
  // the resources' owner only
  r.Add(api + "RcManage/UpdateResourceInfos", TAccess::SignedIn, UpdateResourceInfos);
}

const bool kRegistered = RegisterFamily({"TransferPrep", 25, &Schema, nullptr, &Routes});

}  // namespace
