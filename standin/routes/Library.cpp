// The shared library: search by catalogue groups and words, the newest, excellent and popular
// lists, metadata of given resources, another user's shared resources, and sharing requests with
// their review log and resource associations.
#include <QDateTime>
#include <QFile>
#include <QSet>
#include <algorithm>

#include "StoreResources.h"

namespace {

using namespace standin;

// res::CreateSchema comes first because the code below works on its resource and catalogue tables.
// A SharingLog row stands for one request; inserted with the resource's ID alone, it has IsAudited
// 0 and empty verdict fields. Association's key spans all three columns, which lets
// AddResourceAssociation repeat an insert without a duplicate.
void Schema(TStore& store) {
  res::CreateSchema(store);
  store.ExecScript(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS SharingLog ("
      " ID INTEGER PRIMARY KEY, ResourceID INTEGER NOT NULL, IsAudited INTEGER NOT NULL DEFAULT 0,"
      " AuditorID INTEGER NOT NULL DEFAULT 0, Auditor TEXT NOT NULL DEFAULT '', AuditTime TEXT NOT NULL "
      "DEFAULT '',"
      " Passed INTEGER NOT NULL DEFAULT 0, Opinion TEXT NOT NULL DEFAULT '', IsChoiced INTEGER NOT NULL "
      "DEFAULT 0,"
      " IsRecommended INTEGER NOT NULL DEFAULT 0);"
      "CREATE TABLE IF NOT EXISTS Association ("
      " ResourceID INTEGER NOT NULL, Relation INTEGER NOT NULL, Target INTEGER NOT NULL,"
      " PRIMARY KEY (ResourceID, Relation, Target));"
      "CREATE TABLE IF NOT EXISTS ResourceViews ("
      " ResourceID INTEGER PRIMARY KEY, ViewCount INTEGER NOT NULL DEFAULT 0);"));
}

// teacher02's shared mathematics resources: with the four of teacher01 they make seventeen hits
// for the mathematics node (three pages of eight), every media type among them, excellent and
// free ones, and different sizes, points, views, scores and remarks for each sort order. They are
// also filed under the teaching-pair subject and grade IDs of the lesson-preparation dictionaries
// (mathematics 2, grades 7 and 8), which a search without a node sends, and under the textbook
// of seventh-grade mathematics (510).
void DemoLibrary(TStore& s) {
  // One demo resource, filled by position from the rows below. media is also a catalogue entry the
  // resource is filed under; a null demoFile means that a short generated text is stored as its
  // content.
  struct R {
    qint64 id;
    const char* title;
    qint64 media;
    int cost;
    bool choiced;
    double score;
    int downloads, views, remarks;
    const char* demoFile;
  };
  const R rows[] = {
      {3120, "有理数混合运算讲义.pdf", 407, 0, true, 4.8, 55, 300, 9, "exercises.pdf"},
      {3121, "数轴与相反数.ppt", 406, 2, false, 3.5, 21, 120, 3, nullptr},
      {3122, "绝对值微课.mp4", 404, 0, false, 4.2, 70, 410, 12, "micro-lesson.mp4"},
      {3123, "一元一次方程导学案.doc", 407, 5, false, 2.5, 5, 40, 1, nullptr},
      {3124, "方程应用题.txt", 401, 0, false, 1.0, 2, 15, 0, "key-points.txt"},
      {3125, "坐标系示意图.jpg", 402, 1, false, 3.0, 9, 88, 2, "number-line.jpg"},
      {3126, "数学口诀歌.mp3", 403, 0, false, 0.0, 1, 10, 0, "reading.mp3"},
      {3127, "函数图像动画.swf", 405, 3, true, 5.0, 33, 260, 7, "animation.swf"},
      {3128, "整式的加减.pdf", 407, 0, false, 3.8, 14, 99, 4, "exercises.pdf"},
      {3129, "平行线判定.ppt", 406, 4, false, 2.0, 7, 65, 5, nullptr},
      {3130, "三角形内角和.htm", 407, 0, false, 4.0, 11, 70, 6, "addition-rules.htm"},
      {3131, "数据的收集.xls", 407, 2, false, 1.5, 3, 25, 0, nullptr},
      {3132, "统计图表绘制.png", 402, 0, true, 4.6, 44, 150, 8, "number-line-sketch.png"},
  };
  int day = 0;
  for (const R& r : rows) {
    const QString title = QString::fromUtf8(r.title);
    const QString stored = QStringLiteral("res-%1").arg(r.id);
    // The fallback content is set first and replaced only when the demo file opens, so a resource
    // without a file, or with one that cannot be opened, still has bytes to store.
    QByteArray bytes = QStringLiteral("Orvanta demo resource %1: %2\n").arg(r.id).arg(title).toUtf8();
    if (r.demoFile) {
      QFile f(QStringLiteral(":/demo/") + QLatin1String(r.demoFile));
      if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    }
    // A negative result of PutFile counts as size 0. The day added at the insert keeps equal files
    // apart when sorting by size: 3120 and 3128 share exercises.pdf, and with the days 1 and 9
    // their sizes differ by 8.
    const qint64 sizeKB = qMax<qint64>(0, res::PutFile(s, stored, bytes));
    ++day;
    // The day is padded because the times are compared as text: 2026-11-09 sorts before
    // 2026-11-10, while an unpadded 2026-11-9 would sort after it. The columns Subject and Grade
    // serve FocusList, whereas RetrieveResource looks at the ResourceCatalog rows written next.
    s.Exec(
        "INSERT INTO Resource (ID, OwnerID, Dir, Author, Title, Summary, Keys, LastUpdateTime, UploadTime, "
        "ResourceSize, StoredName, SharingStatus, Cost, Score, IsChoiced, DownloadCount, RemarkCount, "
        "Subject, "
        "Grade) VALUES (?,102,0,'李明',?,?,?,?,?,?,?,?,?,?,?,?,?,202,101)",
        {r.id, title, QStringLiteral("%1的简介").arg(title), QStringLiteral("演示,数学"),
         QStringLiteral("2026-11-%1 10:00:00").arg(day, 2, 10, QLatin1Char('0')),
         QStringLiteral("2026-11-%1 09:00:00").arg(day, 2, 10, QLatin1Char('0')), sizeKB + day, stored,
         res::kPublic, r.cost, r.score, r.choiced ? 1 : 0, r.downloads, r.remarks});
    s.Exec("INSERT INTO ResourceViews (ResourceID, ViewCount) VALUES (?,?)", {r.id, r.views});
    for (qint64 e : {qint64(202), qint64(101), r.media, qint64(504), qint64(510)})
      s.Exec("INSERT OR IGNORE INTO ResourceCatalog (ResourceID, EntryID) VALUES (?,?)", {r.id, e});
  }
  // A resource added to the rows above needs its ID in this list too, if a search by subject 2 or
  // grade 7 is to find it.
  for (qint64 id :
       {3001, 3002, 3005, 3103, 3120, 3121, 3122, 3123, 3124, 3125, 3126, 3127, 3128, 3129, 3130, 3131, 3132})
    for (qint64 e : {2, 7})
      s.Exec("INSERT OR IGNORE INTO ResourceCatalog (ResourceID, EntryID) VALUES (?,?)", {id, e});
  // teacher01 collected three of them this week (one into the sub-folder "数学收藏"), so that a
  // date range narrows the favourites.
  const qint64 fav =
      s.Scalar("SELECT ID FROM Folder WHERE UserID = 101 AND Type = ? AND Name = ? ORDER BY ID",
               {res::kFavouritesFolderType, res::kFavouritesName})
          .toLongLong();
  const qint64 maths =
      s.Scalar("SELECT ID FROM Folder WHERE UserID = 101 AND ParentID = ? ORDER BY ID", {fav}).toLongLong();
  // Dates are counted back from the present, so the three favourites are one to three days old
  // whenever the demo data is made.
  const QDateTime now = QDateTime::currentDateTime();
  const struct {
    qint64 id;
    qint64 dir;
    int daysAgo;
  } recent[] = {{3127, fav, 1}, {3122, fav, 3}, {3120, maths > 0 ? maths : fav, 2}};
  for (const auto& r : recent) {
    s.Exec("INSERT INTO Favourite (UserID, ResourceID, Directory, CollectTime) VALUES (?,?,?,?)",
           {101, r.id, r.dir, now.addDays(-r.daysAgo).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    // CollectCount is stored beside the Favourite rows and not worked out from them here, so each
    // insert has to raise it.
    s.Exec("UPDATE Resource SET CollectCount = CollectCount + 1 WHERE ID = ?", {r.id});
  }
}

void Demo(TContext& ctx) {
  TStore& s = ctx.store;
  // These are resource numbers, not lesson packages. 3011 has been reviewed and refused with an
  // opinion; 3008 below gets only the defaults of a request still waiting. Only the log is
  // written, and the SharingStatus of both resources is left as it is.
  s.Exec(
      "INSERT INTO SharingLog (ResourceID, IsAudited, AuditorID, Auditor, AuditTime, Passed, Opinion) VALUES "
      "(3011, 1, 201, '张校长', '2026-09-05 10:00:00', 0, '数据来源不明，请补充说明。')");
  s.Exec("INSERT INTO SharingLog (ResourceID) VALUES (3008)");
  DemoLibrary(s);
}

Json ResultReply(bool ok) {
  Json reply = PlatformOk();
  reply["Result"] = ok;
  return reply;
}

// Both fields come from one text: an empty one means no exception, so a failure needs a message to
// be seen as such. The reply comes by value and the changed copy is returned.
Json Exception(Json reply, const QString& text) {
  reply["HasException"] = !text.isEmpty();
  reply["Exception"] = qjson::Str(text);
  return reply;
}

// Columns that library lists add to the basic resource fields. The row given to LibraryObject
// should come from Shared, whose query makes the alias NominalAuthorName.
const std::initializer_list<const char*> kLibraryExtras = {
    "Score", "IsChoiced",    "IsRecommended", "DownloadCount", "CollectCount",     "RemarkCount",
    "Cost",  "SharingScope", "SharingStatus", "Status",        "NominalAuthorName"};

Json LibraryObject(const TRow& r) {
  Json o = res::ResourceObject(r, kLibraryExtras);
  o["NominalAuthorID"] = r.value("OwnerID").toLongLong();
  return o;
}

// The source of the search, the focus lists and another user's list, so its WHERE clause decides
// what those calls can show. The left joins keep a resource that has no owner or view row, and the
// view count then reads as 0. The stable sorts below fall back on this order by ID for ties.
TRows Shared(TStore& s) {
  return s.Query(
      "SELECT r.*, u.RealName AS NominalAuthorName, COALESCE(v.ViewCount, 0) AS ViewCount FROM Resource r "
      "LEFT JOIN User u ON u.ID = r.OwnerID LEFT JOIN ResourceViews v ON v.ResourceID = r.ID "
      "WHERE r.SharingStatus = ? AND r.Status <> ? ORDER BY r.ID",
      {res::kPublic, res::kStatusDeleted});
}

// The entries a resource is filed under, with every entry above them.
QSet<qint64> FiledUnder(TStore& s, qint64 resource) {
  QSet<qint64> all;
  for (const TRow& r : s.Query("SELECT EntryID FROM ResourceCatalog WHERE ResourceID = ?", {resource})) {
    qint64 id = r.value("EntryID").toLongLong();
    // Climbs towards the root and stops at an ID of 0, which also results when no entry is found,
    // or at an entry already collected, since the climb from there was made before. That also ends
    // a cycle in the tree; the depth bounds the number of queries.
    for (int depth = 0; depth < 32 && id > 0 && !all.contains(id); ++depth) {
      all.insert(id);
      id = s.Scalar("SELECT ParentID FROM CatalogEntry WHERE EntryID = ?", {id}).toLongLong();
    }
  }
  return all;
}

// Every word must occur in at least one of the four fields, but different words may hit different
// fields: the keys 数轴 数学 match 3121, one in the title and one in Keys. Empty keys give no words
// and match everything.
bool WordsMatch(const TRow& r, const QString& keys) {
  for (const QString& word : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    bool hit = false;
    for (const char* c : {"Title", "Summary", "Keys", "Author"})
      if (r.value(QLatin1String(c)).toString().contains(word, Qt::CaseInsensitive)) hit = true;
    if (!hit) return false;
  }
  return true;
}

// Pages count from 1, and a smaller index is taken as 1. With 17 rows, size 8 and index 3, first
// is 16 and the page holds one row; an index past the end gives an empty list. A size of 0 or less
// returns all rows and ignores the index.
Json PageOf(const TRows& rows, int pageSize, int pageIndex) {
  Json list = Json::array();
  const int first = pageSize > 0 ? (qMax(pageIndex, 1) - 1) * pageSize : 0;
  for (int i = first; i < rows.size() && (pageSize <= 0 || i < first + pageSize); ++i)
    list.push_back(LibraryObject(rows[i]));
  return list;
}

// Each group narrows the search (a resource filed under any entry of the group passes); the
// groups must be lists of integers.
Json RetrieveResource(TCall& call) {
  TStore& s = call.ctx->store;
  QList<QList<qint64>> groups;
  const Json& catalogs = qjson::Member(call.body, "Catalogs");
  // Leaving out Catalogs means no restriction; any other value that is not a list is refused, so a
  // malformed condition does not silently widen the search.
  if (!catalogs.is_null() && !catalogs.is_array()) return PlatformFail(QStringLiteral("目录条件无法识别。"));
  if (catalogs.is_array()) {
    for (const Json& g : catalogs) {
      Json wrap = Json::object();
      wrap["g"] = g;
      QList<qint64> ids;
      if (!res::IdList(wrap, "g", ids)) return PlatformFail(QStringLiteral("目录条件无法识别。"));
      // An empty group is dropped. Kept, it would hold no entry that a resource could match, and
      // the search would find nothing.
      if (!ids.isEmpty()) groups.append(ids);
    }
  }
  const qint64 owner = IntMember(call.body, "UserID");
  const QString keys = qjson::Text(call.body, "Keys");
  const bool onlyChoiced = qjson::Bool(call.body, "OnlyChoiced");
  const bool onlyFree = qjson::Bool(call.body, "OnlyFreeResource");
  TRows hits;
  for (const TRow& r : Shared(s)) {
    if (owner > 0 && r.value("OwnerID").toLongLong() != owner) continue;
    if ((onlyChoiced && r.value("IsChoiced").toInt() == 0) || (onlyFree && r.value("Cost").toLongLong() != 0))
      continue;
    if (!WordsMatch(r, keys)) continue;
    // Left to the end because FiledUnder runs a query for every entry it climbs; the cheaper tests
    // on the row have thinned the list by then.
    const QSet<qint64> filed = FiledUnder(s, r.value("ID").toLongLong());
    // Groups combine by AND, the entries in a group by OR. With the groups [202] and [406, 407],
    // resource 3120 passes through 202 and 407. Since ancestors are included, naming a parent
    // entry also finds what is filed below it.
    bool pass = true;
    for (const QList<qint64>& g : groups)
      if (std::none_of(g.begin(), g.end(), [&](qint64 id) { return filed.contains(id); })) pass = false;
    if (pass) hits.append(r);
  }
  // The library's sort fields: 10 points, 11 last update, 12 size, 13 downloads, 14 views, 15 score,
  // 16 remarks; anything else keeps the default order (by ID). "Reverse" lists the largest or
  // newest first.
  const int order = int(IntMember(call.body, "OrderByField"));
  const char* key = order == 10   ? "Cost"
                    : order == 11 ? "LastUpdateTime"
                    : order == 12 ? "ResourceSize"
                    : order == 13 ? "DownloadCount"
                    : order == 14 ? "ViewCount"
                    : order == 15 ? "Score"
                    : order == 16 ? "RemarkCount"
                                  : nullptr;
  const bool reverse = qjson::Bool(call.body, "Reverse");
  if (key)
    std::stable_sort(hits.begin(), hits.end(), [&](const TRow& a, const TRow& b) {
      const QVariant x = a.value(QLatin1String(key)), y = b.value(QLatin1String(key));
      // Times are compared as text and everything else as numbers. Both directions use a strict
      // comparison, as stable_sort requires, so rows with equal values stay in ID order even in
      // reverse; negating less instead would break that rule.
      const bool less = order == 11 ? x.toString() < y.toString() : x.toDouble() < y.toDouble();
      const bool greater = order == 11 ? x.toString() > y.toString() : x.toDouble() > y.toDouble();
      return reverse ? greater : less;
    });
  Json reply = PlatformOk();
  reply["TotalHits"] = qint64(hits.size());
  reply["ResourceInfos"] =
      PageOf(hits, int(IntMember(call.body, "PageSize")), int(IntMember(call.body, "PageIndex")));
  return reply;
}

// Resources that the user may not read are left out without an error, so the reply can be shorter
// than the request; those that remain keep the requested order.
Json QueryResourceInfos(TCall& call) {
  TStore& s = call.ctx->store;
  QList<qint64> ids;
  if (!res::IdList(call.body, "Resources", ids)) return PlatformFail(QStringLiteral("资源列表无法识别。"));
  Json list = Json::array();
  for (qint64 id : ids) {
    const TRow r = res::Resource(s, id);
    if (res::CanRead(s, call.userId, r)) list.push_back(res::ResourceObject(r));
  }
  Json reply = PlatformOk();
  reply["ResourceInfos"] = list;
  return reply;
}

// The newest, excellent or popular shared resources of the given subjects and grades (none: all).
Json FocusList(TCall& call, const char* member, const char* sortKey, bool choicedOnly) {
  TStore& s = call.ctx->store;
  QList<qint64> subjects, grades;
  if (!res::IdList(call.body, "Subjects", subjects) || !res::IdList(call.body, "Grades", grades))
    return PlatformFail(QStringLiteral("学科或年级无法识别。"));
  TRows rows;
  for (const TRow& r : Shared(s)) {
    if (choicedOnly && r.value("IsChoiced").toInt() == 0) continue;
    if (!subjects.isEmpty() && !subjects.contains(r.value("Subject").toLongLong())) continue;
    if (!grades.isEmpty() && !grades.contains(r.value("Grade").toLongLong())) continue;
    rows.append(r);
  }
  // Newest or largest first. One text comparison serves times and counts because of the padding to
  // 20 characters: as plain text 9 would rank above 55, padded it ranks below. Times of equal
  // length just gain the same zeros. Equal values keep the ID order.
  std::stable_sort(rows.begin(), rows.end(), [&](const TRow& a, const TRow& b) {
    return a.value(QLatin1String(sortKey)).toString().rightJustified(20, '0') >
           b.value(QLatin1String(sortKey)).toString().rightJustified(20, '0');
  });
  Json reply = PlatformOk();
  reply[member] = PageOf(rows, int(IntMember(call.body, "PageSize")), int(IntMember(call.body, "PageIndex")));
  return reply;
}

Json QueryNewestSharedResource(TCall& call) {
  return FocusList(call, "NewestResourceInfos", "UploadTime", false);
}
Json QueryChoicedResourceInfo(TCall& call) {
  return FocusList(call, "ChoicedResourceInfos", "UploadTime", true);
}
Json QueryHotResourceInfo(TCall& call) {
  return FocusList(call, "HotResourceInfos", "DownloadCount", false);
}

Json QueryOtherUserSharedResource(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 owner = IntMember(call.body, "UserID");
  const bool onlyChoiced = qjson::Bool(call.body, "OnlyChoiced");
  const bool onlyFree = qjson::Bool(call.body, "OnlyFreeResource");
  Json list = Json::array();
  for (const TRow& r : Shared(s)) {
    // Applied without exception, unlike the optional owner in RetrieveResource: an ID that owns
    // nothing shared yields an empty list and not everyone's resources.
    if (r.value("OwnerID").toLongLong() != owner) continue;
    if ((onlyChoiced && r.value("IsChoiced").toInt() == 0) || (onlyFree && r.value("Cost").toLongLong() != 0))
      continue;
    list.push_back(res::ResourceObject(r, {"Score"}));
  }
  Json reply = PlatformOk();
  reply["SharedResources"] = list;
  return reply;
}

// The user's own resources in one sharing state (0: every state but private).
Json QuerySharedResource(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 status = IntMember(call.body, "SharingStatus");
  // Both bounds are optional and compared as text with UploadTime, so they need its full form. A
  // To of 2026-11-05 without a time leaves out an upload of 2026-11-05 09:00:00, because the
  // longer text sorts later.
  const QString from = qjson::Text(call.body, "From"), to = qjson::Text(call.body, "To");
  const QString keys = qjson::Text(call.body, "Keys");
  Json list = Json::array();
  for (const TRow& r : s.Query("SELECT * FROM Resource WHERE OwnerID = ? AND Status <> ? ORDER BY ID",
                               {call.userId, res::kStatusDeleted})) {
    const qint64 st = r.value("SharingStatus").toLongLong();
    if (status > 0 ? st != status : st == res::kPrivate) continue;
    const QString t = r.value("UploadTime").toString();
    if ((!from.isEmpty() && t < from) || (!to.isEmpty() && t > to) || !WordsMatch(r, keys)) continue;
    list.push_back(res::ResourceObject(
        r, {"SharingStatus", "Status", "RemarkCount", "DownloadCount", "SharingScope", "Cost"}));
  }
  Json reply = PlatformOk();
  reply["SharingResourceInfos"] = list;
  return reply;
}

Json RequestSharingResources(TCall& call) {
  TStore& s = call.ctx->store;
  const Json& infos = qjson::Member(call.body, "ResourceSharingInfos");
  if (!infos.is_array() || infos.empty()) return PlatformFail(QStringLiteral("共享申请无法识别。"));
  // All entries are checked before the first write, so a refused one leaves the others untouched.
  // A resource already under review may be requested again and then gets another log row; by its
  // state, only a public one is turned away.
  for (const Json& i : infos) {
    const TRow r = res::Resource(s, IntMember(i, "Resource"));
    if (!res::Owns(call.userId, r) || r.value("SharingStatus").toLongLong() == res::kPublic)
      return ResultReply(false);
    if (IntMember(i, "Cost") < 0) return ResultReply(false);
  }
  return ResultReply(s.Transaction([&] {
    for (const Json& i : infos) {
      const qint64 id = IntMember(i, "Resource");
      // Cost comes from the single entry, Scope and Subject from the whole request. Subject is
      // bound twice for the CASE: 0 or less keeps the subject the resource has. The log row
      // belongs to the same transaction as the new status.
      if (!s.Exec(
              "UPDATE Resource SET SharingStatus = ?, Cost = ?, SharingScope = ?, Subject = CASE WHEN ? > 0 "
              "THEN ? ELSE Subject END WHERE ID = ?",
              {res::kAuditing, IntMember(i, "Cost"), IntMember(call.body, "Scope"),
               IntMember(call.body, "Subject"), IntMember(call.body, "Subject"), id}) ||
          !s.Exec("INSERT INTO SharingLog (ResourceID) VALUES (?)", {id}))
        return false;
    }
    return true;
  }));
}

Json RetractSharingResourceRequest(TCall& call) {
  TStore& s = call.ctx->store;
  QList<qint64> ids;
  if (!res::IdList(call.body, "Resources", ids) || ids.isEmpty())
    return Exception(PlatformOk(), QStringLiteral("资源列表无法识别。"));
  for (qint64 id : ids) {
    const TRow r = res::Resource(s, id);
    if (!res::Owns(call.userId, r) || r.value("SharingStatus").toLongLong() != res::kAuditing)
      return Exception(PlatformOk(), QStringLiteral("资源不在审核中，无法撤回。"));
  }
  // Reached only when the whole list has passed the checks above. The SharingLog row of a
  // withdrawn request stays; only the resource's status goes back to private.
  for (qint64 id : ids) s.Exec("UPDATE Resource SET SharingStatus = ? WHERE ID = ?", {res::kPrivate, id});
  return Exception(PlatformOk(), QString());
}

Json QuerySharingResourceRequest(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 id = IntMember(call.body, "Resource");
  // A resource that does not exist and one of another owner get the same answer.
  if (!res::Owns(call.userId, res::Resource(s, id))) return PlatformFail(QStringLiteral("资源不存在。"));
  Json list = Json::array();
  for (const TRow& r : s.Query("SELECT * FROM SharingLog WHERE ResourceID = ? ORDER BY ID", {id})) {
    Json o = Json::object();
    o["IsAudited"] = r.value("IsAudited").toLongLong();
    o["AuditorID"] = r.value("AuditorID").toLongLong();
    o["Auditor"] = qjson::Str(r.value("Auditor").toString());
    o["AuditTime"] = qjson::Str(r.value("AuditTime").toString());
    o["Passed"] = r.value("Passed").toLongLong() != 0;
    o["Opinion"] = qjson::Str(r.value("Opinion").toString());
    o["IsChoiced"] = r.value("IsChoiced").toLongLong() != 0;
    o["IsRecommended"] = r.value("IsRecommended").toLongLong() != 0;
    list.push_back(o);
  }
  Json reply = PlatformOk();
  reply["SharingResourceRequestLogInfos"] = list;
  return reply;
}

// A rejected request goes back into the review queue.
Json ResetResourceSharingAuditStatus(TCall& call) {
  TStore& s = call.ctx->store;
  QList<qint64> ids;
  if (!res::IdList(call.body, "Resources", ids)) return PlatformFail(QStringLiteral("资源列表无法识别。"));
  for (qint64 id : ids) {
    const TRow r = res::Resource(s, id);
    if (!res::Owns(call.userId, r) || r.value("SharingStatus").toLongLong() != res::kRejected)
      return ResultReply(false);
  }
  // A new log row opens the new round and the earlier verdict stays on record. Cost, scope and
  // subject remain those of the earlier request, as only the status is updated.
  return ResultReply(s.Transaction([&] {
    for (qint64 id : ids)
      if (!s.Exec("UPDATE Resource SET SharingStatus = ? WHERE ID = ?", {res::kAuditing, id}) ||
          !s.Exec("INSERT INTO SharingLog (ResourceID) VALUES (?)", {id}))
        return false;
    return true;
  }));
}

Json AddResourceAssociation(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 id = IntMember(call.body, "Resource");
  const qint64 target = IntMember(call.body, "Target");
  Json reply = Exception(PlatformOk(), QString());
  // Rights are needed at both ends: ownership of the resource and read access to the target. A
  // resource cannot be tied to itself.
  if (!res::Owns(call.userId, res::Resource(s, id)) ||
      !res::CanRead(s, call.userId, res::Resource(s, target)) || id == target) {
    reply["Result"] = false;
    return reply;
  }
  // The row leads from the resource to the target and no reverse row is written. Repeating it with
  // the same Relation adds nothing and is no failure, because of OR IGNORE.
  reply["Result"] = s.Exec("INSERT OR IGNORE INTO Association (ResourceID, Relation, Target) VALUES (?,?,?)",
                           {id, IntMember(call.body, "Relation"), target});
  return reply;
}

// Above each route: who may call it, on whose data.
void Routes(TRouter& r) {
  // SignedIn is all the router is told for these routes, so the narrower rules in the comments
  // below are kept by the handlers through Owns, CanRead and the query in Shared. A handler that
  // drops its check opens its data to every signed-in user.
  const QString api = QLatin1String(kResApiBase);
  // signed in: shared resources only
  r.Add(api + "ResourceLibrary/RetrieveResource", TAccess::SignedIn, RetrieveResource);
  // signed in: only the resources it may read (its own or shared)
  r.Add(api + "RcManage/QueryResourceInfos", TAccess::SignedIn, QueryResourceInfos);
  // signed in: shared resources only
  r.Add(api + "ResourceLibrary/QueryNewestSharedResource", TAccess::SignedIn, QueryNewestSharedResource);
  // signed in: shared resources only
  r.Add(api + "ResourceLibrary/QueryChoicedResourceInfo", TAccess::SignedIn, QueryChoicedResourceInfo);
  // signed in: shared resources only
  r.Add(api + "ResourceLibrary/QueryHotResourceInfo", TAccess::SignedIn, QueryHotResourceInfo);
  // signed in: another user's shared resources only
  r.Add(QLatin1String(kUserBase) + QStringLiteral("ResourceLibrary/QueryOtherUserSharedResource"),
        TAccess::SignedIn, QueryOtherUserSharedResource);
  // signed in: its own resources only
  r.Add(api + "RCManage/QuerySharedResource", TAccess::SignedIn, QuerySharedResource);
  // the resources' owner only
  r.Add(api + "RcManage/RequestSharingResources", TAccess::SignedIn, RequestSharingResources);
  // the resources' owner only
  r.Add(api + "RcManage/RetractSharingResourceRequest", TAccess::SignedIn, RetractSharingResourceRequest);
  // the resource's owner only
  r.Add(api + "RcManage/QuerySharingResourceRequest", TAccess::SignedIn, QuerySharingResourceRequest);
  // the resources' owner only
  r.Add(api + "RcManage/ResetResourceSharingAuditStatus", TAccess::SignedIn, ResetResourceSharingAuditStatus);
  // the owner, towards a resource it may read
  r.Add(api + "ResourceLibrary/AddResourceAssociation", TAccess::SignedIn, AddResourceAssociation);
}

const bool kRegistered = RegisterFamily({"Library", 23, &Schema, &Demo, &Routes});

}  // namespace
