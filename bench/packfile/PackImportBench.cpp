// The offline player's import of a package of about 256 MiB (mostly incompressible media) beside
// stock zlib inflating the same file into a ZIP followed by "unzip -q" of it, in one run: the
// import should take at most 1.1 times as long (time_ratio), and its peak resident memory, measured
// in a process of its own, should stay at or below 64 MiB whatever the package size (peak_MiB for a
// package of 64 MiB and of 256 MiB).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "QovPacks.h"
#include "QovPacksImport.h"
#include "TempFolder.h"

namespace {

QByteArray Noise(qsizetype size, quint32 seed) {
  QByteArray b(size, Qt::Uninitialized);
  quint32 x = 2463534242u ^ (seed * 2654435761u + 1);
  for (qsizetype i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b[i] = char(x);
  }
  return b;
}

// A package of mediaMiB of noise in 8 MiB files plus a few text files, written by the writer.
QString MakePackage(const QString& dir, int mediaMiB) {
  const QString tree = dir + QStringLiteral("/tree-%1").arg(mediaMiB);
  QDir().mkpath(tree);
  QString rows;
  int id = 100;
  const auto put = [&](qint64 source, const QString& ext, const QByteArray& bytes) {
    QFile f(tree + QStringLiteral("/%1%2").arg(source).arg(ext));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    if (!rows.isEmpty()) rows += QLatin1Char(',');
    rows += QStringLiteral(R"({"ID":%1,"ParentID":1,"PreparingName":"r%2","ResourceKind":40,"SOURCEID":%3})")
                .arg(++id)
                .arg(ext)
                .arg(source);
  };
  for (int i = 0; i < mediaMiB / 8; ++i) put(7001 + i, QStringLiteral(".mp4"), Noise(8 << 20, quint32(i)));
  for (int i = 0; i < 8; ++i)
    put(8001 + i, QStringLiteral(".txt"), QByteArray("有理数的加法 lesson plan text\r\n").repeated(20000));
  const QString json =
      QStringLiteral(R"({"Result":true,"ErrorCode":"","Message":"","TaskList":[{"ID":1,"ParentID":0,)"
                     R"("PreparingName":"bench","ResourceKind":1}],"PreparingList":[],"ResourceList":[%1],)"
                     R"("ReferencesList":[]})")
          .arg(rows);
  QFile info(tree + QLatin1Char('/') + qovpacks::kInfoEntry);
  info.open(QIODevice::WriteOnly);
  info.write(qovpacks::PacksInfoBytes(json));
  info.close();
  const QString pack = dir + QStringLiteral("/bench-%1.QovPacks").arg(mediaMiB);
  QString error;
  if (!qovpacks::WritePackFile(tree, pack, &error, 2)) return QString();
  DeleteTree(tree);
  return pack;
}

// Stock zlib: the whole stream of in into the file out.
bool StockInflate(const QString& in, const QString& out) {
  QFile src(in), dst(out);
  if (!src.open(QIODevice::ReadOnly) || !dst.open(QIODevice::WriteOnly)) return false;
  z_stream z{};
  inflateInit(&z);
  QByteArray input(1 << 20, Qt::Uninitialized), output(1 << 20, Qt::Uninitialized);
  int code = Z_OK;
  while (code != Z_STREAM_END) {
    const qint64 got = src.read(input.data(), input.size());
    if (got <= 0) break;
    z.next_in = reinterpret_cast<Bytef*>(input.data());
    z.avail_in = uInt(got);
    do {
      z.next_out = reinterpret_cast<Bytef*>(output.data());
      z.avail_out = uInt(output.size());
      code = inflate(&z, Z_NO_FLUSH);
      if (code == Z_DATA_ERROR || code == Z_MEM_ERROR || code == Z_NEED_DICT) break;
      dst.write(output.constData(), output.size() - qsizetype(z.avail_out));
    } while (z.avail_out == 0 && code != Z_STREAM_END);
    if (code == Z_DATA_ERROR || code == Z_MEM_ERROR || code == Z_NEED_DICT) break;
  }
  inflateEnd(&z);
  return code == Z_STREAM_END;
}

struct TProbe {
  double seconds = 0;
  double peakMiB = 0;
  bool ok = false;
};

TProbe Probe(const QString& pack, const QString& work) {
  QProcess p;
  p.start(QStringLiteral(QOV_IMPORT_PROBE), {pack, work});
  p.waitForFinished(-1);
  TProbe r;
  const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
  if (p.exitCode() != 0 || f.size() != 3) return r;
  r.seconds = f[0].toDouble();
  r.peakMiB = f[1].toDouble() / 1024.0;
  r.ok = true;
  return r;
}

void ImportBesideInflateAndUnzip(benchmark::State& state) {
  QTemporaryDir dir(QovTempRoot() + QStringLiteral("/packfile-bench-XXXXXX"));
  const QString small = MakePackage(dir.path(), 64);
  const QString big = MakePackage(dir.path(), 256);
  if (small.isEmpty() || big.isEmpty()) {
    state.SkipWithError("the writer failed");
    return;
  }
  for (auto _ : state) {
    const QString work = dir.path() + QStringLiteral("/Qov_Teaching/");
    // Both sides read the package from the page cache.
    StockInflate(big, dir.path() + QStringLiteral("/warm.zip"));
    QFile::remove(dir.path() + QStringLiteral("/warm.zip"));

    QElapsedTimer t;
    t.start();
    const QString zip = dir.path() + QStringLiteral("/ref.zip"), into = dir.path() + QStringLiteral("/ref");
    if (!StockInflate(big, zip)) state.SkipWithError("stock zlib failed");
    const double inflate = double(t.nsecsElapsed()) / 1e9;
    QDir().mkpath(into);
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-q"), zip, QStringLiteral("-d"), into});
    unzip.waitForFinished(-1);
    const double reference = double(t.nsecsElapsed()) / 1e9;
    if (unzip.exitCode() != 0) state.SkipWithError("unzip failed");
    DeleteTree(into);
    QFile::remove(zip);

    const TProbe import = Probe(big, work);
    DeleteTree(work);
    const TProbe smallImport = Probe(small, work);
    DeleteTree(work);
    if (!import.ok || !smallImport.ok) state.SkipWithError("the import failed");
    state.counters["package_MiB"] = double(QFile(big).size()) / (1 << 20);
    state.counters["import_s"] = import.seconds;
    state.counters["inflate_s"] = inflate;
    state.counters["inflate_unzip_s"] = reference;
    state.counters["time_ratio"] = import.seconds / reference;
    state.counters["peak_MiB_256"] = import.peakMiB;
    state.counters["peak_MiB_64"] = smallImport.peakMiB;
  }
}
BENCHMARK(ImportBesideInflateAndUnzip)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
