// The personal space: folder tree and the resources of the folder fetched last.
#include <QSet>

#include "TreeDepth.h"
#include "uDataCacheImpl.h"

using namespace dc;

namespace {

// Holds the one folder name that GetChildDirList leaves out. The comparison there is on the whole
// name, so the text has to equal the stored dir_name character by character.
const QString kFavoritesFolder = QStringLiteral("收藏夹");

// One folder of the current row (dir_id, parent_dir_id, dir_name, dir_type, created_time),
// without its sub-folders.
json FolderNode(TQuery& q) {
  // Fields are read by position, so both selects that feed this function must keep the column
  // order dir_id, parent_dir_id, dir_name, dir_type, created_time. The keys set here are the ones
  // FolderWriter::Store reads back, apart from SubDirectories, which the callers add.
  json node = json::object();
  node["ID"] = q.Fields(0).AsLargeInt();
  node["ParentID"] = q.Fields(1).AsLargeInt();
  node["Name"] = S(q.Fields(2).AsString());
  node["Type"] = q.Fields(3).AsLargeInt();
  node["Created"] = S(q.Fields(4).AsString());
  return node;
}

// Builds the sub-folder list of parent by recursion, with one query per folder. path holds the
// folders between the start and the current one, not every folder visited, so it serves both as
// loop check and as depth counter. With rows 5 under 7 and 7 under 5, a start at 5 lists 7, then 5
// below it, and there the call finds 5 in path and returns null instead of going round again.
json FolderList(TDataModuleMain& db, const QString& user, qint64 parent, QSet<qint64>& path) {
  // Stored rows may chain deeper than any reply the writer kept: the same bound holds here.
  if (path.contains(parent) || path.size() >= kMaxTreeDepth) return json();
  // Must come before the recursive calls, since they recognise a loop only by finding their own
  // ancestors in path.
  path.insert(parent);
  TQuery q;
  db.QuerySQL(q,
              QStringLiteral("select dir_id,parent_dir_id,dir_name,dir_type,created_time from Userspace "
                             "where user_name=:user_name and parent_dir_id=:parent"),
              {{QStringLiteral("user_name"), user}, {QStringLiteral("parent"), parent}});
  json list = json::array();
  for (; !q.Eof(); q.Next()) {
    json node = FolderNode(q);
    // The query of this level stays open while the deeper levels run their own, so a chain of
    // folders holds one open query per level, up to the depth bound.
    node["SubDirectories"] = FolderList(db, user, node["ID"].get<qint64>(), path);
    list.push_back(std::move(node));
  }
  // Taking the folder out again keeps path equal to the current chain. Left in, it would count
  // toward the depth of sibling branches and cut them off too early.
  path.remove(parent);
  // A folder without sub-folders yields JSON null rather than an empty array, so readers of
  // SubDirectories have to accept both null and a list.
  return list.empty() ? json() : list;
}

// Walks a folder tree and stores each node as one row. The user name is held by reference, so the
// writer must not outlive the string it was built with. depth is shared by the nested Node calls
// through the guard, and allStored gathers the outcome over the whole walk.
struct FolderWriter {
  const QString& user;
  bool allStored = true;
  int depth = 0;

  // Each folder gets a Write of its own, so one that fails does not stop the rest of the walk; it
  // only turns allStored to false, and nothing sets it back.
  void Store(const json& node) {
    const bool ok = Write([&](TDataModuleMain& db) {
      db.ExecuteSQL(QStringLiteral("insert into Userspace(user_name,dir_id,parent_dir_id,dir_name,dir_type,"
                                   "created_time) values (:user_name,:dir_id,:parent_dir_id,:dir_name,"
                                   ":dir_type,:created_time)"),
                    {{QStringLiteral("user_name"), user},
                     {QStringLiteral("dir_id"), JInt(node, "ID")},
                     {QStringLiteral("parent_dir_id"), JInt(node, "ParentID")},
                     {QStringLiteral("dir_name"), JStr(node, "Name")},
                     {QStringLiteral("dir_type"), JInt(node, "Type")},
                     {QStringLiteral("created_time"), JStr(node, "Created")}});
    });
    if (!ok) allStored = false;
  }

