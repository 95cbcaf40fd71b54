// From Preview of a ten-page DOCX and a ten-slide PPTX to the first page painted, beside soffice
// converting the same file alone (goal: at most 1.2 times as long); and a second preview of the same
// document downloaded again, whose converted copy is cached, beside the first (goal: at most a tenth).
//
// The converter kept running, for a presentation, a Word document and a workbook, each against a bare
// `soffice --headless --convert-to pdf` of the same file timed in the same iteration:
//   warm_vs_soffice   first preview of a document not converted before, the converter already
//                     running, over soffice (goal: at most 0.2);
//   first_vs_soffice  the same with the converter not yet running (goal: at most 1.1);
//   again_vs_soffice  the document of the warm preview downloaded again, to another path, shown from
//                     the conversion cache (goal: at most 0.1).
// And the helper's resident memory after 50 conversions over that after one (goal: at most 1.5).
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/preview_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <dlfcn.h>

#include <memory>
#include <string>

#include "ComponentRegistry.h"
#include "CreateComponent.h"
#include "LumenoLib_TLB.h"
#include "TOfficeConverter.h"
#include "TOfficeKit.h"

namespace {

QTemporaryDir* gRoot = nullptr;
int gCopies = 0;

// 0 a Word document, 1 a presentation, 2 a workbook.
const char* FixtureOf(int kind) {
  return kind == 0 ? "ten-pages.docx" : kind == 1 ? "ten-slides.pptx" : "scores.xlsx";
}

// The row's label: the document's type and its file.
std::string LabelOf(int kind) {
  const char* type = kind == 0 ? "Word document" : kind == 1 ? "presentation" : "workbook";
  return std::string(type) + " " + FixtureOf(kind);
}

// The file downloaded anew: a copy at a new path.
QString Download(const QString& src) {
  const QString dst = gRoot->path() + QStringLiteral("/copy%1.").arg(++gCopies) + QFileInfo(src).suffix();
  QFile::copy(src, dst);
  return dst;
}

// A copy of the fixture that nothing is converted from yet: the conversion cache, which knows
// documents by their content, is emptied.
QString FreshCopy(int kind) {
  QDir(TOfficeConverter::CacheFolder()).removeRecursively();
  return Download(QStringLiteral(QOV_OFFICE_FIXTURES "/") + QLatin1String(FixtureOf(kind)));
}

// Shows the document and waits for its first page to be painted; false when it failed.
bool PreviewToFirstPage(TFilePreview* preview, const QString& file) {
  bool failed = false, done = false;
  auto e = QObject::connect(preview, &TFilePreview::OnFinishPreviewError, [&] { failed = true; });
  auto s = QObject::connect(preview, &TFilePreview::OnFinishPreviewSuccess, [&] { done = true; });
  preview->Preview(file);
  // The success event comes once the new view has opened its PDF (the previous view is gone by then).
  const bool shown = QTest::qWaitFor(
      [&] {
        if (failed) return true;
        if (!done) return false;
        for (QWidget* view :
             preview->ControlWidget()->findChildren<QWidget*>(QStringLiteral("LumenoPdfView")))
          if (view->isVisible() && view->property("firstPageShown").toBool()) return true;
        return false;
      },
      120000);
  QObject::disconnect(e);
  QObject::disconnect(s);
  return shown && !failed;
}

struct THost {
  THost() {
    Widget.resize(800, 600);
    auto* layout = new QVBoxLayout(&Widget);
    Preview = new TFilePreview(&Widget);
    layout->addWidget(Preview);
    Widget.show();
    if (!QTest::qWaitForWindowExposed(&Widget)) qWarning("the preview window was not shown");
  }
  ~THost() { Preview->ClearPreviewer(); }
  QWidget Widget;
  TFilePreview* Preview;
};

// A bare soffice conversion of file on a fresh profile; false when it failed.
bool SofficeAlone(const QString& file) {
  QTemporaryDir work(gRoot->path() + "/alone-XXXXXX");
  QProcess p;
  p.start(QStringLiteral("soffice"),
          {"--headless", "--norestore", "--nolockcheck",
           "-env:UserInstallation=" + QUrl::fromLocalFile(work.path() + "/profile").toString(),
           "--convert-to", "pdf", "--outdir", work.path() + "/out", file});
  return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void BM_SofficeAlone(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const QString file = FreshCopy(int(state.range(0)));
    state.ResumeTiming();
    if (!SofficeAlone(file)) state.SkipWithError("soffice failed");
  }
  state.SetLabel(LabelOf(int(state.range(0))));
}

double Ms(QElapsedTimer& t) {
  return double(t.nsecsElapsed()) / 1e6;
}

bool WaitKitReady() {
  return QTest::qWaitFor([] { return TOfficeKit::Instance().Ready(); }, 240000);
}

// Per iteration: soffice alone, then a first preview with the converter running, then one with the
// converter ended before it; the ratios are averaged over the iterations.
void BM_ConverterKeptRunning(benchmark::State& state) {
  THost host;
  double soffice = 0, warm = 0, first = 0, again = 0;
  int runs = 0;
  for (auto _ : state) {
    const QString a = FreshCopy(int(state.range(0)));
    QElapsedTimer t;
    t.start();
    if (!SofficeAlone(a)) state.SkipWithError("soffice failed");
    const double sofficeMs = Ms(t);

    TOfficeKit::Instance().WarmUp();
    if (!WaitKitReady()) state.SkipWithError("the converter did not start");
    const QString b = FreshCopy(int(state.range(0)));
    t.restart();
    if (!PreviewToFirstPage(host.Preview, b)) state.SkipWithError("preview failed");
    const double warmMs = Ms(t);

    const QString b2 = Download(b);
    t.restart();
    if (!PreviewToFirstPage(host.Preview, b2)) state.SkipWithError("preview failed");
    const double againMs = Ms(t);

    TOfficeKit::Instance().Shutdown();
    const QString c = FreshCopy(int(state.range(0)));
    t.restart();
    if (!PreviewToFirstPage(host.Preview, c)) state.SkipWithError("preview failed");
    const double firstMs = Ms(t);

    soffice += sofficeMs;
    warm += warmMs / sofficeMs;
    first += firstMs / sofficeMs;
    again += againMs / sofficeMs;
    ++runs;
    state.SetIterationTime(warmMs / 1000.0);
  }
  if (runs > 0) {
    state.counters["soffice_ms"] = soffice / runs;
    state.counters["warm_vs_soffice"] = warm / runs;
    state.counters["first_vs_soffice"] = first / runs;
    state.counters["again_vs_soffice"] = again / runs;
  }
  state.SetLabel(LabelOf(int(state.range(0))));
}

long long RssKb(const QString& pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

// The helper's and its children's (the LibreOffice it drives over UNO).
long long HelperRssKb() {
  const QString helper = QString::number(TOfficeKit::Instance().HelperPid());
  long long kb = RssKb(helper);
  QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(helper));
  if (children.open(QIODevice::ReadOnly))
    for (const QByteArray& child : children.readAll().simplified().split(' '))
      if (!child.isEmpty()) kb += RssKb(QString::fromLatin1(child));
  return kb;
}

// 50 conversions in one helper, the Word document and the presentation in turn.
void BM_HelperMemory(benchmark::State& state) {
  for (auto _ : state) {
    TOfficeKit::Instance().Shutdown();
    double one = 0, fifty = 0;
    for (int i = 0; i < 50; ++i) {
      TOfficeConverter converter;
      QString pdf, error;
      if (!converter.ConvertToPdf(FreshCopy(i % 2), &pdf, &error) || !converter.LastUsedKit()) {
        state.SkipWithError("conversion failed");
        break;
      }
      if (i == 0) one = double(HelperRssKb());
      if (i == 49) fifty = double(HelperRssKb());
    }
    state.counters["rss_one_mb"] = one / 1024;
    state.counters["rss_fifty_mb"] = fifty / 1024;
    state.counters["rss_fifty_vs_one"] = one > 0 ? fifty / one : 0;
  }
}

void BM_PreviewFirstPage(benchmark::State& state) {
  THost host;
  for (auto _ : state) {
    state.PauseTiming();
    const QString file = FreshCopy(int(state.range(0)));
    state.ResumeTiming();
    if (!PreviewToFirstPage(host.Preview, file)) state.SkipWithError("preview failed");
  }
  state.SetLabel(LabelOf(int(state.range(0))));
}

// The same document downloaded again each time, to a path of its own.
void BM_PreviewCachedAgain(benchmark::State& state) {
  THost host;
  const QString file = FreshCopy(int(state.range(0)));
  if (!PreviewToFirstPage(host.Preview, file)) state.SkipWithError("first preview failed");
  for (auto _ : state) {
    state.PauseTiming();
    const QString again = Download(file);
    state.ResumeTiming();
    if (!PreviewToFirstPage(host.Preview, again)) state.SkipWithError("preview failed");
  }
  state.SetLabel(LabelOf(int(state.range(0))));
}

BENCHMARK(BM_SofficeAlone)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PreviewFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PreviewCachedAgain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ConverterKeptRunning)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();
BENCHMARK(BM_HelperMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir root;
  gRoot = &root;
  // Private registry and temporary folders; the library registered per user, as the demo does.
  for (const char* sub : {"config", "tmp"}) QDir().mkpath(root.path() + "/" + sub);
  qputenv("XDG_CONFIG_HOME", (root.path() + "/config").toUtf8());
  qputenv("TMPDIR", (root.path() + "/tmp").toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  SetComponentFolder(QFileInfo(QStringLiteral(QOV_LUMENO_PATH)).absolutePath());
  void* lumeno = dlopen(QOV_LUMENO_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!lumeno || FAILED(reinterpret_cast<TDllInstall>(dlsym(lumeno, "DllInstall"))(true, u"user"))) return 2;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
