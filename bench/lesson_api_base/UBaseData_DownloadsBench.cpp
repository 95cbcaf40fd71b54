// Storing a sign-in's full chapter list (20,000 chapters) into the local database, beside the same
// rows inserted through the bare SQLite C API in one transaction on the same kind of file. Both
// replace the table's rows. The goal is a ratio (bare time / download time) of at least 0.7.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "QovKeys.h"
#include "UBaseData.h"
#include "uDataModule.h"

namespace {

// Compares StoreChapterList with a hand-written SQLite loop, both filling the Chapters table of
// one database from the same list in memory. The fixture creates the keyed file and schema through
// a raw connection, then has the data module open that file, and generates the chapters once.
// Shared() creates the application object first and the fixture after it, and both benchmarks
// fetch the fixture before their loops, so setup is not timed.
constexpr int kChapters = 20000;

struct Bench {
  Bench() {
    SetQovKeys(MakeFreshKeys());
    folder = dir.path() + QLatin1Char('/');
    const QByteArray key = QovKeys().DbPassword.toUtf8();
    QFile schemaFile(QStringLiteral(QOV_RUVDB_SCHEMA));
    schemaFile.open(QIODevice::ReadOnly);
    const QByteArray schema = schemaFile.readAll();
    sqlite3_open_v2(QFile::encodeName(folder + TDataModuleMain::DatabaseFile).constData(), &raw,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The key must be set before the first statement on this connection, which is the schema.
    sqlite3_key(raw, key.constData(), static_cast<int>(key.size()));
    sqlite3_exec(raw, schema.constData(), nullptr, nullptr, nullptr);
    module = new TDataModuleMain(nullptr, false);
    module->AppDir = folder;
    module->ConnectDataBase();
    DataModuleMain = module;
    // 400 textbooks of 50 chapters: 5 chapters with 9 sections each.
    chapters.reserve(kChapters);
    // Each group of ten rows is a chapter followed by its nine sections. For i = 137 the row has
    // ID 138, book 3 and inBook 37; its parent is 100 + 30 + 1 = 131, the ID made at i = 130,
    // where inBook % 10 is 0 and PID is therefore 0.
    for (int i = 0; i < kChapters; ++i) {
      const qint64 book = 1 + i / 50, inBook = i % 50, chapter = (i / 50) * 50 + (inBook / 10) * 10 + 1;
      chapters.append({i + 1, book,
                       QStringLiteral("第%1章 第%2节 有理数的加减法").arg(inBook / 10 + 1).arg(inBook % 10),
                       inBook % 10 == 0 ? 0 : chapter, int(inBook % 10), inBook % 10 == 0 ? 1 : 2});
    }
  }
  // The module and the raw connection are closed here, before the member dir removes the folder
  // that holds the database.
  ~Bench() {
    DataModuleMain = nullptr;
    delete module;
    sqlite3_close_v2(raw);
  }

  QTemporaryDir dir;
  QString folder;
  sqlite3* raw = nullptr;
  TDataModuleMain* module = nullptr;
  lChapter chapters;
};

Bench& Shared() {
  // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
  // Statics are destroyed in reverse order, so the fixture goes before the application.
  static int argc = 1;
  static char name[] = "lesson_api_base_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);  // the download lets the event queue run per row
  static Bench bench;
  return bench;
}

void BM_StoreChapters_Download(benchmark::State& state) {
  Bench& b = Shared();
  LoginCancelFlag = false;
  for (auto _ : state)
    if (!StoreChapterList(0, b.chapters)) state.SkipWithError("store failed");
  state.SetItemsProcessed(state.iterations() * kChapters);
}

void BM_StoreChapters_BareSQLite(benchmark::State& state) {
  Bench& b = Shared();
  for (auto _ : state) {
    sqlite3_exec(b.raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // The delete is inside both the transaction and the timing, because replacing the old rows is
    // part of the work compared.
    sqlite3_exec(b.raw, "delete from Chapters", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(b.raw,
                       "insert into Chapters(ID,BooksID,Name,PID,SortID,ChapterType) values (?,?,?,?,?,?)",
                       -1, &s, nullptr);
    for (const rChapter& c : b.chapters) {
      const QByteArray name = c.Name.toUtf8();
      sqlite3_bind_int64(s, 1, c.ID);
      sqlite3_bind_int64(s, 2, c.BooksID);
      // The name is a local of this loop pass while the statement keeps its bindings after the
      // reset; SQLITE_TRANSIENT makes SQLite take its own copy.
      sqlite3_bind_text(s, 3, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(s, 4, c.PID);
      sqlite3_bind_int64(s, 5, c.SortID);
      sqlite3_bind_int64(s, 6, c.ChapterType);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(b.raw, "COMMIT", nullptr, nullptr, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * kChapters);
}

BENCHMARK(BM_StoreChapters_Download)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreChapters_BareSQLite)->Unit(benchmark::kMillisecond);

}  // namespace
