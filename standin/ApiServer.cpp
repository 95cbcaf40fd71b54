// The HTTP side of the stand-in as one piece: the test controls and every family's routes on one
// cpp-httplib server. The program gives it the file server's port and fault switch; a fuzz target
// serves it on loopback without a file server.
#include "ApiServer.h"

#include <QHash>
#include <mutex>

#include "QovKeys.h"
#include "ZCryptLoader.h"
#include "routes/PreviewDemo.h"
#include "routes/ReviewControls.h"
#include "routes/StartupParam.h"
#include "routes/UpgradeService.h"
#include "routes/UserControls.h"

namespace standin {
namespace {

// What the last request of each path carried, and how many there were, for tests that check
// headers and bodies and what a window asks for.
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
    ++counts_[path];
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
    j["Count"] = counts_.value(path);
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
  QHash<QString, qint64> counts_;  // requests to each path since the start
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

struct TApiServer::TImpl {
  TContext& ctx;
  QString dataDir;
  QByteArray cipherKey;
  TApiServerHooks hooks;
  TRouter router;
  TFaults faults;
  TLastRequests last;
};

TApiServer::TApiServer(TContext& ctx, const QString& dataDir, const QByteArray& cipherKey,
                       TApiServerHooks hooks)
    : d(new TImpl{ctx, dataDir, cipherKey, std::move(hooks), {}, {}, {}}) {
  for (const auto& f : Families())
    if (f.routes) f.routes(d->router);
}

TApiServer::~TApiServer() = default;

TFaults& TApiServer::Faults() {
  return d->faults;
}

void TApiServer::Install(httplib::Server& server) {
  TImpl* s = d.get();
  server.set_payload_max_length(256 * 1024 * 1024);

  // Test controls, plain JSON: {"path": P, "fault": KIND, "ms": N, "call": K} sets one ("" clears
  // it; with K only the K-th request to P after this one fails, and an "envelope" there is refused
  // before anything is done),
  // {"clear": true} clears all, {"file": KIND} switches the file server's fault.
  server.Post("/__standin/fault", [s](const httplib::Request& req, httplib::Response& res) {
    Json j;
    if (!qjson::ParseObject(QByteArray::fromStdString(req.body), j)) {
      res.status = 400;
      return;
    }
    if (qjson::Bool(j, "clear")) s->faults.ClearAll();
    if (qjson::Has(j, "path")) {
      const QString path = qjson::Text(j, "path");
      const QString kind = qjson::Text(j, "fault");
      if (kind.isEmpty()) {
        s->faults.Clear(path);
      } else if (kFaultKinds.contains(kind)) {
        s->faults.Set(path, TFault{kind, int(qjson::Int(j, "ms") > 0 ? qjson::Int(j, "ms") : 20000),
                                   int(qjson::Int(j, "call"))});
      } else {
        res.status = 400;
        return;
      }
    }
    if (qjson::Has(j, "file")) {
      const QString kind = qjson::Text(j, "file");
      if (s->hooks.setFileFault) s->hooks.setFileFault(kind);
    }
    res.set_content("{}", "application/json");
  });
  // {"path": P}: what the last request to P carried, and "Count", the requests to P so far.
  server.Post("/__standin/last", [s](const httplib::Request& req, httplib::Response& res) {
    Json j;
    if (!qjson::ParseObject(QByteArray::fromStdString(req.body), j)) {
      res.status = 400;
      return;
    }
    res.set_content(Std(qjson::Dump(s->last.Get(qjson::Text(j, "path")))), "application/json");
  });

  AddStartupControls(server, s->ctx,
                     s->hooks.filePort ? s->hooks.filePort : std::function<int()>([] { return 0; }));
  AddUpgradeService(server, s->ctx, s->dataDir);
  AddReviewControls(server, s->ctx);
  AddUserControls(server, s->ctx);
  AddPreviewDemoControls(server, s->ctx);

  server.Post(".*", [s](const httplib::Request& req, httplib::Response& res) {
    if (ServePlainUpgrade(req, res, s->ctx)) return;
    const QString path = QString::fromStdString(req.path);
    const TRouter::TRoute* route = s->router.Find(path);
    if (!route) {
      res.status = 404;
      return;
    }
    const TFault fault = s->faults.ForCall(path);
    TLastRequest seen;
    seen.hasIdentity = req.has_header("Identity");
    seen.identity = QString::fromStdString(req.get_header_value("Identity"));
    seen.hasCredential = req.has_header("Credential");
    seen.credential = QString::fromStdString(req.get_header_value("Credential"));
    seen.bodyBytes = qint64(req.body.size());

    TCall call;
    call.path = path;
    call.loginKey = seen.identity;
    call.ctx = &s->ctx;
    int rc = 0;
    const QByteArray plain = zcrypt::Decipher(QByteArray::fromStdString(req.body), s->cipherKey, &rc);
    Json reply;
    if (rc != zcrypt::kOk) {
      reply = Fail(call, QStringLiteral("请求数据无法识别。"), QStringLiteral("BadRequest"));
    } else {
      seen.plainBytes = plain.size();
      seen.plain = QString::fromUtf8(plain);
      if (plain.isEmpty()) {
        call.body = Json::object();
      } else {
        // An object, or for a few operations a bare array of records; parsed once for either.
        call.body = Json::parse(plain.constData(), plain.constData() + plain.size(), nullptr, false);
        if (!call.body.is_object() && !call.body.is_array()) call.body = Json();
      }
      if (!call.body.is_object() && !call.body.is_array()) {
        reply = Fail(call, QStringLiteral("请求数据无法识别。"), QStringLiteral("BadRequest"));
      } else {
        // The acting user comes from the login key (or the "Credential" of a single sign-on this
        // stand-in started itself), never from a member of the body.
        call.userId = SessionUser(call.loginKey);
        if (call.userId <= 0 && seen.hasCredential) call.userId = SsoCredentialUser(seen.credential);
        if (route->access == TAccess::SignedIn && call.userId <= 0) {
          reply = Fail(call, QStringLiteral("登录已失效，请重新登录。"), QStringLiteral("NotSignedIn"));
        } else if (fault.onCall > 0 && fault.kind == QLatin1String("envelope")) {
          reply = Fail(call, QStringLiteral("测试故障：服务器处理失败。"), QStringLiteral("StandinFault"));
        } else {
          // One transaction per call, committed whatever the reply says. Only what is thrown out
          // of the handler rolls it back (a member that is no JSON integer, anything else thrown):
          // a handler that writes and then answers with a failure commits that write. So a
          // handler checks rights and members before it writes, and a write of several steps that
          // may fail half way runs in a transaction of its own, which gives up as a whole.
          try {
            s->ctx.store.Transaction([&] {
              reply = route->handler(call);
              return true;
            });
          } catch (const TBadMember&) {
            reply = Fail(call, QStringLiteral("请求参数格式不正确。"), QStringLiteral("BadRequest"));
          } catch (...) {
            reply = Fail(call, QStringLiteral("服务器内部错误。"), QStringLiteral("ServerError"));
          }
        }
      }
    }
    s->last.Put(path, seen);

    if (fault.kind == QLatin1String("delay") && !s->faults.Sleep(fault.delayMs)) return;
    if (fault.kind == QLatin1String("empty")) {
      res.set_content(std::string(), "application/x-deflate");
      return;
    }
    if (fault.kind == QLatin1String("envelope"))
      reply = Fail(call, QStringLiteral("测试故障：服务器处理失败。"), QStringLiteral("StandinFault"));
    if (fault.kind == QLatin1String("bare") && reply.is_object()) {
      // The work is done, but the reply keeps only its envelope and result.
      Json kept = Json::object();
      for (auto it = reply.begin(); it != reply.end(); ++it)
        if (it.key() == "Result" || it.key() == "ErrorCode" || it.key() == "Message")
          kept[it.key()] = it.value();
      reply = kept;
    }
    const QByteArray text = fault.kind == QLatin1String("nojson")
                                ? QByteArrayLiteral("<html><body>502 Bad Gateway</body></html>")
                                : ServerText(reply);
    const QByteArray sealed = zcrypt::Encipher(text, s->cipherKey);
    res.set_content(Std(Break(fault.kind, sealed)), "application/x-deflate");
  });
}

}  // namespace standin
