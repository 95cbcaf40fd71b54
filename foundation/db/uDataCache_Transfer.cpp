// Transfer tasks of the upload and download managers.
#include <QStringList>

#include "AnsiCodec.h"
#include "uDataCacheImpl.h"

using namespace dc;

namespace {

// Text that stands for a missing time in a task. The insert and update methods treat it like an
// empty string and leave CompleteTime unwritten, so the marker does not end up in that column.
const QString kNoTime = QStringLiteral("---");

// Cuts at whichever separator comes last, so mixed paths work: in "D:\docs/a.txt" the backslash is
// at 2 and the slash at 7, and the text from 8 on is "a.txt". Without a separator both searches
// give -1, and mid(0) returns the whole name. A path that ends in a separator gives an empty
// string.
QString BareName(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return path.mid(cut + 1);
}

// Packs the resource IDs of a download into the single text column ResourceID, for example 112 and
// 5 into "112,5". SplitIDs is the reverse and has to use the same separator.
QString JoinIDs(const TInt64s& ids) {
  QStringList parts;
  for (const qint64 id : ids) parts << QString::number(id);
  return parts.join(QLatin1Char(','));
}

// Tolerant reading of the stored list: empty parts, stray spaces and parts that are not numbers
// are passed over, so "12, x,,7" gives 12 and 7. Empty text gives an empty list.
TInt64s SplitIDs(const QString& text) {
  TInt64s ids;
  for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const qint64 id = part.trimmed().toLongLong(&ok);
    if (ok) ids.append(id);
  }
  return ids;
}

// Returns the condition to append and, where it uses :status, adds the value to params, so it must
// run before those params go to QuerySQL. Status 0 is a special request for everything except 3;
// it can't be used to ask for the rows whose Status is 0 alone. For example, 2 gives " and
// Status=:status" with 2 bound.
QString StatusFilter(int status, TSqlParams& params) {
  if (status == 0) return QStringLiteral(" and Status<>3");
  params.insert(QStringLiteral("status"), status);
  return QStringLiteral(" and Status=:status");
}

// Turns an executed query on UploadTask into a list, from its current row to the end. Columns are
// found by name once, before the loop, since the callers select *. DeleteTime is filled only on
// request and otherwise keeps the default of TUploadTask.
TUploadTasks ReadUploads(TQuery& q, bool withDeleteTime) {
  const Row row(q);
  const int cTask = row.Col(QStringLiteral("TaskID")), cRes = row.Col(QStringLiteral("ResourceID")),
            cFile = row.Col(QStringLiteral("filename")), cStatus = row.Col(QStringLiteral("Status")),
            cSize = row.Col(QStringLiteral("FileSize")), cProgress = row.Col(QStringLiteral("Progress")),
            cCreate = row.Col(QStringLiteral("CreateTime")),
            cComplete = row.Col(QStringLiteral("CompleteTime")),
            cDelete = row.Col(QStringLiteral("DeleteTime"));
  TUploadTasks list;
  for (; !q.Eof(); q.Next()) {
    TUploadTask t;
    t.TaskID = row.Str(cTask);
    t.SourceID = row.Str(cRes);
    t.filename = row.Str(cFile);
    t.Status = ToTransStatus(row.Int(cStatus));
    t.FileSize = row.Int(cSize);
    t.progress = static_cast<int>(row.Int(cProgress));
    t.CreateTime = TimeText(row.Str(cCreate), false);
    t.CompleteTime = TimeText(row.Str(cComplete), true);
    if (withDeleteTime) t.DeleteTime = TimeText(row.Str(cDelete), false);
    list.append(std::move(t));
  }
  return list;
}

// The counterpart for DownloadTask. Here trash decides two things: whether DeleteTime is filled,
// and which flag TimeText gets for CompleteTime. Uploads pass true for that flag in both lists, so
// the two readers can't simply be merged.
TDownloadTasks ReadDownloads(TQuery& q, bool trash) {
  const Row row(q);
  const int cTask = row.Col(QStringLiteral("TaskID")), cFileID = row.Col(QStringLiteral("FileID")),
            cRes = row.Col(QStringLiteral("ResourceID")), cName = row.Col(QStringLiteral("FileName")),
            cTitle = row.Col(QStringLiteral("Title")), cStatus = row.Col(QStringLiteral("Status")),
            cSize = row.Col(QStringLiteral("FileSize")), cProgress = row.Col(QStringLiteral("Progress")),
            cCreate = row.Col(QStringLiteral("CreateTime")),
            cComplete = row.Col(QStringLiteral("CompleteTime")),
            cDelete = row.Col(QStringLiteral("DeleteTime"));
  TDownloadTasks list;
  for (; !q.Eof(); q.Next()) {
    TDownloadTask t;
    t.TaskID = row.Str(cTask);
    t.FileID = row.Str(cFileID);
    // A download may belong to several resources, so the column holds a comma list and not one
    // number as text.
    t.SourceID = SplitIDs(row.Str(cRes));
    t.FileName = row.Str(cName);
    t.Title = row.Str(cTitle);
    t.Status = ToTransStatus(row.Int(cStatus));
    t.FileSize = row.Int(cSize);
    t.progress = static_cast<int>(row.Int(cProgress));
    t.CreateTime = TimeText(row.Str(cCreate), false);
    t.CompleteTime = TimeText(row.Str(cComplete), !trash);
    if (trash) t.DeleteTime = TimeText(row.Str(cDelete), false);
    list.append(t);
  }
  return list;
}

