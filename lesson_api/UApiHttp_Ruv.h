#pragma once
// Request objects of the lesson-preparation web API: the shared transport, with this API's
// made-up failure replies (a leading "Result" false) and its reply filter.
#include <QString>

#include "ApiFields.h"
#include "CommonIntf_Ruv.h"
#include "QovTransport.h"

namespace UApiHttp_Ruv {

using apifields::TBody;

class THttpObj {
 public:
  explicit THttpObj(const QString& key);
  ~THttpObj() = default;
  THttpObj(const THttpObj&) = delete;
  THttpObj& operator=(const THttpObj&) = delete;

  QString LoginKey() const { return iLoginKey; }
  void SetLoginKey();  // the "Identity" header := iLoginKey

  // Request builders, one per operation (named after it unless a family says otherwise); each
  // returns the reply text, empty when nothing came back.
  QString Login(const QString& loginName, const QString& loginPwd);

  // ---- Tasks and task content ----
  QString GetTaskContent(qint64 taskID, qint64 UserID);  // also the builder of GetPacksContent
  QString GetTaskDetail(qint64 taskID);
  QString GetResourceDetailByTaskID(qint64 TaskID);

  // ---- Task lists ----

  // ---- Task editing ----

  // ---- Participants and invitations ----

  // ---- Sharing and review ----

  // ---- Portal statistics ----

  // ---- Package favourites ----

  // ---- Templates ----

  // ---- System parameters and update times ----

  // ---- Discussion, introspection and messages ----

  // ---- Users and departments ----

  // ---- Textbooks, chapters and lesson types ----

  // ---- Catalogue dictionary and teacher information ----

  // The reply filter: the servers write an unset date as "2012-01-01 00:00:00", which reaches
  // the records as an empty text. Escapes are left to the JSON parser, which decodes "\u0022"
  // and the rest itself; a bare quote made here would break the string it stands in.
  static QString UnescapeReply(const QString& text);

 private:
  void InitHttp();
  QString SendRequest(const QString& url, const QByteArray& body);
  // RuvApiUrl + path, with the body's text.
  QString Post(const char* path, const TBody& body);

  QByteArray DEFAULTKEY;
  qovtransport::TExchange Http;
  QString iLoginKey;
};

}  // namespace UApiHttp_Ruv
