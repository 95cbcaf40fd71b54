// The dictionary downloads: fetch a list from the server, then replace its local rows.
//
// A download replaces its rows in one transaction, so that a cancelled sign-in, a database error
// or a failed fetch never leaves a table empty or half refreshed; every value is bound. The rows
// go in as multi-row statements, split so that one statement stays under the engine's limit of
// bound values.
#include <QCoreApplication>
#include <QVariantList>
#include <functional>

#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "uDataModule.h"

namespace {

struct TTable {
  const char* insertHead;  // "Insert into T(a,b,...) values "
  int columns;
  QString fetchFailed;
  QString saveFailed;
};

const TTable kBaseData = {
    "Insert into BaseData(entry_id,parent_entry_id,entry_name,entry_desc,entry_type,entry_no,"
    "entry_group) values ",
    7, QString(), QString()};

// fetched names what the fetch message says was asked for, saved what the save message says was
// stored; they differ only for the teachers' pairs ("教师信息" and "教师").
TTable Messages(TTable t, const char* fetched, const char* saved = nullptr) {
  t.fetchFailed = QStringLiteral("获取%1列表失败！").arg(QString::fromUtf8(fetched)) + kRuvErrorSeparator;
  t.saveFailed =
      QStringLiteral("保存%1信息失败！").arg(QString::fromUtf8(saved ? saved : fetched)) + kRuvErrorSeparator;
  return t;
}

const TTable kPress = Messages(kBaseData, "出版社");
const TTable kSubject = Messages(kBaseData, "学科");
const TTable kGrade = Messages(kBaseData, "年级");
const TTable kCatalog = Messages(
    {"Insert into Catalog(entry_id,parent_entry_id,entry_name,entry_desc,entry_type,entry_no) values ",
     6,
     {},
     {}},
    "编目");
const TTable kBooks =
    Messages({"Insert into Books(ID,BookName,Publish,Subject,Grade,Part) values ", 6, {}, {}}, "教材");
const TTable kChapters =
    Messages({"Insert into Chapters(ID,BooksID,Name,PID,SortID,ChapterType) values ", 6, {}, {}}, "章节");
const TTable kTeacherInfo =
    Messages({"Insert into TeacherInfo(TeacherID,SubjectID,GradeID) values ", 3, {}, {}}, "教师信息", "教师");
const TTable kOrgs =
    Messages({"Insert into CityCountySchoolList(DeptID,DeptName,ParentId,ShareLevel) values ", 4, {}, {}},
             "市/区县/校");

// ":v0,:v1,..." names, made once.
const QStringList& ParamNames() {
  static const QStringList names = [] {
    QStringList n;
    for (int i = 0; i < TDataModuleMain::MaxBoundParams; ++i) n << QStringLiteral(":v%1").arg(i);
    return n;
  }();
  return names;
}

QString InsertSql(const TTable& t, int rows) {
  QString sql = QLatin1String(t.insertHead);
  const QStringList& names = ParamNames();
  for (int r = 0; r < rows; ++r) {
    sql += r ? QStringLiteral(",(") : QStringLiteral("(");
    for (int c = 0; c < t.columns; ++c) {
      if (c) sql += QLatin1Char(',');
      sql += names[r * t.columns + c];
    }
    sql += QLatin1Char(')');
  }
  return sql;
}

enum class TOutcome { Stored, Empty, Cancelled, Failed };

// The multi-row downloads let the event queue run while they prepare their rows, so that the
// login window repaints and takes its cancel click. One run of the queue polls the window
// system, which costs about as much as preparing a row, so the queue runs at the first row,
// then every kRowsPerPump rows (well under a millisecond apart) and once more before the commit:
// a cancel that arrives at any time during the store is still taken before anything is kept.
constexpr qsizetype kRowsPerPump = 64;

// Lets the event queue run once; true when the sign-in was cancelled meanwhile.
bool PumpCancelled() {
  QCoreApplication::processEvents();
  return LoginCancelFlag;
}

// Replaces the rows of one download. values(i) gives the column values of element i.
// pumpAndCancel: the multi-row downloads let the event queue run while they work and stop when
// the sign-in was cancelled.
TOutcome Replace(const TTable& t, const QString& deleteSql, const TSqlParams& deleteParams, qsizetype count,
                 const std::function<QVariantList(qsizetype)>& values, bool pumpAndCancel, QString& error) {
  if (!DataModuleMain || !DataModuleMain->Connected()) {
    error = kNoLocalDatabase;
    return TOutcome::Failed;
  }
  TDataModuleMain& db = *DataModuleMain;
  const int perStatement = TDataModuleMain::MaxBoundParams / t.columns;
  try {
    db.BeginTrans();
    try {
      db.ExecuteSQL(deleteSql, deleteParams);
      TQuery full;
      bool fullPrepared = false;
      qsizetype i = 0;
      while (i < count) {
        const int rows = int(std::min<qsizetype>(perStatement, count - i));
        TQuery part;
        TQuery& q = rows == perStatement ? full : part;
        if (rows != perStatement || !fullPrepared) {
          q.Prepare(&db, InsertSql(t, rows));
          fullPrepared = fullPrepared || rows == perStatement;
        }
        for (int r = 0; r < rows; ++r, ++i) {
          if (pumpAndCancel && i % kRowsPerPump == 0 && PumpCancelled()) {
            db.RollbackTrans();
            return TOutcome::Cancelled;
          }
          const QVariantList v = values(i);
          // The ":vN" names appear in order, so position N + 1 is name N.
          for (int c = 0; c < t.columns; ++c) q.SetParam(r * t.columns + c + 1, v[c]);
        }
        q.ExecSQL();
      }
      if (pumpAndCancel && count > 0 && PumpCancelled()) {
        db.RollbackTrans();
        return TOutcome::Cancelled;
      }
      db.CommitTrans();
    } catch (...) {
      db.RollbackTrans();
      throw;
    }
  } catch (const EDatabaseError& e) {
    error = e.Message();
    return TOutcome::Failed;
  } catch (const std::exception& e) {
    error = QString::fromLocal8Bit(e.what());
    return TOutcome::Failed;
  }
  return count > 0 ? TOutcome::Stored : TOutcome::Empty;
}

// The store step of a download: replace the rows, report a database failure.
template <class L>
bool Store(const TTable& t, const QString& deleteSql, const TSqlParams& deleteParams, const L& data,
           const std::function<QVariantList(const typename L::value_type&)>& values, bool multiRow) {
  QString error;
  const TOutcome outcome = Replace(
      t, deleteSql, deleteParams, data.size(), [&](qsizetype i) { return values(data[i]); }, multiRow, error);
  switch (outcome) {
    case TOutcome::Stored:
      return true;
    case TOutcome::Empty:
      // An empty list from the server empties the table; the catalogue editor's download alone
      // counts that as done, so that a sign-in asks again next time.
      return !multiRow;
    case TOutcome::Cancelled:
      return false;
    case TOutcome::Failed:
      RuvErrorBox(t.saveFailed + error);
      return false;
  }
  return false;
}

// The common road of every download: fetch, then (with store) replace.
template <class L>
bool Download(const TTable& t, bool fetched, const QString& fetchError, bool store, const QString& deleteSql,
              const TSqlParams& deleteParams, const L& data,
              const std::function<QVariantList(const typename L::value_type&)>& values, bool multiRow) {
  if (!fetched) {
    RuvErrorBox(t.fetchFailed + fetchError);
    return false;
  }
  if (!store) return true;
  return Store<L>(t, deleteSql, deleteParams, data, values, multiRow);
}

QVariantList ChapterValues(const rChapter& c) {
  return {c.ID, c.BooksID, c.Name, c.PID, c.SortID, c.ChapterType};
}

QString ChapterDelete(qint64 booksID) {
  return booksID <= 0 ? QStringLiteral("delete from Chapters")
                      : QStringLiteral("delete from Chapters where BooksID=:b");
}

TSqlParams ChapterDeleteParams(qint64 booksID) {
  return booksID <= 0 ? TSqlParams() : TSqlParams{{"b", booksID}};
}

QVariantList CatalogValues(const rCatalog& c) {
  return {c.entry_id, c.parent_entry_id, c.entry_name, c.entry_desc, c.entry_type, c.entry_no};
}

bool DownloadBaseData(const TTable& t, const QString& group, bool fetched, const QString& error,
                      lCatalog& data, bool store) {
  return Download<lCatalog>(
      t, fetched, error, store, QStringLiteral("delete from BaseData where entry_group=:g"), {{"g", group}},
      data, [&](const rCatalog& c) { return CatalogValues(c) << group; }, true);
}

}  // namespace

