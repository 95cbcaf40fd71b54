// The upload task manager against the real stand-in over loopback and a real local database:
// - five uploads of 64 MiB at once through the manager, beside five TransUploadFile calls for the
//   same files driven directly (each with its ticket and its completion, as the manager does them),
//   in one run. Goal: vs_manager (the direct run's time over the manager's) at least 0.9.
//   peak_rss_mib is the process's peak resident memory after each; the manager runs first, so its
//   figure is its own; rss_before_mib is the resident memory before it (the program and the
//   stand-in client's libraries).
// - the completed page reloaded and painted with 10,000 stored rows, beside a bare select of the
//   same rows that reads every column. Goal: vs_bare (the page's time over the select's) at most 2.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "BenchSupport.h"
#include "TransEvents.h"
#include "UApiIntf.h"
#include "UUploadMain.h"
#include "UnitFunctionsUi.h"
#include "iniconfig.h"
#include "uDataCache.h"
#include "uDataModule.h"
#include "uManager.h"

namespace {

constexpr qint64 kSize = 64LL << 20;
constexpr int kFiles = 5;
constexpr int kStoredRows = 10000;

double PeakRssMib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

// The process's resident memory now.
double RssMib() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * double(getpagesize()) / (1024.0 * 1024.0) : 0;
}

void RunUntil(const std::function<bool()>& done) {
  while (!done()) {
    QEventLoop loop;
    QTimer::singleShot(2, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

struct Env : qovtest::TBenchSignIn {
  qint64 folder = 0;
  QString work;
  int run = 0;

  Env() : TBenchSignIn(QOV_BENCH_STANDIN) {
    if (!error.isEmpty()) return;
    TDirInfo space;
    error = ResApi.QueryDirectoryInfo(space, SPACETYPE);
    folder = space.DirID;
    if (folder <= 0) {
      if (error.isEmpty()) error = QStringLiteral("no folder in the teacher's space");
      return;
    }
    error.clear();
    SetMsgBoxHook([this](const TMsgBoxCall& call) {
      error = call.Text;
      return DefaultMsgBoxAnswer(call);
    });
    work = root.path() + "/work";
    QDir().mkpath(work);
  }
  ~Env() { SetMsgBoxHook({}); }
  bool Ready() const { return folder > 0; }

  // Five files of their own for one run (names are unique per user in the table).
  QStringList MakeFiles() {
    ++run;
    QStringList paths;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (int n = 0; n < kFiles; ++n) {
      for (int i = 0; i < chunk.size(); ++i) chunk[i] = char(i * 131 + n * 17 + run);
      QFile f(work + QStringLiteral("/run%1-file%2.bin").arg(run).arg(n));
      f.open(QIODevice::WriteOnly);
      for (qint64 done = 0; done < kSize; done += chunk.size()) f.write(chunk);
      paths << f.fileName();
    }
    return paths;
  }
  void RemoveFiles(const QStringList& paths) {
    for (const QString& p : paths) QFile::remove(p);
    // What the stand-in keeps of earlier runs is not part of the next one's work.
    for (const QString& f : QDir(standin.DataFolder() + "/files").entryList({"res-*"}, QDir::Files))
      QFile::remove(standin.DataFolder() + "/files/" + f);
  }
};

// Made at the first benchmark, ended before the application: the stand-in stops with it.
std::unique_ptr<Env> g_env;
Env& TheEnv() {
  if (!g_env) g_env = std::make_unique<Env>();
  return *g_env;
}

struct DoneCounter : QObject {
  int done = 0;
  bool event(QEvent* e) override {
    if (e->type() != WM_TRANSFER_DONE) return QObject::event(e);
    ++done;
    return true;
  }
};

struct Receiver : QObject {
  bool finished = false, failed = false;
  bool event(QEvent* e) override {
    if (e->type() != WM_TRANSFER_PROGRESS) return QObject::event(e);
    const auto* p = static_cast<TTransferProgressEvent*>(e);
    finished = finished || p->progress == TTransferProgressEvent::Finished;
    failed = failed || p->progress == TTransferProgressEvent::Failed;
    return true;
  }
};

double g_managerMs = 0;

void BM_FiveUploads64MiBThroughTheManager(benchmark::State& state) {
  Env& env = TheEnv();
  if (!env.Ready()) return state.SkipWithError(env.error.toStdString().c_str());
  qint64 elapsed = 0;
  state.counters["rss_before_mib"] = RssMib();
  for (auto _ : state) {
    state.PauseTiming();
    const QStringList files = env.MakeFiles();
    TFormUploadTask manager;
    DoneCounter counter;
    manager.CallHandle = &counter;
    env.error.clear();
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    for (const QString& path : files) {
      TUpLoadSource request;
      request.UpLoadSourcePathName = path;
      request.TargetDir = env.folder;
      manager.UploadFileResource(request);
    }
    RunUntil([&] { return counter.done == kFiles || !env.error.isEmpty(); });
    elapsed += t.elapsed();
    state.PauseTiming();
    if (!env.error.isEmpty()) return state.SkipWithError(env.error.toStdString().c_str());
    env.RemoveFiles(files);
    state.ResumeTiming();
  }
  g_managerMs = double(elapsed) / double(qMax<int64_t>(1, state.iterations()));
  state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kSize);
  state.counters["peak_rss_mib"] = PeakRssMib();
}

void BM_FiveUploads64MiBDirect(benchmark::State& state) {
  Env& env = TheEnv();
  if (!env.Ready()) return state.SkipWithError(env.error.toStdString().c_str());
  qint64 elapsed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QStringList files = env.MakeFiles();
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    QStringList tickets;
    std::vector<std::unique_ptr<Receiver>> receivers;
    QString error;
    for (const QString& path : files) {
      QString ticket, uid;
      if (!ResApi.PreUploadResource(path, quint32(GetFileSizeKB(path)), 0, env.folder, ticket, error))
        return state.SkipWithError(error.toStdString().c_str());
      receivers.push_back(std::make_unique<Receiver>());
      const QFileInfo fi(path);
      if (!TransUploadFile(ticket, fi.fileName(), fi.absolutePath(), "127.0.0.1", env.standin.FilePort(), 0,
                           receivers.back().get(), &error, &uid))
        return state.SkipWithError(error.toStdString().c_str());
      tickets << ticket;
    }
    RunUntil([&] {
      for (const auto& r : receivers)
        if (!r->finished && !r->failed) return false;
      return true;
    });
    for (int n = 0; n < kFiles; ++n) {
      if (!receivers[n]->finished) return state.SkipWithError("a direct upload failed");
      TUploadData data(1);
      data[0].Title = QFileInfo(files[n]).fileName();
      data[0].ResourceSize = GetFileSizeKB(files[n]);
      data[0].TaskIdentity = tickets[n];
      data[0].Dir = env.folder;
      if (!ResApi.CompleteUploadResource(data, error))
        return state.SkipWithError(error.toStdString().c_str());
    }
    elapsed += t.elapsed();
    state.PauseTiming();
    env.RemoveFiles(files);
    state.ResumeTiming();
  }
  const double perRun = double(elapsed) / double(qMax<int64_t>(1, state.iterations()));
  state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kSize);
  state.counters["peak_rss_mib"] = PeakRssMib();
  if (g_managerMs > 0) state.counters["vs_manager"] = perRun / g_managerMs;
}

