// HEAD and the streamed GET of the HTTP client: the launcher's downloads of upgrade files.
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "QovHttp.h"
#include "QovReadTimeout.h"

namespace qovhttp {
namespace {

// Head and GetToFile both call this before anything is sent. On false, result.error already holds
// the reason and the caller returns at once.
bool PrepareRequest(const TRequest& request, QNetworkAccessManager& manager, QNetworkRequest& req,
                    TResponse& result) {
  const QUrl url(request.url);
  if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    result.error = QStringLiteral("Invalid address: %1").arg(request.url);
    return false;
  }
  manager.setProxy(QNetworkProxy::NoProxy);
  // With redirects on, http may lead to https but https never back to http. With them off, a 302
  // ends the exchange and Finish reports it as "HTTP/1.1 302".
  manager.setRedirectPolicy(request.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                    : QNetworkRequest::ManualRedirectPolicy);
  req.setUrl(url);
  for (const auto& h : request.headers) req.setRawHeader(h.first, h.second);
  // Set after the caller's headers because setRawHeader replaces an earlier value: a Connection
  // header from the request cannot win.
  req.setRawHeader("Connection", "close");
  req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  return true;
}

void Wait(const TRequest& request, QNetworkReply* reply) {
  // A reply that has already finished will not emit finished again, so the loop below would have
  // nothing to end it.
  if (reply->isFinished()) return;
  const TReadTimeout readTimeout(reply, request.readTimeoutMs);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // Timers and sockets run in either mode, so other slots of the program can run during the wait.
  // Excluded user input is held back, not dropped.
  loop.exec(request.letUserInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

// The order of the tests matters. When drain aborts, the reply also reports
// OperationCanceledError, so ownError must come first or a full disk would be shown as a read
// time-out.
void Finish(QNetworkReply* reply, TResponse& result, const QString& ownError) {
  result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (!ownError.isEmpty()) {
    result.error = ownError;
  } else if (reply->error() == QNetworkReply::OperationCanceledError) {
    result.error = QStringLiteral("Read timed out.");
  } else if (reply->error() != QNetworkReply::NoError) {
    result.error = reply->errorString();
  } else if (result.status < 200 || result.status > 299) {
    result.error = QStringLiteral("HTTP/1.1 %1").arg(result.status);
  } else {
    result.ok = true;
  }
}

}  // namespace

TResponse Head(const TRequest& request, qint64& contentLength) {
  TResponse result;
  // -1 stays for a failed request and for a missing or non-numeric Content-Length, so 0 can mean a
  // file that really is empty.
  contentLength = -1;
  QNetworkAccessManager manager;
  QNetworkRequest req;
  if (!PrepareRequest(request, manager, req, result)) return result;
  QNetworkReply* reply = manager.head(req);
  Wait(request, reply);
  Finish(reply, result, QString());
  if (result.ok && reply->hasRawHeader("Content-Length")) {
    bool ok = false;
    const qint64 n = reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
    if (ok) contentLength = n;
  }
  delete reply;
  return result;
}

// Chunks are written as they arrive, so after a failure out may hold the first part of the file.
// Success is told by result.ok alone.
TResponse GetToFile(const TRequest& request, QIODevice& out, qint64 maxBytes, const TProgress& progress) {
  TResponse result;
  QNetworkAccessManager manager;
  QNetworkRequest req;
  if (!PrepareRequest(request, manager, req, result)) return result;
  QNetworkReply* reply = manager.get(req);
  // The reply holds at most this much before we take it, so a large file never sits in memory.
  reply->setReadBufferSize(1 << 20);
  qint64 received = 0;
  QString ownError;
  auto drain = [&] {
    if (!ownError.isEmpty()) return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Redirect and error bodies are not the file.
    if (status != 0 && (status < 200 || status > 299)) {
      // The bytes must still be taken: with a bounded read buffer, an unread body would stall the
      // transfer and finished would not come.
      reply->readAll();
      return;
    }
    while (reply->bytesAvailable() > 0) {
      const QByteArray chunk = reply->read(1 << 20);
      if (chunk.isEmpty()) break;
      // Tested before the write, so out never gets more than maxBytes. With 1,500,000, chunks of
      // 1,048,576 and 451,424 bytes fit exactly, and one further byte aborts.
      if (received + chunk.size() > maxBytes) {
        ownError = QStringLiteral("More data than announced (%1 bytes).").arg(maxBytes);
        reply->abort();
        return;
      }
      if (out.write(chunk) != chunk.size()) {
        ownError = QStringLiteral("Cannot write the file: %1").arg(out.errorString());
        reply->abort();
        return;
      }
      received += chunk.size();
      if (progress) progress(received);
    }
  };
  QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);
  Wait(request, reply);
  // Takes what was still buffered when the reply finished. It must run before Finish, since this
  // last pass can also set ownError.
  drain();
  Finish(reply, result, ownError);
  delete reply;
  return result;
}

}  // namespace qovhttp
