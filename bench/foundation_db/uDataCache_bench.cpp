// Inserting 10,000 catalogue rows in one bracket and reading a favourites list of 1,000 rows, each
// beside the same work done through the bare SQLite C API on the same kind of file. The goal is a
// ratio (bare time / cache time) of at least 0.8.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "QovKeys.h"
#include "uDataCache.h"
#include "uDataModule.h"

using json = nlohmann::ordered_json;

namespace {

// Measures the data cache against bare SQLite calls on one shared database file. The fixture sets
// fresh keys, creates the keyed file and its schema through its own raw connection, then lets the
// data module open the same file, builds the catalogue as JSON and stores the favourites through
// the cache. Shared() builds it once, on first use, and the four benchmarks reuse it. The insert
// pair writes the same JSON into cataloginfo, which is emptied outside the timing before each
// pass; the read pair fetches the same favourites and checks their number. Keys must be set before
// the password is read, and the schema must exist before the module connects.
struct Bench {
  Bench() {
    SetQovKeys(MakeFreshKeys());
    folder = dir.path() + QLatin1Char('/');
    const QString path = folder + TDataModuleMain::DatabaseFile;
    const QByteArray key = QovKeys().DbPassword.toUtf8();
    QFile schemaFile(QStringLiteral(QOV_RUVDB_SCHEMA));
    schemaFile.open(QIODevice::ReadOnly);
    const QByteArray schema = schemaFile.readAll();
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                    nullptr);
    // The key has to be given right after opening, before any statement touches the file; the
    // schema below is then written under that key.
    sqlite3_key(raw, key.constData(), static_cast<int>(key.size()));
    sqlite3_exec(raw, schema.constData(), nullptr, nullptr, nullptr);
    module = new TDataModuleMain(nullptr, false);
    module->AppDir = folder;
    module->ConnectDataBase();
    DataModuleMain = module;
    CurLoginInfo.UserName = QStringLiteral("teacher1");

    // 100 top-level entries with 99 children each.
    catalog = json::array();
    // This makes 100 + 100 * 99 = 10,000 rows. Child IDs run from 0 to 99 * 1000 + 98 = 99098,
    // below the first top-level ID of 100000, so no ID occurs twice. For t = 3 and c = 7 the child
    // is 3007 under parent 100003.
    for (int t = 0; t < 100; ++t) {
      json top{{"EntryID", 100000 + t}, {"ParentEntryID", 0}, {"EntryName", "学科目录 " + std::to_string(t)},
               {"EntryDesc", "top"},    {"EntryType", 1},     {"ChildCatalogEntryInfos", json::array()}};
      for (int c = 0; c < 99; ++c)
        top["ChildCatalogEntryInfos"].push_back(json{{"EntryID", t * 1000 + c},
                                                     {"ParentEntryID", 100000 + t},
                                                     {"EntryName", "章节 " + std::to_string(c)},
                                                     {"EntryDesc", "child entry"},
                                                     {"EntryType", 2}});
      catalog.push_back(std::move(top));
    }

    TSharedResources favs;
    // Both read benchmarks filter by this user, directory 9 and a CollectTime between 2013 and
    // 2099, so the 1,000 rows must keep these values or the row count checks there fail.
    for (int i = 0; i < 1000; ++i) {
      TSharedResource r;
      r.ID = i + 1;
      r.Title = QStringLiteral("资源标题 %1").arg(i);
      r.Summary = QStringLiteral("一段摘要文字，说明这份资源的内容。");
      r.Keys = QStringLiteral("语文,古诗");
      r.Author = QStringLiteral("王老师");
      r.Publisher = QStringLiteral("出版社");
      // The day is 1 + i % 28, padded to two digits: i = 30 gives "2026-03-03". It stays a valid
      // March date, and the padding makes text order equal to date order. Only 28 different times
      // exist, so the sort by LastUpdateTime meets many ties.
      r.LastUpdateTime = QStringLiteral("2026-03-%1 10:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
      r.CollectTime = QStringLiteral("2026-04-01 10:00:00");
      r.CollectDir = 9;
      r.ResourceSize = 1000 + i;
      r.Score = 4.5;
      favs.append(r);
    }
    DataCache->DC_InsertFavoriteResource(QStringLiteral("teacher1"), favs);
  }
  // The global pointer is cleared before the module goes, so it is not left pointing at a deleted
  // object. Both connections are given up here, before the member dir is destroyed and removes the
  // folder with the database in it.
  ~Bench() {
    DataModuleMain = nullptr;
    delete module;
    sqlite3_close_v2(raw);
  }
  void ClearCatalog() { sqlite3_exec(raw, "delete from cataloginfo", nullptr, nullptr, nullptr); }

