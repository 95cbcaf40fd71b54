// From Preview of a ten-page DOCX and a ten-slide PPTX to the first page painted, beside soffice
// converting the same file alone (goal: at most 1.2 times as long); and a second preview of the same
// file, whose converted copy is cached, beside the first (goal: at most a tenth).
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/preview_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <dlfcn.h>

#include <memory>

#include "ComponentRegistry.h"
#include "CreateComponent.h"
#include "LumenoLib_TLB.h"

namespace {

QTemporaryDir* gRoot = nullptr;
int gCopies = 0;

const char* FixtureOf(int kind) {
  return kind == 0 ? "ten-pages.docx" : "ten-slides.pptx";
}

// A fresh copy: a new path, so nothing is cached for it.
QString FreshCopy(int kind) {
  const QString src = QStringLiteral(QOV_OFFICE_FIXTURES "/") + QLatin1String(FixtureOf(kind));
  const QString dst = gRoot->path() + QStringLiteral("/copy%1.").arg(++gCopies) + QFileInfo(src).suffix();
  QFile::copy(src, dst);
  return dst;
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

void BM_SofficeAlone(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const QString file = FreshCopy(int(state.range(0)));
    QTemporaryDir work(gRoot->path() + "/alone-XXXXXX");
    state.ResumeTiming();
    QProcess p;
    p.start(QStringLiteral("soffice"),
            {"--headless", "--norestore", "--nolockcheck",
             "-env:UserInstallation=" + QUrl::fromLocalFile(work.path() + "/profile").toString(),
             "--convert-to", "pdf", "--outdir", work.path() + "/out", file});
    p.waitForFinished(120000);
    if (p.exitCode() != 0) state.SkipWithError("soffice failed");
  }
  state.SetLabel(FixtureOf(int(state.range(0))));
}

void BM_PreviewFirstPage(benchmark::State& state) {
  THost host;
  for (auto _ : state) {
    state.PauseTiming();
    const QString file = FreshCopy(int(state.range(0)));
    state.ResumeTiming();
    if (!PreviewToFirstPage(host.Preview, file)) state.SkipWithError("preview failed");
  }
  state.SetLabel(FixtureOf(int(state.range(0))));
}

void BM_PreviewCachedAgain(benchmark::State& state) {
  THost host;
  const QString file = FreshCopy(int(state.range(0)));
  if (!PreviewToFirstPage(host.Preview, file)) state.SkipWithError("first preview failed");
  for (auto _ : state)
    if (!PreviewToFirstPage(host.Preview, file)) state.SkipWithError("preview failed");
  state.SetLabel(FixtureOf(int(state.range(0))));
}

BENCHMARK(BM_SofficeAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PreviewFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PreviewCachedAgain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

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