bool DownloadPressList(lCatalog& data, bool store) {
  QString error;
  const bool ok = RuvApi.GetPressList(data, error);
  return DownloadBaseData(kPress, QStringLiteral("出版社"), ok, error, data, store);
}

bool DownloadSubjectList(lCatalog& data, bool store) {
  QString error;
  const bool ok = RuvApi.GetSubjectList(data, error);
  return DownloadBaseData(kSubject, QStringLiteral("学科"), ok, error, data, store);
}

bool DownloadGradeList(lCatalog& data, bool store) {
  QString error;
  const bool ok = RuvApi.GetGradeList(data, error);
  return DownloadBaseData(kGrade, QStringLiteral("年级"), ok, error, data, store);
}

// The catalogue editor's download: no pump and no cancel, and an empty list is a success.
bool DownloadCatalogList(qint64 parentID, lCatalog& data, bool store) {
  QString error;
  const bool ok = RuvApi.GetCatalogList(parentID, data, error);
  const bool all = parentID <= 0;
  return Download<lCatalog>(kCatalog, ok, error, store,
                            all ? QStringLiteral("delete from Catalog")
                                : QStringLiteral("delete from Catalog where parent_entry_id=:p"),
                            all ? TSqlParams() : TSqlParams{{"p", parentID}}, data, CatalogValues, false);
}

