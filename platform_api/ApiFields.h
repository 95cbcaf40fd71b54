#pragma once
// The shared machinery of the web operations: request bodies whose members keep the order in
// which they are added, and field lists that say once how a record's fields meet the wire's
// members (by name, spelled as the server spells them).
#include <QList>
#include <QString>
#include <initializer_list>
#include <variant>
#include <vector>

#include "QovJson.h"

namespace apifields {

using qjson::Json;

// A request body. Empty() sends no bytes at all (the cipher still runs over zero bytes);
// EmptyObject() sends "{}".
class TBody {
 public:
  TBody() : j_(Json::object()) {}
  static TBody Empty() {
    TBody b;
    b.none_ = true;
    return b;
  }
  static TBody EmptyObject() { return TBody(); }

  TBody& Str(const char* name, const QString& v) { return Set(name, qjson::Str(v)); }
  TBody& Num(const char* name, qint64 v) { return Set(name, Json(v)); }
  TBody& Float(const char* name, double v) { return Set(name, Json(v)); }
  // A JSON true/false; record flags travel as the numbers 0 and 1 through Num instead.
  TBody& Bool(const char* name, bool v) { return Set(name, Json(v)); }
  TBody& NumList(const char* name, const QList<qint64>& ids);
  TBody& Value(const char* name, Json v) { return Set(name, std::move(v)); }

  QByteArray Text() const { return none_ ? QByteArray() : qjson::Dump(j_); }
  const Json& json() const { return j_; }

 private:
  TBody& Set(const char* name, Json v) {
    none_ = false;
    j_[name] = std::move(v);
    return *this;
  }
  Json j_;
  bool none_ = false;
};

// One record field and the member it meets. Booleans go out as the numbers 0 and 1 and come
// back through the lenient Boolean reading.
template <class R>
struct TField {
  const char* name;
  std::variant<int R::*, qint64 R::*, QString R::*, double R::*, bool R::*> member;
};

template <class R>
using TFields = std::vector<TField<R>>;

template <class R>
using TGroups = std::initializer_list<const TFields<R>*>;

// Copies the members of obj named in the groups into rec; members that are absent leave their
// field as it was.
template <class R>
void ReadFields(const Json& obj, R& rec, TGroups<R> groups) {
  if (!obj.is_object()) return;
  for (const TFields<R>* g : groups) {
    for (const TField<R>& f : *g) {
      auto it = obj.find(f.name);
      if (it == obj.end()) continue;
      const Json& v = *it;
      std::visit(
          [&](auto m) {
            using T = std::remove_reference_t<decltype(rec.*m)>;
            if constexpr (std::is_same_v<T, int>)
              rec.*m = int(qjson::ToInt(v));
            else if constexpr (std::is_same_v<T, qint64>)
              rec.*m = qjson::ToInt(v);
            else if constexpr (std::is_same_v<T, QString>)
              rec.*m = qjson::ToText(v);
            else if constexpr (std::is_same_v<T, double>)
              rec.*m = qjson::ToFloat(v);
            else
              rec.*m = qjson::ToBool(v);
          },
          f.member);
    }
  }
}

// Appends the fields as members, in the list's order.
template <class R>
void WriteFields(TBody& body, const R& rec, TGroups<R> groups) {
  for (const TFields<R>* g : groups) {
    for (const TField<R>& f : *g) {
      std::visit(
          [&](auto m) {
            using T = std::remove_cvref_t<decltype(rec.*m)>;
            if constexpr (std::is_same_v<T, QString>)
              body.Str(f.name, rec.*m);
            else if constexpr (std::is_same_v<T, double>)
              body.Float(f.name, rec.*m);
            else if constexpr (std::is_same_v<T, bool>)
              body.Num(f.name, (rec.*m) ? 1 : 0);
            else
              body.Num(f.name, qint64(rec.*m));
          },
          f.member);
    }
  }
}

// A JSON array of objects, one per record, each with the groups' members in order (a request
// member that carries a list of records).
template <class R>
Json RecordArray(const QList<R>& list, TGroups<R> groups) {
  Json arr = Json::array();
  for (const R& rec : list) {
    TBody one;
    WriteFields(one, rec, groups);
    arr.push_back(one.json());
  }
  return arr;
}

// IDs as the bulk deletes and read marks send them: "(1,2,3)".
QString IdListText(const QList<qint64>& ids);

// Reads the array member into list: the list first takes the array's length (an empty or
// missing array empties it), then each element takes the members of the groups.
template <class R>
void ReadList(const Json& reply, const char* member, QList<R>& list, TGroups<R> groups) {
  const Json& arr = qjson::Member(reply, member);
  const qsizetype n = arr.is_array() ? qsizetype(arr.size()) : 0;
  list.resize(n);
  for (qsizetype i = 0; i < n; ++i) ReadFields(arr[size_t(i)], list[i], groups);
}

// A single record under member, copied only when the member is not an empty text (the servers'
// way of saying "none").
template <class R>
void ReadRecord(const Json& reply, const char* member, R& rec, TGroups<R> groups) {
  const Json& v = qjson::Member(reply, member);
  if (qjson::IsEmptyText(v)) return;
  ReadFields(v, rec, groups);
}

}  // namespace apifields