// 10,000 completed uploads of the signed-in teacher.
void StoreCompletedRows() {
  static bool stored = false;
  if (stored) return;
  stored = true;
  DataModuleMain->ExecuteSQL(QStringLiteral("delete from UploadTask"), {});
  DataModuleMain->BeginTrans();
  for (int i = 0; i < kStoredRows; ++i) {
    DataModuleMain->ExecuteSQL(
        QStringLiteral(
            "insert into UploadTask (UserName, TaskID, ResourceID, filename, Status, FileSize, Progress,"
            " CreateTime, CompleteTime) values (:user, :task, :res, :file, 3, :size, 100, :t, :t)"),
        {{QStringLiteral("user"), CurLoginInfo.UserName},
         {QStringLiteral("task"), QStringLiteral("ticket-%1").arg(i)},
         {QStringLiteral("res"), QStringLiteral("uid-%1").arg(i)},
         {QStringLiteral("file"),
          QStringLiteral("/home/teacher/课件/第%1课 分数的初步认识（练习）.ppt").arg(i)},
         {QStringLiteral("size"), 1000 + i},
         {QStringLiteral("t"), QStringLiteral("2026-12-16 08:00:00")}});
  }
  DataModuleMain->CommitTrans();
}

double g_bareMs = 0;

void BM_BareSelectOfTheCompletedRows(benchmark::State& state) {
  Env& env = TheEnv();
  if (!env.Ready()) return state.SkipWithError(env.error.toStdString().c_str());
  StoreCompletedRows();
  qint64 rows = 0;
  QElapsedTimer t;
  t.start();
  for (auto _ : state) {
    TQuery q;
    DataModuleMain->QuerySQL(
        q, QStringLiteral("select * from UploadTask where UserName=:user and DelStatus=0 and Status=3"),
        {{QStringLiteral("user"), CurLoginInfo.UserName}});
    rows = 0;
    for (; !q.Eof(); q.Next(), ++rows)
      for (int c = 0; c < q.FieldCount(); ++c) benchmark::DoNotOptimize(q.Fields(c).AsString());
  }
  g_bareMs = double(t.elapsed()) / double(qMax<int64_t>(1, state.iterations()));
  state.counters["rows"] = double(rows);
}

// The local cache's read of the same rows into upload records, which the page then shows.
void BM_CacheReadOfTheCompletedRows(benchmark::State& state) {
  Env& env = TheEnv();
  if (!env.Ready()) return state.SkipWithError(env.error.toStdString().c_str());
  StoreCompletedRows();
  TUploadTasks tasks;
  for (auto _ : state) {
    DataCache->DC_QueryUploadTask(tasks, 3);
    benchmark::DoNotOptimize(tasks.size());
  }
  state.counters["rows"] = double(tasks.size());
}

void BM_CompletedPageWith10000Rows(benchmark::State& state) {
  Env& env = TheEnv();
  if (!env.Ready()) return state.SkipWithError(env.error.toStdString().c_str());
  StoreCompletedRows();
  TFormUploadTask manager;
  manager.tmr_UploadControl->stop();
  manager.show();
  QElapsedTimer t;
  t.start();
  // Each reload is shown: the event loop paints the rows in view.
  for (auto _ : state) {
    manager.btnUploaded->click();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(manager.gridUploaded->rowCount());
  }
  const double perRun = double(t.elapsed()) / double(qMax<int64_t>(1, state.iterations()));
  state.counters["rows"] = manager.gridUploaded->rowCount();
  if (g_bareMs > 0) state.counters["vs_bare"] = perRun / g_bareMs;
}

}  // namespace

BENCHMARK(BM_FiveUploads64MiBThroughTheManager)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FiveUploads64MiBDirect)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSelectOfTheCompletedRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CacheReadOfTheCompletedRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompletedPageWith10000Rows)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_env.reset();
  return 0;
}
