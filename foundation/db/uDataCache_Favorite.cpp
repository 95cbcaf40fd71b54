// Favourite and shared resources.
#include "uDataCacheImpl.h"

using namespace dc;

namespace {

// Inserts one element per bracket and stops at the first that fails.
bool InsertShared(const QString& table, bool favorites, const QString& user, const TSharedResources& list) {
  // The module is fetched here and not taken from the Write callback, because one statement is
  // prepared up front and reused for the whole list.
  TDataModuleMain* dm = DataModuleMain;
  // With no database module, an empty list still counts as success because there was nothing to
  // store; a list with entries reports failure.
  if (!dm) return list.isEmpty();
  // Favourites carry two columns that shares do not: Dir_ID and is_choiced_resource. The optional
  // fragments bring their own trailing comma, so an empty one leaves no stray comma in the
  // statement.
  const QString head = favorites ? QStringLiteral("user_name,Dir_ID,") : QStringLiteral("user_name,");
  const QString headParams =
      favorites ? QStringLiteral(":user_name,:Dir_ID,") : QStringLiteral(":user_name,");
  const QString choiced = favorites ? QStringLiteral("is_choiced_resource,") : QString();
  const QString choicedParam = favorites ? QStringLiteral(":is_choiced_resource,") : QString();
  // Columns and values are built from matching pieces in the same order: %2 pairs with %5, %3 with
  // %6 and %4 with %7. A column added on one side needs its placeholder at the same place on the
  // other, plus a SetParam in the loop below.
  const QString sql =
      QStringLiteral(
          "insert into %1(%2%3,%4LastUpdateTime,CollectTime,status,SharingStatus,DownloadCount,"
          "CollectCount,Cost,Dir,RemarkCount,NominalAuthorID,NominalAuthorName) values (%5%6,%7"
          ":LastUpdateTime,:CollectTime,:status,:SharingStatus,:DownloadCount,:CollectCount,:Cost,"
          ":Dir,:RemarkCount,:NominalAuthorID,:NominalAuthorName)")
          .arg(table, head, kResourceColumns.join(QLatin1Char(',')), choiced, headParams, ResourceParams(),
               choicedParam);
  // Prepare runs outside Write, so a std::exception from it lands in the handler below, which logs
  // it under the table name and returns false.
  try {
    TQuery q;
    q.Prepare(dm, sql);
    for (const TSharedResource& r : list) {
      // Every row gets a Write of its own. Rows stored before a failing one are not removed here,
      // so a false result can leave part of the list in the table.
      const bool ok = Write([&](TDataModuleMain&) {
        // The statement is shared by all rows, so its parameters are set afresh for each one;
        // leaving one out would risk carrying over the value of the previous row.
        q.SetParam(QStringLiteral("user_name"), user);
        if (favorites) {
          q.SetParam(QStringLiteral("Dir_ID"), r.CollectDir);
          // True is stored as -1, the value the favourite queries compare with in
          // is_choiced_resource=-1. Storing 1 would make those filters miss the row.
          q.SetParam(QStringLiteral("is_choiced_resource"), r.IsChoiced ? -1 : 0);
        }
        BindResource(q, r);
        q.SetParam(QStringLiteral("LastUpdateTime"), r.LastUpdateTime);
        q.SetParam(QStringLiteral("CollectTime"), r.CollectTime);
        // Both enums are stored as plain integers and turned back by ToResourceStatus and
        // ToSharingStatus in ReadShared, so renumbering an enum changes the meaning of rows
        // already stored.
        q.SetParam(QStringLiteral("status"), static_cast<int>(r.Status));
        q.SetParam(QStringLiteral("SharingStatus"), static_cast<int>(r.ResourceSharingStatus));
        q.SetParam(QStringLiteral("DownloadCount"), r.DownloadCount);
        q.SetParam(QStringLiteral("CollectCount"), r.CollectCount);
        q.SetParam(QStringLiteral("Cost"), r.Cost);
        q.SetParam(QStringLiteral("Dir"), r.Dir);
        q.SetParam(QStringLiteral("RemarkCount"), r.RemarkCount);
        q.SetParam(QStringLiteral("NominalAuthorID"), r.NominalAuthorID);
        q.SetParam(QStringLiteral("NominalAuthorName"), r.NominalAuthorName);
        q.ExecSQL();
      });
      if (!ok) return false;
    }
    return true;
  } catch (const std::exception& e) {
    WriteLog(table, QString::fromUtf8(e.what()));
    return false;
  }
}

// The columns every favourite or shared reader fills; the others by the reader's own choice.
struct SharedIndex {
  // Column positions are looked up by name once per result set, so reading a row needs no name
  // search. They hold for the query behind this Row and must not be reused with another.
  explicit SharedIndex(const Row& r)
      : choiced(r.Col(QStringLiteral("is_choiced_resource"))),
        lastUpdate(r.Col(QStringLiteral("LastUpdateTime"))),
        collectTime(r.Col(QStringLiteral("CollectTime"))),
        status(r.Col(QStringLiteral("status"))),
        sharing(r.Col(QStringLiteral("SharingStatus"))),
        downloads(r.Col(QStringLiteral("DownloadCount"))),
        collects(r.Col(QStringLiteral("CollectCount"))),
        cost(r.Col(QStringLiteral("Cost"))),
        remarks(r.Col(QStringLiteral("RemarkCount"))),
        authorId(r.Col(QStringLiteral("NominalAuthorID"))),
        authorName(r.Col(QStringLiteral("NominalAuthorName"))) {}
  int choiced, lastUpdate, collectTime, status, sharing, downloads, collects, cost, remarks, authorId,
      authorName;
};

// Bit flags that can be combined, hence the powers of two. For example kWithCost | kWithScore is 4
// | 8 = 12: testing 12 against kWithStatus (2) gives 0, so the status is skipped, while testing it
// against kWithCost gives 4.
enum SharedFields { kWithCollectCount = 1, kWithStatus = 2, kWithCost = 4, kWithScore = 8 };

// Builds one entry from the current record: first the columns common to all resources, then the
// shared ones. A field whose flag is missing from fields is not read and stays as default
// construction left it, so callers must not take it for a stored value.
TSharedResource ReadShared(const Row& row, const ResourceIndex& ix, const SharedIndex& sx, int fields) {
  TSharedResource r;
  // The masked value converts to bool: 8 becomes true and 0 false. This works only because the
  // parameter is a bool.
  ReadResource(row, ix, r, fields & kWithScore);
  r.IsChoiced = row.Flag(sx.choiced);
  r.LastUpdateTime = row.Str(sx.lastUpdate);
  r.CollectTime = row.Str(sx.collectTime);
  r.DownloadCount = static_cast<int>(row.Int(sx.downloads));
  r.RemarkCount = static_cast<int>(row.Int(sx.remarks));
  r.NominalAuthorID = row.Int(sx.authorId);
  r.NominalAuthorName = row.Str(sx.authorName);
  if (fields & kWithCollectCount) r.CollectCount = static_cast<int>(row.Int(sx.collects));
  if (fields & kWithStatus) {
    r.Status = ToResourceStatus(row.Int(sx.status));
    r.ResourceSharingStatus = ToSharingStatus(row.Int(sx.sharing));
  }
  if (fields & kWithCost) r.Cost = row.Int(sx.cost);
  return r;
}

// Expects a query that has already been run, since both index objects look up its columns. The one
// Row serves the whole loop, as it reads whatever record q stands on. An empty result gives an
// empty list.
TSharedResources ReadAllShared(TQuery& q, int fields) {
  const Row row(q);
  const ResourceIndex ix(q);
  const SharedIndex sx(row);
  TSharedResources list;
  for (; !q.Eof(); q.Next()) list.append(ReadShared(row, ix, sx, fields));
  return list;
}

// Sets title and time stamp for each entry and carries on after a failure, so one bad row does not
// hold back the others. The result is false if any Write failed and true for an empty list. How
// many rows an update touched is not checked.
bool UpdateTitles(const QString& table, const QString& timeColumn, const TUploadData& list) {
  bool all = true;
  for (const UploadData& r : list) {
    const bool ok = Write([&](TDataModuleMain& db) {
      // Table and column names cannot be bound as parameters, so they are pasted into the text and
      // must come from constants in the code. The values, which may hold any text, are bound.
      db.ExecuteSQL(
          QStringLiteral("update %1 set title=:title,%2=:now where resource_id=:id").arg(table, timeColumn),
          {{QStringLiteral("title"), r.Title},
           {QStringLiteral("now"), DbNow()},
           {QStringLiteral("id"), r.ID}});
    });
    if (!ok) all = false;
  }
  return all;
}

}  // namespace

