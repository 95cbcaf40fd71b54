// Package favourites: a teacher's own folders (a tree by PID) and the packages in them.
#include "LessonRest.h"

namespace {

using namespace standin;
using namespace standin::lessonrest;

const QString kNoFolder = QStringLiteral("收藏夹不存在。");
const QString kTaken = QStringLiteral("与已有收藏夹名称重复！");

// Looks among siblings only: the same name may stand under another parent or with another teacher.
// `self` leaves the folder being renamed out of the search. The value is ignored; a valid QVariant
// means that a row was found.
bool NameTaken(TStore& s, qint64 user, qint64 parent, const QString& name, qint64 self) {
  return s
      .Scalar(
          QStringLiteral("SELECT 1 FROM FavoriteFolder WHERE TeacherID = ? AND PID = ? AND FavoriteName = ? "
                         "AND FavoriteID <> ?"),
          {user, parent, name, self})
      .isValid();
}

// Finds the folder only if it belongs to `user`, so another teacher's folder and a missing one
// both come back as an empty row. Handlers rely on this as their ownership check.
TRow Folder(TStore& s, qint64 user, qint64 id) {
  const TRows rows = s.Query(
      QStringLiteral("SELECT * FROM FavoriteFolder WHERE FavoriteID = ? AND TeacherID = ?"), {id, user});
  return rows.isEmpty() ? TRow() : rows.first();
}

// Returns the refusal to send back, or nullopt when the handler may go on. The queries then use
// `call.userId`, not the body's TeacherID.
std::optional<Json> RequireSelf(const TCall& call) {
  if (IntMember(call.body, "TeacherID") != call.userId)
    return RuvFail(kNotYours, QStringLiteral("Forbidden"));
  return std::nullopt;
}

Json Create(TCall& call) {
  TStore& s = call.ctx->store;
  if (auto refused = RequireSelf(call)) return *refused;
  const qint64 parent = IntMember(call.body, "PID");
  // Trimming comes before the empty check and the name comparison, so a name of blanks is refused
  // and " A " clashes with an existing "A".
  const QString name = qjson::Text(call.body, "FavoriteName").trimmed();
  if (name.isEmpty()) return RuvFail(QStringLiteral("请输入收藏夹名称。"));
  // PID 0 means top level and has no folder row to look up; for other values the parent must be
  // the caller's own folder.
  if (parent != 0 && Folder(s, call.userId, parent).isEmpty()) return RuvFail(kNoFolder);
  if (NameTaken(s, call.userId, parent, name, 0)) return RuvFail(kTaken);
  qint64 id = 0;
  if (!s.Exec(QStringLiteral("INSERT INTO FavoriteFolder (PID, FavoriteName, TeacherID) VALUES (?,?,?)"),
              {parent, name, call.userId}, &id))
    return RuvFail(s.LastError());
  return IdReply("favoriteID", id);
}

Json Update(TCall& call) {
  TStore& s = call.ctx->store;
  if (auto refused = RequireSelf(call)) return *refused;
  // This lookup settles ownership, which is why the UPDATE below can go by FavoriteID alone.
  const TRow f = Folder(s, call.userId, IntMember(call.body, "FavoriteID"));
  const QString name = qjson::Text(call.body, "FavoriteName").trimmed();
  if (f.isEmpty()) return RuvFail(kNoFolder);
  if (name.isEmpty()) return RuvFail(QStringLiteral("请输入收藏夹名称。"));
  if (f.value("PID").toLongLong() == 0)
    return RuvFail(QStringLiteral("顶层收藏夹不允许修改！"), QStringLiteral("Forbidden"));
  // Passing the folder's own id lets an unchanged name through: renaming folder 12 to the name it
  // already has finds only row 12, which is excluded.
  if (NameTaken(s, call.userId, f.value("PID").toLongLong(), name, f.value("FavoriteID").toLongLong()))
    return RuvFail(kTaken);
  return Result("updateResult",
                s.Exec(QStringLiteral("UPDATE FavoriteFolder SET FavoriteName = ? WHERE FavoriteID = ?"),
                       {name, f.value("FavoriteID")}));
}

// A folder goes with its sub-folders and what they hold.
Json Delete(TCall& call) {
  TStore& s = call.ctx->store;
  // The body has no TeacherID check here; the owner-bound lookup on the next line takes its place
  // and must stay ahead of the deletes.
  const qint64 id = IntMember(call.body, "favoritesID");
  const TRow folder = Folder(s, call.userId, id);
  if (folder.isEmpty()) return RuvFail(kNoFolder);
  if (folder.value("PID").toLongLong() == 0)
    return RuvFail(QStringLiteral("顶层收藏夹不允许删除！"), QStringLiteral("Forbidden"));
  QList<qint64> doomed = {id};
  // Walks the tree breadth first while the list grows. If 11 holds 12 and 13, and 12 holds 14, the
  // list becomes 11, 12, 13, 14. The index matters, since appending may reallocate the list and
  // would invalidate an iterator. The `contains` test keeps a loop of PIDs from being followed
  // forever.
  for (qsizetype i = 0; i < doomed.size() && doomed.size() < 10000; ++i)
    for (const TRow& r :
         s.Query(QStringLiteral("SELECT FavoriteID FROM FavoriteFolder WHERE PID = ? AND TeacherID = ?"),
                 {doomed[i], call.userId}))
      if (!doomed.contains(r.value("FavoriteID").toLongLong())) doomed << r.value("FavoriteID").toLongLong();
  return Result("updateResult", s.Transaction([&] {
    for (qint64 f : doomed)
      if (!s.Exec(QStringLiteral("DELETE FROM FavoritePack WHERE FavoriteID = ?"), {f}) ||
          !s.Exec(QStringLiteral("DELETE FROM FavoriteFolder WHERE FavoriteID = ?"), {f}))
        return false;
    return true;
  }));
}

Json List(TCall& call) {
  TStore& s = call.ctx->store;
  if (auto refused = RequireSelf(call)) return *refused;
  Json list = Json::array();
  // The folders go out as a flat list, with PID giving the tree. Counts covers a folder's direct
  // packages only: one with two packages and a sub-folder holding three reports 2.
  for (const TRow& r :
       s.Query(QStringLiteral("SELECT f.*, (SELECT count(*) FROM FavoritePack p WHERE p.FavoriteID = "
                              "f.FavoriteID) AS Counts FROM FavoriteFolder f WHERE f.TeacherID = ? "
                              "ORDER BY f.PID, f.FavoriteID"),
               {call.userId})) {
    Json e = Json::object();
    for (const char* k : {"FavoriteID", "PID", "FavoriteName", "TeacherID", "Counts"})
      e[k] = ColumnValue(r.value(QLatin1String(k)));
    list.push_back(std::move(e));
  }
  Json reply = RuvOk();
  reply["favoriteList"] = list;
  return reply;
}

Json Add(TCall& call) {
  TStore& s = call.ctx->store;
  if (auto refused = RequireSelf(call)) return *refused;
  const qint64 folder = IntMember(call.body, "FavoriteID"), pkg = IntMember(call.body, "ID");
  if (Folder(s, call.userId, folder).isEmpty()) return RuvFail(kNoFolder);
  const TRow root = Root(s, pkg);
  // A missing, unfinished or invisible package gets the same reply, so the caller can't tell which
  // case it met.
  if (root.isEmpty() || root.value("TaskState").toInt() != kFinished || !CanSeePackage(s, call.userId, root))
    return RuvFail(kNoPackage);
  const bool ok = s.Transaction([&] {
    if (s.Scalar(QStringLiteral("SELECT 1 FROM FavoritePack WHERE FavoriteID = ? AND PackageID = ?"),
                 {folder, pkg})
            .isValid())
      return false;
    // Collections counts folder entries, not teachers: one teacher putting a package in two
    // folders adds 2. Remove subtracts on the same basis, so the two must change together.
    return s.Exec(QStringLiteral(
                      "INSERT INTO FavoritePack (FavoriteID, PackageID, TeacherID, SharedScope) VALUES "
                      "(?,?,?,?)"),
                  {folder, pkg, call.userId, IntMember(call.body, "SharedScope")}) &&
           s.Exec(QStringLiteral("UPDATE TaskNode SET Collections = Collections + 1 WHERE ID = ?"), {pkg});
  });
  return ok ? Result("updateResult", true) : RuvFail(QStringLiteral("该备课包已在此收藏夹中。"));
}

Json Remove(TCall& call) {
  TStore& s = call.ctx->store;
  if (auto refused = RequireSelf(call)) return *refused;
  const qint64 folder = IntMember(call.body, "FavoriteID"), pkg = IntMember(call.body, "ID");
  // Set inside the lambda and read after it, to build the reply.
  bool removed = false;
  s.Transaction([&] {
    // Folder 0: wherever the teacher keeps it.
    const QString where = folder > 0 ? QStringLiteral("FavoriteID = ? AND PackageID = ? AND TeacherID = ?")
                                     : QStringLiteral("PackageID = ? AND TeacherID = ?");
    // The values must follow the order of the placeholders in the clause chosen above, under the
    // same `folder > 0` condition.
    const QVariantList params =
        folder > 0 ? QVariantList{folder, pkg, call.userId} : QVariantList{pkg, call.userId};
    if (!s.Exec(QStringLiteral("DELETE FROM FavoritePack WHERE ") + where, params)) return false;
    // SQLite's changes() reports the rows of the latest write on the connection, so it must be
    // read before the UPDATE. With folder 0 and a package kept in three folders, n is 3 and
    // Collections drops by 3, though not below 0.
    const int n = s.Scalar(QStringLiteral("SELECT changes()")).toInt();
    removed = n > 0;
    return removed &&
           s.Exec(QStringLiteral("UPDATE TaskNode SET Collections = max(0, Collections - ?) WHERE ID = ?"),
                  {n, pkg});
  });
  return removed ? Result("updateResult", true) : RuvFail(QStringLiteral("该备课包不在收藏夹中。"));
}

Json Check(TCall& call) {
  TStore& s = call.ctx->store;
  if (auto refused = RequireSelf(call)) return *refused;
  const qint64 folder = IntMember(call.body, "FavoriteID"), pkg = IntMember(call.body, "ID");
  // A folder that doesn't exist or isn't the caller's gives a plain false, not an error.
  const bool collected =
      folder > 0
          ? s.Scalar(QStringLiteral("SELECT 1 FROM FavoritePack WHERE FavoriteID = ? AND PackageID = ? AND "
                                    "TeacherID = ?"),
                     {folder, pkg, call.userId})
                .isValid()
          : s.Scalar(QStringLiteral("SELECT 1 FROM FavoritePack WHERE PackageID = ? AND TeacherID = ?"),
                     {pkg, call.userId})
                .isValid();
  return Result("CheckResult", collected);
}

Json Ids(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 folder = IntMember(call.body, "favoriteID");
  // The query below filters by folder alone, so this check is what limits it to the caller's
  // folders. An empty folder passes and yields an empty idList.
  if (Folder(s, call.userId, folder).isEmpty()) return RuvFail(kNoFolder);
  Json list = Json::array();
  for (const TRow& r :
       s.Query(QStringLiteral("SELECT PackageID FROM FavoritePack WHERE FavoriteID = ? ORDER BY PackageID"),
               {folder}))
    list.push_back(r.value("PackageID").toLongLong());
  Json reply = RuvOk();
  reply["idList"] = list;
  return reply;
}

// Above each route: who may call it, on whose data.
void Routes(TRouter& r) {
  // The route itself asks only for a signed-in caller; ownership is left to each handler.
  const auto add = [&](const char* action, THandler h) {
    r.Add(QStringLiteral("/RuvAPI/Favorite/") + QLatin1String(action), TAccess::SignedIn, std::move(h));
  };
  // signed in: folders of its own only (TeacherID must be the caller)
  add("CreateFavorites", Create);
  // signed in: its own folders only
  add("UpdateFavorites", Update);
  // signed in: its own folders only
  add("DeleteFavoritesByID", Delete);
  // signed in: its own folders only
  add("GetFavoritesList", List);
  // signed in: into its own folder, only a package it may see
  add("AddPackToFavorite", Add);
  // signed in: from its own folders only
  add("DeletePackFromFavorite", Remove);
  // signed in: its own folders only
  add("CheckFavorite", Check);
  // signed in: its own folder only
  add("GetPackageIDList", Ids);
}

// Initialising this constant performs the registration as the program starts; its value isn't read
// here.
const bool kRegistered = RegisterFamily({"PackFavorites", 51, nullptr, nullptr, &Routes});

}  // namespace
