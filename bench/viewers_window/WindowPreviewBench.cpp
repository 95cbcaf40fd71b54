// The preview host in a real window against the real stand-in: the X11 platform on an X server of
// the benchmark's own (Xvfb) with openbox beside it and OpenGL rendered in software, as on a school
// computer without a graphics driver. The program starts the server and the window manager and
// runs itself again as their client.
//
// BM_DownloadAfterOfficePreview: a 2.6 MB file downloaded into a tab of a window in which an Office
// presentation has just been shown, beside the same download in a fresh window, each from the
// request to the completion reaching the window (both with the download session's fixed pause
// after the file server's login). after_vs_fresh is the median ratio (goal: at most 1.2);
// longest_stall_ms the longest time the window's thread went without handling a posted event during
// the download after the presentation (goal: at most 50), found by a thread that posts an event
// every 5 ms.
// BM_SmallPictureDoubleClick: a 10 KB picture from the double click on its item, given through the
// X server, to the picture viewer painted. rest_ms is the time beyond the fixed pause (goal: at
// most 500).
// BM_DocumentWarmConverter: a document with the converter already running and warm (a document of
// each kind shown first), from the completion of its download reaching the window to its first page
// painted (goal: at most 500); each a document not converted before. window_share_ms is the part
// from the preview's success (converted, its PDF opened) to that paint.
//
// Run: build/bench/viewers_window_bench [--rounds=N]
#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QProcess>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <dlfcn.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "CreateComponent.h"
#include "NoisePicture.h"
#include "PrivateXvfb.h"
#include "QuorinCryptUit.h"
#include "SpaceUpload.h"
#include "StallProbe.h"
#include "StandinFixture.h"
#include "TransEvents.h"
#include "UApiIntf.h"
#include "UnitFunctionsUi.h"
#include "UnitReaderMain.h"
#include "ViewerStartup.h"
#include "X11Input.h"
#include "iniconfig.h"
#include "uEntity.h"
#include "uOfficeReader.h"

namespace {

int g_rounds = 3;
constexpr char kChildVariable[] = "QOV_WINDOW_BENCH_CHILD";

using qovtest::Median;

// Runs the event loop until done() holds; false after two minutes (a hang, not a figure).
bool RunUntil(const std::function<bool()>& done) {
  return qovtest::RunUntil(done, 120000);
}

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The moment the download's completion reaches its window (before the viewer opens the file).
class TCompletionWatch : public QObject {
 public:
  QElapsedTimer clock;
  double atMs = -1;
  qovtest::TStallProbe* probe = nullptr;
  TCompletionWatch() { clock.start(); }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == WM_TRANSFER_PROGRESS && atMs < 0 &&
        static_cast<TTransferProgressEvent*>(e)->progress == TTransferProgressEvent::Finished) {
      atMs = double(clock.nsecsElapsed()) / 1e6;
      if (probe) probe->Stop();
    }
    return false;
  }
};

// The first paint of the picture viewer or anything inside it.
class TPaintWatch : public QObject {
 public:
  QElapsedTimer clock;
  double atMs = -1;
  TPaintWatch() { clock.start(); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && atMs < 0)
      for (QObject* p = o; p; p = p->parent())
        if (p->objectName() == QLatin1String("PicForm")) atMs = double(clock.nsecsElapsed()) / 1e6;
    return false;
  }
};

// A window that shows resources in tabs, with a list of them to double-click.
struct TViewerWindow {
  QWidget window;
  QTreeWidget* tree = nullptr;
  QTabWidget* tabs = nullptr;

  TViewerWindow() {
    window.setWindowTitle(QStringLiteral("资源预览"));
    auto* layout = new QHBoxLayout(&window);
    tree = new QTreeWidget(&window);
    tree->setHeaderHidden(true);
    tree->setFixedWidth(240);
    tabs = new QTabWidget(&window);
    tabs->addTab(new QWidget, QStringLiteral("首页"));
    layout->addWidget(tree);
    layout->addWidget(tabs, 1);
    window.resize(1280, 860);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) qWarning("the window was not exposed");
    window.activateWindow();
    RunUntil([&] { return window.isActiveWindow(); });
  }
};

