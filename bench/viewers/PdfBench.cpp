// The PDF document class on a 1,000-page file made here with QPdfWriter (text and a picture on every
// page), beside pdftoppm on the same file:
// - pages 1, 500 and 1,000 at 150 dpi, loading included (goal: ratio of wall times <= 1.1);
// - from opening to the first page rendered (goal <= 1.1);
// - peak memory while paging through all pages at 100 % and 200 % beside paging through the first 50
//   (goal: ratio <= 1.1 and below the cache bound plus 64 MiB).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include "TPdfDocument.h"

namespace {

constexpr int kPages = 1000;

// One directory for the whole process, made on first use and removed at exit. It holds the test
// file and the images pdftoppm writes.
QTemporaryDir& WorkDir() {
  static QTemporaryDir dir;
  return dir;
}

// The file is written on the first call only; later calls just return its path.
const QString& BigPdf() {
  static const QString path = [] {
    const QString file = WorkDir().filePath(QStringLiteral("thousand.pdf"));
    QImage picture(300, 200, QImage::Format_RGB32);
    QPainter pp(&picture);
    QLinearGradient gradient(0, 0, 300, 200);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    pp.fillRect(picture.rect(), gradient);
    // Painting on the picture has to end before the other painter draws it into the pages.
    pp.end();
    QPdfWriter writer(file);
    // At 72 dpi one painter unit is one point, so the coordinates and the font size below are in
    // points. It is set before the painter starts on the writer.
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(11);
    painter.setFont(font);
    for (int page = 0; page < kPages; ++page) {
      // The writer starts with its first page open, so a new one is begun only between pages;
      // otherwise the file would have 1,001.
      if (page > 0) writer.newPage();
      painter.drawText(QPointF(50, 50), QStringLiteral("第 %1 页 Page %1").arg(page + 1));
      for (int line = 0; line < 40; ++line)
        painter.drawText(QPointF(50, 80 + line * 16),
                         QStringLiteral("Lesson text line %1 on page %2: 春眠不觉晓，处处闻啼鸟。")
                             .arg(line)
                             .arg(page + 1));
      // The last text line has its baseline at 80 + 39 * 16 = 704, so the picture at 740 lies
      // below the text.
      painter.drawImage(QRectF(50, 740, 150, 100), picture);
    }
    // Ending the painter completes the file, which must happen before its path is handed to a
    // reader.
    painter.end();
    return file;
  }();
  return path;
}

// Runs the event loop so that the document's signals can arrive, and tests the condition again
// after each pass. It has no overall limit: it returns only once done() holds.
void WaitUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Wall time from launching the process to its exit, so program start, loading, rendering and
// writing the image files all count.
double PdftoppmSeconds(const QStringList& args) {
  QElapsedTimer timer;
  timer.start();
  QProcess process;
  process.start(QStringLiteral("pdftoppm"),
                args + QStringList{BigPdf(), WorkDir().filePath(QStringLiteral("out"))});
  process.waitForFinished(-1);
  return timer.nsecsElapsed() / 1e9;
}

// Uses a new document for each call, so loading is part of the time and nothing cached carries
// over. The page counts from 1, as for pdftoppm, and becomes an index from 0 in the request.
QImage RenderWhole(int page, double dpi) {
  TPdfDocument doc;
  bool opened = false;
  QImage image;
  bool ready = false;
  // Both signals are connected before Open, so neither can be missed however early it comes.
  QObject::connect(&doc, &TPdfDocument::Opened, [&] { opened = true; });
  QObject::connect(&doc, &TPdfDocument::PageImageReady, [&](quint64, int, const QImage& i) {
    image = i;
    ready = true;
  });
  doc.Open(BigPdf());
  WaitUntil([&] { return opened; });
  doc.RequestPageImage(page - 1, dpi, 0);
  WaitUntil([&] { return ready; });
  return image;
}

void BM_RenderPageAt150Dpi(benchmark::State& state) {
  const int page = int(state.range(0));
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    const QImage image = RenderWhole(page, 150);
    ours += timer.nsecsElapsed() / 1e9;
    benchmark::DoNotOptimize(image.constBits());
    theirs += PdftoppmSeconds({QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-f"),
                               QString::number(page), QStringLiteral("-l"), QString::number(page),
                               QStringLiteral("-hide-annotations")});
  }
  // The benchmark's own time covers both programs together; these counters separate them. Both
  // sums have the same number of runs, so their ratio equals the ratio of the means.
  state.counters["ours_ms"] = ours * 1000 / state.iterations();
  state.counters["pdftoppm_ms"] = theirs * 1000 / state.iterations();
  state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_RenderPageAt150Dpi)->Arg(1)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenToFirstPage(benchmark::State& state) {
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    TPdfDocument doc;
    bool opened = false;
    QObject::connect(&doc, &TPdfDocument::Opened, [&] { opened = true; });
    doc.Open(BigPdf());
    WaitUntil([&] { return opened; });
    // The first page as the viewer asks for it: tiles at the default 150 dpi of pdftoppm.
    const QSizeF points = doc.KnownPageSize(0);
    // Points become pixels at 150 / 72: a page of 595 x 842 points gives 1240 x 1754.
    const QSize pixels((points * 150.0 / 72.0).toSize());
    QList<TPdfTileKey> tiles;
    // The visible area is the whole page, so every tile of it is asked for. The key holds the
    // resolution times 100, hence 15000 for 150 dpi.
    for (const QRect& r : TPdfDocument::TilesFor(pixels, QRect(QPoint(0, 0), pixels)))
      tiles.append({0, 15000, 0, r});
    doc.SetWantedTiles(tiles);
    // Checked only after the tiles are requested, because a count of zero before that would say
    // nothing.
    WaitUntil([&] { return doc.PendingTiles() == 0; });
    ours += timer.nsecsElapsed() / 1e9;
    theirs += PdftoppmSeconds(
        {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1")});
  }
  state.counters["ours_ms"] = ours * 1000 / state.iterations();
  state.counters["pdftoppm_ms"] = theirs * 1000 / state.iterations();
  state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_OpenToFirstPage)->Unit(benchmark::kMillisecond)->Iterations(5);

// VmHWM is the highest resident memory of the process so far, in KiB. It never falls, so a later
// reading includes all earlier peaks.
qint64 PeakKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
  return 0;
}

