/*
 * Carries out one enciphered request and turns every outcome into a text. SendRequest seals the
 * body, posts it and gives the answer to OpenReply; a lost exchange is logged and replaced by a
 * JSON reply from FailReply. The registered shell is shared state: it decides whether user input
 * runs during the wait, and which time-out message and flag a failure produces.
 */
#include "QovTransport.h"

#include <atomic>

#include "QovHttp.h"
#include "QovJson.h"
#include "ZCryptLoader.h"
#include "uVars.h"

bool SingleSignOn = false;

namespace qovtransport {
namespace {

ITransportShell* g_shell = nullptr;
// 0 means no override, in which case ReadTimeoutMs returns kReadTimeoutMs.
std::atomic<int> g_testTimeoutMs{0};

QString FailReply(TFailReply style, const QString& message) {
  qjson::Json j = qjson::Json::object();
  if (style == TFailReply::Lesson) j["Result"] = false;
  j["ErrorCode"] = "";
  j["Message"] = qjson::Str(message);
  return qjson::DumpText(j);
}

void LogSend(const QString& text) {
  WriteTransferLog(QStringLiteral("Send"), text);
}

}  // namespace

void SetTransportShell(ITransportShell* shell) {
  g_shell = shell;
}
ITransportShell* TransportShell() {
  return g_shell;
}

int ReadTimeoutMs() {
  const int t = g_testTimeoutMs.load();
  return t > 0 ? t : kReadTimeoutMs;
}

void SetReadTimeoutForTests(int ms) {
  g_testTimeoutMs.store(ms > 0 ? ms : 0);
}

// The result tells whether an answer came, not whether it was readable: a failed decipher still
// returns true with plain empty, and SendRequest then returns an empty text instead of a time-out
// reply.
bool OpenReply(const QByteArray& body, const QByteArray& cipherKey, QString& plain, QString& failure) {
  plain.clear();
  if (body.size() < 4) {
    // No complete length word: nothing may be read past the reply.
    failure = QStringLiteral("Reply too short: %1 bytes").arg(body.size());
    return false;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(body.constData());
  // The length word is little-endian: bytes 2C 01 00 00 give 300. A last byte of 80 or more sets
  // the sign bit and is refused below.
  const qint32 length =
      qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
  if (length < 0) {
    failure = QStringLiteral("Invalid reply length %1").arg(length);
    return false;
  }
  // A length larger than the reply cannot be deciphered; it is refused without reserving what the
  // word claims.
  if (length <= body.size()) {
    QByteArray text(length, Qt::Uninitialized);
    int32_t len = length;
    // The cipher gets the whole body from p, length word included, and len carries the buffer size
    // in.
    if (zcrypt::Decrypt(reinterpret_cast<unsigned char*>(text.data()), &len, p, int32_t(body.size()),
                        cipherKey.constData()) == zcrypt::kOk)
      plain = QString::fromUtf8(text);  // the length word's bytes, whatever count came back
  }
  return true;
}

QString SendRequest(const TExchange& ex) {
  // Nothing goes out when the body cannot be enciphered; the caller sees an empty reply.
  int rc = 0;
  const QByteArray sealed = zcrypt::Encipher(ex.body, ex.cipherKey, &rc);
  if (rc != zcrypt::kOk) return QString();

  qovhttp::TRequest req;
  req.url = ex.url;
  req.body = sealed;
  req.contentType = QByteArrayLiteral("application/x-deflate");
  req.readTimeoutMs = ReadTimeoutMs();
  // Without a shell, user input stays excluded during the wait.
  req.letUserInput = g_shell && g_shell->LetUserInput();
  if (ex.singleSignOn) req.headers.append({"Credential", QByteArray::number(ex.credentialUserID)});
  if (!ex.loginKey.isEmpty()) req.headers.append({"Identity", ex.loginKey.toUtf8()});

  QString failure;
  QString reply;
  const qovhttp::TResponse resp = qovhttp::Post(req);
  if (!resp.ok) {
    failure = resp.error;
  } else if (resp.body.isEmpty() && ex.emptyBodyIsReply) {
    // An answer of no bytes still proves the connection, so the time-out flag is cleared as it is
    // after a readable reply.
    if (g_shell && g_shell->MainWindowExists()) g_shell->SetConnectTimeOut(false);
    return QString();
  } else if (OpenReply(resp.body, ex.cipherKey, reply, failure)) {
    if (g_shell && g_shell->MainWindowExists()) g_shell->SetConnectTimeOut(false);
    return reply;
  }

  LogSend(failure);
  // Signing in again is asked for only when the user is at work: main window showing, login window
  // hidden. During a sign-in the plain time-out message is returned and the flag stays as it was.
  if (g_shell && g_shell->MainWindowExists() && g_shell->LoginWindowExists() &&
      g_shell->MainWindowShowing() && !g_shell->LoginWindowShowing()) {
    g_shell->SetConnectTimeOut(true);
    return FailReply(ex.failReply, kTimeoutReloginMessage);
  }
  return FailReply(ex.failReply, kTimeoutMessage);
}

}  // namespace qovtransport
