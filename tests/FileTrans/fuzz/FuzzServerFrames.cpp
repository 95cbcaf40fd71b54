// libFuzzer target: the stand-in file server's frame handlers (login, upload, replacement, range
// and copy) behind its cutter, in-process. The input is a run of frames as the client would send
// them (see SealedFrames.h); the server's answers are read and dropped. Each input reaches the
// server through one end of a fresh socket pair, which the server serves as it serves an accepted
// connection: the same session, reads and writes, without a TCP handshake and a port per input.
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "../../common/FuzzHarness.h"
#include "FileServer.h"
#include "SealedFrames.h"

namespace {

struct TWorld {
  int argc = 1;
  char name[8] = "fuzz";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
  std::unique_ptr<QTemporaryDir> dir = FuzzScratchFolder();
  std::unique_ptr<standin::FileServer> server;
  TWorld() {
    server = std::make_unique<standin::FileServer>(standin::FileServerConfig{dir->path(), 0});
    QString error;
    if (!server->Start(&error)) FuzzHarnessFault("the file server does not start");
  }
  // Every input finds the same stored files: only "seed", for the downloads, replacements and
  // copies of its ticket. What an earlier input uploaded, copied or left half sent goes first: an
  // upload resumes from a ".part" it finds, so a leftover would make a run depend on the inputs
  // before it (a crash its own input does not repeat), and millions of inputs would pile up files.
  // Most inputs store nothing, so the folder is read first and put right only where it differs:
  // an entry besides "seed", or a "seed" that is not the one written here. The server changes a
  // stored file only by renaming a finished ".part" over it, which gives it another inode.
  // False when the folder cannot be put right (the input is then skipped).
  bool Reset() {
    if (!files) {
      QDir().mkpath(server->FilesDir());
      files = ::opendir(QFile::encodeName(server->FilesDir()).constData());
      if (!files) return false;
    }
    // Unlinking while reading may skip an entry: read again until a pass finds nothing to remove.
    for (bool strays = true; strays;) {
      strays = false;
      ::rewinddir(files);
      while (const dirent* e = ::readdir(files)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0 ||
            std::strcmp(e->d_name, "seed") == 0)
          continue;
        strays = true;
        if (::unlinkat(::dirfd(files), e->d_name, 0) == 0) continue;
        if (errno != EISDIR ||
            !QDir(server->FilesDir() + QLatin1Char('/') + QFile::decodeName(e->d_name)).removeRecursively())
          return false;
      }
    }
    struct stat st {};
    if (::fstatat(::dirfd(files), "seed", &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_ino == seedInode &&
        st.st_size == kSeedSize)
      return true;
    ::unlinkat(::dirfd(files), "seed", 0);
    const int fd = ::openat(::dirfd(files), "seed", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const QByteArray bytes(kSeedSize, 's');
    const bool written =
        ::write(fd, bytes.constData(), size_t(bytes.size())) == kSeedSize && ::fstat(fd, &st) == 0;
    ::close(fd);
    seedInode = written ? st.st_ino : 0;
    return written;
  }
  ~TWorld() {
    if (files) ::closedir(files);
  }
  static constexpr qsizetype kSeedSize = 4096;
  DIR* files = nullptr;
  ino_t seedInode = 0;
};

// The client's end of the pair: closed on every way out.
struct TClientEnd {
  int fd = -1;
  ~TClientEnd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TWorld world;
  if (!world.Reset()) {
    FuzzSkipInput("the stored files cannot be reset");
    return 0;
  }
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) {
    FuzzSkipInput("no socket pair");
    return 0;
  }
  TClientEnd client{pair[1]};
  QPointer<QTcpSocket> served = new QTcpSocket;
  if (!served->setSocketDescriptor(pair[0])) {
    ::close(pair[0]);
    delete served.data();
    FuzzSkipInput("the server's end of the socket pair cannot be taken over");
    return 0;
  }
  world.server->Serve(served);

  const QByteArray stream = SealedStream(data, size);
  qsizetype sent = 0;
  char buffer[65536];
  // The server runs on this thread: turn its loop while the input goes in and the answers come
  // out, until it has closed or has nothing more to do.
  int quiet = 0;
  QElapsedTimer clock;
  clock.start();
  while (quiet < 3 && clock.elapsed() < 2000) {
    bool moved = false;
    if (sent < stream.size()) {
      const ssize_t n =
          ::send(client.fd, stream.constData() + sent, size_t(stream.size() - sent), MSG_NOSIGNAL);
      if (n > 0) {
        sent += n;
        moved = true;
      } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        sent = stream.size();  // the server has gone: what is left has no one to read it
      }
    }
    QCoreApplication::processEvents();
    ssize_t got;
    while ((got = ::recv(client.fd, buffer, sizeof buffer, 0)) > 0) moved = true;
    if (got == 0) break;  // the server ended the session
    const bool busy = served && (served->bytesToWrite() > 0 || served->bytesAvailable() > 0);
    quiet = moved || busy || sent < stream.size() ? 0 : quiet + 1;
  }
  // Ending the input ends its session as a client that goes away would.
  ::close(client.fd);
  client.fd = -1;
  QCoreApplication::processEvents();
  delete served.data();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
