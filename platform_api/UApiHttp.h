#pragma once
// Request objects of the resource-platform web API. One lives for one request: it is created
// with the client's login key, one builder runs, the reply text is taken and the object dies.
#include <QString>

#include "ApiFields.h"
#include "CommonIntf.h"
#include "QovTransport.h"

namespace UApiHttp {

using apifields::TBody;

class THttpObj {
 public:
  explicit THttpObj(const QString& key);
  ~THttpObj() = default;
  THttpObj(const THttpObj&) = delete;
  THttpObj& operator=(const THttpObj&) = delete;

  QString LoginKey() const { return iLoginKey; }
  void SetLoginKey(const QString& key) { iLoginKey = key; }

  // Request builders, one per operation; each returns the reply text (empty when nothing came).

  // ---- Account ----
  QString Login(const QString& loginName, const QString& loginPwd);
  QString Loginout();
  QString QueryUserInfo(qint64 UserID);
  QString UpdateUserInfo(const TUserInfo& puserinfo);

  // ---- Security questions, password, points, announcements and upgrade ----

  // ---- Catalogues ----

  // ---- Favourites, remarks and records ----

  // ---- Transfer preparation ----

  // ---- Personal space ----

  // ---- Library and sharing ----

  // The reply filter. The JSON parser decodes "\u0022" and the other escapes itself, so turning
  // them into bare characters before parsing could only break a string; the text passes as is.
  static QString UnescapeReply(const QString& text) { return text; }

 private:
  void InitHttp();
  QString SendRequest(const QString& url, const QByteArray& body);
  // base + path, the body's text, through SendRequest.
  QString Post(const QString& base, const char* path, const TBody& body);
  QString PostUser(const char* path, const TBody& body) { return Post(ResUserUrl, path, body); }
  QString PostRes(const char* path, const TBody& body) { return Post(ResApiUrl, path, body); }

  QByteArray DEFAULTKEY;
  qovtransport::TExchange Http;
  QString iLoginKey;
};

}  // namespace UApiHttp
