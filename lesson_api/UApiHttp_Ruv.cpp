/*
 * Fills a transport exchange when the request object is built, then for each request sets the URL
 * and body, sends it and filters the reply.
 */
#include "UApiHttp_Ruv.h"

#include "CommonIntf.h"
#include "QovKeys.h"

namespace UApiHttp_Ruv {

THttpObj::THttpObj(const QString& key) : iLoginKey(key) {
  InitHttp();
}

void THttpObj::InitHttp() {
  DEFAULTKEY = QovKeys().DefaultKey.toLatin1();
  Http.cipherKey = DEFAULTKEY;
  Http.failReply = qovtransport::TFailReply::Lesson;
  Http.singleSignOn = SingleSignOn;
  Http.credentialUserID = ParamUserID;
  SetLoginKey();
}

void THttpObj::SetLoginKey() {
  Http.loginKey = iLoginKey;
}

QString THttpObj::UnescapeReply(const QString& text) {
  QString s = text;
  // Cuts just the date and leaves its quotes: "Time":"2012-01-01 00:00:00" becomes "Time":"".
  s.remove(QStringLiteral("2012-01-01 00:00:00"));
  return s;
}

QString THttpObj::SendRequest(const QString& url, const QByteArray& body) {
  Http.url = url;
  Http.body = body;
  return UnescapeReply(qovtransport::SendRequest(Http));
}

QString THttpObj::Post(const char* path, const TBody& body) {
  return SendRequest(RuvApiUrl + QLatin1String(path), body.Text());
}

QString THttpObj::Login(const QString& loginName, const QString& loginPwd) {
  // Login name "li" is sent as "Ruv:li". Post would prefix RuvApiUrl, so this request goes
  // straight to SendRequest with UserPortalUrl.
  const TBody body = TBody().Str("name", QStringLiteral("Ruv:") + loginName).Str("pwd", loginPwd);
  return SendRequest(UserPortalUrl + QStringLiteral("User/Login"), body.Text());
}

}  // namespace UApiHttp_Ruv