  // Stores the folder first and then its children, going down depth first. A node beyond the depth
  // bound is left out with everything below it, and allStored stays as it was, so true means that
  // no attempted write failed. Empty objects among the children are skipped, as they would
  // otherwise become rows without real IDs.
  void Node(const json& node) {
    const TDepthGuard guard(depth);
    if (guard.TooDeep()) return;
    Store(node);
    if (const json* subs = JList(node, "SubDirectories"))
      for (const json& sub : *subs)
        if (sub.is_object() && !sub.empty()) Node(sub);
  }
};

}  // namespace

bool TIDataCache::DC_ClearDirectoryInfo(const QString& sUserName) {
  return Write([&](TDataModuleMain& db) {
    db.ExecuteSQL(QStringLiteral("delete from Userspace where user_name=:user_name"),
                  {{QStringLiteral("user_name"), sUserName}});
  });
}

// Accepts either a list of folders or a single root folder; other JSON, null included, stores
// nothing and returns true. Existing rows are not removed, so replacing a tree takes a
// DC_ClearDirectoryInfo call first.
bool TIDataCache::DC_InsertDirectoryInfo(const QString& sUserName, const json& DirectJson) {
  FolderWriter writer{sUserName};
  if (DirectJson.is_array()) {
    for (const json& node : DirectJson)
      if (node.is_object()) writer.Node(node);
  } else if (DirectJson.is_object()) {
    writer.Node(DirectJson);
  }
  return writer.allStored;
}

// Adds one folder with dir_type fixed at 0. Both IDs come from the caller; none is generated here,
// and the parent is not looked up.
bool TIDataCache::DC_CreateDirectory(const QString& sUserName, const QString& DirName,
                                     const QString& createtime, qint64 DirID, qint64 ParentID) {
  return Write([&](TDataModuleMain& db) {
    db.ExecuteSQL(QStringLiteral("insert into Userspace(user_name,dir_id,parent_dir_id,dir_name,dir_type,"
                                 "created_time) values (:user_name,:dir_id,:parent_dir_id,:dir_name,0,"
                                 ":created_time)"),
                  {{QStringLiteral("user_name"), sUserName},
                   {QStringLiteral("dir_id"), DirID},
                   {QStringLiteral("parent_dir_id"), ParentID},
                   {QStringLiteral("dir_name"), DirName},
                   {QStringLiteral("created_time"), createtime}});
  });
}

bool TIDataCache::DC_ReNameDirectory(const QString& sUserName, qint64 DirID, const QString& DirName) {
  return Write([&](TDataModuleMain& db) {
    db.ExecuteSQL(QStringLiteral("update Userspace set dir_name=:dir_name where user_name=:user_name and "
                                 "dir_id=:dir_id"),
                  {{QStringLiteral("user_name"), sUserName},
                   {QStringLiteral("dir_id"), DirID},
                   {QStringLiteral("dir_name"), DirName}});
  });
}

// Deletes just the row of DirID. Rows that name it as their parent stay in the table, so removing
// a whole branch takes one call per folder.
bool TIDataCache::DC_DeleteDirectory(const QString& sUserName, qint64 DirID) {
  return Write([&](TDataModuleMain& db) {
    db.ExecuteSQL(QStringLiteral("delete from Userspace where user_name=:user_name and dir_id=:dir_id"),
                  {{QStringLiteral("user_name"), sUserName}, {QStringLiteral("dir_id"), DirID}});
  });
}

// Lists one level only, without descending, and narrows it by name when Key is not empty.
QList<TDirInfo> TIDataCache::GetChildDirList(const QString& sUserName, const QString& Key, qint64 ParentID) {
  return Read("GetChildDirList", QList<TDirInfo>(), [&](TDataModuleMain& db) {
    // ifnull is needed because in SQL a comparison with NULL is not true: without it, folders that
    // have no name would drop out together with the favorites folder.
    QString sql = QStringLiteral(
        "select dir_id,dir_name,created_time from Userspace where user_name=:user_name and "
        "parent_dir_id=:parent and ifnull(dir_name,'')<>:favorites");
    TSqlParams params{{QStringLiteral("user_name"), sUserName},
                      {QStringLiteral("parent"), ParentID},
                      {QStringLiteral("favorites"), kFavoritesFolder}};
    if (!Key.isEmpty()) {
      // The doubled backslash is C++ escaping, so SQL sees a single one as the escape character.
      // The pattern from LikeContains has to use that same character. The :key parameter is added
      // only along with this clause, which keeps statement and parameters in step.
      sql += QStringLiteral(" and dir_name like :key escape '\\'");
      params.insert(QStringLiteral("key"), LikeContains(Key));
    }
    QList<TDirInfo> list;
    TQuery q;
    db.QuerySQL(q, sql, params);
    for (; !q.Eof(); q.Next()) {
      TDirInfo info;
      info.DirID = q.Fields(0).AsLargeInt();
      info.DirName = q.Fields(1).AsString();
      info.CreateTime = q.Fields(2).AsString();
      list.append(info);
    }
    return list;
  });
}