struct TEnv : qovtest::TBenchSignIn {
  UploadData large, small, presentation;
  QList<UploadData> warmUp, documents;

  TEnv() : TBenchSignIn(QOV_BENCH_STANDIN) {
    if (!error.isEmpty()) return;
    SetMsgBoxHook([this](const TMsgBoxCall& call) {
      error = call.Text;
      return DefaultMsgBoxAnswer(call);
    });
    const QString work = root.path() + "/work";
    const auto store = [&](const QString& title, const QByteArray& bytes) {
      return bytes.isEmpty() ? UploadData{}
                             : qovtest::UploadToSpace(work, title, bytes, standin.FilePort(), &error);
    };
    large = store(QStringLiteral("复古.png"), qovtest::NoisePng(1000, 880));
    small = store(QStringLiteral("小图.png"), qovtest::NoisePng(58, 58));
    const QString demo = QStringLiteral(QOV_BENCH_DEMO_DIR "/");
    const QString office = QStringLiteral(QOV_BENCH_OFFICE_DIR "/");
    presentation = store(QStringLiteral("有理数的加法.ppt"), FileBytes(demo + "addition.ppt"));
    // One document of each kind converted before the measured ones (the converter loads the import
    // filter of a kind at its first document of that kind), then documents not converted before.
    for (const auto& [title, path] :
         {std::pair{"三角形.doc", demo + "triangles.doc"}, std::pair{"教案二.docx", office + "lesson.docx"}})
      warmUp << store(QString::fromUtf8(title), FileBytes(path));
    for (const auto& [title, path] :
         {std::pair{"教案.doc", demo + "lesson-plan.doc"},
          std::pair{"课堂练习.docx", demo + "class-exercises.docx"},
          std::pair{"练习.docx", demo + "exercises.docx"}, std::pair{"十页.docx", office + "ten-pages.docx"},
          std::pair{"物理复习.ppt", demo + "physics-review.ppt"}})
      documents << store(QString::fromUtf8(title), FileBytes(path));
    for (const UploadData& d : QList<UploadData>{large, small, presentation} + warmUp + documents)
      if (d.ID <= 0 && error.isEmpty()) error = QStringLiteral("a file could not be stored");
  }
  ~TEnv() { SetMsgBoxHook({}); }
};

std::unique_ptr<TEnv> g_env;
TEnv& Env() {
  if (!g_env) g_env = std::make_unique<TEnv>();
  return *g_env;
}

// The milliseconds from the request to the completion reaching the window; negative on failure.
double DownloadOnce(TViewerWindow& w, const UploadData& record, qovtest::TStallProbe* probe) {
  TCompletionWatch watch;
  watch.probe = probe;
  if (probe) probe->Start();
  QString error;
  TFormReaderMain* host = OpenPreviewHost(w.tabs, record, &error);
  if (!host || !error.isEmpty()) return -1;
  host->installEventFilter(&watch);
  const bool done = RunUntil([&] { return watch.atMs >= 0 || host->isclose; }) && watch.atMs >= 0;
  if (probe) probe->Stop();
  RunUntil([&] { return host->isclose; });
  host->removeEventFilter(&watch);
  return done ? watch.atMs : -1;
}

