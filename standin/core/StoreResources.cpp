/*
 * Creates the tables for folders, resources, catalogue entries, filings and favourites, decides
 * who may read a resource, and builds reply objects from rows. Folders and catalogue entries are
 * stored as parent links and turned into nested objects by recursion; a folder root has ParentID
 * -1, a top catalogue entry 0. Callers fetch a row with Resource or Folder and pass it on, an
 * empty row meaning that there is none. File contents lie in a folder beside the database, and the
 * row keeps only the stored name.
 */
#include "StoreResources.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace standin::res {

// Each name serves both as a column of Resource and as a member on the wire: ResourceObject reads
// the column, AddResource reads the member and fills the column. A name added here therefore needs
// a column in CreateSchema as well.
const char* const kMetaColumns[] = {"Author",
                                    "AuthorUnit",
                                    "AuthorAddr",
                                    "AuthorMail",
                                    "OtherAuthors",
                                    "Publisher",
                                    "PublisherUnit",
                                    "PublisherUnitAddr",
                                    "PublisherUnitMail",
                                    "Source",
                                    "ID",
                                    "Title",
                                    "Summary",
                                    "Keys",
                                    "Lang",
                                    "ApplyScope",
                                    "Copyright",
                                    "Version",
                                    "LastUpdateTime",
                                    "ResourceSize"};
// Counted here because the header declares the array without its length, so sizeof does not work
// elsewhere.
const int kMetaColumnCount = int(sizeof(kMetaColumns) / sizeof(kMetaColumns[0]));

void CreateSchema(TStore& store) {
  // IF NOT EXISTS lets this run on an existing store, but a table already there keeps its old
  // columns. The key of Favourite allows a user one entry per resource, so a resource lies in one
  // favourites directory at a time. No foreign keys are declared: a filing may name an EntryID
  // that is not in CatalogEntry, which FiledCatalogues allows for.
  store.ExecScript(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS Folder ("
      " ID INTEGER PRIMARY KEY, UserID INTEGER NOT NULL, ParentID INTEGER NOT NULL, Name TEXT NOT NULL,"
      " Type INTEGER NOT NULL DEFAULT 0, Created TEXT NOT NULL DEFAULT '');"
      "CREATE TABLE IF NOT EXISTS Resource ("
      " ID INTEGER PRIMARY KEY, OwnerID INTEGER NOT NULL, Dir INTEGER NOT NULL DEFAULT 0,"
      " Author TEXT NOT NULL DEFAULT '', AuthorUnit TEXT NOT NULL DEFAULT '', AuthorAddr TEXT NOT NULL "
      "DEFAULT '',"
      " AuthorMail TEXT NOT NULL DEFAULT '', OtherAuthors TEXT NOT NULL DEFAULT '', Publisher TEXT NOT NULL "
      "DEFAULT '',"
      " PublisherUnit TEXT NOT NULL DEFAULT '', PublisherUnitAddr TEXT NOT NULL DEFAULT '',"
      " PublisherUnitMail TEXT NOT NULL DEFAULT '', Source TEXT NOT NULL DEFAULT '', Title TEXT NOT NULL "
      "DEFAULT '',"
      " Summary TEXT NOT NULL DEFAULT '', Keys TEXT NOT NULL DEFAULT '', Lang TEXT NOT NULL DEFAULT '',"
      " ApplyScope TEXT NOT NULL DEFAULT '', Copyright TEXT NOT NULL DEFAULT '', Version TEXT NOT NULL "
      "DEFAULT '',"
      " LastUpdateTime TEXT NOT NULL DEFAULT '', UploadTime TEXT NOT NULL DEFAULT '',"
      " ResourceSize INTEGER NOT NULL DEFAULT 0, StoredName TEXT NOT NULL DEFAULT '',"
      " Status INTEGER NOT NULL DEFAULT 0, SharingStatus INTEGER NOT NULL DEFAULT 0,"
      " SharingScope INTEGER NOT NULL DEFAULT 0, Cost INTEGER NOT NULL DEFAULT 0, Score REAL NOT NULL "
      "DEFAULT 0,"
      " IsChoiced INTEGER NOT NULL DEFAULT 0, IsRecommended INTEGER NOT NULL DEFAULT 0,"
      " DownloadCount INTEGER NOT NULL DEFAULT 0, CollectCount INTEGER NOT NULL DEFAULT 0,"
      " RemarkCount INTEGER NOT NULL DEFAULT 0, Subject INTEGER NOT NULL DEFAULT 0, Grade INTEGER NOT NULL "
      "DEFAULT 0);"
      "CREATE TABLE IF NOT EXISTS CatalogEntry ("
      " EntryID INTEGER PRIMARY KEY, ParentID INTEGER NOT NULL DEFAULT 0, EntryName TEXT NOT NULL,"
      " EntryDesc TEXT NOT NULL DEFAULT '', EntryType INTEGER NOT NULL DEFAULT 0, Seq INTEGER NOT NULL "
      "DEFAULT 0);"
      "CREATE TABLE IF NOT EXISTS Favourite ("
      " UserID INTEGER NOT NULL, ResourceID INTEGER NOT NULL, Directory INTEGER NOT NULL,"
      " CollectTime TEXT NOT NULL, PRIMARY KEY (UserID, ResourceID));"
      "CREATE TABLE IF NOT EXISTS ResourceCatalog ("
      " ResourceID INTEGER NOT NULL, EntryID INTEGER NOT NULL, PRIMARY KEY (ResourceID, EntryID));"));
}

