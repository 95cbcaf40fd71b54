// libFuzzer target: the stand-in file server's frame handlers (login, upload, replacement, range
// and copy) behind its cutter, over a real loopback connection to an in-process server. The input
// is a run of frames as the client would send them (see SealedFrames.h); the server's answers are
// read and dropped.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FileServer.h"
#include "SealedFrames.h"

namespace {

struct TWorld {
  int argc = 1;
  char name[8] = "fuzz";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
  QTemporaryDir dir;
  std::unique_ptr<standin::FileServer> server;
  TWorld() {
    server = std::make_unique<standin::FileServer>(standin::FileServerConfig{dir.path(), 0});
    QString error;
    if (!server->Start(&error)) std::abort();
  }
  // A stored file for the downloads, replacements and copies of the ticket "seed".
  void Reseed() {
    QDir().mkpath(server->FilesDir());
    QFile f(server->FilesDir() + QStringLiteral("/seed"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(QByteArray(4096, 's'));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TWorld world;
  world.Reseed();
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, world.server->Port());
  if (!socket.waitForConnected(5000)) std::abort();
  socket.write(SealedStream(data, size));
  // The server runs on this thread: turn the loop until it has answered all it will, or closed.
  int quiet = 0;
  QElapsedTimer clock;
  clock.start();
  while (socket.state() == QAbstractSocket::ConnectedState && quiet < 20 && clock.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    quiet = socket.bytesAvailable() || socket.bytesToWrite() ? 0 : quiet + 1;
    socket.readAll();
  }
  socket.abort();
  QCoreApplication::processEvents();
  return 0;
}