  QTemporaryDir dir;
  QString folder;
  sqlite3* raw = nullptr;
  TDataModuleMain* module = nullptr;
  json catalog;
};

// The static is built on the first call, so the setup runs once per process, and ahead of the
// timing loops because each benchmark calls this before its loop.
Bench& Shared() {
  static Bench bench;
  return bench;
}

// The text is bound without a copy: get_ref returns a reference into the node, and SQLITE_STATIC
// makes SQLite keep the bare pointer. The node must therefore stay alive and unchanged until the
// statement has been stepped. The key must exist in the node and hold a string.
void BindText(sqlite3_stmt* s, int i, const json& node, const char* key) {
  const std::string& text = node[key].get_ref<const std::string&>();
  sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// Binds one node to the seven parameters in the column order of the insert statement. The root is
// passed in because a node does not carry it: a top-level entry gets its own EntryID, a child that
// of the entry above it.
void RawInsert(sqlite3* db, sqlite3_stmt* s, const json& node, qint64 root) {
  sqlite3_bind_text(s, 1, "teacher1", -1, SQLITE_STATIC);
  sqlite3_bind_int64(s, 2, node["EntryID"].get<qint64>());
  sqlite3_bind_int64(s, 3, node["ParentEntryID"].get<qint64>());
  BindText(s, 4, node, "EntryName");
  BindText(s, 5, node, "EntryDesc");
  sqlite3_bind_int64(s, 6, node["EntryType"].get<qint64>());
  sqlite3_bind_int64(s, 7, root);
  sqlite3_step(s);
  // A reset makes the statement ready for the next row but keeps the old bindings, so each call
  // has to bind all seven parameters anew.
  sqlite3_reset(s);
  (void)db;
}

void BM_InsertCatalog_Cache(benchmark::State& state) {
  Bench& b = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    // Emptying the table while the clock is paused gives each pass the same starting point;
    // otherwise the table would still hold the rows of the pass before.
    b.ClearCatalog();
    state.ResumeTiming();
    if (!DataCache->DC_InsertCatalogInfo(QStringLiteral("teacher1"), b.catalog))
      state.SkipWithError("insert failed");
  }
}

void BM_InsertCatalog_BareSQLite(benchmark::State& state) {
  Bench& b = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    b.ClearCatalog();
    state.ResumeTiming();
    // One transaction around the whole set means one commit instead of one for each of the 10,000
    // rows. IMMEDIATE takes the write lock at the start rather than at the first insert.
    sqlite3_exec(b.raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    // The statement is prepared once per pass and inside the timing, so its compilation counts
    // towards the bare time.
    sqlite3_prepare_v2(
        b.raw,
        "insert into cataloginfo(user_name,EntryID,ParentEntryID,EntryName,EntryDesc,EntryType,RootID) "
        "values (?,?,?,?,?,?,?)",
        -1, &s, nullptr);
    // Two nested loops are enough because the catalogue has exactly two levels; deeper children
    // would be left out here.
    for (const json& top : b.catalog) {
      const qint64 root = top["EntryID"].get<qint64>();
      RawInsert(b.raw, s, top, root);
      for (const json& child : top["ChildCatalogEntryInfos"]) RawInsert(b.raw, s, child, root);
    }
    sqlite3_finalize(s);
    sqlite3_exec(b.raw, "COMMIT", nullptr, nullptr, nullptr);
  }
}

void BM_ReadFavorites_Cache(benchmark::State& state) {
  // The result is not needed, but the call is: it makes sure the database and the favourites exist
  // before the cache is queried.
  Shared();
  for (auto _ : state) {
    TSharedResources list;
    DataCache->DC_QueryFavoriteResource_sort(
        QStringLiteral("teacher1"), 9, QStringLiteral("2013-01-01 00:00:00"),
        QStringLiteral("2099-01-01 00:00:00"), QString(), 1, false, false, list);
    if (list.size() != 1000) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(list);
  }
}

// The text is fetched before its length, so the byte count belongs to the UTF-8 form. fromUtf8
// copies the bytes, which SQLite may free at the next step. A NULL column gives a null pointer
// with length 0 and so an empty string.
QString Col(sqlite3_stmt* s, int i) {
  return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                           sqlite3_column_bytes(s, i));
}

