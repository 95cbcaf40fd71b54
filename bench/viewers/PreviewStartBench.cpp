// The preview of a small picture (10 KB) through the preview host against the real stand-in over
// loopback: from the request (the host's caller protocol: a tab, the download ticket, the transfer)
// to the picture painted on the shown viewer page. The download session's own pause after the file
// server's login is counter fixed_wait_ms; everything else is rest_ms (goal: at most 500).
// total_ms = fixed_wait_ms + rest_ms; rest_max_ms is the slowest round's rest. The parts of the
// rest are given apart where they can be measured alone in the same round: ticket_ms (the web call
// that issues the download ticket) and transfer_rest_ms (the bare download of the same file to a
// plain receiver, without the pause).
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/viewers_preview_start_bench [--rounds=N]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "CommonIntf.h"
#include "QuorinCryptUit.h"
#include "SpaceUpload.h"
#include "StandinFixture.h"
#include "TransEvents.h"
#include "TransferWatch.h"
#include "UApiIntf.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "UnitReaderMain.h"
#include "ViewerStartup.h"
#include "iniconfig.h"
#include "uEntity.h"
#include "uManager.h"

namespace {

int g_rounds = 7;

using qovtest::Median;
using qovtest::RunUntil;

// A picture of about 10 KB: noise does not compress.
QByteArray SmallPicture() {
  QImage image(64, 48, QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, random.generate() | 0xff000000u);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

using Receiver = qovtest::TransferWatch;

// Notes the first paint of the picture viewer or anything inside it.
class PaintWatch : public QObject {
 public:
  bool painted = false;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && !painted)
      for (QObject* p = o; p; p = p->parent())
        if (p->objectName() == QLatin1String("PicForm")) painted = true;
    return false;
  }
};

struct Env : qovtest::TBenchSignIn {
  UploadData picture;
  qint64 pictureBytes = 0;
  QString work;

  Env() : TBenchSignIn(QOV_BENCH_STANDIN) {
    if (!error.isEmpty()) return;
    SetMsgBoxHook([this](const TMsgBoxCall& call) {
      error = call.Text;
      return DefaultMsgBoxAnswer(call);
    });
    work = root.path() + "/work";
    QDir().mkpath(work);
    const QByteArray bytes = SmallPicture();
    pictureBytes = bytes.size();
    picture = Store(QStringLiteral("小图.png"), bytes);
    if (picture.ID <= 0 && error.isEmpty()) error = QStringLiteral("the picture could not be stored");
  }
  ~Env() { SetMsgBoxHook({}); }

  UploadData Store(const QString& title, const QByteArray& bytes) {
    return qovtest::UploadToSpace(work, title, bytes, standin.FilePort(), &error);
  }
};

std::unique_ptr<Env> g_env;
Env& TheEnv() {
  if (!g_env) g_env = std::make_unique<Env>();
  return *g_env;
}

// The whole preview, as a window asks for it; the milliseconds until the picture is painted, or a
// negative value when it did not show.
double PreviewOnce(QTabWidget* tabs, const UploadData& record) {
  PaintWatch watch;
  qApp->installEventFilter(&watch);
  QElapsedTimer t;
  t.start();
  QString error;
  TFormReaderMain* host = OpenPreviewHost(tabs, record, &error);
  const bool shown =
      host && error.isEmpty() && RunUntil([&] {
        return host->FilePicForm && host->pg1->currentWidget() == host->tbMain && watch.painted;
      });
  const double ms = double(t.nsecsElapsed()) / 1e6;
  qApp->removeEventFilter(&watch);
  if (host) delete host->parentWidget();
  return shown ? ms : -1;
}

// The download alone to a plain receiver, into the same work folder.
double BareDownloadOnce(const UploadData& record) {
  QString folder;
  GetTempDir(folder);
  folder += QStringLiteral("Qov/");
  QDir().mkpath(folder);
  QString err, ticket, uid;
  if (!ResApi.PreDownloadResourceForPreview({record.ID}, err, ticket)) return -1;
  Receiver r;
  QElapsedTimer t;
  t.start();
  if (!TransDownloadFile(ticket, QStringLiteral("bare.png"), folder, "127.0.0.1", TheEnv().standin.FilePort(),
                         &r, &err, &uid))
    return -1;
  if (!RunUntil([&] { return r.finished || !r.error.isEmpty(); }) || !r.finished) return -1;
  const double ms = double(t.nsecsElapsed()) / 1e6;
  QFile::remove(folder + QStringLiteral("bare.png"));
  return ms;
}

double TicketOnce(const UploadData& record) {
  QString err, ticket;
  QElapsedTimer t;
  t.start();
  if (!ResApi.PreDownloadResourceForPreview({record.ID}, err, ticket)) return -1;
  return double(t.nsecsElapsed()) / 1e6;
}

void BM_SmallPicturePreview(benchmark::State& state) {
  Env& env = TheEnv();
  if (!env.error.isEmpty()) {
    state.SkipWithError(env.error.toStdString().c_str());
    return;
  }
  QTabWidget tabs;
  tabs.resize(900, 700);
  tabs.addTab(new QWidget, QStringLiteral("首页"));
  tabs.show();
  const double fixed = TransTiming().downloadLoginWaitMs;
  std::vector<double> rest, ticket, transfer;
  for (auto _ : state) {
    for (int i = 0; i < g_rounds; ++i) {
      const double total = PreviewOnce(&tabs, env.picture);
      const double tk = TicketOnce(env.picture);
      const double bare = BareDownloadOnce(env.picture);
      if (total < 0 || tk < 0 || bare < 0) {
        state.SkipWithError(env.error.isEmpty() ? "a preview did not show" : env.error.toStdString().c_str());
        return;
      }
      rest.push_back(total - fixed);
      ticket.push_back(tk);
      transfer.push_back(bare - fixed);
    }
  }
  state.counters["rounds"] = double(rest.size());
  state.counters["fixed_wait_ms"] = fixed;
  state.counters["rest_ms"] = Median(rest);
  state.counters["rest_max_ms"] = *std::max_element(rest.begin(), rest.end());
  state.counters["total_ms"] = fixed + Median(rest);
  state.counters["ticket_ms"] = Median(ticket);
  state.counters["transfer_rest_ms"] = Median(transfer);
  state.counters["bytes"] = double(env.pictureBytes);
}

}  // namespace

BENCHMARK(BM_SmallPicturePreview)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  for (int i = 1; i < argc; ++i) {
    const QByteArray a(argv[i]);
    if (a.startsWith("--rounds=")) {
      g_rounds = qMax(1, a.mid(9).toInt());
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      --i;
    }
  }
  PrepareViewersBeforeApplication();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_env.reset();
  return 0;
}
