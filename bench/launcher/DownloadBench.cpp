// Download and check of a 256 MiB upgrade file from the stand-in, as the update dialog does it
// (streamed GET with progress into "TmpFiles", then the MD5 read in blocks), beside curl -o plus
// md5sum of the same file in the same run. Goal: at most 1.3 times curl's time, and a peak memory
// of the process that does not grow with the file (under 64 MiB).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "QovHttp.h"
#include "QovKeys.h"
#include "VardelUpgrade.h"

namespace {

// Times the launcher's download path and the command line tools against the same local server.
// main creates the shared state, points g at it and calls Setup, which starts the server process,
// publishes a file of random bytes to it and records the file's MD5. The two benchmarks then fetch
// the same URL, compare digests and add their wall time to the shared sums, from which main prints
// the ratio of the averages. Setup has to succeed first, since both benchmarks rely on the URL,
// the digest and the target folder it leaves behind.
constexpr qint64 kFileSize = qint64(256) << 20;

// Members are destroyed in reverse order, so the server process is ended before its data folder is
// removed, also when main returns early after a failed setup.
struct TSetup {
  QTemporaryDir dir;
  QProcess standin;
  QString url;
  QString expectedMd5;
  // Sums over the iterations, in seconds; main divides them by the run counts.
  double launcherSeconds = 0, curlSeconds = 0;
  int launcherRuns = 0, curlRuns = 0;
};
TSetup* g = nullptr;

// The figure is the highest value since the process started, so it includes Setup and never falls.
// RUSAGE_SELF leaves out child processes such as the server, curl and md5sum. Linux reports it in
// KiB.
long PeakRssKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

bool Setup(QString& error) {
  const QString root = g->dir.path();
  const QString keys = root + QStringLiteral("/keys.ini");
  if (!WriteFreshKeyFile(keys, error)) return false;
  g->standin.start(QStringLiteral(QOV_BENCH_STANDIN),
                   {"--data", root + "/data", "--keys", keys, "--seed", "none"});
  // The server prints its port once it is ready, so the first output is awaited for up to 30
  // seconds before the line is read.
  if (!g->standin.waitForStarted() || !g->standin.waitForReadyRead(30000)) {
    error = QStringLiteral("the stand-in did not start");
    return false;
  }
  const auto m =
      QRegularExpression(QStringLiteral("http=(\\d+)")).match(QString::fromUtf8(g->standin.readLine()));
  if (!m.hasMatch()) {
    error = QStringLiteral("no ready line");
    return false;
  }
  const QString base = QStringLiteral("http://127.0.0.1:") + m.captured(1);
  // Random bytes, so no layer can shortcut them.
  const QString source = root + QStringLiteral("/source.bin");
  QFile f(source);
  if (!f.open(QIODevice::WriteOnly)) return false;
  QByteArray block(1 << 20, Qt::Uninitialized);
  // One 1 MiB block is refilled and written 256 times, so preparing the file does not itself raise
  // the memory peak that is reported later.
  for (qint64 done = 0; done < kFileSize; done += block.size()) {
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
    f.write(block);
  }
  // Closing writes out buffered bytes, so the file is complete before its path is sent to the
  // server.
  f.close();
  qovhttp::TRequest r;
  r.url = base + QStringLiteral("/__standin/upgrade");
  r.contentType = "application/json";
  r.body =
      QStringLiteral(
          R"({"publish":{"ApplyName":"Bench","FileName":"big.bin","FilePath":"<qov_relativepath>","SourcePath":"%1"}})")
          .arg(source)
          .toUtf8();
  const qovhttp::TResponse res = qovhttp::Post(r);
  if (!res.ok) {
    error = res.error;
    return false;
  }
  // The digest must be taken before the next line deletes the source.
  g->expectedMd5 = vardel::GetFileMD5(source);
  QFile::remove(source);
  g->url = base + QStringLiteral("/UpgradeFiles/1");
  QDir().mkpath(root + QStringLiteral("/TmpFiles"));
  return true;
}

void BM_LauncherDownloadAndCheck(benchmark::State& state) {
  const QString target = g->dir.path() + QStringLiteral("/TmpFiles/big.bin.Upd");
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) state.SkipWithError("cannot write");
    qovhttp::TRequest r;
    r.url = g->url;
    r.readTimeoutMs = 10000;
    int percent = 0;
    // The division rounds down, so percent reaches 100 only when the last byte is reported: one
    // byte short still gives 99. The product, about 26.8 billion at the end, needs the 64-bit
    // type.
    const qovhttp::TResponse res = qovhttp::GetToFile(
        r, out, kFileSize, [&](qint64 received) { percent = int(received * 100 / kFileSize); });
    // The file is read again by name below, so buffered data must be on its way to disk first.
    out.close();
    const QString md5 = vardel::GetFileMD5(target);
    if (!res.ok || md5 != g->expectedMd5 || percent != 100) state.SkipWithError("download or digest failed");
    // The time covers opening, download and digest, matching curl plus md5sum on the other side.
    g->launcherSeconds += clock.elapsed() / 1000.0;
    ++g->launcherRuns;
  }
  state.counters["peak_rss_MiB"] = double(PeakRssKiB()) / 1024.0;
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_CurlAndMd5sum(benchmark::State& state) {
  const QString target = g->dir.path() + QStringLiteral("/TmpFiles/curl.bin");
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {"-s", "-o", target, g->url});
    curl.waitForFinished(-1);
    QProcess md5;
    md5.start(QStringLiteral("md5sum"), {target});
    md5.waitForFinished(-1);
    // md5sum prints lower-case digits followed by the file name, hence the upper-casing and the
    // comparison of the start only.
    if (!md5.readAllStandardOutput().toUpper().startsWith(g->expectedMd5.toLatin1()))
      state.SkipWithError("curl download failed");
    g->curlSeconds += clock.elapsed() / 1000.0;
    ++g->curlRuns;
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TSetup setup;
  g = &setup;
  QString error;
  if (!Setup(error)) {
    std::fprintf(stderr, "setup failed: %s\n", error.toLocal8Bit().constData());
    return 1;
  }
  // The count is fixed at three, so the library does not pick its own number of 256 MiB downloads.
  benchmark::RegisterBenchmark("LauncherDownloadAndCheck_256MiB", BM_LauncherDownloadAndCheck)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RegisterBenchmark("CurlAndMd5sum_256MiB", BM_CurlAndMd5sum)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // A benchmark filter on the command line can leave one side without runs; the check avoids
  // dividing by zero. With sums of 3.9 and 3.0 seconds over three runs each, the ratio is 1.3 /
  // 1.0 = 1.30.
  if (setup.launcherRuns && setup.curlRuns) {
    const double ratio = (setup.launcherSeconds / setup.launcherRuns) / (setup.curlSeconds / setup.curlRuns);
    std::printf("launcher / (curl + md5sum) = %.2f (goal <= 1.30); peak RSS %.1f MiB (goal < 64)\n", ratio,
                double(PeakRssKiB()) / 1024.0);
  }
  setup.standin.terminate();
  setup.standin.waitForFinished();
  return 0;
}
