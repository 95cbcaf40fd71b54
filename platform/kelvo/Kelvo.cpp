/*
 * Turns lists of server lines into records, probes the servers in parallel and reports one choice
 * through a callback. The two entry functions parse the list and create a TPass, which owns itself
 * from then on. A probe's outcome goes through End, which records it once and calls Settle; Settle
 * tells whether the choice is final and then queues the callback. The pass has no locks and runs
 * on the caller's event loop, so other threads must not touch it.
 */
#include "Kelvo.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include "AnsiCodec.h"

namespace kelvo {
namespace {

bool Skipped(const QString& line) {
  return line.isEmpty() || line.startsWith(QLatin1Char('#'));
}

// Takes one to five ASCII digits with a value from 1 to 65535 and stores the number without
// leading zeros: "0080" gives "80", while "0" and "65536" are refused. On failure port is left as
// it was.
bool ReadPort(const QString& text, QString& port) {
  if (text.isEmpty() || text.size() > 5) return false;
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  const int n = text.toInt();
  if (n < 1 || n > 65535) return false;
  port = QString::number(n);
  return true;
}

// Refuses characters that would end the host part of a URL or begin another part, such as a slash,
// "@" or "?". Colons are left to the callers, which check them first. text and host may be the
// same string, because host is written after the last check.
bool ReadHost(const QString& text, QString& host) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('@') ||
        c == QLatin1Char('?') || c == QLatin1Char('#') || c.unicode() < 0x20)
      return false;
  host = text;
  return true;
}

bool ReadApiLine(const QString& line, rSvrInfo& s) {
  QString rest;
  QString scheme;
  for (const char* sc : {"http://", "https://"}) {
    if (line.startsWith(QLatin1String(sc), Qt::CaseInsensitive)) {
      scheme = QString::fromLatin1(sc).chopped(3);
      rest = line.mid(int(qstrlen(sc)));
      break;
    }
  }
  if (scheme.isEmpty()) return false;
  if (rest.endsWith(QLatin1Char('/'))) rest.chop(1);
  QString host = rest;
  QString port;
  if (rest.startsWith(QLatin1Char('['))) {
    const qsizetype close = rest.indexOf(QLatin1Char(']'));
    if (close < 0) return false;
    host = rest.left(close + 1);
    const QString after = rest.mid(close + 1);
    if (!after.isEmpty() && (!after.startsWith(QLatin1Char(':')) || !ReadPort(after.mid(1), port)))
      return false;
    if (QHostAddress(host.mid(1, host.size() - 2)).isNull()) return false;
  } else {
    const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
      host = rest.left(colon);
      if (!ReadPort(rest.mid(colon + 1), port)) return false;
    }
    if (host.contains(QLatin1Char(':')) || !ReadHost(host, host)) return false;
  }
  if (!QUrl(scheme + QStringLiteral("://") + host).isValid()) return false;
  s.Address = scheme + QStringLiteral("://") + host;
  s.Port = port;
  return true;
}

bool ReadFileLine(const QString& line, rSvrInfo& s) {
  const qsizetype colon = line.lastIndexOf(QLatin1Char(':'));
  if (colon <= 0) return false;
  QString host = line.left(colon);
  QString port;
  if (!ReadPort(line.mid(colon + 1), port)) return false;
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
    // A socket takes the bare address, so the brackets go: "[::1]:9000" gives "::1" and "9000".
    // Without brackets "::1:9000" is refused, since its host part still holds colons.
    host = host.mid(1, host.size() - 2);
    if (QHostAddress(host).isNull()) return false;
  } else if (host.contains(QLatin1Char(':')) || !ReadHost(host, host)) {
    return false;
  }
  s.Address = host;
  s.Port = port;
  return true;
}

lSvrInfo ReadList(const QStringList& list, bool (*read)(const QString&, rSvrInfo&)) {
  lSvrInfo servers;
  for (const QString& raw : list) {
    const QString line = raw.trimmed();
    if (Skipped(line)) continue;
    rSvrInfo s;
    if (!read(line, s)) continue;
    // Index counts the accepted lines, not the lines of the list: a comment, a good line, a
    // malformed line and another good line give the good ones 0 and 1. ChooseServer indexes the
    // list with it, so it must equal the position.
    s.Index = int(servers.size());
    servers.append(s);
  }
  return servers;
}

// One pass over the servers of one call. It lives on the caller's thread, deletes itself after the
// callback, and every probe ends by its reply, its socket or its timer, whichever comes first.
class TPass : public QObject {
 public:
  TPass(lSvrInfo servers, int timeoutMs, bool fastest, TSvrInfoCallback callback)
      : servers_(std::move(servers)),
        timeoutMs_(qMax(1, timeoutMs)),
        fastest_(fastest),
        callback_(std::move(callback)) {
    manager_.setProxy(QNetworkProxy::NoProxy);
    manager_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    clock_.start();
  }

