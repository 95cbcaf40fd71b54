// Personal space: the folder tree (cached per user, one row per folder), the "收藏夹" folder that
// holds the favourites, and the user's own resources per folder.
#include <QDateTime>

#include "UApiIntf.h"
#include "UApiIntf_ResourceFields.h"
#include "uDataCache.h"

namespace {

using qjson::Json;

const QString kFavouritesFolder = QStringLiteral("收藏夹");

// The name alone is not enough: an ordinary folder may also be called 收藏夹, and only "Type" 1 marks
// the one that holds the favourites.
bool IsFavouritesFolder(const Json& folder) {
  return qjson::Text(folder, "Name") == kFavouritesFolder && qjson::Int(folder, "Type") == 1;
}

TDirInfo DirInfoOf(const Json& folder) {
  TDirInfo d;
  d.DirID = qjson::Int(folder, "ID");
  d.DirName = qjson::Text(folder, "Name");
  d.CreateTime = qjson::Text(folder, "Created");
  return d;
}

// The old rows go first, so folders that have vanished from the reply do not linger in the cache.
// Anything but an array is stored as an empty one.
void StoreTree(const QString& user, const Json& directories) {
  DataCache->DC_ClearDirectoryInfo(user);
  DataCache->DC_InsertDirectoryInfo(user, directories.is_array() ? directories : Json::array());
}

}  // namespace