// ---- favourites ------------------------------------------------------------------------------------

bool TIDataCache::DC_ClearFavoriteResource(const QString& sUserName) {
  // Removes the user's favourites in all directories; DC_DeleteDirFav is the variant limited to
  // one.
  return Write([&](TDataModuleMain& db) {
    db.ExecuteSQL(QStringLiteral("delete from Favorite_Resource where user_name=:user_name"),
                  {{QStringLiteral("user_name"), sUserName}});
  });
}

// The true selects the favourites layout, so each entry's CollectDir and IsChoiced are stored as
// well.
bool TIDataCache::DC_InsertFavoriteResource(const QString& sUserName,
                                            const TSharedResources& sFavoriteResource) {
  return InsertShared(QStringLiteral("Favorite_Resource"), true, sUserName, sFavoriteResource);
}

// Works for the logged-in user from CurLoginInfo, not for a user passed in, and ignores the two
// time arguments. When nothing matches it returns false and leaves the caller's list as it was,
// unlike DC_QueryFavoriteResource_sort, which clears it first.
bool TIDataCache::DC_QueryFavoriteResource(qint64 Directory, const QString& /*fromtime*/,
                                           const QString& /*totime*/, const QString& keys, bool OnlyChoiced,
                                           bool OnlyFreeResource, TSharedResources& sFavoriteResource) {
  return Read("DC_QueryFavoriteResource", false, [&](TDataModuleMain& db) {
    QString sql =
        QStringLiteral("select * from Favorite_Resource where user_name=:user_name and Dir_ID=:dir");
    TSqlParams params{{QStringLiteral("user_name"), CurLoginInfo.UserName},
                      {QStringLiteral("dir"), Directory}};
    // The optional conditions are added with "and" to a where clause that already has two, so any
    // combination of them gives valid SQL.
    if (OnlyFreeResource) sql += QStringLiteral(" and Cost=0");
    if (OnlyChoiced) sql += QStringLiteral(" and is_choiced_resource=-1");
    if (!keys.isEmpty()) {
      // In C++ source '\\' is one backslash, so the SQL names a single backslash as the escape
      // character of the pattern. LikeContains has to build its pattern with that same character.
      sql += QStringLiteral(" and title like :key escape '\\'");
      params.insert(QStringLiteral("key"), LikeContains(keys));
    }
    TQuery q;
    db.QuerySQL(q, sql, params);
    // The status fields and CollectCount are not requested, so they are not filled in this list.
    TSharedResources list = ReadAllShared(q, kWithCost | kWithScore);
    if (list.isEmpty()) return false;
    sFavoriteResource = list;
    return true;
  });
}