// Pages through the document as the viewer does: the tiles of a 1600 x 1000 view of each page.
void PageThrough(TPdfDocument& doc, int pages, int zoom) {
  // Resolution times 100, with 100 % taken as 96 dpi: zoom 100 gives 9600 and zoom 200 gives
  // 19200.
  const int dpi100 = 96 * zoom;
  for (int page = 0; page < pages; ++page) {
    // A page's size is asked for and awaited first, since the pixel size and the tiles are worked
    // out from it.
    doc.RequestPageInfo(page);
    WaitUntil([&] { return doc.KnownPageSize(page).isValid(); });
    const QSize pixels((doc.KnownPageSize(page) * (dpi100 / 100.0) / 72.0).toSize());
    QList<TPdfTileKey> tiles;
    for (const QRect& r : TPdfDocument::TilesFor(pixels, QRect(0, 0, 1600, 1000)))
      tiles.append({page, dpi100, 0, r});
    doc.SetWantedTiles(tiles);
    WaitUntil([&] { return doc.PendingTiles() == 0; });
  }
}

void BM_PeakMemoryPagingThrough(benchmark::State& state) {
  for (auto _ : state) {
    TPdfDocument doc;
    bool opened = false;
    QObject::connect(&doc, &TPdfDocument::Opened, [&] { opened = true; });
    doc.Open(BigPdf());
    WaitUntil([&] { return opened; });
    PageThrough(doc, 50, 100);
    // Read before the full passes: as the peak cannot fall, the figure for 50 pages could not be
    // had afterwards.
    const qint64 first50 = PeakKiB();
    PageThrough(doc, kPages, 100);
    PageThrough(doc, kPages, 200);
    const qint64 all = PeakKiB();
    state.counters["peak50_MiB"] = first50 / 1024.0;
    state.counters["peak_all_MiB"] = all / 1024.0;
    state.counters["ratio"] = double(all) / double(first50);
    // The cache bound is turned from bytes into MiB by the shift, then 64 MiB are added;
    // peak_all_MiB is to be compared with this.
    state.counters["bound_MiB"] = (TPdfDocument::kDefaultCacheBytes >> 20) + 64;
  }
}
// One iteration only, as a second would start from the peak of the first and bring the ratio to
// about 1.
BENCHMARK(BM_PeakMemoryPagingThrough)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Made before any benchmark runs, so that writing 1,000 pages is in no measured time, but after
  // the application object, which drawing text needs.
  BigPdf();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
