// The package writer beside "zip -9 -r -q" on the same tree of about 100 MB (media-like noise and
// text), in one run: the writer should take at most 1.1 times as long. Counters: time_ratio
// (writer / zip) and size_ratio (package file / zip archive).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "QovPacks.h"

namespace {

// Builds a folder of generated files and times the package writer and the zip tool on it, one
// after the other. Noise gives bytes that hardly compress and Text gives repetitive words; both
// depend only on size and seed, so each run packs the same content. The folder is written once
// before the loop, and each pass deletes the old outputs, runs both packers and stores times and
// sizes as counters. The generator in Noise would stay at zero if it started there, so a seed must
// not equal its starting constant.
QByteArray Noise(qsizetype size, quint32 seed) {
  QByteArray b(size, Qt::Uninitialized);
  quint32 x = 2463534242u ^ seed;
  for (qsizetype i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b[i] = char(x);
  }
  return b;
}

// The word index comes from the upper half of x, since the low bits of such a generator repeat
// after short cycles. The last word can run past the size, and the final resize cuts it off,
// possibly inside a multi-byte character.
QByteArray Text(qsizetype size, quint32 seed) {
  static const char* words[] = {"有理数", "加法",   "法则", "教学", "目标", "the", "number", "line", "lesson",
                                "plan",   "绝对值", "练习", "课堂", "0",    "1",   "2",      "3",    "\n"};
  QByteArray b;
  b.reserve(size);
  quint32 x = seed * 2654435761u + 1;
  while (b.size() < size) {
    x = x * 1103515245u + 12345u;
    b += words[(x >> 16) % (sizeof words / sizeof *words)];
    b += ' ';
  }
  b.resize(size);
  return b;
}

void WriterBesideZip(benchmark::State& state) {
  QTemporaryDir dir;
  const QString tree = dir.filePath(QStringLiteral("tree"));
  QDir().mkpath(tree);
  qint64 total = 0;
  const auto put = [&](const QString& name, const QByteArray& bytes) {
    QFile f(tree + QLatin1Char('/') + name);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    total += bytes.size();
  };
  put(qovpacks::kInfoEntry, QByteArray(R"({"Result":true,"ResourceList":[]})") + "\r\n");
  // 7 files of 10 MiB and 10 of 3 MiB make 100 MiB, which tree_MB shows as about 104.9 because it
  // counts in millions of bytes.
  for (int i = 0; i < 7; ++i) put(QStringLiteral("%1.mp4").arg(7001 + i), Noise(10 << 20, i));
  for (int i = 0; i < 10; ++i) put(QStringLiteral("%1.txt").arg(8001 + i), Text(3 << 20, i));
  for (auto _ : state) {
    const QString target = dir.filePath(QStringLiteral("p.QovPacks"));
    const QString zip = dir.filePath(QStringLiteral("p.zip"));
    QFile::remove(target);
    // zip would update an existing archive instead of starting a new one.
    QFile::remove(zip);
    QElapsedTimer t;
    t.start();
    QString error;
    if (!qovpacks::WritePackFile(tree, target, &error)) state.SkipWithError(error.toStdString().c_str());
    const double writer = t.nsecsElapsed() / 1e9;
    t.restart();
    QProcess p;
    // Running inside the tree with "." stores names relative to it. Both outputs lie beside the
    // tree, so neither packer picks up its own result.
    p.setWorkingDirectory(tree);
    p.start(QStringLiteral("zip"),
            {QStringLiteral("-9"), QStringLiteral("-r"), QStringLiteral("-q"), zip, QStringLiteral(".")});
    // The default limit of 30 seconds could cut off a slow compression; -1 waits until it ends.
    p.waitForFinished(-1);
    const double reference = t.nsecsElapsed() / 1e9;
    state.counters["writer_s"] = writer;
    state.counters["zip_s"] = reference;
    state.counters["time_ratio"] = writer / reference;
    state.counters["size_ratio"] = double(QFileInfo(target).size()) / double(QFileInfo(zip).size());
    state.counters["tree_MB"] = total / 1e6;
  }
}
BENCHMARK(WriterBesideZip)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