bool TIDataCache::DC_QueryFavoriteResource_sort(const QString& sUserName, qint64 Directory,
                                                const QString& fromtime, const QString& totime,
                                                const QString& keys, int sort, bool is_choiced_resource,
                                                bool is_free, TSharedResources& sFavoriteResource) {
  // Cleared before the read, so the caller sees an empty list and no leftovers when nothing
  // matches.
  sFavoriteResource.clear();
  return Read("DC_QueryFavoriteResource_sort", false, [&](TDataModuleMain& db) {
    // The range covers both end points and applies to CollectTime, although sort order 1 below
    // goes by LastUpdateTime. Both bounds are always part of the condition; an empty argument does
    // not switch one off.
    QString sql = QStringLiteral(
        "select * from Favorite_Resource where user_name=:user_name and Dir_ID=:dir and CollectTime>=:from "
        "and CollectTime<=:to");
    TSqlParams params{{QStringLiteral("user_name"), sUserName},
                      {QStringLiteral("dir"), Directory},
                      {QStringLiteral("from"), fromtime},
                      {QStringLiteral("to"), totime}};
    if (!keys.isEmpty()) {
      sql += QStringLiteral(" and title like :key escape '\\'");
      params.insert(QStringLiteral("key"), LikeContains(keys));
    }
    if (is_choiced_resource) sql += QStringLiteral(" and is_choiced_resource=-1");
    if (is_free) sql += QStringLiteral(" and Cost=0");
    // Must come after the last condition, because SQL expects "order by" behind the complete where
    // clause.
    sql += OrderBy(sort, QStringLiteral("LastUpdateTime"));
    TQuery q;
    db.QuerySQL(q, sql, params);
    // Cost is not requested here, so it stays unread even when is_free has filtered on it.
    sFavoriteResource = ReadAllShared(q, kWithCollectCount | kWithStatus | kWithScore);
    return !sFavoriteResource.isEmpty();
  });
}

