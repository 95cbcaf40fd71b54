#include "StartupParam.h"

#include <httplib.h>

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QUuid>
#include <mutex>

#include "QuorinCryptUit.h"
#include "Standin.h"

namespace standin {
namespace {

// How long a fresh sign-on waits for its first request, and how long a used one lives without a
// request. A live grant is a bearer credential on loopback (the wire names only the user ID), so
// it ends with its session's sign-out and after a while of silence, not when the stand-in stops.
constexpr qint64 kFirstUseSeconds = 300;
constexpr qint64 kIdleSeconds = 1800;

struct TGrant {
  QDateTime issued;
  bool used = false;
  QDateTime lastUse;
};

std::mutex g_mutex;
QHash<qint64, TGrant> g_grants;

// The last single-sign-on result post the stand-in received as the portal.
struct TSsoResult {
  qint64 posts = 0;
  std::string body;
  std::string contentType;
};
std::mutex g_resultMutex;
TSsoResult g_lastResult;

std::string Reply(const Json& j) {
  const QByteArray b = qjson::Dump(j);
  return std::string(b.constData(), size_t(b.size()));
}

}  // namespace

qint64 SsoCredentialUser(const QString& credential) {
  bool ok = false;
  const qint64 id = credential.trimmed().toLongLong(&ok);
  if (!ok || id <= 0) return 0;
  std::lock_guard lock(g_mutex);
  auto it = g_grants.find(id);
  if (it == g_grants.end()) return 0;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const bool expired =
      it->used ? it->lastUse.secsTo(now) > kIdleSeconds : it->issued.secsTo(now) > kFirstUseSeconds;
  if (expired) {
    g_grants.erase(it);
    return 0;
  }
  it->used = true;
  it->lastUse = now;
  return id;
}

void EndSsoGrant(qint64 userId) {
  std::lock_guard lock(g_mutex);
  g_grants.remove(userId);
}

void AddStartupControls(httplib::Server& server, TContext& ctx, std::function<int()> filePort) {
  server.Post("/__standin/startup", [&ctx, filePort](const httplib::Request& req, httplib::Response& res) {
    const int httpPort = req.local_port;
    Json body = Json::object();
    if (!req.body.empty() && !qjson::ParseObject(QByteArray::fromStdString(req.body), body)) {
      res.status = 400;
      return;
    }
    const QString blank = QStringLiteral(" ");
    QStringList f(11, blank);
    const QString base = QStringLiteral("http://127.0.0.1");
    f[7] = base;
    f[8] = QString::number(httpPort);
    f[9] = QStringLiteral("127.0.0.1");
    f[10] = QString::number(filePort());
    qint64 userId = -1;
    const QString account = qjson::Text(body, "sso");
    if (!account.isEmpty()) {
      const QVariant id = ctx.store.Scalar(QStringLiteral("SELECT ID FROM User WHERE Name = ?"), {account});
      if (!id.isValid() || id.toLongLong() <= 0) {
        res.status = 404;
        return;
      }
      userId = id.toLongLong();
      {
        std::lock_guard lock(g_mutex);
        g_grants.insert(userId, TGrant{QDateTime::currentDateTimeUtc(), false, QDateTime()});
      }
      f[2] = account;
      f[3] = QString::number(userId);
      f[4] = QUuid::createUuid().toString(QUuid::WithoutBraces);
      f[6] = base + QStringLiteral(":%1/__standin/ssoresult").arg(httpPort);
    }
    Json reply = Json::object();
    reply["StartupParam"] =
        qjson::Str(EncryptStr(f.join(QStringLiteral("\u3016\u3017")), ctx.keys.StartupKey));
    reply["UserID"] = userId;
    res.set_content(Reply(reply), "application/json");
  });
  // The portal's side of the sign-on result: accepted and kept, so that a test can read the last
  // post back with a GET: {"Posts": how many came, "Body": the last form text, "ContentType": its type}.
  server.Post("/__standin/ssoresult", [](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard lock(g_resultMutex);
      ++g_lastResult.posts;
      g_lastResult.body = req.body;
      g_lastResult.contentType = req.get_header_value("Content-Type");
    }
    res.set_content("OK", "text/plain");
  });
  server.Get("/__standin/ssoresult", [](const httplib::Request&, httplib::Response& res) {
    Json reply = Json::object();
    {
      std::lock_guard lock(g_resultMutex);
      reply["Posts"] = g_lastResult.posts;
      reply["Body"] = qjson::Str(QString::fromStdString(g_lastResult.body));
      reply["ContentType"] = qjson::Str(QString::fromStdString(g_lastResult.contentType));
    }
    res.set_content(Reply(reply), "application/json");
  });
}

}  // namespace standin