// Serves both task kinds, as it needs nothing but a TaskID in each element. The rows are removed
// for good, whatever their DelStatus, but only those of the logged-in user. An empty list executes
// no delete.
template <class List>
bool DeleteTasks(const QString& table, const List& tasks) {
  return Write([&](TDataModuleMain& db) {
    TQuery q;
    // A table name can't be a bound parameter in SQL, so it is put into the text. It must
    // therefore stay a fixed name from the code, as in both callers, while user and task are bound
    // as values.
    q.Prepare(&db, QStringLiteral("delete from %1 where UserName=:user and TaskID=:task").arg(table));
    q.SetParam(QStringLiteral("user"), CurLoginInfo.UserName);
    for (const auto& t : tasks) {
      q.SetParam(QStringLiteral("task"), t.TaskID);
      q.ExecSQL();
    }
  });
}

}  // namespace

// ---- uploads ---------------------------------------------------------------------------------------

bool TIDataCache::DC_CheckUploadTask(const QString& filename) {
  // Compares in C++ because the stored filename may carry a path that SQL equality would not see
  // past. The argument has to be a bare name; one with a separator in it can't match. The
  // comparison is case-sensitive, and tasks count whatever their Status or DelStatus.
  return Read("DC_CheckUploadTask", false, [&](TDataModuleMain& db) {
    TQuery q;
    db.QuerySQL(q, QStringLiteral("select filename from UploadTask where UserName=:user"),
                {{QStringLiteral("user"), CurLoginInfo.UserName}});
    for (; !q.Eof(); q.Next())
      if (BareName(q.Fields(0).AsString()) == filename) return true;
    return false;
  });
}

// DelStatus is not among the inserted columns, so a new task gets the table's default for it.
// DC_QueryUploadTask finds only rows with DelStatus 0.
bool TIDataCache::DC_InsertUploadTask(const TUploadTask& t) {
  const bool withComplete = t.CompleteTime != kNoTime && !t.CompleteTime.isEmpty();
  return Write([&](TDataModuleMain& db) {
    TSqlParams params{{QStringLiteral("user"), CurLoginInfo.UserName},
                      {QStringLiteral("task"), t.TaskID},
                      {QStringLiteral("res"), t.SourceID},
                      {QStringLiteral("file"), t.filename},
                      {QStringLiteral("status"), static_cast<int>(t.Status)},
                      {QStringLiteral("size"), t.FileSize},
                      {QStringLiteral("progress"), t.progress}};
    if (withComplete) params.insert(QStringLiteral("complete"), t.CompleteTime);
    // The extra column, its placeholder and the bound value all hang on withComplete and have to
    // appear or vanish together, or the statement and its parameters no longer fit.
    db.ExecuteSQL(QStringLiteral("insert into UploadTask(UserName,TaskID,ResourceID,filename,Status,FileSize,"
                                 "Progress%1) values (:user,:task,:res,:file,:status,:size,:progress%2)")
                      .arg(withComplete ? QStringLiteral(",CompleteTime") : QString(),
                           withComplete ? QStringLiteral(",:complete") : QString()),
                  params);
  });
}

// Moves the user's uploads from Status 0 to 1. Tasks with DelStatus 1 keep their Status, as do
// those in any other state.
bool TIDataCache::DC_StopAllUPload() {
  // Another teacher's running uploads on the same computer are not this user's to touch.
  return Write([](TDataModuleMain& db) {
    db.ExecuteSQL(
        QStringLiteral("update UploadTask set Status=1 where Status=0 and DelStatus=0 and UserName=:user"),
        {{QStringLiteral("user"), CurLoginInfo.UserName}});
  });
}