bool TIDataCache::DC_DelFavoriteResource(const QString& sUserName, const TInt64s& ResourceIDs) {
  // An empty list is answered with false without touching the database.
  if (ResourceIDs.isEmpty()) return false;
  return Write([&](TDataModuleMain& db) {
    TQuery q;
    // Prepared once for all IDs. The user name is bound once before the loop and only the ID
    // changes between executions. The whole list runs inside one Write, where InsertShared uses
    // one per row.
    q.Prepare(&db,
              QStringLiteral("delete from Favorite_Resource where user_name=:user_name and resource_id=:id"));
    q.SetParam(QStringLiteral("user_name"), sUserName);
    for (const qint64 id : ResourceIDs) {
      q.SetParam(QStringLiteral("id"), id);
      q.ExecSQL();
    }
  });
}

// Writes RemarkCount and Score and nothing else; other changes in the passed entry, such as a new
// title, are not stored. The user name and ID pick the row.
bool TIDataCache::DC_UpdateFavoriteResource(const QString& sUserName,
                                            const TSharedResource& sFavoriteResource) {
  return Write([&](TDataModuleMain& db) {
    db.ExecuteSQL(QStringLiteral("update Favorite_Resource set RemarkCount=:remarks,Score=:score where "
                                 "user_name=:user_name and resource_id=:id"),
                  {{QStringLiteral("remarks"), sFavoriteResource.RemarkCount},
                   {QStringLiteral("score"), sFavoriteResource.Score},
                   {QStringLiteral("user_name"), sUserName},
                   {QStringLiteral("id"), sFavoriteResource.ID}});
  });
}

// True means the logged-in user does not have this resource among the favourites: a matching row
// leaves Eof false, and no row makes it true. Callers must read the result in that sense.
bool TIDataCache::DC_CheckFav(qint64 Resouce) {
  return Read("DC_CheckFav", false, [&](TDataModuleMain& db) {
    TQuery q;
    db.QuerySQL(
        q,
        QStringLiteral("select 1 from Favorite_Resource where user_name=:user_name and resource_id=:id "
                       "limit 1"),
        {{QStringLiteral("user_name"), CurLoginInfo.UserName}, {QStringLiteral("id"), Resouce}});
    return q.Eof();
  });
}

// Gathers the IDs in a local list and hands them over only if there are some, so SourceIDs keeps
// its old content when the directory is empty and the result is false.
bool TIDataCache::DC_QueryDirFavSource(const QString& sUserName, qint64 DirID, TInt64s& SourceIDs) {
  return Read("DC_QueryDirFavSource", false, [&](TDataModuleMain& db) {
    TQuery q;
    db.QuerySQL(q,
                QStringLiteral("select resource_id from Favorite_Resource where user_name=:user_name and "
                               "Dir_ID=:dir"),
                {{QStringLiteral("user_name"), sUserName}, {QStringLiteral("dir"), DirID}});
    TInt64s ids;
    for (; !q.Eof(); q.Next()) ids.append(q.Fields(0).AsLargeInt());
    if (ids.isEmpty()) return false;
    SourceIDs = ids;
    return true;
  });
}

bool TIDataCache::DC_DeleteDirFav(const QString& sUserName, qint64 DirID) {
  return Write([&](TDataModuleMain& db) {
    db.ExecuteSQL(QStringLiteral("delete from Favorite_Resource where user_name=:user_name and Dir_ID=:dir"),
                  {{QStringLiteral("user_name"), sUserName}, {QStringLiteral("dir"), DirID}});
  });
}

// ---- shared resources ----------------------------------------------------------------------------

bool TIDataCache::DC_ClearSharingResource(const QString& sUserName) {
  return Write([&](TDataModuleMain& db) {
    db.ExecuteSQL(QStringLiteral("delete from Share_Resource where user_name=:user_name"),
                  {{QStringLiteral("user_name"), sUserName}});
  });
}

// The false selects the layout without Dir_ID and is_choiced_resource, so CollectDir and IsChoiced
// are not stored for shares.
bool TIDataCache::DC_InsertSharingResource(const QString& sUserName,
                                           const TSharedResources& sSharingResource) {
  return InsertShared(QStringLiteral("Share_Resource"), false, sUserName, sSharingResource);
}