void BM_ReadFavorites_BareSQLite(benchmark::State& state) {
  Bench& b = Shared();
  for (auto _ : state) {
    TSharedResources list;
    sqlite3_stmt* s = nullptr;
    // The reader below picks columns by position, 0 for resource_id up to 29 for
    // NominalAuthorName, so a change to this list must be made in the same order there.
    sqlite3_prepare_v2(
        b.raw,
        "select resource_id,title,summary,keys,language,author,author_unit,author_addr,author_mail,"
        "other_authors,publisher,publisher_unit,publisher_unit_addr,publisher_unit_mail,source,"
        "apply_scope,version,resource_size,Score,Copyright,is_choiced_resource,LastUpdateTime,"
        "CollectTime,status,SharingStatus,DownloadCount,CollectCount,RemarkCount,NominalAuthorID,"
        "NominalAuthorName from Favorite_Resource where user_name=? and Dir_ID=? and CollectTime>=? "
        "and CollectTime<=? order by LastUpdateTime desc",
        -1, &s, nullptr);
    sqlite3_bind_text(s, 1, "teacher1", -1, SQLITE_STATIC);
    sqlite3_bind_int64(s, 2, 9);
    sqlite3_bind_text(s, 3, "2013-01-01 00:00:00", -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 4, "2099-01-01 00:00:00", -1, SQLITE_STATIC);
    // A failing step ends the loop just as the end of the rows does; the count check after it
    // reports a short result.
    while (sqlite3_step(s) == SQLITE_ROW) {
      TSharedResource r;
      r.ID = sqlite3_column_int64(s, 0);
      r.Title = Col(s, 1);
      r.Summary = Col(s, 2);
      r.Keys = Col(s, 3);
      r.Lang = Col(s, 4);
      r.Author = Col(s, 5);
      r.AuthorUnit = Col(s, 6);
      r.AuthorAddr = Col(s, 7);
      r.AuthorMail = Col(s, 8);
      r.OtherAuthors = Col(s, 9);
      r.Publisher = Col(s, 10);
      r.PublisherUnit = Col(s, 11);
      r.PublisherUnitAddr = Col(s, 12);
      r.PublisherUnitMail = Col(s, 13);
      r.Source = Col(s, 14);
      r.ApplyScope = Col(s, 15);
      r.Version = Col(s, 16);
      r.ResourceSize = sqlite3_column_int64(s, 17);
      r.Score = sqlite3_column_double(s, 18);
      r.Copyright = Col(s, 19);
      r.IsChoiced = sqlite3_column_int64(s, 20) != 0;
      r.LastUpdateTime = Col(s, 21);
      r.CollectTime = Col(s, 22);
      r.Status = static_cast<ResourceStatus>(sqlite3_column_int(s, 23));
      r.ResourceSharingStatus = static_cast<SharingStatus>(sqlite3_column_int(s, 24));
      r.DownloadCount = sqlite3_column_int(s, 25);
      r.CollectCount = sqlite3_column_int(s, 26);
      r.RemarkCount = sqlite3_column_int(s, 27);
      r.NominalAuthorID = sqlite3_column_int64(s, 28);
      r.NominalAuthorName = Col(s, 29);
      list.append(r);
    }
    sqlite3_finalize(s);
    if (list.size() != 1000) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(list);
  }
}

}  // namespace

// The two inserts each clear cataloginfo first and the two reads use Favorite_Resource, filled in
// the constructor, so any of the four can be run alone or in another order.
BENCHMARK(BM_InsertCatalog_Cache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertCatalog_BareSQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFavorites_Cache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFavorites_BareSQLite)->Unit(benchmark::kMillisecond);
