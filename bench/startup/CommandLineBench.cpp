// The time the start-up parameter stays on a program's command line, from the first read of the
// program's own /proc/PID/cmdline after exec to the first read without it, for Vardel and Teaching,
// each started (through its front, as installed) from a private copy of the program with the
// parameter as its argument. "load" runs busy threads beside it: 0 none, 1 one on every other core
// (a moderate load), 2 one on every core. Goal: at most 20 ms for both at a moderate load. Reported
// per case: the median and the largest time of the runs (counters median_ms and max_ms) and the
// machine's load average at the end (loadavg_1min, with the busy threads); the program is ended as
// soon as the parameter is gone.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "CommandLineWatch.h"

namespace {

// Something that looks like a parameter: hexadecimal digits, as the cipher writes them.
const QByteArray kParam = QByteArray("5A3F09C1E7B24D86").repeated(12);

class TBusy {
 public:
  explicit TBusy(int load) {
    if (load <= 0) return;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned n = load == 1 ? std::max(1u, cores / 2) : cores;
    for (unsigned i = 0; i < n; ++i)
      threads_.emplace_back([this] {
        volatile unsigned long x = 0;
        while (!stop_.load(std::memory_order_relaxed)) x = x + 1;
      });
  }
  ~TBusy() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

void Visible(benchmark::State& state, const char* name) {
  QTemporaryDir dir;
  const QString program = dir.filePath(QLatin1String(name));
  if (!qovtest::CopyProgram(QStringLiteral(QOV_BENCH_BIN "/") + QLatin1String(name), program)) {
    state.SkipWithError("cannot copy the program");
    return;
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QOV_MSGBOX_LOG"), dir.filePath(QStringLiteral("boxes.log")));
  QByteArrayList envList;
  for (const QString& e : env.toStringList()) envList << e.toLocal8Bit();
  const QByteArray path = QFile::encodeName(program);
  const TBusy busy(int(state.range(0)));
  std::vector<double> times;
  for (auto _ : state) {
    const qovtest::TCommandLineWatch w =
        qovtest::WatchCommandLine(path, {path, kParam}, envList, kParam, {},
                                  [](const qovtest::TCommandLineWatch& seen) { return seen.gone; });
    if (!w.gone) {
      state.SkipWithError("the parameter never left the command line");
      return;
    }
    times.push_back(w.visibleMs);
    state.SetIterationTime(w.visibleMs / 1e3);
  }
  // What else ran meanwhile decides most of the figure: the time from exec to the front's first
  // statement is the wait for a processor once the exec is done.
  double machine = -1;
  QFile loadavg(QStringLiteral("/proc/loadavg"));
  if (loadavg.open(QIODevice::ReadOnly)) machine = loadavg.readAll().split(' ').value(0).toDouble();
  state.counters["loadavg_1min"] = machine;
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = times[times.size() / 2];
  state.counters["max_ms"] = times.back();
}

void BM_VardelParameterVisible(benchmark::State& state) {
  Visible(state, "Vardel");
}
void BM_TeachingParameterVisible(benchmark::State& state) {
  Visible(state, "Teaching");
}

// For comparison: the image started by its own name, which takes the parameter off its command line
// as the first step of main, after the dynamic loader has mapped its libraries.
void BM_TeachingImageAloneParameterVisible(benchmark::State& state) {
  Visible(state, "Teaching.bin");
}

BENCHMARK(BM_VardelParameterVisible)
    ->ArgName("load")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeachingParameterVisible)
    ->ArgName("load")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_TeachingImageAloneParameterVisible)
    ->ArgName("load")
    ->Arg(1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
