// libFuzzer target: the stand-in's HTTP side as the program serves it (cpp-httplib's request
// parser, the controls under "/__standin/", the dispatcher that deciphers, parses and routes, and
// every operation's handler) over a real loopback connection to an in-process server with the
// demo data. The first byte picks the shape of the request:
//   0: the remaining bytes are written to the socket as they are (the request parser);
//   1: an operation: the next byte picks its path, the one after whether the login key of a
//      signed-in teacher goes along; the rest is the plain body, enciphered as the client does;
//   2: a control: the next byte picks its path; the rest is its plain JSON body.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>

#include "ApiServer.h"
#include "QovKeys.h"
#include "Standin.h"
#include "StoreTickets.h"
#include "ZCryptLoader.h"

namespace {

const char* const kControls[] = {"/__standin/fault",     "/__standin/last",        "/__standin/startup",
                                 "/__standin/ssoresult", "/__standin/addaccounts", "/__standin/addpackages",
                                 "/__standin/upgrade",   "/__standin/previewdemo"};

struct TWorld {
  int argc = 1;
  char name[8] = "fuzz";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
  QTemporaryDir dir;
  TQovKeys keys;
  standin::TStore store;
  std::unique_ptr<standin::TStoreTickets> tickets;
  std::unique_ptr<standin::TContext> ctx;
  std::unique_ptr<standin::TApiServer> api;
  httplib::Server server;
  std::thread listener;
  int port = 0;
  QStringList paths;
  QString loginKey;

  TWorld() {
    QString error;
    if (!zcrypt::Load(QStringLiteral(QOV_FUZZ_LIBAV), &error)) std::abort();
    keys = MakeFreshKeys();
    SetQovKeys(keys);
    bool created = false;
    if (!store.Open(dir.filePath(QStringLiteral("standin.db")), &created, &error)) std::abort();
    standin::TStoreTickets::CreateSchema(store);
    tickets = std::make_unique<standin::TStoreTickets>(store);
    standin::SetTickets(tickets.get());
    ctx = std::make_unique<standin::TContext>(standin::TContext{store, keys});
    for (const auto& f : standin::Families())
      if (f.schema) f.schema(store);
    store.Transaction([&] {
      for (const auto& f : standin::Families())
        if (f.demo) f.demo(*ctx);
      return true;
    });
    standin::TRouter router;
    for (const auto& f : standin::Families())
      if (f.routes) f.routes(router);
    paths = router.Paths();
    std::sort(paths.begin(), paths.end());
    api = std::make_unique<standin::TApiServer>(*ctx, dir.path(), keys.DefaultKey.toLatin1(),
                                                standin::TApiServerHooks{});
    api->Install(server);
    server.set_read_timeout(1, 0);
    server.set_keep_alive_max_count(1);
    port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) std::abort();
    listener = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    loginKey = standin::OpenSession(101);
  }
  ~TWorld() {
    api->Faults().Shutdown();
    server.stop();
    listener.join();
    standin::SetTickets(nullptr);
  }
};

// One exchange: the bytes go out, the write side is closed, and whatever comes back is read
// until the server closes (or three quiet seconds pass).
void Exchange(int port, const std::string& bytes) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) std::abort();
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::abort();
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += size_t(n);
  }
  ::shutdown(fd, SHUT_WR);
  char buffer[16384];
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, 3000) > 0) {
    if (::recv(fd, buffer, sizeof buffer, 0) <= 0) break;
  }
  ::close(fd);
}

std::string Post(const QString& path, const QByteArray& body, const QString& identity, const char* type) {
  std::string r = "POST " + path.toStdString() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  r += std::string("Content-Type: ") + type + "\r\n";
  if (!identity.isEmpty()) r += "Identity: " + identity.toStdString() + "\r\n";
  r += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  r.append(body.constData(), size_t(body.size()));
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TWorld world;
  if (size == 0) return 0;
  const char* rest = reinterpret_cast<const char*>(data + 1);
  const size_t restSize = size - 1;
  switch (data[0] % 3) {
    case 0:
      Exchange(world.port, std::string(rest, restSize));
      break;
    case 1: {
      if (restSize < 2 || world.paths.isEmpty()) break;
      const QString& path = world.paths[data[1] % world.paths.size()];
      const QByteArray plain(rest + 2, qsizetype(restSize - 2));
      int rc = 0;
      const QByteArray body = zcrypt::Encipher(plain, world.keys.DefaultKey.toLatin1(), &rc);
      if (rc != zcrypt::kOk) break;
      Exchange(world.port,
               Post(path, body, (data[2] & 1) ? world.loginKey : QString(), "application/x-deflate"));
      break;
    }
    default: {
      if (restSize < 1) break;
      const QString path = QLatin1String(kControls[data[1] % std::size(kControls)]);
      Exchange(world.port,
               Post(path, QByteArray(rest + 1, qsizetype(restSize - 1)), QString(), "application/json"));
      break;
    }
  }
  // A fault set by one input never holds back the next one.
  world.api->Faults().ClearAll();
  return 0;
}
