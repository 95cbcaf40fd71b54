// Loading and saving a 200-page lesson document with 100 pictures and 50 tables, beside
// QTextDocument's own HTML round trip of the same content. Goal: the ".rvf" round trip takes at
// most 1.5 times as long as the HTML one. Peak memory is reported as "peak_rss_MB".
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTextCursor>
#include <QTextTable>

#include "TRvDocument.h"

namespace {

double PeakRssMb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

QByteArray Picture(int i) {
  QImage img(160, 120, QImage::Format_RGB32);
  img.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
  for (int y = 0; y < img.height(); y += 8)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x, y, i));
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

// About 40 paragraphs a page, every 80th paragraph a picture, every 160th a table.
struct Content {
  TRvDocument doc;
  QByteArray rvf;
  QString html;
  Content() {
    QTextCursor c(doc.Doc());
    QString err;
    int pictures = 0, tables = 0;
    const QString line =
        QStringLiteral("教学过程：学生分组讨论分数的意义，教师巡视并指导，记录典型问题。Fractions, groups.");
    for (int p = 0; p < 8000; ++p) {
      if (p % 400 == 0) {
        doc.AppendSection(QStringLiteral("章节%1").arg(p / 400));
        c.movePosition(QTextCursor::End);
      }
      c.insertText(line, doc.TextStyleFormat(p % 4));
      if (p % 80 == 40 && pictures < 100) doc.InsertPicture(c, Picture(pictures++), &err);
      if (p % 160 == 100 && tables < 50) {
        QTextTable* t = doc.InsertTable(c, 4, 4);
        for (int r = 0; r < 4; ++r)
          for (int k = 0; k < 4; ++k)
            t->cellAt(r, k).firstCursorPosition().insertText(QStringLiteral("单元格"));
        ++tables;
        c = t->lastCursorPosition();
        c.movePosition(QTextCursor::NextBlock);
      }
      c.insertBlock(doc.ParaStyleFormat(0), doc.TextStyleFormat(0));
    }
    rvf = doc.SaveToBytes();
    html = doc.Doc()->toHtml();
  }
};

Content& Shared() {
  // QTextDocument needs a GUI application for its fonts; the offscreen platform suffices.
  static int argc = 1;
  static char name[] = "richtext_bench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
  static Content c;
  return c;
}

void RvfRoundTrip(Content& s) {
  TRvDocument d;
  QString err;
  d.LoadFromBytes(s.rvf, &err);
  benchmark::DoNotOptimize(d.SaveToBytes());
}

// QTextDocument's own round trip of the same content: HTML out, HTML in, pictures decoded.
void HtmlRoundTrip(Content& s) {
  const QString html = s.doc.Doc()->toHtml();
  QTextDocument d;
  for (auto it = s.doc.Pictures().cbegin(); it != s.doc.Pictures().cend(); ++it)
    d.addResource(QTextDocument::ImageResource, QUrl(it.key()), QImage::fromData(it->data));
  d.setHtml(html);
  benchmark::DoNotOptimize(d.blockCount());
}

void BM_RvfSave(benchmark::State& state) {
  Content& s = Shared();
  for (auto _ : state) benchmark::DoNotOptimize(s.doc.SaveToBytes());
  state.counters["bytes"] = double(s.rvf.size());
  state.counters["peak_rss_MB"] = PeakRssMb();
}

void BM_RvfLoad(benchmark::State& state) {
  Content& s = Shared();
  for (auto _ : state) {
    TRvDocument d;
    QString err;
    benchmark::DoNotOptimize(d.LoadFromBytes(s.rvf, &err));
  }
  state.counters["peak_rss_MB"] = PeakRssMb();
}

void BM_QtHtmlSave(benchmark::State& state) {
  Content& s = Shared();
  for (auto _ : state) benchmark::DoNotOptimize(s.doc.Doc()->toHtml());
  state.counters["bytes"] = double(s.html.toUtf8().size());
}

void BM_QtHtmlLoad(benchmark::State& state) {
  Content& s = Shared();
  for (auto _ : state) {
    QTextDocument d;
    for (auto it = s.doc.Pictures().cbegin(); it != s.doc.Pictures().cend(); ++it)
      d.addResource(QTextDocument::ImageResource, QUrl(it.key()), QImage::fromData(it->data));
    d.setHtml(s.html);
    benchmark::DoNotOptimize(d.blockCount());
  }
  state.counters["peak_rss_MB"] = PeakRssMb();
}

// Both round trips in one run, with their ratio (goal: at most 1.5).
void BM_RoundTripRatio(benchmark::State& state) {
  Content& s = Shared();
  qint64 rvfNs = 0, htmlNs = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    RvfRoundTrip(s);
    rvfNs += t.nsecsElapsed();
    t.restart();
    HtmlRoundTrip(s);
    htmlNs += t.nsecsElapsed();
  }
  const double n = double(state.iterations());
  state.counters["rvf_ms"] = rvfNs / n / 1e6;
  state.counters["html_ms"] = htmlNs / n / 1e6;
  state.counters["ratio"] = htmlNs ? double(rvfNs) / double(htmlNs) : 0;
  state.counters["peak_rss_MB"] = PeakRssMb();
}

}  // namespace

BENCHMARK(BM_RvfSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RvfLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtHtmlSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtHtmlLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundTripRatio)->Unit(benchmark::kMillisecond);