// An Office document shown to its first page: the milliseconds from the completion of its
// download reaching the window to that paint, and in *afterPreview those from the preview's
// success (the document converted and its PDF opened) to that paint; negative on failure.
double DocumentOnce(TViewerWindow& w, const UploadData& record, double* afterPreview = nullptr) {
  TCompletionWatch watch;
  QString error;
  TFormReaderMain* host = OpenPreviewHost(w.tabs, record, &error);
  if (!host || !error.isEmpty()) return -1;
  host->installEventFilter(&watch);
  double previewedAt = -1;
  QMetaObject::Connection previewed;
  bool shown = false;
  RunUntil([&] {
    if (!previewed)
      if (auto* reader = host->findChild<TOfficeReader*>())
        previewed = QObject::connect(reader, &TOfficeReader::PreviewFinished, reader,
                                     [&](bool) { previewedAt = double(watch.clock.nsecsElapsed()) / 1e6; });
    auto* view = host->findChild<QAbstractScrollArea*>(QStringLiteral("LumenoPdfView"));
    shown = view && view->isVisible() && view->property("firstPageShown").toBool();
    return shown || !Env().error.isEmpty();
  });
  const double at = double(watch.clock.nsecsElapsed()) / 1e6;
  QObject::disconnect(previewed);
  host->removeEventFilter(&watch);
  if (afterPreview) *afterPreview = previewedAt >= 0 ? at - previewedAt : -1;
  return shown && watch.atMs >= 0 ? at - watch.atMs : -1;
}

void Skip(benchmark::State& state, const char* why) {
  const std::string text = Env().error.isEmpty() ? why : Env().error.toStdString();
  state.SkipWithError(text.c_str());
}

void BM_DownloadAfterOfficePreview(benchmark::State& state) {
  TEnv& env = Env();
  if (!env.error.isEmpty()) return Skip(state, "");
  std::vector<double> fresh, after, ratio, stall;
  for (auto _ : state) {
    for (int i = 0; i < g_rounds; ++i) {
      double f, a;
      {
        TViewerWindow w;
        f = DownloadOnce(w, env.large, nullptr);
      }
      qovtest::TStallProbe probe;
      {
        TViewerWindow w;
        if (DocumentOnce(w, env.presentation) < 0) return Skip(state, "the presentation did not show");
        a = DownloadOnce(w, env.large, &probe);
      }
      if (f < 0 || a < 0) return Skip(state, "a download did not finish");
      fresh.push_back(f);
      after.push_back(a);
      ratio.push_back(a / f);
      stall.push_back(probe.LongestMs());
    }
  }
  state.counters["rounds"] = double(fresh.size());
  state.counters["fresh_ms"] = Median(fresh);
  state.counters["after_office_ms"] = Median(after);
  state.counters["after_vs_fresh"] = Median(ratio);
  state.counters["after_vs_fresh_max"] = *std::max_element(ratio.begin(), ratio.end());
  state.counters["longest_stall_ms"] = *std::max_element(stall.begin(), stall.end());
  state.counters["fixed_wait_ms"] = TransTiming().downloadLoginWaitMs;
}

void BM_SmallPictureDoubleClick(benchmark::State& state) {
  TEnv& env = Env();
  if (!env.error.isEmpty()) return Skip(state, "");
  TX11Input input;
  if (!input.ThroughServer()) return Skip(state, "no X server input (XTest)");
  std::vector<double> total;
  for (auto _ : state) {
    for (int i = 0; i < g_rounds + 2; ++i) {
      TViewerWindow w;
      auto* item = new QTreeWidgetItem(w.tree, {env.small.Title});
      TFormReaderMain* host = nullptr;
      QObject::connect(w.tree, &QTreeWidget::itemDoubleClicked, w.tabs, [&](QTreeWidgetItem*) {
        QString error;
        host = OpenPreviewHost(w.tabs, env.small, &error);
      });
      const QPoint at = w.tree->visualItemRect(item).center();
      TPaintWatch watch;
      qApp->installEventFilter(&watch);
      watch.clock.restart();
      input.Click(w.tree->viewport(), at);
      input.Click(w.tree->viewport(), at);
      const bool shown = RunUntil([&] {
        return watch.atMs >= 0 || (host && host->isclose && !host->FilePicForm) || !env.error.isEmpty();
      });
      qApp->removeEventFilter(&watch);
      if (!shown || watch.atMs < 0) return Skip(state, "the picture did not show");
      total.push_back(watch.atMs);
    }
  }
  const double fixed = TransTiming().downloadLoginWaitMs;
  state.counters["rounds"] = double(total.size());
  state.counters["fixed_wait_ms"] = fixed;
  state.counters["total_ms"] = Median(total);
  state.counters["rest_ms"] = Median(total) - fixed;
  state.counters["rest_max_ms"] = *std::max_element(total.begin(), total.end()) - fixed;
}