  void StartApi(const QString& basePath, const QString& action, const QByteArray& body) {
    for (int i = 0; i < servers_.size(); ++i) {
      const rSvrInfo& s = servers_[i];
      const QString url =
          s.Address + (s.Port.isEmpty() ? QString() : QLatin1Char(':') + s.Port) + basePath + action;
      QNetworkRequest req{QUrl(url)};
      req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
      req.setRawHeader("Connection", "close");
      req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
      QNetworkReply* reply = manager_.post(req, body);
      connect(reply, &QNetworkReply::finished, this, [this, i, reply] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299) {
          servers_[i].ResultInfo = QString::fromUtf8(reply->readAll());
          End(i, true, QString());
        } else {
          End(i, false,
              reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                       : QStringLiteral("HTTP %1").arg(status));
        }
        reply->deleteLater();
      });
      // Aborting makes the reply finish, so the handler above ends the probe with the reply's own
      // error text; the End that follows in ArmTimer then changes nothing.
      ArmTimer(i, [reply] { reply->abort(); });
    }
    Settle();
  }

  void StartFile() {
    for (int i = 0; i < servers_.size(); ++i) {
      auto* socket = new QTcpSocket(this);
      socket->setProxy(QNetworkProxy::NoProxy);
      connect(socket, &QTcpSocket::connected, this, [this, i, socket] {
        // End comes before abort(), so that whatever the socket reports while closing finds the
        // probe already ended.
        End(i, true, QString());
        socket->abort();
        socket->deleteLater();
      });
      connect(socket, &QTcpSocket::errorOccurred, this, [this, i, socket] {
        End(i, false, socket->errorString());
        socket->deleteLater();
      });
      socket->connectToHost(servers_[i].Address, quint16(servers_[i].Port.toInt()));
      ArmTimer(i, [this, i, socket] {
        End(i, false, QStringLiteral("Connection timed out"));
        socket->abort();
      });
    }
    Settle();
  }

 private:
  template <typename OnTimeout>
  void ArmTimer(int i, OnTimeout onTimeout) {
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, i, onTimeout] {
      // A probe that has ended may have released its reply or socket already, so Test is checked
      // before onTimeout touches it.
      if (!servers_[i].Test) {
        onTimeout();
        End(i, false, QStringLiteral("Timed out"));
      }
    });
    timer->start(timeoutMs_);
  }

  // The first outcome of a probe counts and later ones are ignored. Outcomes after the choice is
  // made are dropped too, so the callback can see servers whose Test is still false. Time is set
  // for failures as well as successes.
  void End(int i, bool success, const QString& error) {
    rSvrInfo& s = servers_[i];
    if (s.Test || delivered_) return;
    s.Test = true;
    s.Success = success;
    s.ErrMsg = error;
    s.Time = int(clock_.elapsed());
    Settle();
  }

  // The choice is made as soon as it can no longer change: in list order, once every server before
  // the first success has ended; fastest, once every server has ended.
  void Settle() {
    if (delivered_) return;
    int chosen = -1;
    bool decided = true;
    if (fastest_) {
      for (const rSvrInfo& s : servers_)
        if (!s.Test) decided = false;
      if (decided) chosen = ChooseServer(servers_, true);
    } else {
      // A success has to wait for the servers before it: if server 1 succeeds after 40 ms and
      // server 0 fails after 120 ms, server 1 is chosen at 120 ms. If server 0 succeeds, the rest
      // no longer matter.
      decided = false;
      bool allEnded = true;
      for (const rSvrInfo& s : servers_) {
        if (!s.Test) {
          allEnded = false;
          break;
        }
        if (s.Success) {
          chosen = s.Index;
          decided = true;
          break;
        }
      }
      if (allEnded) decided = true;
    }
    if (!decided) return;
    delivered_ = true;
    // Queued even when the pass is settled at once, so the callback never runs inside the call.
    QMetaObject::invokeMethod(
        this,
        [this, chosen] {
          // The callback and the results move into locals first, so nothing of the pass is needed
          // once the callback runs. Deleting the pass also ends the probes still open, as it owns
          // their sockets, timers and network manager.
          TSvrInfoCallback callback = std::move(callback_);
          const lSvrInfo servers = servers_;
          deleteLater();
          if (callback) callback(chosen, servers);
        },
        Qt::QueuedConnection);
  }

  lSvrInfo servers_;
  int timeoutMs_;
  bool fastest_;
  TSvrInfoCallback callback_;
  QNetworkAccessManager manager_;
  QElapsedTimer clock_;
  bool delivered_ = false;
};

}  // namespace

lSvrInfo ReadApiServerList(const QStringList& list) {
  return ReadList(list, &ReadApiLine);
}

lSvrInfo ReadFileServerList(const QStringList& list) {
  return ReadList(list, &ReadFileLine);
}

int ChooseServer(const lSvrInfo& servers, bool fastest) {
  int chosen = -1;
  for (const rSvrInfo& s : servers) {
    if (!s.Success) continue;
    if (!fastest) return s.Index;
    // Strictly less keeps the earlier line on a tie: times of 30, 20 and 20 choose index 1.
    if (chosen < 0 || s.Time < servers[chosen].Time) chosen = s.Index;
  }
  return chosen;
}

}  // namespace kelvo

bool GetApiServerInfo(const QStringList& list, const QString& basePath, const QString& action,
                      const QString& body, int timeoutMs, bool fastest, QString& error,
                      TSvrInfoCallback callback) {
  lSvrInfo servers = kelvo::ReadApiServerList(list);
  if (servers.isEmpty()) {
    error = QStringLiteral("服务器列表中没有可用的服务器地址");
    return false;
  }
  auto* pass = new kelvo::TPass(std::move(servers), timeoutMs, fastest, std::move(callback));
  // The body leaves in the bytes of the Ansi codec, while StartApi reads the reply as UTF-8.
  pass->StartApi(basePath, action, Ansi::FromUnicode(body));
  return true;
}

bool GetFileServerInfo(const QStringList& list, int timeoutMs, bool fastest, QString& error,
                       TSvrInfoCallback callback) {
  lSvrInfo servers = kelvo::ReadFileServerList(list);
  if (servers.isEmpty()) {
    error = QStringLiteral("服务器列表中没有可用的服务器地址");
    return false;
  }
  auto* pass = new kelvo::TPass(std::move(servers), timeoutMs, fastest, std::move(callback));
  pass->StartFile();
  return true;
}
