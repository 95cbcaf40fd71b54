/*
 * Holds what the route handlers share: the route table, the family registry, the reply envelopes,
 * the sessions and helpers for passwords and values. Families register into one sorted list, and
 * their routes go into a TRouter that is searched by exact path. A handler answers with Ok or
 * Fail, which pick the envelope from the call's path. Sessions live in memory behind a mutex, so
 * they end with the process.
 */
#include "Standin.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QHash>
#include <QUuid>
#include <algorithm>
#include <mutex>

#include "Tickets.h"

namespace standin {

void TRouter::Add(const QString& path, TAccess access, THandler handler) {
  routes_.push_back({path, TRoute{access, std::move(handler)}});
}

const TRouter::TRoute* TRouter::Find(const QString& path) const {
  // The first route added for a path wins over later ones. The pointer returned goes into the
  // vector, so an Add after it may leave it dangling.
  for (const auto& r : routes_)
    if (r.first == path) return &r.second;  // exact, case-sensitive
  return nullptr;
}

QStringList TRouter::Paths() const {
  QStringList list;
  for (const auto& r : routes_) list << r.first;
  return list;
}

namespace {
std::vector<TFamily>& FamilyList() {
  // Built on first use, because families register from static initialisers whose order across
  // source files is not fixed.
  static std::vector<TFamily> list;
  return list;
}
}  // namespace

bool RegisterFamily(const TFamily& family) {
  auto& list = FamilyList();
  list.push_back(family);
  // Sorted after each insertion, so registering 40 and then 10 lists 10 first; families of equal
  // order keep the order they registered in.
  std::stable_sort(list.begin(), list.end(),
                   [](const TFamily& a, const TFamily& b) { return a.order < b.order; });
  return true;
}

const std::vector<TFamily>& Families() {
  return FamilyList();
}

Json PlatformOk() {
  Json j = Json::object();
  j["ErrorCode"] = "";
  j["Message"] = "";
  return j;
}

Json PlatformFail(const QString& message, const QString& errorCode) {
  Json j = Json::object();
  j["ErrorCode"] = qjson::Str(errorCode);
  j["Message"] = qjson::Str(message);
  return j;
}

Json RuvOk() {
  Json j = Json::object();
  j["Result"] = true;
  j["ErrorCode"] = "";
  j["Message"] = "";
  return j;
}

Json RuvFail(const QString& message, const QString& errorCode) {
  Json j = Json::object();
  j["Result"] = false;
  j["ErrorCode"] = qjson::Str(errorCode);
  j["Message"] = qjson::Str(message);
  return j;
}

bool IsRuvPath(const QString& path) {
  return path.startsWith(QLatin1String(kRuvBase));
}

Json Ok(const TCall& call) {
  return IsRuvPath(call.path) ? RuvOk() : PlatformOk();
}

Json Fail(const TCall& call, const QString& message, const QString& errorCode) {
  return IsRuvPath(call.path) ? RuvFail(message, errorCode) : PlatformFail(message, errorCode);
}

QByteArray ServerText(const Json& reply) {
  const QByteArray plain = qjson::Dump(reply);
  QByteArray out;
  out.reserve(plain.size() + plain.size() / 8);
  bool inString = false;
  for (qsizetype i = 0; i < plain.size(); ++i) {
    const char c = plain[i];
    if (!inString) {
      if (c == '"') inString = true;
      out.append(c);
      continue;
    }
    if (c == '\\' && i + 1 < plain.size()) {
      // An escape is consumed as a pair, so an escaped quote does not end the string and an
      // escaped backslash does not start another escape.
      const char next = plain[++i];
      if (next == '"')
        out.append("\\u0022");
      else
        out.append(c).append(next);
      continue;
    }
    switch (c) {
      case '"':
        inString = false;
        out.append(c);
        break;
      case '\'':
        out.append("\\u0027");
        break;
      case '&':
        out.append("\\u0026");
        break;
      case '<':
        out.append("\\u003C");
        break;
      case '>':
        out.append("\\u003E");
        break;
      default:
        out.append(c);
    }
  }
  return out;
}

namespace {
// Guards SessionTable(); hold it for each use of the table.
std::mutex g_sessionMutex;
QHash<QString, qint64>& SessionTable() {
  static QHash<QString, qint64> t;
  return t;
}
}  // namespace

QString OpenSession(qint64 userId) {
  const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
  std::lock_guard lock(g_sessionMutex);
  SessionTable().insert(key, userId);
  return key;
}

qint64 SessionUser(const QString& loginKey) {
  // 0 stands for no user, for an empty key as for an unknown one.
  if (loginKey.isEmpty()) return 0;
  std::lock_guard lock(g_sessionMutex);
  return SessionTable().value(loginKey, 0);
}

void CloseSession(const QString& loginKey) {
  std::lock_guard lock(g_sessionMutex);
  SessionTable().remove(loginKey);
}

QByteArray NewSalt() {
  QByteArray salt(16, 0);
  RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), int(salt.size()));
  return salt;
}

QByteArray PasswordHash(const QString& password, const QByteArray& salt) {
  const QByteArray pw = password.toUtf8();
  // The round count and the 32-byte length are part of the result: change either and hashes made
  // earlier no longer match.
  QByteArray out(32, 0);
  PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                    int(salt.size()), 10000, EVP_sha256(), int(out.size()),
                    reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

qint64 IntMember(const Json& obj, const char* key) {
  // Only an absent member reads as 0; one that is present must pass IntValue or the call ends with
  // TBadMember.
  if (!qjson::Has(obj, key)) return 0;
  return IntValue(qjson::Member(obj, key), key);
}

qint64 IntValue(const Json& v, const char* key) {
  if (const auto n = qjson::ExactInt(v)) return *n;
  throw TBadMember{QLatin1String(key)};
}

Json ColumnValue(const QVariant& v) {
  // A column that the row lacks arrives as an invalid QVariant and so also becomes "".
  switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
      return Json(v.toLongLong());
    case QMetaType::Double:
      return Json(v.toDouble());
    default:
      return v.isValid() && !v.isNull() ? qjson::Str(v.toString()) : Json("");
  }
}

namespace {
ITickets* g_tickets = nullptr;
}
ITickets* Tickets() {
  return g_tickets;
}
void SetTickets(ITickets* tickets) {
  g_tickets = tickets;
}

}  // namespace standin
