#pragma once
// The HTTP side of the stand-in: routes by exact path (letter case matters), the envelope of each
// API, the acting user from the login key, and the families that register their schema, demo
// data and routes from their own routes/<Family>.cpp:
//
//   namespace { const bool kRegistered = standin::RegisterFamily({"Tasks", 40, &Schema, &Demo, &Routes}); }
#include <QString>
#include <functional>
#include <vector>

#include "QovJson.h"
#include "QovKeys.h"
#include "StandinStore.h"

namespace standin {

using qjson::Json;

struct TContext {
  TStore& store;
  TQovKeys keys;
};

// Who may call a route.
enum class TAccess {
  Anyone,    // before sign-in (the sign-in itself)
  SignedIn,  // a valid login key in "Identity"
};

struct TCall {
  QString path;       // "/RuvAPI/Task/GetTaskContent"
  Json body;          // the request object ({} when the body was empty)
  QString loginKey;   // "Identity" as sent
  qint64 userId = 0;  // the acting user of the login key; 0 when none
  TContext* ctx = nullptr;
};

using THandler = std::function<Json(TCall&)>;

// The bases of the three APIs.
inline constexpr const char* kResApiBase = "/TirvAPI/";
inline constexpr const char* kUserBase = "/UserPortal/";
inline constexpr const char* kRuvBase = "/RuvAPI/";

class TRouter {
 public:
  void Add(const QString& path, TAccess access, THandler handler);
  struct TRoute {
    TAccess access;
    THandler handler;
  };
  const TRoute* Find(const QString& path) const;
  QStringList Paths() const;

 private:
  std::vector<std::pair<QString, TRoute>> routes_;
};

struct TFamily {
  const char* name;
  int order;                // schema and demo data run by ascending order
  void (*schema)(TStore&);  // CREATE TABLE IF NOT EXISTS ...
  void (*demo)(TContext&);  // rows of a new data folder
  void (*routes)(TRouter&);
};

bool RegisterFamily(const TFamily& family);
const std::vector<TFamily>& Families();  // sorted by order

// Envelopes. The resource platform's: "ErrorCode" and "Message"; the lesson-preparation API's
// puts "Result" first.
Json PlatformOk();
Json PlatformFail(const QString& message, const QString& errorCode = QString());
Json RuvOk();
Json RuvFail(const QString& message, const QString& errorCode = QString());
// Picks the envelope by the call's base.
Json Ok(const TCall& call);
Json Fail(const TCall& call, const QString& message, const QString& errorCode = QString());
bool IsRuvPath(const QString& path);

// The servers' text form: compact, with '"', '\'', '&', '<' and '>' inside strings written as
// \u escapes the way the platform's serializer writes them.
QByteArray ServerText(const Json& reply);

// Sessions: a fresh GUID per sign-in.
QString OpenSession(qint64 userId);
qint64 SessionUser(const QString& loginKey);
void CloseSession(const QString& loginKey);

// Passwords: salted PBKDF2-HMAC-SHA256.
QByteArray NewSalt();
QByteArray PasswordHash(const QString& password, const QByteArray& salt);

// A request member that the platform reads as an integer. An absent member reads as 0; any other
// form than a JSON integer within 64 bits (a text such as "3024" or "3024.0", a number written
// with a fraction or an exponent, null, a Boolean) ends the request with TBadMember: the router
// refuses the call and undoes whatever the handler had written, so that a route never checks one
// reading of a member and stores another.
struct TBadMember {
  QString key;
};
qint64 IntMember(const Json& obj, const char* key);
// The same for a value taken from a request list.
qint64 IntValue(const Json& v, const char* key);

// A JSON value of a store column: integers, doubles and texts as they are, null as "".
Json ColumnValue(const QVariant& v);

}  // namespace standin