void BM_DocumentWarmConverter(benchmark::State& state) {
  TEnv& env = Env();
  if (!env.error.isEmpty()) return Skip(state, "");
  std::vector<double> shown, painting;
  for (auto _ : state) {
    TViewerWindow w;
    // The converter started and warm for each kind.
    for (const UploadData& d : QList<UploadData>{env.presentation} + env.warmUp)
      if (DocumentOnce(w, d) < 0) return Skip(state, "a document to warm the converter did not show");
    for (const UploadData& d : env.documents) {
      double after = -1;
      const double ms = DocumentOnce(w, d, &after);
      if (ms < 0 || after < 0) return Skip(state, "a document did not show");
      shown.push_back(ms);
      painting.push_back(after);
    }
  }
  state.counters["documents"] = double(shown.size());
  state.counters["to_first_page_ms"] = Median(shown);
  state.counters["to_first_page_max_ms"] = *std::max_element(shown.begin(), shown.end());
  // The window's own share: from the converted document opened to its first page painted.
  state.counters["window_share_ms"] = Median(painting);
  state.counters["window_share_max_ms"] = *std::max_element(painting.begin(), painting.end());
}

}  // namespace

BENCHMARK(BM_DownloadAfterOfficePreview)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallPictureDoubleClick)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DocumentWarmConverter)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

// The parent: an X server and a window manager of its own, then this program again as their client.
int RunOnPrivateDisplay(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TPrivateXvfb x;
  if (!x.Installed() || !x.Start(QStringLiteral("1600x1000x24"))) {
    fprintf(stderr, "Xvfb: %s\n", qUtf8Printable(x.Failure()));
    return 2;
  }
  TPrivateWindowManager manager;
  if (!manager.Start(x.Display())) {
    fprintf(stderr, "%s\n", qUtf8Printable(manager.Failure()));
    return 2;
  }
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("DISPLAY"), x.Display());
  env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
  env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
  env.remove(QStringLiteral("QT_WIDGETS_RHI"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedChannels);
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  child.start(QCoreApplication::applicationFilePath(), args);
  if (!child.waitForStarted() || !child.waitForFinished(-1)) return 2;
  return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 3;
}

using TDllInstall = HRESULT (*)(bool, const char16_t*);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const QByteArray a(argv[i]);
    if (a.startsWith("--rounds=")) g_rounds = qMax(1, a.mid(9).toInt());
  }
  if (!qEnvironmentVariableIsSet(kChildVariable)) return RunOnPrivateDisplay(argc, argv);
  for (int i = 1; i < argc; ++i)
    if (QByteArray(argv[i]).startsWith("--rounds=")) {
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      --i;
    }
  // Private registry, data and temporary folders; the preview library registered per user.
  QTemporaryDir root;
  for (const char* sub : {"config", "data", "cache", "runtime", "tmp"})
    QDir().mkpath(root.path() + "/" + sub);
  QFile::setPermissions(root.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_CONFIG_HOME", (root.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (root.path() + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (root.path() + "/cache").toUtf8());
  qputenv("XDG_RUNTIME_DIR", (root.path() + "/runtime").toUtf8());
  qputenv("TMPDIR", (root.path() + "/tmp").toUtf8());
  if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
  PrepareViewersBeforeApplication();
  QApplication app(argc, argv);
  SetComponentFolder(QFileInfo(QStringLiteral(QOV_BENCH_LUMENO)).absolutePath());
  void* lumeno = LoadComponentLibrary(QStringLiteral(QOV_BENCH_LUMENO));
  if (!lumeno || FAILED(reinterpret_cast<TDllInstall>(dlsym(lumeno, "DllInstall"))(true, u"user"))) return 2;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_env.reset();
  return 0;
}
