// libFuzzer target: the stand-in's HTTP side over real loopback connections to an in-process
// server with the demo data: what standin_http_fuzz feeds in memory, here through the server's
// accept loop, its socket reads with their time-outs and its worker threads. The shapes of the
// input are those of StandinHttpWorld.h; one connection carries one request.
//
// Connections end by reset, not by the usual exchange of closes: the side that closes first keeps
// its end in TIME_WAIT for a minute, and at a thousand connections a second a long campaign would
// take every local port of the machine. So the client never closes first (it sends its request and
// waits), the server closes after its one request, and both ends close with a zero linger (the
// server's sockets inherit it from its listening socket): the server's close resets the connection
// and nothing is left behind on either side. A request cut short ends at the server's read
// time-out, which is short here because the whole request is in the socket before it reads.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "StandinHttpWorld.h"

namespace {

void SetZeroLinger(socket_t fd) {
  const linger off{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
}

struct TTarget {
  httplib::Server server;
  standinfuzz::TWorld world{server};
  std::thread listener;
  int port = 0;

  TTarget() {
    server.set_read_timeout(0, 50 * 1000);
    server.set_keep_alive_max_count(1);
    server.set_socket_options([](socket_t fd) {
      const int yes = 1;
      ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      SetZeroLinger(fd);
    });
    port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) FuzzHarnessFault("the HTTP server cannot listen on loopback");
    listener = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~TTarget() {
    world.api->Faults().Shutdown();
    server.stop();
    listener.join();
  }
};

// A connected client socket, or -1 after a few tries a little apart (the listener's backlog may be
// full for a moment on a busy machine).
int Connect(int port) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    ::close(fd);
  }
  return -1;
}

// One exchange: the bytes go out and whatever comes back is read until the server ends the
// connection (or three quiet seconds pass).
void Exchange(int port, const std::string& bytes) {
  const int fd = Connect(port);
  if (fd < 0) {
    FuzzSkipInput("no connection to the HTTP server");
    return;
  }
  SetZeroLinger(fd);
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += size_t(n);
  }
  char buffer[16384];
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, 3000) > 0) {
    if (::recv(fd, buffer, sizeof buffer, 0) <= 0) break;
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TTarget target;
  if (const auto request = target.world.Request(data, size)) Exchange(target.port, *request);
  target.world.AfterInput();
  return 0;
}