TIDataCache::json TIDataCache::DC_QueryDirectoryList(const QString& sUserName, qint64 DirID) {
  return Read("DC_QueryDirectoryList", json(), [&](TDataModuleMain& db) {
    QSet<qint64> path;
    return FolderList(db, sUserName, DirID, path);
  });
}

// Writes the whole tree as text into retstr, starting from the folder whose parent is -1. If
// several rows have that parent, the first one returned is used. Without such a row the result is
// false and retstr keeps its old content.
bool TIDataCache::DC_QueryDirectoryInfo(const QString& sUserName, QString& retstr) {
  return Read("DC_QueryDirectoryInfo", false, [&](TDataModuleMain& db) {
    TQuery q;
    db.QuerySQL(q,
                QStringLiteral("select dir_id,parent_dir_id,dir_name,dir_type,created_time from Userspace "
                               "where user_name=:user_name and parent_dir_id=-1"),
                {{QStringLiteral("user_name"), sUserName}});
    if (q.Eof()) return false;
    json node = FolderNode(q);
    // The root row has been copied into node by now, so its query can be closed before the
    // recursion opens others.
    q.Close();
    // Seeding the path with -1 makes the root's own level count toward the depth bound and stops a
    // folder stored with ID -1 from listing the root again.
    QSet<qint64> path{-1};
    node["SubDirectories"] = FolderList(db, sUserName, node["ID"].get<qint64>(), path);
    json root = json::object();
    root["Directories"] = json::array({std::move(node)});
    retstr = Dump(root);
    return true;
  });
}

// Returns -1 both for an unknown folder and for one stored directly under -1, so callers can't
// tell the two apart. DC_CheckClipboard relies on this value to end its walk.
qint64 TIDataCache::GetParentID(qint64 DirID) {
  return Read("GetParentID", qint64(-1), [&](TDataModuleMain& db) {
    TQuery q;
    db.QuerySQL(q, QStringLiteral("select parent_dir_id from Userspace where dir_id=:dir_id"),
                {{QStringLiteral("dir_id"), DirID}});
    return q.Eof() ? qint64(-1) : q.Fields(0).AsLargeInt();
  });
}

// Tells whether CurrentDir is the cut folder or lies somewhere below it, by climbing one parent at
// a time. With 9 under 7 and 7 under 4, cutting 4 while in 9 goes 9, 7, 4 and gives true; cutting
// 9 while in 4 reaches -1 and gives false. Equal IDs give true without any query.
bool TIDataCache::DC_CheckClipboard(qint64 CutDirID, qint64 CurrentDir) {
  // The folders met on the way up: a stored parent chain that loops ends the walk.
  QSet<qint64> seen;
  qint64 x = CurrentDir;
  while (x != CutDirID) {
    if (seen.contains(x)) return false;
    seen.insert(x);
    x = GetParentID(x);
    if (x <= 0) return false;
  }
  return true;
}

// Adds the resources to one folder through a single prepared statement that is bound anew for each
// row. An empty list is answered with false before anything is written. Rows already stored are
// kept.
bool TIDataCache::DC_InsertMyResource(const QString& sUserName, qint64 Directory,
                                      const TMyResources& Resourceinfos) {
  if (Resourceinfos.isEmpty()) return false;
  return Write([&](TDataModuleMain& db) {
    TQuery q;
    // The column list, the placeholders from ResourceParams and the values set by BindResource
    // must cover the same resource columns; a change to one needs the others changed too.
    q.Prepare(&db, QStringLiteral("insert into UserSpace_ResourceInfo(user_name,Dir_ID,%1,update_time,status,"
                                  "SharingStatus) values (:user_name,:Dir_ID,%2,:update_time,:status,"
                                  ":SharingStatus)")
                       .arg(kResourceColumns.join(QLatin1Char(',')), ResourceParams()));
    for (const TMyResource& r : Resourceinfos) {
      q.SetParam(QStringLiteral("user_name"), sUserName);
      q.SetParam(QStringLiteral("Dir_ID"), Directory);
      BindResource(q, r);
      q.SetParam(QStringLiteral("update_time"), r.LastUpdateTime);
      q.SetParam(QStringLiteral("status"), static_cast<int>(r.Status));
      q.SetParam(QStringLiteral("SharingStatus"), static_cast<int>(r.ResourceSharingStatus));
      q.ExecSQL();
    }
  });
}