namespace UApiIntf {

using UApiHttp::THttpObj;

namespace {

TApi::TTreeNode FolderNode(const Json& folder) {
  const CatalogInfo info{qjson::Int(folder, "ID"), qjson::Text(folder, "Name")};
  return TApi::TTreeNode{info.CataLogText, info, {}};
}

}  // namespace

// Each call adds two levels, a folder and its direct subfolders, and recurses for the level below
// with the subfolder as parent. For A > B > C the first call adds A and B, and the nested call
// receives [C] with B as parent. The depth counter is shared by the nested calls of one thread,
// and a branch that gets too deep is cut off without an error.
void TApi::FillDirectoryTree(TTreeNodes& tree, const Json& folders, TDirType DirType, TTreeNode* parent) {
  static thread_local int depth = 0;
  const resfields::TDepthGuard guard(depth);
  if (guard.TooDeep()) return;
  auto fillOne = [&](const Json& folder) {
    TTreeNode* node = nullptr;
    if (parent) {
      parent->Children.append(FolderNode(folder));
      // This pointer into the list stays valid only until something is appended to the same list.
      // That holds here because fillOne adds only beneath node until it returns; the same goes for
      // subNode below, which is used before the next sibling is appended.
      node = &parent->Children.last();
    } else {
      // Top-level folders are put in front, so roots A, B appear as B, A, while subfolders keep
      // the order of the reply.
      tree.prepend(FolderNode(folder));
      node = &tree.first();
    }
    const Json& subs = qjson::Member(folder, "SubDirectories");
    if (!subs.is_array()) return;
    for (const Json& sub : subs) {
      if (!sub.is_object()) continue;
      // The favourites folder shows only in the tree of its own kind.
      if (qjson::Text(sub, "Name") == kFavouritesFolder && qjson::Int(sub, "Type") != int(DirType)) continue;
      node->Children.append(FolderNode(sub));
      TTreeNode* subNode = &node->Children.last();
      const Json& deeper = qjson::Member(sub, "SubDirectories");
      if (deeper.is_array() && !deeper.empty()) FillDirectoryTree(tree, deeper, DirType, subNode);
    }
  };
  // Accepts an array, as for the roots of the space, or a single object, as for the one favourites
  // folder; anything else adds nothing.
  if (folders.is_array()) {
    for (const Json& f : folders)
      if (f.is_object()) fillOne(f);
  } else if (folders.is_object()) {
    fillOne(folders);
  }
}

bool TApi::CreateDirectory(const QString& Dir, qint64 ParentDir, qint64& DirID, QString& ExceptStr) {
  return Run(THttpObj(LoginKey).CreateDirectory(Dir, ParentDir), ExceptStr, [&](const Json& obj) {
    // The new ID has to be read before the cache call, which stores the row under it. The creation
    // time in that row comes from the local clock, not from the reply.
    DirID = qjson::Int(obj, "DirID");
    const QString created = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    DataCache->DC_CreateDirectory(CurLoginInfo.UserName, Dir, created, DirID, ParentDir);
  });
}

bool TApi::RenameDirectory(qint64 Dir, const QString& Name, QString& exceptstr) {
  return Run(THttpObj(LoginKey).RenameDirectory(Dir, Name), exceptstr,
             [&](const Json&) { DataCache->DC_ReNameDirectory(CurLoginInfo.UserName, Dir, Name); });
}

bool TApi::DeleteDirectory(qint64 Dir, QString& ExcetpStr) {
  Json obj;
  if (!Accept(THttpObj(LoginKey).DeleteDirectory(Dir), obj, ExcetpStr) || !qjson::Bool(obj, "Result"))
    return false;
  // Reached only after the server has confirmed the deletion through "Result", so a refused
  // request leaves the cached folder in place.
  DataCache->DC_DeleteDirectory(CurLoginInfo.UserName, Dir);
  return true;
}

bool TApi::MoveDirectory(qint64 Dir, qint64 Target, QString exceptstr) {
  Json obj;
  if (!Accept(THttpObj(LoginKey).MoveDirectory(Dir, Target), obj, exceptstr) || !qjson::Bool(obj, "Result"))
    return false;
  // The cached tree is dropped instead of being rearranged, so the next QueryDirectoryTreeInfo
  // finds nothing and loads the new structure from the server.
  DataCache->DC_ClearDirectoryInfo(CurLoginInfo.UserName);
  return true;
}

// The returned string is empty on every path; the result is in DirInfo, which stays at its
// defaults when the request fails or no folder matches. The server is asked each time, and an
// accepted reply also renews the cached tree.
QString TApi::QueryDirectoryInfo(TDirInfo& DirInfo, TDirType DirType) {
  Json obj;
  QString ignored;
  const bool ok = Accept(THttpObj(LoginKey).QueryDirectoryInfo(), obj, ignored);
  const Json& roots = qjson::Member(obj, "Directories");
  if (ok) StoreTree(CurLoginInfo.UserName, roots);
  DirInfo = TDirInfo();
  if (!ok || !roots.is_array() || roots.empty()) return QString();
  if (DirType == SPACETYPE) {
    // For the space itself the first root is taken and further roots are ignored.
    DirInfo = DirInfoOf(roots.front());
    return QString();
  }
  for (const Json& root : roots) {
    const Json& subs = qjson::Member(root, "SubDirectories");
    if (!subs.is_array()) continue;
    // The favourites folder is looked for only directly beneath a root. The loops do not stop at a
    // match, so with several matches the last one counts.
    for (const Json& sub : subs)
      if (IsFavouritesFolder(sub)) DirInfo = DirInfoOf(sub);
  }
  return QString();
}

bool TApi::QueryDirectoryTreeInfo(TTreeNodes& Dirtree, TDirType DirType, QString& exceptstr) {
  const QString user = CurLoginInfo.UserName;
  Json obj;
  bool ok = false;
  QString cached;
  // The cached text is our own JSON: it is parsed as it is (a name with a backslash or a quote
  // would not survive the backslashes being taken out).
  if (DataCache->DC_QueryDirectoryInfo(user, cached) && !cached.isEmpty() &&
      qjson::ParseObject(cached, obj)) {
    ok = true;
  } else {
    // Starts from an empty object again, so nothing from an unusable cached text can mix with the
    // server's reply.
    obj = Json::object();
    ok = Accept(THttpObj(LoginKey).QueryDirectoryInfo(), obj, exceptstr);
    if (ok) StoreTree(user, qjson::Member(obj, "Directories"));
  }
  // The tree is emptied before the failure check, so a failed query leaves the caller with an
  // empty tree and not the previous one.
  Dirtree.clear();
  if (!ok) return false;
  const Json& roots = qjson::Member(obj, "Directories");
  if (DirType == SPACETYPE) {
    FillDirectoryTree(Dirtree, roots, SPACETYPE, nullptr);
  } else if (roots.is_array()) {
    // The roots themselves are left out for favourites: the favourites folder becomes the top
    // node, with its subfolders below it.
    for (const Json& root : roots) {
      const Json& subs = qjson::Member(root, "SubDirectories");
      if (!subs.is_array()) continue;
      for (const Json& sub : subs)
        if (IsFavouritesFolder(sub)) FillDirectoryTree(Dirtree, sub, FAVTYPE, nullptr);
    }
  }
  return true;
}

// The cache is consulted only when the caller allows it and gives a search key. A plain folder
// listing, with empty Keys, goes to the server and refreshes the cached rows.
bool TApi::QueryMyResource(qint64 Dir, const QString& Keys, TMyResources& Resourceinfos, QString excStr,
                           bool CheckLocalDB) {
  if (CheckLocalDB && !Keys.isEmpty()) {
    TMyResources local;
    // The cache answers only a search it has rows for; otherwise the server is asked.
    if (DataCache->DC_QueryMyResource_sort(Dir, Keys, -1, local) && !local.isEmpty()) {
      Resourceinfos = local;
      return true;
    }
  }
  return Run(THttpObj(LoginKey).QueryMyResource(Dir, Keys), excStr, [&](const Json& obj) {
    // The field tables are built on the first accepted reply and reused by later calls.
    static const apifields::TFields<TMyResource> kAuthors = resfields::Authors<TMyResource>();
    static const apifields::TFields<TMyResource> kCore = resfields::Core<TMyResource>();
    TMyResources list;
    apifields::ReadList(obj, "MyResourceInfos", list, {&kAuthors, &kCore});
    const Json& members = qjson::Member(obj, "MyResourceInfos");
    // The two status values need conversion to enumerations, so they are read separately from the
    // raw element at the same index. A status missing from the reply leaves the record's value
    // unchanged.
    for (qsizetype i = 0; i < list.size(); ++i) resfields::ReadStatus(members[size_t(i)], list[i]);
    Resourceinfos = list;
    // Only a whole listing replaces the cached folder: the answer to a search holds the matching
    // rows alone, and caching it would hide the rest of the folder from later local searches.
    if (!Keys.trimmed().isEmpty()) return;
    const QString user = CurLoginInfo.UserName;
    // Clearing before inserting removes the rows of resources that are no longer in this folder.
    DataCache->DC_ClearMyResource(user, Dir);
    DataCache->DC_InsertMyResource(user, Dir, list);
  });
}

bool TApi::DeleteResources(const TInt64s& Resources, QString& exceptstr) {
  Json obj;
  if (!Accept(THttpObj(LoginKey).DeleteResources(Resources), obj, exceptstr) || !qjson::Bool(obj, "Result"))
    return false;
  const QString user = CurLoginInfo.UserName;
  // If the cache cannot remove just these rows it is emptied, since deleted resources would
  // otherwise still turn up in local searches.
  if (!DataCache->DC_DelMyResource(user, Resources)) DataCache->DC_ClearMyResource(user, -1);
  return true;
}

bool TApi::MoveResources(const TInt64s& Resources, QString& exceptstr, qint64 Target) {
  Json obj;
  return Accept(THttpObj(LoginKey).MoveResources(Resources, Target), obj, exceptstr) &&
         qjson::Bool(obj, "Result");
}

}  // namespace UApiIntf
