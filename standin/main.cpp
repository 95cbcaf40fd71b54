// PlatformStandin --data DIR --keys FILE [--http-port N] [--file-port N] [--seed demo|none]
// Serves the platform's web APIs (cpp-httplib, on its own threads) and the file server (on the
// main thread's event loop) on loopback; prints "listening http=PORT file=PORT" when ready and
// serves until SIGTERM or SIGINT.
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QSocketNotifier>
#include <cstdio>
#include <mutex>
#include <thread>

#include "Faults.h"
#include "FileServer.h"
#include "QovKeys.h"
#include "Standin.h"
#include "StoreTickets.h"
#include "ZCryptLoader.h"
#include "routes/ReviewControls.h"
#include "routes/StartupParam.h"
#include "routes/UpgradeService.h"
#include "routes/UserControls.h"

namespace {

using standin::Json;

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char c = 1;
  [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// What the last request of each path carried, for tests that check headers and bodies.
struct TLastRequest {
  bool hasIdentity = false;
  QString identity;
  bool hasCredential = false;
  QString credential;
  qint64 bodyBytes = 0;
  qint64 plainBytes = -1;  // -1: the body could not be deciphered
  QString plain;
};

class TLastRequests {
 public:
  void Put(const QString& path, const TLastRequest& r) {
    std::lock_guard lock(mutex_);
    map_.insert(path, r);
  }
  Json Get(const QString& path) {
    std::lock_guard lock(mutex_);
    Json j = Json::object();
    if (!map_.contains(path)) {
      j["Seen"] = false;
      return j;
    }
    const TLastRequest& r = map_[path];
    j["Seen"] = true;
    j["HasIdentity"] = r.hasIdentity;
    j["Identity"] = qjson::Str(r.identity);
    j["HasCredential"] = r.hasCredential;
    j["Credential"] = qjson::Str(r.credential);
    j["BodyBytes"] = r.bodyBytes;
    j["PlainBytes"] = r.plainBytes;
    j["Plain"] = qjson::Str(r.plain);
    return j;
  }

 private:
  std::mutex mutex_;
  QHash<QString, TLastRequest> map_;
};

std::string Std(const QByteArray& b) {
  return std::string(b.constData(), size_t(b.size()));
}

QByteArray Garbage(int n) {
  QByteArray b(n, 0);
  for (int i = 0; i < n; ++i) b[i] = char((i * 37 + 11) & 0xff);
  return b;
}

// The reply as the fault switch wants it broken.
QByteArray Break(const QString& kind, QByteArray sealed) {
  if (kind == QLatin1String("garbage")) return Garbage(97);
  if (kind == QLatin1String("short")) return sealed.left(3);
  if (kind == QLatin1String("negative")) {
    sealed[3] = char(0xff);
    return sealed;
  }
  if (kind == QLatin1String("overlong")) {
    sealed[2] = char(sealed[2] + 1);
    return sealed;
  }
  if (kind == QLatin1String("badtag")) {
    sealed[sealed.size() - 1] = char(sealed[sealed.size() - 1] ^ 0x5a);
    return sealed;
  }
  return sealed;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("PlatformStandin"));
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({"data", "Data folder (created when missing).", "DIR"});
  parser.addOption({"keys", "Key file of the installation.", "FILE"});
  parser.addOption({"http-port", "HTTP port (0 = a free one).", "N", "0"});
  parser.addOption({"file-port", "File server port (0 = a free one).", "N", "0"});
  parser.addOption({"seed", "Demo data for a new data folder: demo (default) or none.", "KIND", "demo"});
  parser.process(app);

  auto die = [](const QString& text) {
    std::fprintf(stderr, "PlatformStandin: %s\n", text.toLocal8Bit().constData());
    return 1;
  };
  if (!parser.isSet("data") || !parser.isSet("keys"))
    return die(QStringLiteral("--data and --keys are required"));
  bool portOk1 = false, portOk2 = false;
  const int httpPort = parser.value("http-port").toInt(&portOk1);
  const int filePort = parser.value("file-port").toInt(&portOk2);
  if (!portOk1 || !portOk2 || httpPort < 0 || httpPort > 65535 || filePort < 0 || filePort > 65535)
    return die(QStringLiteral("bad port"));

  QString error;
  if (!zcrypt::LoadForProgram(&error)) return die(error);
  TQovKeys keys;
  if (!LoadKeyFile(parser.value("keys"), keys, error)) return die(error);
  SetQovKeys(keys);
  const QByteArray cipherKey = keys.DefaultKey.toLatin1();

  const QString dataDir = QDir(parser.value("data")).absolutePath();
  if (!QDir().mkpath(dataDir)) return die(QStringLiteral("cannot create the data folder"));
  standin::TStore store;
  bool created = false;
  if (!store.Open(dataDir + QStringLiteral("/standin.db"), &created, &error)) return die(error);
  standin::TStoreTickets::CreateSchema(store);
  standin::TStoreTickets tickets(store);
  standin::SetTickets(&tickets);

  standin::TContext ctx{store, keys};
  for (const auto& f : standin::Families())
    if (f.schema) f.schema(store);
  if (created && parser.value("seed") != QLatin1String("none")) {
    store.Transaction([&] {
      for (const auto& f : standin::Families())
        if (f.demo) f.demo(ctx);
      return true;
    });
  }
  standin::TRouter router;
  for (const auto& f : standin::Families())
    if (f.routes) f.routes(router);

  standin::TFaults faults;
  TLastRequests last;
  standin::FileServer fileServer(standin::FileServerConfig{dataDir, quint16(filePort)});

  httplib::Server svr;
  svr.set_payload_max_length(256 * 1024 * 1024);

  // Test controls, plain JSON: {"path": P, "fault": KIND, "ms": N, "call": K} sets one ("" clears
  // it; with K only the K-th request to P after this one fails, and an "envelope" there is refused
  // before anything is done),
  // {"clear": true} clears all, {"file": KIND} switches the file server's fault.
  svr.Post("/__standin/fault", [&](const httplib::Request& req, httplib::Response& res) {
    Json j;
    if (!qjson::ParseObject(QByteArray::fromStdString(req.body), j)) {
      res.status = 400;
      return;
    }
    if (qjson::Bool(j, "clear")) faults.ClearAll();
    if (qjson::Has(j, "path")) {
      const QString path = qjson::Text(j, "path");
      const QString kind = qjson::Text(j, "fault");
      if (kind.isEmpty()) {
        faults.Clear(path);
      } else if (standin::kFaultKinds.contains(kind)) {
        faults.Set(path, standin::TFault{kind, int(qjson::Int(j, "ms") > 0 ? qjson::Int(j, "ms") : 20000),
                                         int(qjson::Int(j, "call"))});
      } else {
        res.status = 400;
        return;
      }
    }
    if (qjson::Has(j, "file")) {
      const QString kind = qjson::Text(j, "file");
      QMetaObject::invokeMethod(
          &fileServer, [&fileServer, kind] { fileServer.SetFault(kind); }, Qt::BlockingQueuedConnection);
    }
    res.set_content("{}", "application/json");
  });
  // {"path": P}: what the last request to P carried.
  svr.Post("/__standin/last", [&](const httplib::Request& req, httplib::Response& res) {
    Json j;
    if (!qjson::ParseObject(QByteArray::fromStdString(req.body), j)) {
      res.status = 400;
      return;
    }
    res.set_content(Std(qjson::Dump(last.Get(qjson::Text(j, "path")))), "application/json");
  });

  standin::AddStartupControls(svr, ctx, [&fileServer] { return int(fileServer.Port()); });
  standin::AddUpgradeService(svr, ctx, dataDir);
  standin::AddReviewControls(svr, ctx);
  standin::AddUserControls(svr, ctx);

  svr.Post(".*", [&](const httplib::Request& req, httplib::Response& res) {
    if (standin::ServePlainUpgrade(req, res, ctx)) return;
    const QString path = QString::fromStdString(req.path);
    const standin::TRouter::TRoute* route = router.Find(path);
    if (!route) {
      res.status = 404;
      return;
    }
    const standin::TFault fault = faults.ForCall(path);
    TLastRequest seen;
    seen.hasIdentity = req.has_header("Identity");
    seen.identity = QString::fromStdString(req.get_header_value("Identity"));
    seen.hasCredential = req.has_header("Credential");
    seen.credential = QString::fromStdString(req.get_header_value("Credential"));
    seen.bodyBytes = qint64(req.body.size());

    standin::TCall call;
    call.path = path;
    call.loginKey = seen.identity;
    call.ctx = &ctx;
    int rc = 0;
    const QByteArray plain = zcrypt::Decipher(QByteArray::fromStdString(req.body), cipherKey, &rc);
    Json reply;
    if (rc != zcrypt::kOk) {
      reply = standin::Fail(call, QStringLiteral("请求数据无法识别。"), QStringLiteral("BadRequest"));
    } else {
      seen.plainBytes = plain.size();
      seen.plain = QString::fromUtf8(plain);
      if (plain.isEmpty()) {
        call.body = Json::object();
      } else if (!qjson::ParseObject(plain, call.body)) {
        // A few operations post a bare array of records instead of an object.
        call.body = Json::parse(plain.constData(), plain.constData() + plain.size(), nullptr, false);
        if (!call.body.is_array()) call.body = Json();
      }
      if (!call.body.is_object() && !call.body.is_array()) {
        reply = standin::Fail(call, QStringLiteral("请求数据无法识别。"), QStringLiteral("BadRequest"));
      } else {
        // The acting user comes from the login key (or the "Credential" of a single sign-on this
        // stand-in started itself), never from a member of the body.
        call.userId = standin::SessionUser(call.loginKey);
        if (call.userId <= 0 && seen.hasCredential) call.userId = standin::SsoCredentialUser(seen.credential);
        if (route->access == standin::TAccess::SignedIn && call.userId <= 0) {
          reply =
              standin::Fail(call, QStringLiteral("登录已失效，请重新登录。"), QStringLiteral("NotSignedIn"));
        } else if (fault.onCall > 0 && fault.kind == QLatin1String("envelope")) {
          reply = standin::Fail(call, QStringLiteral("测试故障：服务器处理失败。"),
                                QStringLiteral("StandinFault"));
        } else {
          try {
            reply = route->handler(call);
          } catch (...) {
            reply = standin::Fail(call, QStringLiteral("服务器内部错误。"), QStringLiteral("ServerError"));
          }
        }
      }
    }
    last.Put(path, seen);

    if (fault.kind == QLatin1String("delay") && !faults.Sleep(fault.delayMs)) return;
    if (fault.kind == QLatin1String("empty")) {
      res.set_content(std::string(), "application/x-deflate");
      return;
    }
    if (fault.kind == QLatin1String("envelope"))
      reply =
          standin::Fail(call, QStringLiteral("测试故障：服务器处理失败。"), QStringLiteral("StandinFault"));
    const QByteArray sealed = zcrypt::Encipher(standin::ServerText(reply), cipherKey);
    res.set_content(Std(Break(fault.kind, sealed)), "application/x-deflate");
  });

  int boundHttp = httpPort;
  if (httpPort == 0) {
    boundHttp = svr.bind_to_any_port("127.0.0.1");
    if (boundHttp <= 0) return die(QStringLiteral("cannot bind an HTTP port"));
  } else if (!svr.bind_to_port("127.0.0.1", httpPort)) {
    return die(QStringLiteral("cannot bind HTTP port %1").arg(httpPort));
  }
  if (!fileServer.Start(&error)) return die(error);

  if (::pipe(g_signalPipe) != 0) return die(QStringLiteral("cannot make the signal pipe"));
  QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
    char c;
    [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &c, 1);
    QCoreApplication::quit();
  });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  std::thread http([&] { svr.listen_after_bind(); });
  std::printf("listening http=%d file=%d\n", boundHttp, int(fileServer.Port()));
  std::fflush(stdout);

  const int code = app.exec();
  faults.Shutdown();
  svr.stop();
  http.join();
  standin::SetTickets(nullptr);
  return code;
}