QString Now() {
  // Local time with fixed-width fields, largest unit first, so comparing the texts also orders
  // them by time.
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

TRow Resource(TStore& store, qint64 id) {
  // A deleted resource keeps its row and is told apart only by Status, so queries that bypass this
  // method need the same condition.
  const TRows rows = store.Query(QStringLiteral("SELECT * FROM Resource WHERE ID = ? AND Status <> ?"),
                                 {id, kStatusDeleted});
  return rows.isEmpty() ? TRow() : rows.first();
}

bool Owns(qint64 userId, const TRow& resource) {
  // The check for an empty row matters: its missing OwnerID reads as 0, which would match userId
  // 0, the value for no user.
  return !resource.isEmpty() && resource.value("OwnerID").toLongLong() == userId;
}

bool CanRead(TStore& /*store*/, qint64 userId, const TRow& resource) {
  if (resource.isEmpty()) return false;
  // Only kPublic opens a resource to others; one that is private, being audited or rejected is
  // still readable by its owner alone.
  return Owns(userId, resource) || resource.value("SharingStatus").toLongLong() == kPublic;
}

TRow Folder(TStore& store, qint64 userId, qint64 dirId) {
  // With UserID in the condition, another user's folder looks the same as one that does not exist.
  const TRows rows =
      store.Query(QStringLiteral("SELECT * FROM Folder WHERE ID = ? AND UserID = ?"), {dirId, userId});
  return rows.isEmpty() ? TRow() : rows.first();
}

// Climbs the parent links from dirId and compares before each step, so a folder counts as inside
// itself. If folder 7 lies in 3 and 3 is a root, then (7, 3) compares 7, climbs to 3 and returns
// true, while (7, 9) reaches -1 and returns false. It does not look at the folder's owner.
bool IsInside(TStore& store, qint64 dirId, qint64 ancestor) {
  // Bounded walk: a damaged chain never loops.
  for (int depth = 0; depth < 256 && dirId > 0; ++depth) {
    if (dirId == ancestor) return true;
    const QVariant parent = store.Scalar(QStringLiteral("SELECT ParentID FROM Folder WHERE ID = ?"), {dirId});
    if (!parent.isValid()) return false;
    dirId = parent.toLongLong();
  }
  return false;
}

bool InFavourites(TStore& store, qint64 userId, qint64 dirId) {
  // Settles ownership first, since IsInside does not check it.
  const TRow f = Folder(store, userId, dirId);
  if (f.isEmpty()) return false;
  // The favourites folder is known by type and name together; should several rows match, lying
  // inside one of them is enough.
  const TRows favs =
      store.Query(QStringLiteral("SELECT ID FROM Folder WHERE UserID = ? AND Type = ? AND Name = ?"),
                  {userId, kFavouritesFolderType, kFavouritesName});
  for (const TRow& fav : favs)
    if (IsInside(store, dirId, fav.value("ID").toLongLong())) return true;
  return false;
}

Json ResourceObject(const TRow& row, std::initializer_list<const char*> extras) {
  Json o = Json::object();
  // A column that the query did not select comes out as "" and raises no error.
  for (int i = 0; i < kMetaColumnCount; ++i)
    o[kMetaColumns[i]] = ColumnValue(row.value(QLatin1String(kMetaColumns[i])));
  for (const char* e : extras) {
    const QString name = QLatin1String(e);
    // SQLite keeps these flags as 0 or 1, while the reply carries JSON Booleans.
    if (name == QLatin1String("IsChoiced") || name == QLatin1String("IsRecommended"))
      o[e] = row.value(name).toLongLong() != 0;
    else
      o[e] = ColumnValue(row.value(name));
  }
  return o;
}

namespace {

Json FolderObject(TStore& store, const TRow& r, int depth) {
  Json f = Json::object();
  f["ID"] = r.value("ID").toLongLong();
  f["Name"] = qjson::Str(r.value("Name").toString());
  f["ParentID"] = r.value("ParentID").toLongLong();
  f["Created"] = qjson::Str(r.value("Created").toString());
  f["Type"] = r.value("Type").toLongLong();
  Json subs = Json::array();
  // A root has depth 0, so a folder at depth 64 gets an empty list whatever lies below it. The
  // limit also ends the recursion if parent links form a ring.
  if (depth < 64) {
    // Children are found by ParentID alone; the user is checked only at the root, so sub-folders
    // must belong to the same user as their root.
    const TRows children = store.Query(QStringLiteral("SELECT * FROM Folder WHERE ParentID = ? ORDER BY ID"),
                                       {r.value("ID").toLongLong()});
    for (const TRow& c : children) subs.push_back(FolderObject(store, c, depth + 1));
  }
  f["SubDirectories"] = subs;
  return f;
}

}  // namespace

Json FolderTree(TStore& store, qint64 userId) {
  Json roots = Json::array();
  // Only folders whose parent links lead up to a root with ParentID -1 show up in the tree.
  const TRows rows = store.Query(
      QStringLiteral("SELECT * FROM Folder WHERE UserID = ? AND ParentID = -1 ORDER BY ID"), {userId});
  for (const TRow& r : rows) roots.push_back(FolderObject(store, r, 0));
  return roots;
}

namespace {

Json EntryObject(const TRow& r, Json children) {
  Json e = Json::object();
  e["EntryID"] = r.value("EntryID").toLongLong();
  // The one member whose wire name differs from its column: ParentID goes out as ParentEntryID.
  e["ParentEntryID"] = r.value("ParentID").toLongLong();
  e["EntryName"] = qjson::Str(r.value("EntryName").toString());
  e["EntryDesc"] = qjson::Str(r.value("EntryDesc").toString());
  e["EntryType"] = r.value("EntryType").toLongLong();
  e["ChildCatalogEntryInfos"] = std::move(children);
  return e;
}

}  // namespace

Json CatalogChildren(TStore& store, qint64 parentId, bool recursive) {
  Json list = Json::array();
  // EntryID settles ties in Seq, which keeps the order the same from call to call. Without
  // recursive each entry has an empty child list, so there an empty list does not mean a leaf.
  // With it each entry costs one more query, and the parent links must not form a ring.
  const TRows rows = store.Query(
      QStringLiteral("SELECT * FROM CatalogEntry WHERE ParentID = ? ORDER BY Seq, EntryID"), {parentId});
  for (const TRow& r : rows)
    list.push_back(EntryObject(
        r, recursive ? CatalogChildren(store, r.value("EntryID").toLongLong(), true) : Json::array()));
  return list;
}

namespace {

Json FiledBelow(TStore& store, const TRow& entry, const QSet<qint64>& onPath) {
  // Builds the entry with just those children that are in onPath, so siblings the resource is not
  // filed under drop out.
  Json kids = Json::array();
  for (const TRow& c :
       store.Query(QStringLiteral("SELECT * FROM CatalogEntry WHERE ParentID = ? ORDER BY Seq, EntryID"),
                   {entry.value("EntryID")}))
    if (onPath.contains(c.value("EntryID").toLongLong())) kids.push_back(FiledBelow(store, c, onPath));
  return EntryObject(entry, kids);
}

}  // namespace

// Works in two passes: it climbs from each filed entry to its top and collects the entries passed,
// then builds the trees downwards through these only. If 5 and 6 lie under 2, and 2 under the top
// entry 1, a resource filed under 5 collects 5, 2 and 1, and the reply is 1 holding 2 holding 5,
// without 6. The set holds a shared parent once, so filing under 6 too adds 6 beside 5.
Json FiledCatalogues(TStore& store, qint64 resourceId) {
  // Every entry on the way from a catalogue's top down to an entry the resource is filed under.
  QSet<qint64> onPath;
  for (const TRow& r : store.Query(
           QStringLiteral("SELECT EntryID FROM ResourceCatalog WHERE ResourceID = ? ORDER BY EntryID"),
           {resourceId})) {
    QList<qint64> path;
    qint64 id = r.value("EntryID").toLongLong();
    bool known = true;
    // Reaches the top for chains of up to 32 entries; a longer or circular one leaves the loop
    // with id not 0 and is dropped.
    for (int depth = 0; depth < 32 && id > 0; ++depth) {
      const QVariant parent =
          store.Scalar(QStringLiteral("SELECT ParentID FROM CatalogEntry WHERE EntryID = ?"), {id});
      if (!parent.isValid()) {
        known = false;
        break;
      }
      // Gathered apart from onPath, so that a climb that fails halfway leaves nothing behind. Each
      // entry in onPath thus has a chain ending at 0, which also guarantees that FiledBelow comes
      // to an end.
      path << id;
      id = parent.toLongLong();
    }
    // Filings under numbers that are no entry of the catalogue (the lesson-preparation dictionaries'
    // subject and grade IDs) are no part of it.
    if (known && id == 0)
      for (qint64 e : path) onPath.insert(e);
  }
  Json list = Json::array();
  for (const TRow& top :
       store.Query(QStringLiteral("SELECT * FROM CatalogEntry WHERE ParentID = 0 ORDER BY Seq, EntryID")))
    if (onPath.contains(top.value("EntryID").toLongLong())) list.push_back(FiledBelow(store, top, onPath));
  return list;
}

Json CatalogEntry(TStore& store, qint64 entryId) {
  const TRows rows = store.Query(QStringLiteral("SELECT * FROM CatalogEntry WHERE EntryID = ?"), {entryId});
  // An unknown entry gives a default Json and not an object with empty members, so callers can
  // tell the two apart.
  if (rows.isEmpty()) return Json();
  return EntryObject(rows.first(), CatalogChildren(store, entryId, true));
}

// Use ids only after true: with [3, 4, "x"] the result is false, yet 3 and 4 are already in the
// list. An empty list is valid and returns true.
bool IdList(const Json& body, const char* member, QList<qint64>& ids) {
  ids.clear();
  const Json& v = qjson::Member(body, member);
  if (!v.is_array()) return false;
  for (const Json& e : v) {
    const auto id = qjson::ExactInt(e);
    if (!id) return false;
    ids.append(*id);
  }
  return true;
}

QString FilesDir(TStore& store) {
  // Asks SQLite for the path of the open database, so no path has to be handed around: a store at
  // /data/a.db gives /data/files. The result is empty if no main database is listed.
  const TRows rows = store.Query(QStringLiteral("PRAGMA database_list"));
  for (const TRow& r : rows)
    if (r.value("name").toString() == QLatin1String("main"))
      return QFileInfo(r.value("file").toString()).absolutePath() + QStringLiteral("/files");
  return QString();
}

qint64 PutFile(TStore& store, const QString& storedName, const QByteArray& content) {
  const QString files = FilesDir(store);
  QDir().mkpath(files);
  QFile f(files + QLatin1Char('/') + storedName);
  // Truncate replaces an earlier file of the same name. A short write counts as failure too, and
  // -1 keeps failure apart from 0, the valid size of a file under 1024 bytes.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size()) return -1;
  // Integer division rounds down: 2560 bytes give 2, and 1023 give 0.
  return content.size() / 1024;
}

qint64 AddResource(TStore& store, qint64 ownerId, qint64 dir, const Json& obj, const QString& storedName) {
  // The platform keeps the times of its resources itself: a new one was last updated when it came
  // in, whatever the client's record says (the upload windows send no time at all).
  const QString now = Now();
  // cols and values must grow in step, as the n-th value is bound to the n-th column. The five
  // columns set here and the 18 taken from kMetaColumns make 23 marks.
  QStringList cols = {"OwnerID", "Dir", "StoredName", "UploadTime", "LastUpdateTime"};
  QVariantList values = {ownerId, dir, storedName, now, now};
  for (int i = 0; i < kMetaColumnCount; ++i) {
    const QString c = QLatin1String(kMetaColumns[i]);
    // SQLite assigns the ID, and LastUpdateTime is already in the list with the server's time, so
    // neither is taken from obj.
    if (c == QLatin1String("ID") || c == QLatin1String("LastUpdateTime")) continue;
    cols << c;
    // Read strictly as an integer: absent gives 0, while a text such as "12" throws TBadMember
    // before anything is inserted.
    if (c == QLatin1String("ResourceSize"))
      values << IntMember(obj, kMetaColumns[i]);
    else
      values << qjson::Text(obj, kMetaColumns[i]);
  }
  qint64 id = 0;
  QStringList marks;
  for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
  // Only column names from this code go into the SQL text; the client's values are bound. A failed
  // insert returns 0, and the file itself is not written here but by PutFile.
  if (!store.Exec(
          QStringLiteral("INSERT INTO Resource (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')),
          values, &id))
    return 0;
  return id;
}

}  // namespace standin::res
