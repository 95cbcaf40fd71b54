// Pages of search results, transfer history and recommendation lists.
#include <QStringList>

#include "uDataCacheImpl.h"

using namespace dc;

namespace {

// Turns the IDs 3 and 7 into "3,7", and an empty list into an empty string. The text serves as
// part of the key of a stored search page and the order is kept, so 7 and 3 give "7,3", which does
// not find the page stored under "3,7".
QString JoinIDs(const TInt64s& ids) {
  QStringList parts;
  for (const qint64 id : ids) parts << QString::number(id);
  return parts.join(QLatin1Char(','));
}

// A history column: its name (also the JSON key) and how the JSON gives it.
struct HistoryColumn {
  // Used both as a column name in SQL and as a lookup name in HistoryValue, where upper and lower
  // case matter.
  const char* name;
  char kind;  // 's' text, 'b' Boolean, 'n' number
};

// Column order of the upload history's JSON; the table holds the same columns.
const HistoryColumn kUpKeys[] = {{"UploadTime", 's'},
                                 {"AuthorUnit", 's'},
                                 {"AuthorAddr", 's'},
                                 {"AuthorMail", 's'},
                                 {"OtherAuthors", 's'},
                                 {"Publisher", 's'},
                                 {"PublisherUnit", 's'},
                                 {"PublisherUnitAddr", 's'},
                                 {"PublisherUnitMail", 's'},
                                 {"Source", 's'},
                                 {"Path", 's'},
                                 {"IsChoiced", 'b'},
                                 {"IsRecommended", 'b'},
                                 {"ID", 'n'},
                                 {"Title", 's'},
                                 {"Summary", 's'},
                                 {"Keys", 's'},
                                 {"Lang", 's'},
                                 {"Author", 's'},
                                 {"ApplyScope", 's'},
                                 {"Copyright", 's'},
                                 {"Version", 's'},
                                 {"LastUpdateTime", 's'},
                                 {"ResourceSize", 'n'}};

// The time column must stay first, because QueryHistory filters on entry 0. Compared with the
// upload table this one has DownloadTime in place of UploadTime and no Path.
const HistoryColumn kDownKeys[] = {{"DownloadTime", 's'},
                                   {"ID", 'n'},
                                   {"Title", 's'},
                                   {"Summary", 's'},
                                   {"Keys", 's'},
                                   {"Lang", 's'},
                                   {"Author", 's'},
                                   {"AuthorUnit", 's'},
                                   {"AuthorAddr", 's'},
                                   {"AuthorMail", 's'},
                                   {"OtherAuthors", 's'},
                                   {"Publisher", 's'},
                                   {"PublisherUnit", 's'},
                                   {"PublisherUnitAddr", 's'},
                                   {"PublisherUnitMail", 's'},
                                   {"Source", 's'},
                                   {"ApplyScope", 's'},
                                   {"Copyright", 's'},
                                   {"Version", 's'},
                                   {"LastUpdateTime", 's'},
                                   {"ResourceSize", 'n'},
                                   {"IsChoiced", 'b'},
                                   {"IsRecommended", 'b'}};

// Maps a column name to the matching member, which lets InsertHistory serve both tables with one
// loop. The map is static, so it is built on the first call and reused afterwards. A name added to
// kUpKeys or kDownKeys needs an entry here as well.
QVariant HistoryValue(const UploadData& d, const QString& column) {
  static const QHash<QString, std::function<QVariant(const UploadData&)>> get = {
      {QStringLiteral("UploadTime"), [](const UploadData& x) { return QVariant(x.UploadTime); }},
      {QStringLiteral("DownloadTime"), [](const UploadData& x) { return QVariant(x.DownLoadTime); }},
      {QStringLiteral("AuthorUnit"), [](const UploadData& x) { return QVariant(x.AuthorUnit); }},
      {QStringLiteral("AuthorAddr"), [](const UploadData& x) { return QVariant(x.AuthorAddr); }},
      {QStringLiteral("AuthorMail"), [](const UploadData& x) { return QVariant(x.AuthorMail); }},
      {QStringLiteral("OtherAuthors"), [](const UploadData& x) { return QVariant(x.OtherAuthors); }},
      {QStringLiteral("Publisher"), [](const UploadData& x) { return QVariant(x.Publisher); }},
      {QStringLiteral("PublisherUnit"), [](const UploadData& x) { return QVariant(x.PublisherUnit); }},
      {QStringLiteral("PublisherUnitAddr"),
       [](const UploadData& x) { return QVariant(x.PublisherUnitAddr); }},
      {QStringLiteral("PublisherUnitMail"),
       [](const UploadData& x) { return QVariant(x.PublisherUnitMail); }},
      {QStringLiteral("Source"), [](const UploadData& x) { return QVariant(x.Source); }},
      {QStringLiteral("Path"), [](const UploadData& x) { return QVariant(x.Path); }},
      {QStringLiteral("IsChoiced"), [](const UploadData& x) { return QVariant(x.IsChoiced ? 1 : 0); }},
      {QStringLiteral("IsRecommended"),
       [](const UploadData& x) { return QVariant(x.IsRecommended ? 1 : 0); }},
      {QStringLiteral("ID"), [](const UploadData& x) { return QVariant(x.ID); }},
      {QStringLiteral("Title"), [](const UploadData& x) { return QVariant(x.Title); }},
      {QStringLiteral("Summary"), [](const UploadData& x) { return QVariant(x.Summary); }},
      {QStringLiteral("Keys"), [](const UploadData& x) { return QVariant(x.Keys); }},
      {QStringLiteral("Lang"), [](const UploadData& x) { return QVariant(x.Lang); }},
      {QStringLiteral("Author"), [](const UploadData& x) { return QVariant(x.Author); }},
      {QStringLiteral("ApplyScope"), [](const UploadData& x) { return QVariant(x.ApplyScope); }},
      {QStringLiteral("Copyright"), [](const UploadData& x) { return QVariant(x.Copyright); }},
      {QStringLiteral("Version"), [](const UploadData& x) { return QVariant(x.Version); }},
      {QStringLiteral("LastUpdateTime"), [](const UploadData& x) { return QVariant(x.LastUpdateTime); }},
      {QStringLiteral("ResourceSize"), [](const UploadData& x) { return QVariant(x.ResourceSize); }}};
  const auto it = get.constFind(column);
  // A name without an entry yields an invalid QVariant and no error, so a misspelt column would
  // not be noticed at this point.
  return it == get.cend() ? QVariant() : it.value()(d);
}

// N is deduced from the array, so the loop follows the length of the column table by itself. Rows
// are stored independently: a failed one turns the result to false, but the remaining ones are
// still tried. No data at all returns true.
template <size_t N>
bool InsertHistory(const QString& table, const HistoryColumn (&keys)[N], const QString& user,
                   const TUploadData& data) {
  // user_name is not part of the key tables because the JSON does not show it, so it is put in
  // front here and bound separately below.
  QStringList columns{QStringLiteral("user_name")};
  for (const auto& k : keys) columns << QString::fromLatin1(k.name);
  QStringList params;
  // The placeholders are derived from the column list itself, so names and values cannot get out
  // of step.
  for (const QString& c : columns) params << QLatin1Char(':') + c;
  const QString sql = QStringLiteral("insert into %1(%2) values (%3)")
                          .arg(table, columns.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
  bool all = true;
  for (const UploadData& d : data) {
    const bool ok = Write([&](TDataModuleMain& db) {
      TQuery q;
      // Unlike InsertShared, this prepares the statement anew for each row, inside Write and on
      // the module that Write passes in.
      q.Prepare(&db, sql);
      q.SetParam(QStringLiteral("user_name"), user);
      for (const auto& k : keys) {
        const QString c = QString::fromLatin1(k.name);
        // Parameters are bound by name, so the order of the key table has no influence on which
        // value lands in which column.
        q.SetParam(c, HistoryValue(d, c));
      }
      q.ExecSQL();
    });
    if (!ok) all = false;
  }
  return all;
}

// Reads one user's rows between two times, both included, and returns them as JSON text. If
// nothing matches, the result is false and retstr keeps its old content.
template <size_t N>
bool QueryHistory(const char* tag, const QString& table, const HistoryColumn (&keys)[N], const QString& user,
                  const QString& from, const QString& to, QString& retstr) {
  return Read(tag, false, [&](TDataModuleMain& db) {
    // The first entry of the key table names the time column: UploadTime for uploads, DownloadTime
    // for downloads.
    const QString timeColumn = QString::fromLatin1(keys[0].name);
    TQuery q;
    // The marker %2 appears twice and both places receive the time column. The user and the bounds
    // are bound as values.
    db.QuerySQL(q,
                QStringLiteral("select * from %1 where user_name=:user and %2>=:from and %2<=:to")
                    .arg(table, timeColumn),
                {{QStringLiteral("user"), user}, {QStringLiteral("from"), from}, {QStringLiteral("to"), to}});
    int at[N];
    // Positions are found once, before the loop, because "select *" returns the columns in the
    // order of the table and not in that of the key table.
    for (size_t i = 0; i < N; ++i) at[i] = q.FieldIndex(QString::fromLatin1(keys[i].name));
    json rows = json::array();
    for (; !q.Eof(); q.Next()) {
      json row = json::object();
      for (size_t i = 0; i < N; ++i) {
        const TField f = q.Fields(at[i]);
        // The kind decides the JSON type, whatever the database column holds: 'b' gives true or
        // false, 'n' a number, and anything else falls to the default and becomes text.
        switch (keys[i].kind) {
          case 'b':
            row[keys[i].name] = at[i] >= 0 && f.AsBoolean();
            break;
          case 'n':
            row[keys[i].name] = at[i] >= 0 ? f.AsLargeInt() : 0;
            break;
          default:
            row[keys[i].name] = at[i] >= 0 ? S(f.AsString()) : std::string();
        }
      }
      // Moving avoids copying the finished object. It is not used again, since the next pass
      // starts with a new one.
      rows.push_back(std::move(row));
    }
    if (rows.empty()) return false;
    json root = json::object();
    // Uploads and downloads both go under this key, so a reader cannot tell from it which history
    // it received.
    root["ResourceUploadInfo"] = std::move(rows);
    retstr = Dump(root);
    return true;
  });
}

// Hot and choiced entries live in the same table, and RsType is what separates them when reading
// and clearing. The two lists therefore need different type values, or they would mix. Entries are
// written one by one and a failure does not stop the rest.
bool InsertRecommend(int type, const TRecommendRsInfo& data, bool hot) {
  const QString sql =
      hot ? QStringLiteral(
                "insert into RecommendRs(RsType,ResourceID,Subject,DownloadTimes,StoreupTimes,"
                "UpdateTime) values (:type,:res,:subject,:downloads,:stores,:time)")
          : QStringLiteral(
                "insert into RecommendRs(RsType,ResourceID,Subject,ChoicedType,UpdateTime) values "
                "(:type,:res,:subject,:choiced,:time)");
  bool all = true;
  for (const RecommendRsInfo& r : data) {
    const bool ok = Write([&](TDataModuleMain& db) {
      // These four parameters occur in both statements. The ones added below belong to just one of
      // them, so the branches must keep to the same hot flag that chose the SQL text.
      TSqlParams params{{QStringLiteral("type"), type},
                        {QStringLiteral("res"), r.ResourceID},
                        {QStringLiteral("subject"), r.Subject},
                        {QStringLiteral("time"), r.UpdateTime}};
      if (hot) {
        params.insert(QStringLiteral("downloads"), r.DownloadTimes);
        params.insert(QStringLiteral("stores"), r.StoreupTimes);
      } else {
        params.insert(QStringLiteral("choiced"), r.ChoicedType);
      }
      db.ExecuteSQL(sql, params);
    });
    if (!ok) all = false;
  }
  return all;
}

// The same six columns are selected for both kinds, which keeps the field numbers fixed; hot then
// reads fields 2 and 3, and the other kind field 4. With no rows the result is false and retstr is
// left alone.
bool QueryRecommend(const char* tag, int type, bool hot, QString& retstr) {
  return Read(tag, false, [&](TDataModuleMain& db) {
    TQuery q;
    db.QuerySQL(
        q,
        QStringLiteral("select ResourceID,Subject,DownloadTimes,StoreupTimes,ChoicedType,UpdateTime from "
                       "RecommendRs where RsType=:type"),
        {{QStringLiteral("type"), type}});
    json rows = json::array();
    for (; !q.Eof(); q.Next()) {
      json row = json::object();
      row["ResourceID"] = q.Fields(0).AsLargeInt();
      row["Subject"] = q.Fields(1).AsLargeInt();
      if (hot) {
        row["DownloadTimes"] = q.Fields(2).AsLargeInt();
        row["StoreupTimes"] = q.Fields(3).AsLargeInt();
      } else {
        row["ChoicedType"] = q.Fields(4).AsLargeInt();
      }
      row["UpdateTime"] = S(q.Fields(5).AsString());
      rows.push_back(std::move(row));
    }
    if (rows.empty()) return false;
    json root = json::object();
    // The key depends on the kind, so a consumer has to look for the name that goes with the query
    // it made.
    root[hot ? "HotResourceInfos" : "ChoicedResourceInfos"] = std::move(rows);
    retstr = Dump(root);
    return true;
  });
}

// Deletes by type alone, so it removes hot and choiced entries alike if both were stored under
// that type.
bool ClearRecommend(int type) {
  return Write([&](TDataModuleMain& db) {
    db.ExecuteSQL(QStringLiteral("delete from RecommendRs where RsType=:type"),
                  {{QStringLiteral("type"), type}});
  });
}

// The table name is pasted into the text and must be a constant from the code; the user name is
// bound.
bool ClearHistory(const QString& table, const QString& user) {
  return Write([&](TDataModuleMain& db) {
    db.ExecuteSQL(QStringLiteral("delete from %1 where user_name=:user").arg(table),
                  {{QStringLiteral("user"), user}});
  });
}

}  // namespace

// ---- search pages ----------------------------------------------------------------------------------

bool TIDataCache::DC_InsertRetrieveResource(const TInt64s& Catalogs, const QString& SearchKey, bool choiced,
                                            bool OnlyFree, int PageSize, int PageIndex,
                                            const TUploadData& Resources) {
  // The placeholder :choiced occurs twice, so is_choiced_resource and choiced both receive the
  // flag of the search and not that of the single resource. The recommended flag is a fixed 0, and
  // Styles gets the four-letter text 'null', not an SQL NULL.
  const QString sql =
      QStringLiteral(
          "insert into Search_Resource_info(Catalogs,PageSize,PageIndex,%1,is_choiced_resource,"
          "is_recommended_resource,SearchKey,rscenter,Styles,choiced,OnlyFree,LastUpdateTime,"
          "update_time) values (:Catalogs,:PageSize,:PageIndex,%2,:choiced,0,:SearchKey,0,'null',"
          ":choiced,:OnlyFree,:LastUpdateTime,:update_time)")
          .arg(kResourceColumns.join(QLatin1Char(',')), ResourceParams());
  // Joined once, as it is the same for all rows of the page.
  const QString catalogs = JoinIDs(Catalogs);
  bool all = true;
  for (const UploadData& r : Resources) {
    // The expiry compares update_time: the row carries the time it was stored.
    const bool ok = Write([&](TDataModuleMain& db) {
      TQuery q;
      q.Prepare(&db, sql);
      q.SetParam(QStringLiteral("Catalogs"), catalogs);
      // Catalogs, PageSize, PageIndex, choiced, OnlyFree and SearchKey together identify the page.
      // DC_RetrieveResource compares exactly these, so a change in how one is written must be made
      // there too.
      q.SetParam(QStringLiteral("PageSize"), PageSize);
      q.SetParam(QStringLiteral("PageIndex"), PageIndex);
      BindResource(q, r);
      q.SetParam(QStringLiteral("choiced"), choiced ? 1 : 0);
      q.SetParam(QStringLiteral("SearchKey"), SearchKey);
      q.SetParam(QStringLiteral("OnlyFree"), OnlyFree ? 1 : 0);
      // This is the resource's own time of change and has no part in the expiry.
      q.SetParam(QStringLiteral("LastUpdateTime"), r.LastUpdateTime);
      q.SetParam(QStringLiteral("update_time"), DbNow());
      q.ExecSQL();
    });
    if (!ok) all = false;
  }
  return all;
}

// Returns a page stored by DC_InsertRetrieveResource if all six key values agree. A page saved
// with PageSize 20 is thus not found when asking for 10. Age is not checked here: old rows are
// returned until DC_DeleteRetrieveResourceWithTime removes them. The rows come without a fixed
// order.
bool TIDataCache::DC_RetrieveResource(const TInt64s& Catalogs, const QString& SearchKey, bool choiced,
                                      bool OnlyFree, int PageSize, int PageIndex, TUploadData& Resources) {
  return Read("DC_RetrieveResource", false, [&](TDataModuleMain& db) {
    TQuery q;
    db.QuerySQL(
        q,
        QStringLiteral("select * from Search_Resource_info where Catalogs=:Catalogs and choiced=:choiced "
                       "and OnlyFree=:OnlyFree and PageSize=:PageSize and PageIndex=:PageIndex and "
                       "SearchKey=:SearchKey"),
        {{QStringLiteral("Catalogs"), JoinIDs(Catalogs)},
         {QStringLiteral("choiced"), choiced ? 1 : 0},
         {QStringLiteral("OnlyFree"), OnlyFree ? 1 : 0},
         {QStringLiteral("PageSize"), PageSize},
         {QStringLiteral("PageIndex"), PageIndex},
         {QStringLiteral("SearchKey"), SearchKey}});
    // The positions are looked up after the query has run and before the loop, so they serve for
    // all its rows.
    const Row row(q);
    const ResourceIndex ix(q);
    const int cChoiced = row.Col(QStringLiteral("is_choiced_resource"));
    const int cRecommended = row.Col(QStringLiteral("is_recommended_resource"));
    const int cLast = row.Col(QStringLiteral("LastUpdateTime"));
    TUploadData list;
    for (; !q.Eof(); q.Next()) {
      UploadData d;
      ReadResource(row, ix, d, true);
      d.IsChoiced = row.Flag(cChoiced);
      d.IsRecommended = row.Flag(cRecommended);
      d.LastUpdateTime = row.Str(cLast);
      list.append(d);
    }
    // An empty page counts as not found, and Resources is then left unchanged.
    if (list.isEmpty()) return false;
    Resources = list;
    return true;
  });
}

// Drops search rows stored more than valid_hours ago. With 24 the limit lies 86400 seconds back,
// and a row stamped exactly at the limit stays, because the comparison is strict.
bool TIDataCache::DC_DeleteRetrieveResourceWithTime(int valid_hours) {
  const QString limit =
      QDateTime::currentDateTime().addSecs(-qint64(valid_hours) * 3600).toString(kDbTimeFormat);
  return Write([&](TDataModuleMain& db) {
    db.ExecuteSQL(QStringLiteral("delete from Search_Resource_info where update_time<:limit"),
                  {{QStringLiteral("limit"), limit}});
  });
}

// ---- transfer history ------------------------------------------------------------------------------

bool TIDataCache::DC_InsertHistoryUpInfo(const QString& sUserName, const TUploadData& data) {
  return InsertHistory(QStringLiteral("history_up"), kUpKeys, sUserName, data);
}

// The bounds apply to UploadTime, the first entry of kUpKeys.
bool TIDataCache::DC_QueryHistoryUpInfo(const QString& sUserName, const QString& fromtime,
                                        const QString& totime, QString& retstr) {
  return QueryHistory("DC_QueryHistoryUpInfo", QStringLiteral("history_up"), kUpKeys, sUserName, fromtime,
                      totime, retstr);
}

bool TIDataCache::DC_ClearHistoryUpInfo(const QString& sUserName) {
  return ClearHistory(QStringLiteral("history_up"), sUserName);
}

bool TIDataCache::DC_InsertHistoryDownInfo(const QString& sUserName, const TUploadData& data) {
  return InsertHistory(QStringLiteral("history_down"), kDownKeys, sUserName, data);
}

// Here the bounds apply to DownloadTime, the first entry of kDownKeys.
bool TIDataCache::DC_QueryHistoryDownInfo(const QString& sUserName, const QString& fromtime,
                                          const QString& totime, QString& retstr) {
  return QueryHistory("DC_QueryHistoryDownInfo", QStringLiteral("history_down"), kDownKeys, sUserName,
                      fromtime, totime, retstr);
}

// Touches the download history alone; uploads are kept in a table of their own.
bool TIDataCache::DC_ClearHistoryDownInfo(const QString& sUserName) {
  return ClearHistory(QStringLiteral("history_down"), sUserName);
}

// ---- recommendations -------------------------------------------------------------------------------

bool TIDataCache::DC_InsertHotResourceInfo(int RsType, const TRecommendRsInfo& data) {
  return InsertRecommend(RsType, data, true);
}

bool TIDataCache::DC_QueryHotResourceInfo(int RsType, QString& retstr) {
  return QueryRecommend("DC_QueryHotResourceInfo", RsType, true, retstr);
}

// Does the same as DC_ClearChoicedResourceInfo for an equal RsType, so the type value must be the
// one used for the hot list.
bool TIDataCache::DC_ClearHotResourceInfo(int RsType) {
  return ClearRecommend(RsType);
}

// The false stores ChoicedType in place of the two counters.
bool TIDataCache::DC_InsertChoicedResourceInfo(int RsType, const TRecommendRsInfo& data) {
  return InsertRecommend(RsType, data, false);
}

// The flag must agree with the one used on insert, because it decides which columns appear in the
// JSON.
bool TIDataCache::DC_QueryChoicedResourceInfo(int RsType, QString& retstr) {
  return QueryRecommend("DC_QueryChoicedResourceInfo", RsType, false, retstr);
}

bool TIDataCache::DC_ClearChoicedResourceInfo(int RsType) {
  return ClearRecommend(RsType);
}
