// libFuzzer target: the stand-in's HTTP side as the program serves it (cpp-httplib's request
// parser, the controls under "/__standin/", the dispatcher that deciphers, parses and routes, and
// every operation's handler) with the demo data, in memory: each input's request goes through the
// server's own request processing (the same call its connection loop makes for every request on a
// socket) from a stream over the input's bytes, so no connection or port is spent on it. The
// shapes of the input are those of StandinHttpWorld.h; standin_http_socket_fuzz sends the same
// requests over real loopback connections.
#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "StandinHttpWorld.h"

namespace {

// A connection's stream over fixed request bytes: reads end where the bytes end, as when the
// client has sent all it will and closed its side; what the server writes back is counted only.
// The request parser reads its lines a byte at a time: the stream stays out of the fuzzer's
// coverage (QOV_FUZZ_HARNESS), or each byte would cost a counter and comparison hooks of the
// harness's own, which lead the inputs nowhere.
class TRequestStream : public httplib::Stream {
 public:
  explicit TRequestStream(const std::string& bytes) : bytes_(bytes) {}
  bool is_readable() const override { return true; }
  bool is_writable() const override { return true; }
  QOV_FUZZ_HARNESS ssize_t read(char* ptr, size_t size) override {
    const size_t n = std::min(size, bytes_.size() - at_);
    std::memcpy(ptr, bytes_.data() + at_, n);
    at_ += n;
    return ssize_t(n);
  }
  QOV_FUZZ_HARNESS ssize_t write(const char*, size_t size) override {
    written_ += size;
    return ssize_t(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 40000;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 80;
  }
  socket_t socket() const override { return INVALID_SOCKET; }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
  size_t written_ = 0;
};

// The stand-in's server with its per-request processing opened to the target.
class TMemoryServer : public httplib::Server {
 public:
  void Serve(const std::string& request) {
    TRequestStream stream(request);
    bool closed = false;
    // One request per input, with the connection closing after it, as the socket target's server
    // is set up (one request per connection).
    process_request(stream, true, closed, nullptr);
  }
};

struct TTarget {
  TMemoryServer server;
  standinfuzz::TWorld world{server};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TTarget target;
  if (const auto request = target.world.Request(data, size)) target.server.Serve(*request);
  target.world.AfterInput();
  return 0;
}
