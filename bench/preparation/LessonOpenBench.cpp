// Opening a 200-page lesson plan with 100 pictures through the lesson-plan editor's download path
// (the transfer from the file server, then the editor's completion: load, section list, and the
// window's first paint, which lays out what it shows), beside the same transfer followed by the
// rich-text layer's own load. Goal: counter ratio (editor path until the plan shows, over transfer
// plus load) at most 1.2. The layout of the rest of the document, which the editor does in steps
// after it shows, is counter rest_layout_ms, outside the ratio.
//
// The ticket here is one the file server accepts by itself (a process without the stand-in's
// ticket table), so the web call that issues it in the program is not part of either path.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <functional>

#include "FileServer.h"
#include "TRvDocument.h"
#include "TRvEditor.h"
#include "TransEvents.h"
#include "UnitFileUploading.h"
#include "UnitPreTaskInfoLesson_new.h"
#include "dmActionsAlpha.h"
#include "uManager.h"

namespace {

constexpr int kPages = 200, kPictures = 100, kSections = 20;

QByteArray Picture(int n) {
  QImage img(320, 200, QImage::Format_RGB32);
  img.fill(QColor::fromHsv((n * 37) % 360, 90, 240));
  QPainter p(&img);
  p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("图 %1").arg(n));
  p.end();
  QByteArray png;
  QBuffer b(&png);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return png;
}

// About forty lines a page, sections spread over the pages, a picture every other page.
QByteArray BigPlan() {
  TRvDocument doc;
  doc.Clear();
  const QString line = QStringLiteral("学生在数轴上表示有理数的加法，观察和的符号与绝对值的变化规律。");
  int picture = 0;
  for (int page = 0; page < kPages; ++page) {
    if (page % (kPages / kSections) == 0) doc.AppendSection(QStringLiteral("第%1节").arg(page / 10 + 1));
    QTextCursor c(doc.Doc());
    c.movePosition(QTextCursor::End);
    for (int l = 0; l < 40; ++l) {
      c.insertText(line);
      c.insertBlock();
    }
    if (page % 2 == 0 && picture < kPictures) {
      QString error;
      doc.InsertPicture(c, Picture(picture++), &error);
      c.insertBlock();
    }
  }
  return doc.SaveToBytes();
}

struct Env {
  QTemporaryDir dir;
  QThread serverThread;
  QObject* serverContext = nullptr;
  standin::FileServer* server = nullptr;
  QString work;
  qint64 bytes = 0;
  Env() {
    work = dir.path() + "/work/";
    QDir().mkpath(work);
    serverThread.start();
    serverContext = new QObject;
    serverContext->moveToThread(&serverThread);
    QMetaObject::invokeMethod(
        serverContext,
        [this] {
          server = new standin::FileServer(standin::FileServerConfig{dir.path() + "/data", 0});
          QString error;
          server->Start(&error);
        },
        Qt::BlockingQueuedConnection);
    const QByteArray plan = BigPlan();
    bytes = plan.size();
    QFile f(server->FilesDir() + "/PLAN");
    f.open(QIODevice::WriteOnly);
    f.write(plan);
  }
  ~Env() {
    QMetaObject::invokeMethod(
        serverContext, [this] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    delete serverContext;
  }
};

Env& TheEnv() {
  static Env env;
  return env;
}

class Receiver : public QObject {
 public:
  bool finished = false, failed = false;
  bool event(QEvent* e) override {
    if (e->type() != WM_TRANSFER_PROGRESS) return QObject::event(e);
    const auto* p = static_cast<TTransferProgressEvent*>(e);
    if (p->progress == TTransferProgressEvent::Finished) finished = true;
    if (p->progress == TTransferProgressEvent::Failed) failed = finished = true;
    return true;
  }
};

void RunUntil(const std::function<bool()>& done) {
  while (!done()) {
    QEventLoop loop;
    QTimer::singleShot(1, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

// One download of the plan into the work folder; false when it failed.
bool Download(Env& env, const QString& name) {
  QFile::remove(env.work + name);
  Receiver r;
  QString error, uid;
  if (!TransDownloadFile("PLAN", name, env.work, "127.0.0.1", env.server->Port(), &r, &error, &uid))
    return false;
  RunUntil([&] { return r.finished; });
  return !r.failed;
}

double g_layerMs = 0;

void BM_TransferAndLayerLoad(benchmark::State& state) {
  Env& env = TheEnv();
  qint64 elapsed = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    if (!Download(env, "layer.rvf")) {
      state.SkipWithError("download failed");
      return;
    }
    TRvDocument doc;
    QString error;
    if (!doc.LoadFromFile(env.work + "layer.rvf", &error)) {
      state.SkipWithError(error.toStdString().c_str());
      return;
    }
    elapsed += t.elapsed();
  }
  g_layerMs = double(elapsed) / double(qMax<int64_t>(1, state.iterations()));
  state.SetBytesProcessed(int64_t(state.iterations()) * env.bytes);
}

void BM_EditorDownloadPath(benchmark::State& state) {
  Env& env = TheEnv();
  TrvActionsResource actions;
  TfrmPreTaskInfoLesson_new editor;
  frmPreTaskInfoLesson_new = &editor;
  editor.resize(1200, 800);
  editor.show();
  QApplication::processEvents();
  qint64 elapsed = 0, transferMs = 0, completionMs = 0, paintMs = 0, restLayoutMs = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    if (!Download(env, "editor.rvf")) {
      state.SkipWithError("download failed");
      return;
    }
    // The transfer window's completion tells the editor, which loads, lays out and lists.
    frmFileUploading = new TfrmFileUploading;
    frmFileUploading->OptType = uVars::DOWNLOAD;
    // The editor takes a completion only from a transfer box it started itself.
    frmFileUploading->CallHandle = &editor;
    const qint64 transfer = t.elapsed();
    TTransferDoneEvent done(0, env.work + "editor.rvf");
    QApplication::sendEvent(&editor, &done);
    const qint64 completion = t.elapsed();
    QApplication::processEvents();
    const qint64 shown = t.elapsed();
    elapsed += shown;
    transferMs += transfer;
    completionMs += completion - transfer;
    paintMs += shown - completion;
    // The rest of the layout at once, so that none of it runs into the next open.
    editor.RichViewEdit1->document()->documentLayout()->documentSize();
    restLayoutMs += t.elapsed() - shown;
    if (editor.lstIndex->count() != kSections || editor.LoadFailed) {
      state.SkipWithError("the plan did not open");
      return;
    }
  }
  frmPreTaskInfoLesson_new.clear();
  const double perOpen = double(elapsed) / double(qMax<int64_t>(1, state.iterations()));
  state.SetBytesProcessed(int64_t(state.iterations()) * env.bytes);
  if (g_layerMs > 0) state.counters["ratio"] = perOpen / g_layerMs;
  const double n = double(qMax<int64_t>(1, state.iterations()));
  state.counters["transfer_ms"] = double(transferMs) / n;
  state.counters["completion_ms"] = double(completionMs) / n;
  state.counters["paint_ms"] = double(paintMs) / n;
  state.counters["rest_layout_ms"] = double(restLayoutMs) / n;
}

}  // namespace

BENCHMARK(BM_TransferAndLayerLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EditorDownloadPath)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
