// The portal's figures per region: snapshots of totals, package lists and rankings, the way the
// platform keeps them between its refreshes (each row carries the filter it belongs to and the
// time of its snapshot).
#include "LessonBase.h"

namespace {

using namespace standin;
using namespace standin::lessonbase;

// CREATE TABLE IF NOT EXISTS lets this run again over a store that already has the tables. Only
// SiteBaseInfo has a key, one row per ShareLevel and DeptID; the other tables accept repeated
// rows. Demo inserts by position, without column names, so a column added or moved here must be
// matched in each INSERT there.
void Schema(TStore& store) {
  store.ExecScript(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS SiteBaseInfo (ShareLevel INTEGER, DeptID INTEGER, UserCount INTEGER, "
      "SchoolCount "
      "INTEGER, SharedPacksCount INTEGER, ChoicePacksCount INTEGER, AllPacksCount INTEGER, UpdateTime TEXT,"
      " PRIMARY KEY (ShareLevel, DeptID));"
      // Kind: "choice", "hot" (IndexNo 1..4 is the measure), "new".
      "CREATE TABLE IF NOT EXISTS SitePack (Kind TEXT, ShareLevel INTEGER, DeptID INTEGER, IndexNo INTEGER, "
      "PackID "
      "INTEGER, PackName TEXT, GradeID INTEGER, SubjectID INTEGER, SharedTime TEXT, IndexValue REAL, "
      "UpdateTime TEXT,"
      " SortNo INTEGER);"
      // Kind: "school", "teacher".
      "CREATE TABLE IF NOT EXISTS SiteRank (Kind TEXT, ShareLevel INTEGER, DeptID INTEGER, Rank INTEGER, ID "
      "INTEGER,"
      " Name TEXT, SharedPacksCount INTEGER, UpdateTime TEXT);"
      "CREATE TABLE IF NOT EXISTS SiteRegional (ShareLevel INTEGER, DeptID INTEGER, SubDeptID INTEGER, "
      "DeptName TEXT,"
      " OrderID INTEGER, AllPacksCount INTEGER, SharedPacksCount INTEGER, UpdateTime TEXT);"));
}

// One fixed time goes into each demo row, so the UpdateTime of the replies is the same on every
// run.
const char* const kSnapshot = "2026-09-10 06:00:00";

// The figures of the city, its two counties and the demo school.
void Demo(TContext& ctx) {
  TStore& s = ctx.store;
  struct Region {
    int level;
    qint64 dept;
    int scale;
  };
  // The scale multiplies the counts below, so that a wider region shows larger figures: 160 users
  // for the city (40 * 4), 40 for the school (40 * 1).
  const Region regions[] = {{5, 1, 4}, {4, 11, 3}, {4, 12, 2}, {3, 111, 1}};
  struct Pack {
    qint64 id;
    const char* name;
    qint64 grade, subject;
  };
  const Pack packs[] = {
      {1001, "七年级数学·有理数的加法", 7, 2},   {2001, "八年级语文·消息二则", 8, 1},
      {2002, "九年级英语·Module 1", 9, 3},       {2003, "七年级数学·整式的加减", 7, 2},
      {2004, "七年级数学·相交线与平行线", 7, 2}, {2005, "八年级物理·声现象", 8, 4},
  };
  const QString at = QLatin1String(kSnapshot);
  for (const Region& r : regions) {
    const int k = r.scale;
    // Values stand in the column order of Schema. The city (scale 4) gets 160 users, 8 schools, 48
    // shared, 12 choice and 120 packs in all; level 3 is itself a school, so its school count is 1
    // and not 2 * k.
    s.Exec(QStringLiteral("INSERT INTO SiteBaseInfo VALUES (?,?,?,?,?,?,?,?)"),
           {r.level, r.dept, 40 * k, r.level == 3 ? 1 : 2 * k, 12 * k, 3 * k, 30 * k, at});
    int sort = 0;
    for (const Pack& p : packs) {
      ++sort;
      // The pattern holds a fixed 0 before the day, so 10 - sort must stay a single digit. The six
      // packs give days 09 down to 04, which makes the SortNo order also newest first.
      const QString shared = QStringLiteral("2026-09-0%1 10:00:00").arg(10 - sort);
      // Only the first three packs become choice ones, with values 4.75, 4.5 and 4.25 and the
      // unused IndexNo 0.
      if (sort <= 3)
        s.Exec(QStringLiteral("INSERT INTO SitePack VALUES ('choice',?,?,0,?,?,?,?,?,?,?,?)"),
               {r.level, r.dept, p.id, QString::fromUtf8(p.name), p.grade, p.subject, shared,
                5.0 - sort * 0.25, at, sort});
      // Each pack gets one row per measure. Measures 1 to 3 are counts, for example 9 * 4 * 2 = 72
      // for the city's first pack under measure 2; measure 4 runs from 4.7 down to 3.2. Both fall
      // as sort rises, so ordering by value agrees with SortNo.
      for (int index = 1; index <= 4; ++index)
        s.Exec(QStringLiteral("INSERT INTO SitePack VALUES ('hot',?,?,?,?,?,?,?,?,?,?,?)"),
               {r.level, r.dept, index, p.id, QString::fromUtf8(p.name), p.grade, p.subject, shared,
                index == 4 ? 5.0 - sort * 0.3 : double((10 - sort) * k * index), at, sort});
      s.Exec(QStringLiteral("INSERT INTO SitePack VALUES ('new',?,?,0,?,?,?,?,?,?,?,?)"),
             {r.level, r.dept, p.id, QString::fromUtf8(p.name), p.grade, p.subject, shared, 0.0, at, sort});
    }
    const struct {
      qint64 id;
      const char* name;
    } schools[] = {{111, "青山区实验中学"}, {112, "青山区第一小学"}, {121, "临江区第二中学"}},
      teachers[] = {{101, "王老师"}, {201, "张校长"}, {105, "周老师"}, {102, "李\"小\"明<初二>"}};
    int rank = 0;
    // A braced list is evaluated left to right, so ++rank has taken effect before (10 - rank) is
    // worked out: the city's first school gets rank 1 and 9 * 4 = 36 shared packs.
    for (const auto& e : schools)
      s.Exec(QStringLiteral("INSERT INTO SiteRank VALUES ('school',?,?,?,?,?,?,?)"),
             {r.level, r.dept, ++rank, e.id, QString::fromUtf8(e.name), (10 - rank) * k, at});
    rank = 0;
    // For school 111 (scale 1) this gives 7, 6, 5 and 4, the same shared counts as its teachers
    // have in the sub-region rows below; change both together.
    for (const auto& e : teachers)
      s.Exec(QStringLiteral("INSERT INTO SiteRank VALUES ('teacher',?,?,?,?,?,?,?)"),
             {r.level, r.dept, ++rank, e.id, QString::fromUtf8(e.name), (8 - rank) * k, at});
  }
  // Sub-regions: the city's counties, each county's schools.
  const struct {
    int level;
    // dept is the region whose list shows the row, sub the region or teacher the row is about. The
    // reply sends them as DeptID_flt and DeptID.
    qint64 dept, sub;
    const char* name;
    int order, all, shared;
  } subs[] = {{5, 1, 11, "青山区教育局", 1, 90, 36},
              {5, 1, 12, "临江区教育局", 2, 60, 24},
              {4, 11, 111, "青山区实验中学", 1, 70, 30},
              {4, 11, 112, "青山区第一小学", 2, 20, 6},
              {4, 12, 121, "临江区第二中学", 1, 60, 24},
              // A school's figures are its teachers'.
              {3, 111, 101, "王老师", 1, 12, 7},
              {3, 111, 201, "张校长", 2, 10, 6},
              {3, 111, 105, "周老师", 3, 8, 5},
              {3, 111, 102, "李\"小\"明<初二>", 4, 6, 4}};
  // The schools add up to their county's row: 70 + 20 = 90 packs and 30 + 6 = 36 shared for county
  // 11, and 60 and 24 for county 12's one school.
  for (const auto& e : subs)
    s.Exec(QStringLiteral("INSERT INTO SiteRegional VALUES (?,?,?,?,?,?,?,?)"),
           {e.level, e.dept, e.sub, QString::fromUtf8(e.name), e.order, e.all, e.shared, at});
}

// Zero or a negative TopCount means the cap of 1000. The minimum is taken in 64 bits before the
// cast, so 5000000000 becomes 1000 instead of being cut to some other int. The result is an int
// from 1 to 1000, which is why callers can put it into the LIMIT text.
int Top(const TCall& call) {
  const qint64 n = IntMember(call.body, "TopCount");
  return n > 0 ? int(std::min<qint64>(n, 1000)) : 1000;
}

// The two values bind to "ShareLevel = ? AND DeptID = ?", so their order must follow that text;
// the list queries put Kind in front of them.
QVariantList Region(const TCall& call) {
  return {IntMember(call.body, "ShareLevel"), IntMember(call.body, "DeptID")};
}

Json GetSiteBaseInfo(TCall& call) {
  const TRows rows = call.ctx->store.Query(
      QStringLiteral("SELECT * FROM SiteBaseInfo WHERE ShareLevel = ? AND DeptID = ?"), Region(call));
  Json reply = RuvOk();
  // A region without a snapshot still gets a successful reply, with a null member instead of zero
  // figures.
  if (rows.isEmpty()) {
    reply["SiteBaseInfo"] = nullptr;
    return reply;
  }
  const TRow& r = rows.first();
  Json b = Json::object();
  for (const char* c : {"UserCount", "SchoolCount", "SharedPacksCount", "ChoicePacksCount", "AllPacksCount"})
    b[c] = r.value(QLatin1String(c)).toLongLong();
  // The _flt members repeat the filter columns of the row, so the caller can tell which region the
  // figures belong to.
  b["ShareLevel_flt"] = r.value("ShareLevel").toLongLong();
  b["DeptID_flt"] = r.value("DeptID").toLongLong();
  b["UpdateTime"] = qjson::Str(r.value("UpdateTime").toString());
  reply["SiteBaseInfo"] = b;
  return reply;
}

// Each list carries the members the platform gives it: no share time in the popular list; no
// grade, subject or index in the newly shared one.
THandler PackList(const char* kind, bool subject, bool shared, bool index) {
  // The handler runs long after PackList has returned, so it captures by value. For kind that
  // copies the pointer and not the text: pass a string literal or something that lives as long.
  return [=](TCall& call) {
    QVariantList params = {QLatin1String(kind)};
    params += Region(call);
    QString sql = QStringLiteral("SELECT * FROM SitePack WHERE Kind = ? AND ShareLevel = ? AND DeptID = ?");
    // Only the popular list reads "Index" from the request. It is bound last because its
    // placeholder comes last, and SortNo settles equal values. An Index outside 1 to 4 finds no
    // demo rows and gives an empty list.
    if (QLatin1String(kind) == QLatin1String("hot")) {
      sql += QStringLiteral(" AND IndexNo = ? ORDER BY IndexValue DESC, SortNo");
      params << IntMember(call.body, "Index");
    } else {
      sql += QStringLiteral(" ORDER BY SortNo");
    }
    // LIMIT has to follow ORDER BY, so it is added after both branches; the rows kept are thus the
    // first ones in that order.
    sql += QStringLiteral(" LIMIT %1").arg(Top(call));
    Json list = Json::array();
    for (const TRow& r : call.ctx->store.Query(sql, params)) {
      Json e = Json::object();
      e["PackID"] = r.value("PackID").toLongLong();
      e["PackName"] = qjson::Str(r.value("PackName").toString());
      if (subject) {
        e["GradeID"] = r.value("GradeID").toLongLong();
        e["SubjectID"] = r.value("SubjectID").toLongLong();
      }
      if (shared) e["SharedTime"] = qjson::Str(r.value("SharedTime").toString());
      e["ShareLevel_flt"] = r.value("ShareLevel").toLongLong();
      e["DeptID_flt"] = r.value("DeptID").toLongLong();
      e["UpdateTime"] = qjson::Str(r.value("UpdateTime").toString());
      if (index) {
        e["Index_flt"] = r.value("IndexNo").toLongLong();
        e["IndexValue"] = r.value("IndexValue").toDouble();
      }
      list.push_back(std::move(e));
    }
    Json reply = RuvOk();
    reply["PackList"] = list;
    return reply;
  };
}

// Takes no TopCount: each sub-region of the asked region comes back, in OrderID order. A region
// without rows gives an empty list, not null as in GetSiteBaseInfo.
Json GetRegionalPacksInfo(TCall& call) {
  Json list = Json::array();
  for (const TRow& r : call.ctx->store.Query(
           QStringLiteral("SELECT * FROM SiteRegional WHERE ShareLevel = ? AND DeptID = ? ORDER BY OrderID"),
           Region(call))) {
    Json e = Json::object();
    // DeptID is the sub-region here, not the region asked for. Asking for level 3 and DeptID 111
    // puts teacher IDs such as 101 in this member.
    e["DeptID"] = r.value("SubDeptID").toLongLong();
    e["DeptName"] = qjson::Str(r.value("DeptName").toString());
    e["OrderID"] = r.value("OrderID").toLongLong();
    e["AllPacksCount"] = r.value("AllPacksCount").toLongLong();
    e["SharedPacksCount"] = r.value("SharedPacksCount").toLongLong();
    e["ShareLevel_flt"] = r.value("ShareLevel").toLongLong();
    e["DeptID_flt"] = r.value("DeptID").toLongLong();
    e["UpdateTime"] = qjson::Str(r.value("UpdateTime").toString());
    list.push_back(std::move(e));
  }
  Json reply = RuvOk();
  reply["RegionalPacksInfoList"] = list;
  return reply;
}

// The ranked ID goes out as a number, as the platform writes it.
THandler RankList(const char* kind) {
  // As in PackList, the captured kind is only a pointer and must outlive the handler. Rank is read
  // from the table and not counted here, so TopCount cuts the list without renumbering it.
  return [=](TCall& call) {
    QVariantList params = {QLatin1String(kind)};
    params += Region(call);
    Json list = Json::array();
    for (const TRow& r :
         call.ctx->store.Query(QStringLiteral("SELECT * FROM SiteRank WHERE Kind = ? AND ShareLevel = ? "
                                              "AND DeptID = ? ORDER BY Rank LIMIT %1")
                                   .arg(Top(call)),
                               params)) {
      Json e = Json::object();
      e["Rank"] = r.value("Rank").toLongLong();
      e["ID"] = r.value("ID").toLongLong();
      e["Name"] = qjson::Str(r.value("Name").toString());
      e["SharedPacksCount"] = r.value("SharedPacksCount").toLongLong();
      e["ShareLevel_flt"] = r.value("ShareLevel").toLongLong();
      e["DeptID_flt"] = r.value("DeptID").toLongLong();
      e["UpdateTime"] = qjson::Str(r.value("UpdateTime").toString());
      list.push_back(std::move(e));
    }
    Json reply = RuvOk();
    reply["RankList"] = list;
    return reply;
  };
}

// Above each route: who may call it, on whose data.
void Routes(TRouter& r) {
  // Fixes the base path and the SignedIn access for the whole family; a route with another access
  // level would have to call r.Add itself.
  const auto add = [&](const char* path, THandler h) {
    r.Add(QLatin1String(kRuvBase) + QLatin1String(path), TAccess::SignedIn, std::move(h));
  };
  // signed in: the portal's public figures of a region
  add("Site/GetSiteBaseInfo", GetSiteBaseInfo);
  // signed in: the portal's public snapshot of shared packages
  add("Site/GetChoicePacksList", PackList("choice", true, true, true));
  // signed in: the portal's public snapshot of shared packages
  add("Site/GetHotPacksList", PackList("hot", true, false, true));
  // signed in: the portal's public snapshot of shared packages
  add("Site/GetNewSharedPacksList", PackList("new", false, true, false));
  // signed in: the portal's public figures of a region
  add("Site/GetRegionalPacksInfo", GetRegionalPacksInfo);
  // signed in: the portal's public ranking
  add("Site/GetSchoolRankingList", RankList("school"));
  // signed in: the portal's public ranking
  add("Site/GetTeacherRankingList", RankList("teacher"));
}

// Initializing this constant is what hands the family's functions to RegisterFamily. Nothing else
// here calls them, so without it the tables, the demo rows and the routes would be gone.
const bool kRegistered = RegisterFamily({"Portal", 60, &Schema, &Demo, &Routes});

}  // namespace
