#pragma once
// The one HTTP client of the suite over Qt Network, synchronous for its caller: it waits in a
// local event loop that takes no user input, except while the input filter says the user may act
// (the login window's cancel button during a sign-in).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QIODevice;

namespace qovhttp {

using THeaders = QList<QPair<QByteArray, QByteArray>>;

struct TRequest {
  QString url;
  QByteArray body;
  QByteArray contentType;
  THeaders headers;
  int readTimeoutMs = 15000;  // no byte for this long ends the exchange
  bool letUserInput = false;  // the wait lets user input through (a sign-in the user may cancel)
  // Follow redirects, never from https to http nor to another scheme (the launcher's calls).
  bool followRedirects = false;
};

struct TResponse {
  bool ok = false;  // a reply with a 2xx status came in full
  int status = 0;   // HTTP status, 0 when none came
  QByteArray body;  // the reply body (also of an error status)
  QString error;    // why ok is false: no connection, the read time-out, an error status
};

TResponse Post(const TRequest& request);

// Ends at once the exchanges that wait with letUserInput (a sign-in whose window
// closes): their Post returns "Cancelled." instead of waiting out the read time-out.
void AbortCancellable();

// HEAD of request.url (body and content type unused); the reply's Content-Length, -1 when it sent
// none, goes to contentLength.
TResponse Head(const TRequest& request, qint64& contentLength);

// Progress of a streamed GET: bytes received so far.
using TProgress = std::function<void(qint64 received)>;

// GET of request.url streamed into out (opened for writing by the caller) with the same wait and
// read time-out as Post; body stays empty. More than maxBytes received fails the exchange
// ("more data than announced") instead of filling the disk.
TResponse GetToFile(const TRequest& request, QIODevice& out, qint64 maxBytes, const TProgress& progress);

}  // namespace qovhttp
