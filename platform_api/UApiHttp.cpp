/*
 * Fills the exchange record at construction, then completes and sends it for each request.
 */
#include "UApiHttp.h"

#include "QovKeys.h"

namespace UApiHttp {

THttpObj::THttpObj(const QString& key) : iLoginKey(key) {
  InitHttp();
}

void THttpObj::InitHttp() {
  // Must precede the cipherKey assignment, which copies this value.
  DEFAULTKEY = QovKeys().DefaultKey.toLatin1();
  Http.cipherKey = DEFAULTKEY;
  Http.failReply = qovtransport::TFailReply::Platform;
  Http.singleSignOn = SingleSignOn;
  Http.credentialUserID = ParamUserID;
  Http.loginKey = iLoginKey;
}

QString THttpObj::SendRequest(const QString& url, const QByteArray& body) {
  Http.url = url;
  Http.body = body;
  // Copied again because SetLoginKey may have changed it since construction.
  Http.loginKey = iLoginKey;
  return UnescapeReply(qovtransport::SendRequest(Http));
}

QString THttpObj::Post(const QString& base, const char* path, const TBody& body) {
  return SendRequest(base + QLatin1String(path), body.Text());
}

}  // namespace UApiHttp
