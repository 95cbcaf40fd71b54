#pragma once
// The lenient JSON layer of both web API clients and the stand-in, over nlohmann::ordered_json.
// Members keep the order in which they were added (the wire's order); dump() writes no blanks;
// reading a missing member, a null or a value of the wrong kind never throws.
#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace qjson {

using Json = nlohmann::ordered_json;

// Parses UTF-8 text; false (out untouched) unless it is one JSON object.
bool ParseObject(const QByteArray& utf8, Json& out);
bool ParseObject(const QString& text, Json& out);

// Compact text, invalid UTF-8 replaced rather than thrown on.
QByteArray Dump(const Json& value);
QString DumpText(const Json& value);

// The member, or a shared null when obj is no object or lacks it.
const Json& Member(const Json& obj, const char* key);
bool Has(const Json& obj, const char* key);

// Value readers: numbers read as text, numeric text read as numbers, Booleans as 0/1 and back.
QString ToText(const Json& v);
qint64 ToInt(const Json& v);
double ToFloat(const Json& v);
bool ToBool(const Json& v);

// The strict integer: a JSON integer within the 64-bit range; nothing for any other value (a text,
// a number written with a fraction or an exponent, null, a Boolean, an integer beyond 64 bits).
std::optional<qint64> ExactInt(const Json& v);

inline QString Text(const Json& obj, const char* key) {
  return ToText(Member(obj, key));
}
inline qint64 Int(const Json& obj, const char* key) {
  return ToInt(Member(obj, key));
}
inline double Float(const Json& obj, const char* key) {
  return ToFloat(Member(obj, key));
}
inline bool Bool(const Json& obj, const char* key) {
  return ToBool(Member(obj, key));
}

// An empty text (""), the way the servers write "no record" in place of an object.
bool IsEmptyText(const Json& v);
// An object with at least one member.
bool HasMembers(const Json& v);

inline Json Str(const QString& s) {
  return Json(s.toStdString());
}

}  // namespace qjson
