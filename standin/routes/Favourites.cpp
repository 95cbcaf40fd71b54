// Favourites (collected into the "收藏夹" folder or its sub-folders), remarks, gradings, the user's
// upload, download and remark records, and the resource feedback.
#include "StoreResources.h"

namespace {

using namespace standin;

// The shared resource tables come first, then the four tables these handlers use themselves. Each
// CREATE has IF NOT EXISTS, so a second run leaves existing rows alone.
void Schema(TStore& store) {
  res::CreateSchema(store);
  // Two definitions here carry rules for the handlers. Remark.ParentID is 0 for a remark on the
  // resource itself and otherwise the ID of the remark it answers. The primary key of Grading
  // allows one grade per user and resource, which is what lets PublishResourceGrading overwrite an
  // earlier grade with INSERT OR REPLACE.
  store.ExecScript(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS Remark ("
      " ID INTEGER PRIMARY KEY, ResourceID INTEGER NOT NULL, ParentID INTEGER NOT NULL DEFAULT 0,"
      " UserID INTEGER NOT NULL, Title TEXT NOT NULL DEFAULT '', Remark TEXT NOT NULL DEFAULT '',"
      " PublishTime TEXT NOT NULL DEFAULT '', Status INTEGER NOT NULL DEFAULT 1);"
      "CREATE TABLE IF NOT EXISTS Grading ("
      " UserID INTEGER NOT NULL, ResourceID INTEGER NOT NULL, Grade INTEGER NOT NULL, GradeTime TEXT NOT "
      "NULL,"
      " PRIMARY KEY (UserID, ResourceID));"
      "CREATE TABLE IF NOT EXISTS Feedback ("
      " ID INTEGER PRIMARY KEY, UserID INTEGER NOT NULL, ResourceID INTEGER NOT NULL, Title TEXT NOT NULL,"
      " FeedBack TEXT NOT NULL, Time TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS DownloadLog ("
      " ID INTEGER PRIMARY KEY, UserID INTEGER NOT NULL, ResourceID INTEGER NOT NULL, DownloadTime TEXT NOT "
      "NULL);"));
}

// Of several matching folders the one with the lowest ID wins. With no match the empty result
// converts to 0, so a caller must take 0 as "no folder".
qint64 FavouritesFolder(TStore& s, qint64 user) {
  return s
      .Scalar("SELECT ID FROM Folder WHERE UserID = ? AND Type = ? AND Name = ? ORDER BY ID",
              {user, res::kFavouritesFolderType, res::kFavouritesName})
      .toLongLong();
}

// teacher01 keeps three of teacher02's shared resources, in this order.
void Demo(TContext& ctx) {
  TStore& s = ctx.store;
  // The folder is looked up and not created here, so the row for user 101 has to exist before this
  // runs; otherwise the favourites below get Directory 0.
  const qint64 fav = FavouritesFolder(s, 101);
  int minute = 0;
  for (qint64 id : {3103, 3101, 3104}) {
    // The counter goes up before use and is padded to two digits, giving 08:01, 08:02 and 08:03.
    // QueryFavoriteResource sorts by this text, so the times are what keep the order 3103, 3101,
    // 3104.
    s.Exec("INSERT INTO Favourite (UserID, ResourceID, Directory, CollectTime) VALUES (?,?,?,?)",
           {101, id, fav, QStringLiteral("2026-09-10 08:%1:00").arg(++minute, 2, 10, QLatin1Char('0'))});
    // CollectCount is a stored number and not computed from Favourite, so rows inserted directly
    // have to raise it themselves.
    s.Exec("UPDATE Resource SET CollectCount = CollectCount + 1 WHERE ID = ?", {id});
  }
  // The ID is set by hand because the next remark names it as its parent.
  s.Exec(
      "INSERT INTO Remark (ID, ResourceID, ParentID, UserID, Title, Remark, PublishTime) VALUES "
      "(1, 3101, 0, 101, '很实用', '复习课正好用上。', '2026-09-11 09:00:00')");
  s.Exec(
      "INSERT INTO Remark (ID, ResourceID, ParentID, UserID, Title, Remark, PublishTime) VALUES "
      "(2, 3101, 1, 102, '谢谢', '欢迎交流。', '2026-09-11 10:00:00')");
  // Replies count as well: one remark and one answer make 2, just as PublishResourceRemark adds 1
  // for either.
  s.Exec("UPDATE Resource SET RemarkCount = 2 WHERE ID = 3101");
  s.Exec(
      "INSERT INTO DownloadLog (UserID, ResourceID, DownloadTime) VALUES (101, 3102, '2026-09-12 08:00:00')");
}

// Carries a refusal inside a successful platform reply: the request counts as handled and Result
// says whether it took effect. Requests that cannot be read go through PlatformFail instead.
Json ResultReply(bool ok) {
  Json reply = PlatformOk();
  reply["Result"] = ok;
  return reply;
}

Json WithException(Json reply) {
  reply["HasException"] = false;
  reply["Exception"] = "";
  return reply;
}

// The trimmed text is searched as one phrase, not split into words, and a hit in a single column
// is enough. Blank text matches every row, so a request without a search keeps the full list.
bool KeysMatch(const TRow& r, const QString& keys) {
  const QString k = keys.trimmed();
  if (k.isEmpty()) return true;
  for (const char* c : {"Title", "Summary", "Keys"})
    if (r.value(QLatin1String(c)).toString().contains(k, Qt::CaseInsensitive)) return true;
  return false;
}

// SQL picks the caller's favourites and leaves out deleted resources; the optional filters then
// run row by row in C++, and a row has to pass all of them.
Json QueryFavoriteResource(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 dir = IntMember(call.body, "Directory");
  const QString from = qjson::Text(call.body, "From");
  const QString to = qjson::Text(call.body, "To");
  const QString keys = qjson::Text(call.body, "keys");
  const bool onlyChoiced = qjson::Bool(call.body, "OnlyChoiced");
  const bool onlyFree = qjson::Bool(call.body, "OnlyFreeResource");
  // The inner join drops a favourite whose resource row is gone, while the left join keeps one
  // whose owner has no User row. The rowid settles the order of favourites collected at the same
  // time.
  const TRows rows = s.Query(
      "SELECT r.*, f.Directory, f.CollectTime, u.RealName AS NominalAuthorName FROM Favourite f "
      "JOIN Resource r ON r.ID = f.ResourceID LEFT JOIN User u ON u.ID = r.OwnerID "
      "WHERE f.UserID = ? AND r.Status <> ? ORDER BY f.CollectTime, f.rowid",
      {call.userId, res::kStatusDeleted});
  Json list = Json::array();
  for (const TRow& r : rows) {
    // -1 stands for all folders. Any other value must equal the stored folder exactly, so
    // favourites in its sub-folders are not included.
    if (dir != -1 && r.value("Directory").toLongLong() != dir) continue;
    const QString t = r.value("CollectTime").toString();
    if ((!from.isEmpty() && t < from) || (!to.isEmpty() && t > to)) continue;
    if (!KeysMatch(r, keys) || (onlyChoiced && r.value("IsChoiced").toInt() == 0) ||
        (onlyFree && r.value("Cost").toLongLong() != 0))
      continue;
    Json o = res::ResourceObject(r, {"CollectTime", "CollectCount", "RemarkCount", "DownloadCount", "Cost",
                                     "Score", "IsChoiced", "Directory", "NominalAuthorName"});
    // The author shown is the resource's owner: this ID and the joined NominalAuthorName both come
    // from OwnerID.
    o["NominalAuthorID"] = r.value("OwnerID").toLongLong();
    list.push_back(o);
  }
  Json reply = PlatformOk();
  reply["FavoriteResources"] = list;
  return reply;
}

// Only into the user's favourites, and only resources the user may read.
Json CollectFavoriteResource(TCall& call) {
  TStore& s = call.ctx->store;
  QList<qint64> ids;
  if (!res::IdList(call.body, "Resources", ids)) return PlatformFail(QStringLiteral("资源列表无法识别。"));
  const qint64 dir = IntMember(call.body, "Directory");
  // An empty list or a folder outside the caller's favourites is answered with Result false, not
  // with a failure.
  if (ids.isEmpty() || !res::InFavourites(s, call.userId, dir)) return ResultReply(false);
  // All IDs are checked before the first write, so one unreadable resource refuses the whole list.
  for (qint64 id : ids)
    if (!res::CanRead(s, call.userId, res::Resource(s, id))) return ResultReply(false);
  return ResultReply(s.Transaction([&] {
    for (qint64 id : ids) {
      // Must be read before the insert, after which a row exists in any case. CollectCount
      // therefore rises only for a new favourite: collecting a resource again, or naming it twice
      // in one request, adds nothing more.
      const bool had =
          s.Scalar("SELECT 1 FROM Favourite WHERE UserID = ? AND ResourceID = ?", {call.userId, id})
              .isValid();
      if (!s.Exec("INSERT OR REPLACE INTO Favourite (UserID, ResourceID, Directory, CollectTime) VALUES "
                  "(?,?,?,?)",
                  {call.userId, id, dir, res::Now()}))
        return false;
      if (!had) s.Exec("UPDATE Resource SET CollectCount = CollectCount + 1 WHERE ID = ?", {id});
    }
    return true;
  }));
}

Json DeleteFavoriteResource(TCall& call) {
  TStore& s = call.ctx->store;
  QList<qint64> ids;
  if (!res::IdList(call.body, "Resources", ids)) return PlatformFail(QStringLiteral("资源列表无法识别。"));
  // The caller's own ID selects the rows, so no read right is asked for: a favourite can be
  // removed even when its resource is no longer readable.
  return ResultReply(s.Transaction([&] {
    for (qint64 id : ids)
      if (!s.Exec("DELETE FROM Favourite WHERE UserID = ? AND ResourceID = ?", {call.userId, id}))
        return false;
    return true;
  }));
}

Json PublishResourceRemark(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 resource = IntMember(call.body, "Resource");
  const Json& remark = qjson::Member(call.body, "Remark");
  // A missing resource, an unreadable one and a request without a Remark object all get the same
  // answer.
  if (!res::CanRead(s, call.userId, res::Resource(s, resource)) || !remark.is_object())
    return PlatformFail(QStringLiteral("资源不存在。"));
  // Trimming serves only this test; the text is stored as it was sent.
  if (qjson::Text(remark, "Remark").trimmed().isEmpty())
    return PlatformFail(QStringLiteral("评论内容不能为空。"));
  // The author is the signed-in user, whatever the body says. Status is not listed and so takes
  // the default 1 from Schema.
  s.Exec("INSERT INTO Remark (ResourceID, ParentID, UserID, Title, Remark, PublishTime) VALUES (?,?,?,?,?,?)",
         {resource, IntMember(remark, "ParentID"), call.userId, qjson::Text(remark, "Title"),
          qjson::Text(remark, "Remark"), res::Now()});
  // Counts remarks and replies alike, so it can exceed the TotalHits of QueryResourceRemark, which
  // counts top remarks only: for demo resource 3101 it is 2 against 1.
  s.Exec("UPDATE Resource SET RemarkCount = RemarkCount + 1 WHERE ID = ?", {resource});
  return PlatformOk();
}

Json PublishResourceGrading(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 resource = IntMember(call.body, "Resource");
  const qint64 grade = IntMember(call.body, "Grade");
  if (!res::CanRead(s, call.userId, res::Resource(s, resource)))
    return PlatformFail(QStringLiteral("资源不存在。"));
  if (grade < 1 || grade > 5) return PlatformFail(QStringLiteral("评分应在1到5之间。"));
  // Grading again replaces the user's earlier row, so nobody weighs twice in the average.
  s.Exec("INSERT OR REPLACE INTO Grading (UserID, ResourceID, Grade, GradeTime) VALUES (?,?,?,?)",
         {call.userId, resource, grade, res::Now()});
  // Has to follow the insert so that the new grade is included. Averaging all rows afresh also
  // handles a changed grade: 4 and 5 give 4.5, and when the 4 becomes a 2 the score is 3.5.
  const double score = s.Scalar("SELECT AVG(Grade) FROM Grading WHERE ResourceID = ?", {resource}).toDouble();
  s.Exec("UPDATE Resource SET Score = ? WHERE ID = ?", {score, resource});
  Json reply = PlatformOk();
  reply["Score"] = score;
  return reply;
}

// With withUser the row must come from a query that joins User and names the columns UserName and
// UserIcon. Callers whose query lacks them pass false.
Json RemarkObject(const TRow& r, bool withUser) {
  Json o = Json::object();
  o["ID"] = r.value("ID").toLongLong();
  o["ParentID"] = r.value("ParentID").toLongLong();
  if (withUser) {
    o["UserID"] = r.value("UserID").toLongLong();
    o["UserName"] = qjson::Str(r.value("UserName").toString());
    o["UserIcon"] = qjson::Str(r.value("UserIcon").toString());
  }
  o["Title"] = qjson::Str(r.value("Title").toString());
  o["Remark"] = qjson::Str(r.value("Remark").toString());
  o["PublishTime"] = qjson::Str(r.value("PublishTime").toString());
  return o;
}

// Both bounds are inclusive and an empty one is open. The comparison is on text, which follows
// time only for zero-padded stamps such as "2026-09-10 08:01:00". A bare date as upper bound ends
// before that day's stamps, because "2026-09-10" sorts before "2026-09-10 08:01:00".
bool InRange(const QString& t, const QString& from, const QString& to) {
  return (from.isEmpty() || t >= from) && (to.isEmpty() || t <= to);
}

// Pages count from 1; a page size of 0 or less means everything.
template <class F>
void Page(int total, int pageSize, int pageIndex, F&& take) {
  // Page 3 of size 10 starts at (3 - 1) * 10 = 20; an index below 1 is read as page 1.
  const int first = pageSize > 0 ? (qMax(pageIndex, 1) - 1) * pageSize : 0;
  // The total cuts the last page short: of 23 items, page 3 takes 20, 21 and 22. A page past the
  // end takes nothing, so the callbacks can index their rows without a check.
  for (int i = first; i < total && (pageSize <= 0 || i < first + pageSize); ++i) take(i);
}

Json QueryResourceRemark(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 resource = IntMember(call.body, "Resource");
  if (!res::CanRead(s, call.userId, res::Resource(s, resource)))
    return PlatformFail(QStringLiteral("资源不存在。"));
  // One statement serves both levels: bound with parent 0 it gives the top remarks, bound with a
  // remark's ID its direct replies.
  const QString sql = QStringLiteral(
      "SELECT m.*, u.RealName AS UserName, u.Icon AS UserIcon FROM Remark m LEFT JOIN User u ON u.ID = "
      "m.UserID "
      "WHERE m.ResourceID = ? AND m.ParentID = ? ORDER BY m.ID");
  TRows top;
  // The time range applies to top remarks only; replies come along with their parent whatever
  // their own time.
  for (const TRow& r : s.Query(sql, {resource, 0}))
    if (InRange(r.value("PublishTime").toString(), qjson::Text(call.body, "From"),
                qjson::Text(call.body, "To")))
      top.append(r);
  Json list = Json::array();
  Page(int(top.size()), int(IntMember(call.body, "PageSize")), int(IntMember(call.body, "PageIndex")),
       [&](int i) {
         Json o = RemarkObject(top[i], true);
         Json children = Json::array();
         // Runs inside the page callback, so replies are fetched only for the remarks on the
         // requested page.
         for (const TRow& c : s.Query(sql, {resource, top[i].value("ID")}))
           children.push_back(RemarkObject(c, false));
         o["ChildRemarks"] = children;
         list.push_back(o);
       });
  Json reply = PlatformOk();
  // Counted after the time filter but before paging, so a client can work out the number of pages.
  reply["TotalHits"] = qint64(top.size());
  reply["RemarkInfos"] = list;
  return reply;
}

Json QueryUserResourceRemarkLog(TCall& call) {
  TStore& s = call.ctx->store;
  // Resource is joined for its title and summary without a test of its Status, so remarks on
  // deleted resources stay in the log as long as the resource row exists.
  const TRows rows = s.Query(
      "SELECT m.*, u.Icon AS UserIcon, r.Title AS ResTitle, r.Summary AS ResSummary FROM Remark m "
      "JOIN Resource r ON r.ID = m.ResourceID LEFT JOIN User u ON u.ID = m.UserID WHERE m.UserID = ? ORDER "
      "BY m.ID",
      {call.userId});
  const QString keys = qjson::Text(call.body, "Keys").trimmed();
  // A Status that is absent, 0 or negative means no filter.
  const bool byStatus = qjson::Has(call.body, "Status") && IntMember(call.body, "Status") > 0;
  TRows hits;
  for (const TRow& r : rows) {
    if (!InRange(r.value("PublishTime").toString(), qjson::Text(call.body, "From"),
                 qjson::Text(call.body, "To")))
      continue;
    if (byStatus && r.value("Status").toLongLong() != IntMember(call.body, "Status")) continue;
    // The phrase may be in the text or the title of the remark. Upper and lower case differ here,
    // unlike in KeysMatch.
    if (!keys.isEmpty() && !r.value("Remark").toString().contains(keys) &&
        !r.value("Title").toString().contains(keys))
      continue;
    hits.append(r);
  }
  Json list = Json::array();
  Page(int(hits.size()), int(IntMember(call.body, "PageSize")), int(IntMember(call.body, "PageIndex")),
       [&](int i) {
         // This query selects no UserName, so the short form is built and the user's ID and icon
         // are added by hand.
         Json remark = RemarkObject(hits[i], false);
         remark["UserID"] = hits[i].value("UserID").toLongLong();
         remark["UserIcon"] = qjson::Str(hits[i].value("UserIcon").toString());
         remark["Status"] = hits[i].value("Status").toLongLong();
         Json resource = Json::object();
         resource["Title"] = qjson::Str(hits[i].value("ResTitle").toString());
         resource["Summary"] = qjson::Str(hits[i].value("ResSummary").toString());
         Json m = Json::object();
         m["Remark"] = remark;
         m["Resource"] = resource;
         list.push_back(m);
       });
  Json reply = WithException(PlatformOk());
  reply["TotalHits"] = qint64(hits.size());
  reply["RemarkInfos"] = list;
  return reply;
}

Json QueryUploadResourceLog(TCall& call) {
  TStore& s = call.ctx->store;
  Json list = Json::array();
  // Status is not tested, so uploads deleted since then still appear.
  for (const TRow& r :
       s.Query("SELECT * FROM Resource WHERE OwnerID = ? ORDER BY UploadTime, ID", {call.userId}))
    if (InRange(r.value("UploadTime").toString(), qjson::Text(call.body, "From"),
                qjson::Text(call.body, "To")))
      list.push_back(res::ResourceObject(r, {"UploadTime"}));
  Json reply = WithException(PlatformOk());
  reply["ResourceUploadInfo"] = list;
  return reply;
}

Json QueryDownloadResourceLog(TCall& call) {
  TStore& s = call.ctx->store;
  Json list = Json::array();
  // The log drives the join: a resource downloaded twice is listed twice, each time with its own
  // DownloadTime.
  for (const TRow& r :
       s.Query("SELECT r.*, d.DownloadTime FROM DownloadLog d JOIN Resource r ON r.ID = d.ResourceID "
               "WHERE d.UserID = ? ORDER BY d.DownloadTime, d.ID",
               {call.userId}))
    if (InRange(r.value("DownloadTime").toString(), qjson::Text(call.body, "From"),
                qjson::Text(call.body, "To")))
      list.push_back(res::ResourceObject(r, {"DownloadTime", "IsChoiced", "IsRecommended"}));
  Json reply = WithException(PlatformOk());
  reply["DownloadResources"] = list;
  return reply;
}

Json QueryResourceGradingInfo(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 resource = IntMember(call.body, "Resource");
  Json list = Json::array();
  // An unreadable or unknown resource yields an empty list here, where QueryResourceRemark answers
  // with a failure.
  if (res::CanRead(s, call.userId, res::Resource(s, resource))) {
    for (const TRow& r :
         s.Query("SELECT g.*, u.RealName AS UserName FROM Grading g LEFT JOIN User u ON u.ID = g.UserID "
                 "WHERE g.ResourceID = ? ORDER BY g.GradeTime",
                 {resource})) {
      Json o = Json::object();
      o["UserID"] = r.value("UserID").toLongLong();
      o["UserName"] = qjson::Str(r.value("UserName").toString());
      o["Resource"] = resource;
      o["Grade"] = r.value("Grade").toLongLong();
      o["GradeTime"] = qjson::Str(r.value("GradeTime").toString());
      list.push_back(o);
    }
  }
  Json reply = WithException(PlatformOk());
  reply["GradingInfos"] = list;
  return reply;
}

Json SubmitResourceFeedback(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 resource = IntMember(call.body, "Resource");
  if (!res::CanRead(s, call.userId, res::Resource(s, resource)))
    return PlatformFail(QStringLiteral("资源不存在。"));
  // A plain insert: repeated feedback from one user adds rows, while a repeated grade replaces the
  // old one.
  s.Exec("INSERT INTO Feedback (UserID, ResourceID, Title, FeedBack, Time) VALUES (?,?,?,?,?)",
         {call.userId, resource, qjson::Text(call.body, "Title"), qjson::Text(call.body, "FeedBack"),
          res::Now()});
  return PlatformOk();
}

// Above each route: who may call it, on whose data.
void Routes(TRouter& r) {
  // Prefix of all routes below except the upload log, which is under RcManage.
  const QString lib = QLatin1String(kResApiBase) + QStringLiteral("ResourceLibrary/");
  // signed in: its own favourites only
  r.Add(lib + "QueryFavoriteResource", TAccess::SignedIn, QueryFavoriteResource);
  // signed in: into its own favourites, only resources it may read
  r.Add(lib + "CollectFavoriteResource", TAccess::SignedIn, CollectFavoriteResource);
  // signed in: from its own favourites only
  r.Add(lib + "DeleteFavoriteResource", TAccess::SignedIn, DeleteFavoriteResource);
  // signed in: as itself, on resources it may read
  r.Add(lib + "PublishResourceRemark", TAccess::SignedIn, PublishResourceRemark);
  // signed in: as itself, on resources it may read
  r.Add(lib + "PublishResourceGrading", TAccess::SignedIn, PublishResourceGrading);
  // signed in: remarks of resources it may read
  r.Add(lib + "QueryResourceRemark", TAccess::SignedIn, QueryResourceRemark);
  // signed in: its own remarks only
  r.Add(lib + "QueryUserResourceRemarkLog", TAccess::SignedIn, QueryUserResourceRemarkLog);
  // signed in: its own uploads only
  r.Add(QLatin1String(kResApiBase) + QStringLiteral("RcManage/QueryUploadResourceLog"), TAccess::SignedIn,
        QueryUploadResourceLog);
  // signed in: its own downloads only
  r.Add(lib + "QueryDownloadResourceLog", TAccess::SignedIn, QueryDownloadResourceLog);
  // signed in: gradings of resources it may read
  r.Add(lib + "QueryResourceGradingInfo", TAccess::SignedIn, QueryResourceGradingInfo);
  // signed in: as itself, on resources it may read
  r.Add(lib + "SubmitResourceFeedback", TAccess::SignedIn, SubmitResourceFeedback);
}

// Initialising this constant does the registration, so no function here has to be called by name
// from elsewhere.
const bool kRegistered = RegisterFamily({"Favourites", 22, &Schema, &Demo, &Routes});

}  // namespace