bool TIDataCache::DC_QuerySharingResource_Sort(const QString& sUserName, qint64 Status,
                                               const QString& FromTime, const QString& ToTime,
                                               const QString& keys, int sort,
                                               TSharedResources& sSharingResources) {
  sSharingResources.clear();
  return Read("DC_QuerySharingResource_Sort", false, [&](TDataModuleMain& db) {
    QString sql = QStringLiteral(
        "select * from Share_Resource where user_name=:user_name and LastUpdateTime>=:from and "
        "LastUpdateTime<=:to");
    TSqlParams params{{QStringLiteral("user_name"), sUserName},
                      {QStringLiteral("from"), FromTime},
                      {QStringLiteral("to"), ToTime}};
    // The search text is matched against the keys column here, whereas the favourite queries match
    // it against title.
    if (!keys.isEmpty()) {
      // The keyword column: the table has no column "key".
      sql += QStringLiteral(" and keys like :key escape '\\'");
      params.insert(QStringLiteral("key"), LikeContains(keys));
    }
    // Zero or a negative Status means no filter. A value such as 2 adds "SharingStatus=2", which
    // is the sharing state and not the status column beside it.
    if (Status > 0) {
      sql += QStringLiteral(" and SharingStatus=:status");
      params.insert(QStringLiteral("status"), Status);
    }
    sql += OrderBy(sort, QStringLiteral("LastUpdateTime"));
    TQuery q;
    db.QuerySQL(q, sql, params);
    // Neither Cost nor Score is requested, so both stay unread in these entries.
    sSharingResources = ReadAllShared(q, kWithCollectCount | kWithStatus);
    return !sSharingResources.isEmpty();
  });
}

// Status is matched exactly, so 0 asks for rows with status 0 and not for all rows as in
// DC_QuerySharingResource_Sort. The output list is replaced only when at least one row was found.
bool TIDataCache::DC_QuerySharingResourceRequest(
    const QString& sUserName, qint64 Status, const QString& FromTime, const QString& ToTime,
    TSharingResourceRequestLogInfos& sSharingResourceRequestLogInfos) {
  return Read("DC_QuerySharingResourceRequest", false, [&](TDataModuleMain& db) {
    TQuery q;
    db.QuerySQL(
        q,
        QStringLiteral("select Resource,Status,Remark,Scope,Cost,SubmitTime,AuditResult,AuditSuggestion,"
                       "AuditTime,IsChoiced,IsRecommended from Share_Resource where user_name=:user_name "
                       "and Status=:status and SubmitTime>=:from and SubmitTime<=:to"),
        {{QStringLiteral("user_name"), sUserName},
         {QStringLiteral("status"), Status},
         {QStringLiteral("from"), FromTime},
         {QStringLiteral("to"), ToTime}});
    TSharingResourceRequestLogInfos list;
    for (; !q.Eof(); q.Next()) {
      TSharingResourceRequestLogInfo info;
      // Fields are read by position, and the numbers 0 to 10 follow the order of the select list
      // above. Moving or inserting a column there means renumbering here.
      info.Resource = q.Fields(0).AsLargeInt();
      info.Status = q.Fields(1).AsLargeInt();
      info.Remark = q.Fields(2).AsString();
      info.Scope = q.Fields(3).AsString();
      info.Cost = q.Fields(4).AsInteger();
      info.SubmitTime = q.Fields(5).AsString();
      info.AuditResult = q.Fields(6).AsBoolean();
      info.AuditSuggestion = q.Fields(7).AsString();
      info.AuditTime = q.Fields(8).AsString();
      info.IsChoiced = q.Fields(9).AsBoolean();
      info.IsRecommended = q.Fields(10).AsBoolean();
      list.append(info);
    }
    if (list.isEmpty()) return false;
    sSharingResourceRequestLogInfos = list;
    return true;
  });
}

bool TIDataCache::DC_UpdateMySharingresource(const QString& /*sUserName*/,
                                             const TSharedResources& Resourceinfos) {
  TUploadData list;
  // Appending copies just the UploadData part of each entry. That is enough, because UpdateTitles
  // uses no more than ID and Title.
  for (const TSharedResource& r : Resourceinfos) list.append(r);
  return UpdateTitles(QStringLiteral("Share_Resource"), QStringLiteral("LastUpdateTime"), list);
}
