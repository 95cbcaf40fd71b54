// libFuzzer target: the client's frame handlers of download, upload, replacement and copy after
// the frame cutter. The first byte chooses the session; the rest is a run of frames, each one
// command byte, a 16-bit little-endian body length and the body (a document as the server sent
// it). The target seals each with its digest, so the fuzzer's bytes get past the digest check;
// the real cutter then reads the stream and the session handles its frames as its reader does.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "../../common/FuzzHarness.h"
#include "../SessionProbe.h"
#include "SealedFrames.h"

namespace {

struct TWorld {
  int argc = 1;
  char name[8] = "fuzz";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
  std::unique_ptr<QTemporaryDir> dir = FuzzScratchFolder();
  TWorld() {
    // Nothing waits: a download asks for its size at once, and no upload pump starts.
    TransTimingsForTest().downloadLoginWaitMs = 0;
    TransTimingsForTest().pumpStartMs = 3600 * 1000;
    QFile f(dir->filePath(QStringLiteral("up.bin")));
    if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(300, 'u')) != 300)
      FuzzHarnessFault("the upload's source file cannot be written");
  }
};

template <class Session, class... Args>
void Run(TSource& job, const uint8_t* data, size_t size, Args... args) {
  auto* probe = new TSessionProbe<Session>(&job, 1, args...);
  QPointer<QObject> alive(probe);
  probe->HandleConnected();
  TFrameCutter cutter;
  cutter.Append(SealedStream(data, size));
  TTransFrame frame;
  TBSONDocument doc;
  QString error;
  while (alive && !probe->Released() && cutter.Next(&frame, &doc, &error) == TFrameCutter::Result::Frame) {
    probe->HandleFrame(frame, doc);
    if (alive && !probe->Released()) probe->HandleReadDone();
    QCoreApplication::processEvents();
  }
  if (alive) probe->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TWorld world;
  if (size == 0) return 0;
  auto job = std::make_unique<TSource>();
  job->sFilePath = world.dir->path();
  job->sUid = QStringLiteral("fuzz-uid");
  const int kind = data[0] % 4;
  job->sFileName = kind == 1 || kind == 2 ? QStringLiteral("up.bin") : QStringLiteral("down.bin");
  job->InitSourceThread(1, 0, kind == 1 || kind == 2 ? 300 : 0, 0);
  switch (kind) {
    case 0:
      Run<TSourceDownload>(*job, data + 1, size - 1);
      break;
    case 1:
      Run<TSourceUpload>(*job, data + 1, size - 1, false);
      break;
    case 2:
      Run<TSourceUpload>(*job, data + 1, size - 1, true);
      break;
    default:
      Run<TSourceCopyFile>(*job, data + 1, size - 1);
      break;
  }
  job.reset();
  QFile::remove(world.dir->filePath(QStringLiteral("down.bin")));
  QFile::remove(world.dir->filePath(QStringLiteral("down.bin.tmp")));
  return 0;
}
