// Download and upload of a 256 MiB file over loopback against the stand-in's file server, beside a
// raw TCP copy of the same file between two sockets of one process. Goal: each transfer, without
// its fixed pauses, at least 0.85 of the raw copy's rate (counter vs_raw), peak memory under 32 MiB.
// The counter peak_rss_mib is the process's peak resident memory so far.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <functional>

#include "FileServer.h"
#include "TransEvents.h"
#include "uEntity.h"
#include "uManager.h"

namespace {

constexpr qint64 kSize = 256LL * 1024 * 1024;

// The file server runs on a thread of its own, as it runs in a process of its own in use.
struct Env {
  QTemporaryDir dir;
  QThread serverThread;
  QObject* serverContext = nullptr;
  standin::FileServer* server = nullptr;
  QString work;
  Env() {
    work = dir.path() + "/work";
    QDir().mkpath(work);
    serverThread.start();
    serverContext = new QObject;
    serverContext->moveToThread(&serverThread);
    QMetaObject::invokeMethod(
        serverContext,
        [this] {
          server = new standin::FileServer(standin::FileServerConfig{dir.path() + "/data", 0});
          QString error;
          server->Start(&error);
        },
        Qt::BlockingQueuedConnection);
    QFile f(server->FilesDir() + "/BIG");
    f.open(QIODevice::WriteOnly);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < chunk.size(); ++i) chunk[i] = char(i * 131 + 7);
    for (qint64 done = 0; done < kSize; done += chunk.size()) f.write(chunk);
    f.close();
    QFile::copy(f.fileName(), work + "/big.bin");
  }
  ~Env() {
    QMetaObject::invokeMethod(
        serverContext, [this] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    delete serverContext;
  }
};

Env& TheEnv() {
  static Env env;
  return env;
}

// CPU time of the whole process (every thread: the client's, the pump's and the server's).
double ProcessCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 +
          double(u.ru_utime.tv_usec + u.ru_stime.tv_usec)) /
         1000.0;
}

double PeakRssMib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

void RunUntil(const std::function<bool()>& done) {
  while (!done()) {
    QEventLoop loop;
    QTimer::singleShot(2, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

class Receiver : public QObject {
 public:
  bool finished = false;
  bool event(QEvent* e) override {
    if (e->type() != WM_TRANSFER_PROGRESS) return QObject::event(e);
    const auto* p = static_cast<TTransferProgressEvent*>(e);
    if (p->progress == TTransferProgressEvent::Finished || p->progress == TTransferProgressEvent::Failed)
      finished = true;
    return true;
  }
};

// The raw copy's time per file in this run, once BM_RawTcpCopy256MiB has run.
double g_rawMs = 0;

// fixedWaitMs: the pauses the program keeps on purpose (after the login of a download, before an
// upload's first block), which are part of the time above. vs_raw is the raw copy's time over
// this transfer's time without those pauses (goal: at least 0.85).
void Finish(benchmark::State& state, qint64 elapsedMs, int fixedWaitMs = 0) {
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
  state.counters["fixed_wait_ms"] = fixedWaitMs;
  state.counters["peak_rss_mib"] = PeakRssMib();
  const double perFile = double(elapsedMs) / double(qMax<int64_t>(1, state.iterations()));
  if (fixedWaitMs == 0) {
    g_rawMs = perFile;
  } else if (g_rawMs > 0) {
    state.counters["vs_raw"] = g_rawMs / qMax(1.0, perFile - fixedWaitMs);
  }
}

void BM_Download256MiB(benchmark::State& state) {
  Env& env = TheEnv();
  qint64 elapsed = 0;
  const double cpuBefore = ProcessCpuMs();
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    QFile::remove(env.work + "/down.bin");
    Receiver r;
    QString error, uid;
    if (!TransDownloadFile("BIG", "down.bin", env.work, "127.0.0.1", env.server->Port(), &r, &error, &uid)) {
      state.SkipWithError(error.toStdString().c_str());
      return;
    }
    RunUntil([&] { return r.finished; });
    elapsed += t.elapsed();
  }
  state.counters["process_cpu_ms"] = ProcessCpuMs() - cpuBefore;
  Finish(state, elapsed, TransTiming().downloadLoginWaitMs);
}

void BM_Upload256MiB(benchmark::State& state) {
  Env& env = TheEnv();
  int n = 0;
  qint64 elapsed = 0;
  const double cpuBefore = ProcessCpuMs();
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    Receiver r;
    QString error, uid;
    if (!TransUploadFile(QString("UPB%1").arg(++n), "big.bin", env.work, "127.0.0.1", env.server->Port(), 0,
                         &r, &error, &uid)) {
      state.SkipWithError(error.toStdString().c_str());
      return;
    }
    RunUntil([&] { return r.finished; });
    elapsed += t.elapsed();
  }
  state.counters["process_cpu_ms"] = ProcessCpuMs() - cpuBefore;
  Finish(state, elapsed, TransTiming().uploadInfoWaitMs + TransTiming().pumpStartMs);
}

// The same file from one socket to another in this process, file to file, with no framing.
void BM_RawTcpCopy256MiB(benchmark::State& state) {
  Env& env = TheEnv();
  qint64 elapsed = 0;
  const double cpuBefore = ProcessCpuMs();
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    QTcpServer listener;
    listener.listen(QHostAddress::LocalHost, 0);
    QFile in(env.work + "/big.bin");
    in.open(QIODevice::ReadOnly);
    QFile out(env.work + "/raw.bin");
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTcpSocket sender;
    QTcpSocket* receiver = nullptr;
    qint64 received = 0;
    QObject::connect(&listener, &QTcpServer::newConnection, [&] {
      receiver = listener.nextPendingConnection();
      QObject::connect(receiver, &QTcpSocket::readyRead, [&] {
        const QByteArray b = receiver->readAll();
        out.write(b);
        received += b.size();
      });
    });
    auto pump = [&] {
      while (!in.atEnd() && sender.bytesToWrite() < 512 * 1024) sender.write(in.read(64 * 1024));
    };
    QObject::connect(&sender, &QTcpSocket::connected, pump);
    QObject::connect(&sender, &QTcpSocket::bytesWritten, pump);
    sender.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    RunUntil([&] { return received >= kSize; });
    elapsed += t.elapsed();
  }
  state.counters["process_cpu_ms"] = ProcessCpuMs() - cpuBefore;
  Finish(state, elapsed);
}

}  // namespace

BENCHMARK(BM_RawTcpCopy256MiB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Download256MiB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Upload256MiB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