// Fills the list with tasks not marked as deleted; status follows the rules of StatusFilter, so 0
// means all but 3. Earlier content of the list is replaced, not added to.
bool TIDataCache::DC_QueryUploadTask(TUploadTasks& UploadTasks, int status) {
  return Read("DC_QueryUploadTask", false, [&](TDataModuleMain& db) {
    TSqlParams params{{QStringLiteral("user"), CurLoginInfo.UserName}};
    // Building the text also completes params, so this line has to stay ahead of QuerySQL.
    const QString sql = QStringLiteral("select * from UploadTask where UserName=:user and DelStatus=0") +
                        StatusFilter(status, params);
    TQuery q;
    db.QuerySQL(q, sql, params);
    UploadTasks = ReadUploads(q, false);
    return true;
  });
}

// Reads the other half of the table, the tasks marked with DelStatus 1, and asks for their delete
// time as well.
bool TIDataCache::DC_QueryUploadTaskDel(TUploadTasks& UploadTasks) {
  return Read("DC_QueryUploadTaskDel", false, [&](TDataModuleMain& db) {
    TQuery q;
    db.QuerySQL(q, QStringLiteral("select * from UploadTask where UserName=:user and DelStatus=1"),
                {{QStringLiteral("user"), CurLoginInfo.UserName}});
    UploadTasks = ReadUploads(q, true);
    return true;
  });
}

// Has two forms, chosen by whether the task carries a completion time. Only the one with a time
// writes ResourceID; a plain progress update leaves the stored ID alone even if SourceID has been
// set. To save a new SourceID, the caller must therefore supply CompleteTime too.
bool TIDataCache::DC_UpdataUploadTask(const TUploadTask& t) {
  const bool withComplete = t.CompleteTime != kNoTime && !t.CompleteTime.isEmpty();
  return Write([&](TDataModuleMain& db) {
    if (withComplete) {
      db.ExecuteSQL(QStringLiteral("update UploadTask set ResourceID=:res,Progress=:progress,Status=:status,"
                                   "CompleteTime=:complete where TaskID=:task"),
                    {{QStringLiteral("res"), t.SourceID},
                     {QStringLiteral("progress"), t.progress},
                     {QStringLiteral("status"), static_cast<int>(t.Status)},
                     {QStringLiteral("complete"), t.CompleteTime},
                     {QStringLiteral("task"), t.TaskID}});
    } else {
      db.ExecuteSQL(
          QStringLiteral("update UploadTask set Progress=:progress,Status=:status where TaskID=:task"),
          {{QStringLiteral("progress"), t.progress},
           {QStringLiteral("status"), static_cast<int>(t.Status)},
           {QStringLiteral("task"), t.TaskID}});
    }
  });
}

// Flag 1 marks the task as deleted and stamps the time. Other values change only the flag, so a
// restored task keeps its old DeleteTime in the table. The queries look for 0 and 1 only; a task
// with another value shows up in neither list.
bool TIDataCache::DC_UpdataUploadTaskDel(const QString& taskid, int flag) {
  return Write([&](TDataModuleMain& db) {
    if (flag == 1) {
      db.ExecuteSQL(QStringLiteral("update UploadTask set DelStatus=1,DeleteTime=:now where TaskID=:task"),
                    {{QStringLiteral("now"), DbNow()}, {QStringLiteral("task"), taskid}});
    } else {
      db.ExecuteSQL(QStringLiteral("update UploadTask set DelStatus=:flag where TaskID=:task"),
                    {{QStringLiteral("flag"), flag}, {QStringLiteral("task"), taskid}});
    }
  });
}

bool TIDataCache::DC_DeleteUploadTask(const TUploadTasks& UploadTasks) {
  return DeleteTasks(QStringLiteral("UploadTask"), UploadTasks);
}

// Deletes the same rows that DC_QueryUploadTask returns for status 0. Tasks with Status 3 and
// tasks marked as deleted stay.
bool TIDataCache::DC_ClearuploadTask() {
  return Write([](TDataModuleMain& db) {
    db.ExecuteSQL(QStringLiteral("delete from UploadTask where UserName=:user and DelStatus=0 and Status<>3"),
                  {{QStringLiteral("user"), CurLoginInfo.UserName}});
  });
}

// ---- downloads -------------------------------------------------------------------------------------

bool TIDataCache::DC_InsertDownloadTask(const TDownloadTask& t) {
  // Progress, CompleteTime and DelStatus are left to the table's defaults, so a progress or
  // completion time already set in the task is not saved here; that takes DC_UpdataDownloadTask.
  return Write([&](TDataModuleMain& db) {
    db.ExecuteSQL(
        QStringLiteral("insert into DownloadTask(UserName,TaskID,FileID,ResourceID,Title,FileName,"
                       "Status,FileSize) values (:user,:task,:file,:res,:title,:name,:status,:size)"),
        {{QStringLiteral("user"), CurLoginInfo.UserName},
         {QStringLiteral("task"), t.TaskID},
         {QStringLiteral("file"), t.FileID},
         {QStringLiteral("res"), JoinIDs(t.SourceID)},
         {QStringLiteral("title"), t.Title},
         {QStringLiteral("name"), t.FileName},
         {QStringLiteral("status"), static_cast<int>(t.Status)},
         {QStringLiteral("size"), t.FileSize}});
  });
}

