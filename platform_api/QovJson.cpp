/*
 * Converts between UTF-8 text and JSON objects and reads single values without throwing on a wrong
 * kind. Lookups go through Member, whose shared null makes the value readers return their
 * defaults: an empty text, 0 or false. Textual numbers pass through ToText first, so trimming and
 * conversion work on a QString. ExactInt stands apart and reports a misfit instead of a default.
 */
#include "QovJson.h"

#include <cmath>
#include <limits>

namespace qjson {

bool ParseObject(const QByteArray& utf8, Json& out) {
  // The last argument turns exceptions off, so a syntax error gives a discarded value. Parsing
  // into a local keeps out unchanged on failure.
  Json parsed = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return false;
  out = std::move(parsed);
  return true;
}

bool ParseObject(const QString& text, Json& out) {
  return ParseObject(text.toUtf8(), out);
}

QByteArray Dump(const Json& value) {
  const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  return QByteArray(s.data(), qsizetype(s.size()));
}

QString DumpText(const Json& value) {
  return QString::fromUtf8(Dump(value));
}

const Json& Member(const Json& obj, const char* key) {
  // Static, so the returned reference outlives the call. A found member is a reference into obj
  // and lasts only as long as obj is neither destroyed nor changed.
  static const Json kNull;
  if (!obj.is_object()) return kNull;
  auto it = obj.find(key);
  return it == obj.end() ? kNull : *it;
}

bool Has(const Json& obj, const char* key) {
  return obj.is_object() && obj.contains(key);
}

QString ToText(const Json& v) {
  switch (v.type()) {
    case Json::value_t::string: {
      const auto& s = v.get_ref<const std::string&>();
      return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    case Json::value_t::number_integer:
      return QString::number(v.get<qint64>());
    case Json::value_t::number_unsigned:
      return QString::number(v.get<quint64>());
    case Json::value_t::number_float:
      // 17 significant digits bring back the same double when read again, at the price of texts
      // such as 0.10000000000000001 for 0.1.
      return QString::number(v.get<double>(), 'g', 17);
    case Json::value_t::boolean:
      return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    default:
      return QString();
  }
}

qint64 ToInt(const Json& v) {
  switch (v.type()) {
    case Json::value_t::number_integer:
      return v.get<qint64>();
    case Json::value_t::number_unsigned: {
      const quint64 u = v.get<quint64>();
      // 9223372036854775808 is one above the signed maximum and gives 0 instead of wrapping to a
      // negative number.
      return u > quint64(std::numeric_limits<qint64>::max()) ? 0 : qint64(u);
    }
    case Json::value_t::number_float: {
      const double d = v.get<double>();
      // The bound lies just under 2^63 (about 9.223e18), which keeps the cast defined. The cast
      // cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
      if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return 0;
      return qint64(d);
    }
    case Json::value_t::boolean:
      return v.get<bool>() ? 1 : 0;
    case Json::value_t::string: {
      bool ok = false;
      const qint64 n = ToText(v).trimmed().toLongLong(&ok);
      // The whole text must be an integer: "12.5" gives 0, although the number 12.5 gives 12.
      return ok ? n : 0;
    }
    default:
      return 0;
  }
}

std::optional<qint64> ExactInt(const Json& v) {
  // is_number_integer is also true for unsigned values, and the parser stores 5 as unsigned, so
  // that kind is left to the range check below.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<qint64>();
  if (v.is_number_unsigned()) {
    const quint64 u = v.get<quint64>();
    if (u <= quint64(std::numeric_limits<qint64>::max())) return qint64(u);
  }
  return std::nullopt;
}

double ToFloat(const Json& v) {
  switch (v.type()) {
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return v.get<double>();
    case Json::value_t::boolean:
      return v.get<bool>() ? 1 : 0;
    case Json::value_t::string: {
      bool ok = false;
      const double d = ToText(v).trimmed().toDouble(&ok);
      return ok && std::isfinite(d) ? d : 0;
    }
    default:
      return 0;
  }
}

bool ToBool(const Json& v) {
  switch (v.type()) {
    case Json::value_t::boolean:
      return v.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return v.get<double>() != 0;
    case Json::value_t::string: {
      const QString t = ToText(v).trimmed().toLower();
      // Text is stricter than numbers: "2" is false, while the number 2 is true.
      return t == QLatin1String("true") || t == QLatin1String("1");
    }
    default:
      return false;
  }
}

bool IsEmptyText(const Json& v) {
  return v.is_string() && v.get_ref<const std::string&>().empty();
}

bool HasMembers(const Json& v) {
  return v.is_object() && !v.empty();
}

}  // namespace qjson
