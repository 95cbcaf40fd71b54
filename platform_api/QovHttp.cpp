/*
 * Posts one HTTP request and blocks its caller in a local event loop until the reply finishes, is
 * aborted or times out, then turns the outcome into a TResponse. An installed handler takes over
 * the whole exchange before any network object exists. Waits that let user input through stay in a
 * shared list for their duration, which is how AbortCancellable reaches them from an event handled
 * inside that loop.
 */
#include "QovHttp.h"

#include "QovHttpHook.h"
#include "QovReadTimeout.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace qovhttp {
namespace {
TPostHandler& PostHandler() {
  static TPostHandler handler;
  return handler;
}

// The exchanges that wait while the user may act (a sign-in being cancelled); only the thread of
// the windows posts them.
QList<QNetworkReply*>& Cancellable() {
  static QList<QNetworkReply*> replies;
  return replies;
}
}  // namespace

void AbortCancellable() {
  // Walks a copy, as handlers run by an abort could change the shared list.
  const QList<QNetworkReply*> replies = Cancellable();
  for (QNetworkReply* reply : replies) {
    // Marked before the abort: Post reads OperationCanceledError as a time-out unless this
    // property says otherwise.
    reply->setProperty("qovCancelled", true);
    reply->abort();
  }
}

void SetPostHandlerForTests(TPostHandler handler) {
  PostHandler() = std::move(handler);
}

TResponse Post(const TRequest& request) {
  if (PostHandler()) return PostHandler()(request);
  TResponse result;
  const QUrl url(request.url);
  if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    result.error = QStringLiteral("Invalid address: %1").arg(request.url);
    return result;
  }
  // A fresh manager per exchange: no connection outlives its request.
  QNetworkAccessManager manager;
  // Straight to the server, as the platform's clients always went: a proxy from the environment
  // would also catch the loopback stand-in.
  manager.setProxy(QNetworkProxy::NoProxy);
  manager.setRedirectPolicy(request.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                    : QNetworkRequest::ManualRedirectPolicy);
  QNetworkRequest req(url);
  req.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
  for (const auto& h : request.headers) req.setRawHeader(h.first, h.second);
  // Set after the caller's headers, so it replaces a Connection header among them.
  req.setRawHeader("Connection", "close");
  req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

  QNetworkReply* reply = manager.post(req, request.body);
  const TReadTimeout readTimeout(reply, request.readTimeoutMs);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // A reply that has already finished would never quit the loop, so the wait is skipped for it.
  if (!reply->isFinished()) {
    if (request.letUserInput) Cancellable().append(reply);
    loop.exec(request.letUserInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    Cancellable().removeAll(reply);
  }

  result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // An aborted reply is closed, which leaves the body empty.
  if (reply->isOpen()) result.body = reply->readAll();
  if (reply->property("qovCancelled").toBool()) {
    result.error = QStringLiteral("Cancelled.");
  } else if (readTimeout.Expired() || reply->error() == QNetworkReply::OperationCanceledError) {
    result.error = QStringLiteral("Read timed out.");
  } else if (reply->error() != QNetworkReply::NoError) {
    result.error = reply->errorString();
  } else if (result.status < 200 || result.status > 299) {
    // Reached without a network error, for instance by a 302 when redirects are not followed.
    result.error = QStringLiteral("HTTP/1.1 %1").arg(result.status);
  } else {
    result.ok = true;
  }
  delete reply;
  return result;
}

}  // namespace qovhttp
