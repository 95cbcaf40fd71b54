// Download and upload of a 256 MiB file over loopback against the stand-in's file server, beside a
// raw TCP copy of the same file between two sockets of one process. Goal: each transfer, without
// its fixed pauses, at least 0.85 of the raw copy's rate (counter vs_raw), peak memory under 32 MiB.
// The counter peak_rss_mib is the process's peak resident memory so far.
//
// On a shared machine one run of each says little: the download and the upload run several rounds
// (--rounds=N, 5 unless told) between raw copies, one before each round and one after the last, so
// that a load that comes and goes falls on both alike. Each transfer is set against the faster of
// the raw copies on either side of it: vs_raw is the median over the rounds of that raw copy's time
// over the transfer's time without its pauses; raw_ms and transfer_ms are medians as well.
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

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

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

int g_rounds = 5;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The same file from one socket to another in this process, file to file, with no framing; its
// time in milliseconds.
qint64 RawTcpCopy(Env& env) {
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
  return t.elapsed();
}

// Runs a transfer (its time in milliseconds, -1 with *error on failure) in rounds between raw
// copies, and reports the medians. fixedWaitMs: the pauses the program keeps on purpose (after the
// login of a download, before an upload's first block), which are part of the transfer's time.
void RunRounds(benchmark::State& state, const std::function<qint64(QString*)>& transfer, int fixedWaitMs) {
  Env& env = TheEnv();
  std::vector<double> raw, net, ratio;
  double cpu = 0;
  for (auto _ : state) {
    double before = double(RawTcpCopy(env));
    for (int i = 0; i < g_rounds; ++i) {
      const double cpuBefore = ProcessCpuMs();
      QString error;
      const qint64 ms = transfer(&error);
      if (ms < 0) {
        state.SkipWithError(error.toStdString().c_str());
        return;
      }
      cpu += ProcessCpuMs() - cpuBefore;
      const double after = double(RawTcpCopy(env));
      const double rawMs = qMin(before, after);
      const double without = qMax(1.0, double(ms - fixedWaitMs));
      raw.push_back(rawMs);
      net.push_back(without);
      ratio.push_back(rawMs / without);
      before = after;
    }
  }
  state.SetBytesProcessed(int64_t(raw.size()) * kSize);
  state.counters["rounds"] = double(raw.size());
  state.counters["fixed_wait_ms"] = fixedWaitMs;
  state.counters["raw_ms"] = Median(raw);
  state.counters["transfer_ms"] = Median(net);
  state.counters["vs_raw"] = Median(ratio);
  state.counters["vs_raw_min"] = *std::min_element(ratio.begin(), ratio.end());
  state.counters["process_cpu_ms"] = cpu / double(qMax<size_t>(1, raw.size()));
  state.counters["peak_rss_mib"] = PeakRssMib();
}

void BM_Download256MiB(benchmark::State& state) {
  Env& env = TheEnv();
  RunRounds(
      state,
      [&env](QString* error) -> qint64 {
        QElapsedTimer t;
        t.start();
        QFile::remove(env.work + "/down.bin");
        Receiver r;
        QString uid;
        if (!TransDownloadFile("BIG", "down.bin", env.work, "127.0.0.1", env.server->Port(), &r, error, &uid))
          return -1;
        RunUntil([&] { return r.finished; });
        return t.elapsed();
      },
      TransTiming().downloadLoginWaitMs);
}

void BM_Upload256MiB(benchmark::State& state) {
  Env& env = TheEnv();
  static int n = 0;
  RunRounds(
      state,
      [&env](QString* error) -> qint64 {
        QElapsedTimer t;
        t.start();
        // The last round's stored copy goes first, as the raw copy truncates its file: otherwise
        // every round would write into memory that the system must first find, which the raw copy
        // never does.
        if (n > 0) QFile::remove(env.server->FilesDir() + QString("/UPB%1").arg(n));
        Receiver r;
        QString uid;
        if (!TransUploadFile(QString("UPB%1").arg(++n), "big.bin", env.work, "127.0.0.1", env.server->Port(), 0,
                             &r, error, &uid))
          return -1;
        RunUntil([&] { return r.finished; });
        return t.elapsed();
      },
      TransTiming().uploadInfoWaitMs + TransTiming().pumpStartMs);
}

// The raw copy alone, as a reference for the machine.
void BM_RawTcpCopy256MiB(benchmark::State& state) {
  Env& env = TheEnv();
  std::vector<double> raw;
  for (auto _ : state) {
    for (int i = 0; i < g_rounds; ++i) raw.push_back(double(RawTcpCopy(env)));
  }
  state.SetBytesProcessed(int64_t(raw.size()) * kSize);
  state.counters["rounds"] = double(raw.size());
  state.counters["raw_ms"] = Median(raw);
  state.counters["peak_rss_mib"] = PeakRssMib();
}

}  // namespace

BENCHMARK(BM_RawTcpCopy256MiB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Download256MiB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Upload256MiB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
      g_rounds = qMax(1, std::atoi(argv[i] + 9));
      for (int j = i; j < argc - 1; ++j) argv[j] = argv[j + 1];
      --argc;
      --i;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