bool TIDataCache::DC_QueryDownloadTask(TDownloadTasks& DownloadTasks, int status) {
  return Read("DC_QueryDownloadTask", false, [&](TDataModuleMain& db) {
    TSqlParams params{{QStringLiteral("user"), CurLoginInfo.UserName}};
    const QString sql = QStringLiteral("select * from DownloadTask where UserName=:user and DelStatus=0") +
                        StatusFilter(status, params);
    TQuery q;
    db.QuerySQL(q, sql, params);
    DownloadTasks = ReadDownloads(q, false);
    return true;
  });
}

bool TIDataCache::DC_QueryDownloadTaskDel(TDownloadTasks& DownloadTasks) {
  return Read("DC_QueryDownloadTaskDel", false, [&](TDataModuleMain& db) {
    TQuery q;
    db.QuerySQL(q, QStringLiteral("select * from DownloadTask where UserName=:user and DelStatus=1"),
                {{QStringLiteral("user"), CurLoginInfo.UserName}});
    DownloadTasks = ReadDownloads(q, true);
    return true;
  });
}

// Saves progress and status and can give the task a new ID in the same statement. The task object
// is changed as well, so that it keeps matching its row: with TaskID "A" and NewTaskID "B", row A
// becomes B and t.TaskID then turns to "B", which the next update searches for.
bool TIDataCache::DC_UpdataDownloadTask(TDownloadTask& t) {
  // TaskID is written on every update, so without a new ID the old one is put in its place; an
  // empty NewTaskID would otherwise blank the key of the row.
  if (t.NewTaskID.isEmpty()) t.NewTaskID = t.TaskID;
  const bool withComplete = t.CompleteTime != kNoTime && !t.CompleteTime.isEmpty();
  const bool ok = Write([&](TDataModuleMain& db) {
    TSqlParams params{{QStringLiteral("progress"), t.progress},
                      {QStringLiteral("newtask"), t.NewTaskID},
                      {QStringLiteral("status"), static_cast<int>(t.Status)},
                      {QStringLiteral("task"), t.TaskID}};
    if (withComplete) params.insert(QStringLiteral("complete"), t.CompleteTime);
    db.ExecuteSQL(
        QStringLiteral("update DownloadTask set Progress=:progress,TaskID=:newtask,Status=:status%1 "
                       "where TaskID=:task")
            .arg(withComplete ? QStringLiteral(",CompleteTime=:complete") : QString()),
        params);
  });
  // Taken over only after a successful write. After a failed one the old ID must stay, because it
  // is the one a later call needs to find the row.
  if (ok) t.TaskID = t.NewTaskID;
  return ok;
}

// Unlike the upload version, this stamps DeleteTime for every flag, so restoring a task overwrites
// the time too. ReadDownloads passes the time on only for the deleted list, so the value does not
// reach the normal one.
bool TIDataCache::DC_UpdataDownloadTaskDel(const QString& taskid, int flag) {
  return Write([&](TDataModuleMain& db) {
    db.ExecuteSQL(
        QStringLiteral("update DownloadTask set DelStatus=:flag,DeleteTime=:now where TaskID=:task"),
        {{QStringLiteral("flag"), flag}, {QStringLiteral("now"), DbNow()}, {QStringLiteral("task"), taskid}});
  });
}

bool TIDataCache::DC_DeleteDownloadTask(const TDownloadTasks& DownloadTasks) {
  return DeleteTasks(QStringLiteral("DownloadTask"), DownloadTasks);
}

bool TIDataCache::DC_CheckDownloadTask(qint64 sourceid, QByteArray& Guid) {
  // Looks for a task of the user that is not marked as deleted, has a Status other than 3 and
  // contains the resource. Guid receives the FileID of the first match as ANSI bytes and is left
  // untouched if none is found. The query sets no order, so with several matches it is not fixed
  // which one is returned.
  return Read("DC_CheckDownloadTask", false, [&](TDataModuleMain& db) {
    TQuery q;
    db.QuerySQL(
        q,
        QStringLiteral("select FileID,ResourceID from DownloadTask where UserName=:user and DelStatus=0 "
                       "and Status<>3"),
        {{QStringLiteral("user"), CurLoginInfo.UserName}});
    // A whole element of the ID list must match: resource 12 is not part of "112,5".
    for (; !q.Eof(); q.Next()) {
      if (SplitIDs(q.Fields(1).AsString()).contains(sourceid)) {
        Guid = Ansi::FromUnicode(q.Fields(0).AsString());
        return true;
      }
    }
    return false;
  });
}