// The folder argument is ignored: the user's resources go, whatever folder they were stored for.
bool TIDataCache::DC_ClearMyResource(const QString& sUserName, qint64 /*dirId*/) {
  return Write([&](TDataModuleMain& db) {
    db.ExecuteSQL(QStringLiteral("delete from UserSpace_ResourceInfo where user_name=:user_name"),
                  {{QStringLiteral("user_name"), sUserName}});
  });
}

bool TIDataCache::DC_DelMyResource(const QString& sUserName, const TInt64s& ResourceIDs) {
  // An empty ID list means all resources of the user, not none. A caller whose selection may be
  // empty has to check that before calling.
  if (ResourceIDs.isEmpty()) return DC_ClearMyResource(sUserName, 0);
  return Write([&](TDataModuleMain& db) {
    TQuery q;
    q.Prepare(&db, QStringLiteral("delete from UserSpace_ResourceInfo where user_name=:user_name and "
                                  "resource_id=:id"));
    q.SetParam(QStringLiteral("user_name"), sUserName);
    for (const qint64 id : ResourceIDs) {
      q.SetParam(QStringLiteral("id"), id);
      q.ExecSQL();
    }
  });
}

// Sets title and update time one resource at a time, each in its own Write, so a failure is
// remembered in the result while the remaining ones are still tried. An empty list returns true.
bool TIDataCache::DC_UpdateMyresource(const QString& /*sUserName*/, const TUploadData& Resourceinfos) {
  bool all = true;
  for (const UploadData& r : Resourceinfos) {
    const bool ok = Write([&](TDataModuleMain& db) {
      db.ExecuteSQL(QStringLiteral("update UserSpace_ResourceInfo set title=:title,update_time=:now where "
                                   "resource_id=:id"),
                    {{QStringLiteral("title"), r.Title},
                     {QStringLiteral("now"), DbNow()},
                     {QStringLiteral("id"), r.ID}});
    });
    if (!ok) all = false;
  }
  return all;
}

// Reads the resources of one folder for the user now logged in, taken from CurLoginInfo rather
// than from an argument, with an optional title filter.
bool TIDataCache::DC_QueryMyResource_sort(qint64 Dir, const QString& Keys, int sort,
                                          TMyResources& Resourceinfos) {
  return Read("DC_QueryMyResource_sort", false, [&](TDataModuleMain& db) {
    QString sql =
        QStringLiteral("select * from UserSpace_ResourceInfo where user_name=:user_name and Dir_ID=:dir");
    TSqlParams params{{QStringLiteral("user_name"), CurLoginInfo.UserName}, {QStringLiteral("dir"), Dir}};
    if (!Keys.isEmpty()) {
      sql += QStringLiteral(" and title like :key escape '\\'");
      params.insert(QStringLiteral("key"), LikeContains(Keys));
    }
    // The sort clause has to be appended last, after the optional title condition, because SQL
    // accepts no further conditions behind it.
    sql += OrderBy(sort, QStringLiteral("update_time"));
    TQuery q;
    db.QuerySQL(q, sql, params);
    // Columns are looked up by name because the select uses *, and this happens once before the
    // loop instead of for each row. It needs the executed query, so it can't move above QuerySQL.
    const Row row(q);
    const ResourceIndex ix(q);
    const int cTime = row.Col(QStringLiteral("update_time"));
    const int cStatus = row.Col(QStringLiteral("status"));
    const int cSharing = row.Col(QStringLiteral("SharingStatus"));
    TMyResources list;
    for (; !q.Eof(); q.Next()) {
      TMyResource r;
      ReadResource(row, ix, r, false);
      r.LastUpdateTime = row.Str(cTime);
      r.Status = ToResourceStatus(row.Int(cStatus));
      r.ResourceSharingStatus = ToSharingStatus(row.Int(cSharing));
      list.append(r);
    }
    // The caller's list is replaced only after the last row has been read, so it does not hold
    // half a result if reading breaks off.
    Resourceinfos = list;
    return true;
  });
}