bool DownloadBooksList(lBooks& data, bool store) {
  QString error;
  const bool ok = RuvApi.GetBooksList(data, error);
  return Download<lBooks>(
      kBooks, ok, error, store, QStringLiteral("delete from Books"), {}, data,
      [](const rBooks& b) { return QVariantList{b.ID, b.BookName, b.Publish, b.Subject, b.Grade, b.Part}; },
      true);
}

bool DownloadChapterList(qint64 booksID, lChapter& data, bool store) {
  QString error;
  const bool ok = RuvApi.GetChapterList(booksID, data, error);
  return Download<lChapter>(kChapters, ok, error, store, ChapterDelete(booksID), ChapterDeleteParams(booksID),
                            data, ChapterValues, true);
}

bool StoreChapterList(qint64 booksID, const lChapter& data) {
  return Store<lChapter>(kChapters, ChapterDelete(booksID), ChapterDeleteParams(booksID), data, ChapterValues,
                         true);
}

bool DownloadTeacherInfoList(qint64 teacherID, lTeacherList& data, bool store) {
  QString error;
  const bool ok = RuvApi.GetTeacherInfoList(teacherID, data, error);
  const bool all = teacherID <= 0;
  return Download<lTeacherList>(
      kTeacherInfo, ok, error, store,
      all ? QStringLiteral("delete from TeacherInfo")
          : QStringLiteral("delete from TeacherInfo where TeacherID=:t"),
      all ? TSqlParams() : TSqlParams{{"t", teacherID}}, data,
      [](const rTeacherList& p) {
        return QVariantList{p.TeacherID, p.SubjectID, p.GradeID};
      },
      true);
}

// Every organisation row goes, whatever department was asked for: the list is the whole tree
// below the top department.
bool DownloadCityCountySchoolList(qint64 deptID, lCityAndCounty& data, bool store) {
  QString error;
  const bool ok = RuvApi.GetCityCountySchoolList(deptID, data, error);
  return Download<lCityAndCounty>(
      kOrgs, ok, error, store, QStringLiteral("delete from CityCountySchoolList"), {}, data,
      [](const rCityAndCounty& o) {
        return QVariantList{o.DeptID, o.DeptName, o.ParentId, o.ShareLevel};
      },
      true);
}
