#pragma once
// The frame's three shapes, strict about the reply's shape: a reply that passed the envelope but
// lacks its list, record, result or ID member fails with a readable text instead of passing for
// an empty or false answer, and the out-values are untouched then.
#include "UApiIntf_Ruv.h"

namespace UApiIntf_Ruv::strict {

using apifields::ReadFields;
using apifields::ReadList;
using apifields::TFields;

// Opens the frame's protected engine to the family files.
struct TFrame : TApi {
  using TApi::Accept;
};

// A list member that is there: an array, or null (the servers' way of writing an empty list).
inline bool IsList(const Json& r, const char* key) {
  const Json& v = qjson::Member(r, key);
  return qjson::Has(r, key) && (v.is_array() || v.is_null());
}

// A single-record member that is there: an object, or the empty text / null for "none".
inline bool IsRecord(const Json& r, const char* key) {
  const Json& v = qjson::Member(r, key);
  return qjson::Has(r, key) && (v.is_object() || v.is_null() || qjson::IsEmptyText(v));
}

// A scalar member that is there and not null.
inline bool IsValue(const Json& r, const char* key) {
  return qjson::Has(r, key) && !qjson::Member(r, key).is_null();
}

// Read: fill checks the members it needs before it writes anything and says false when one is
// missing.
template <class F>
bool Read(const QString& reply, QString& exceptionstr, F&& fill, TEmptyReply empty = TEmptyReply::Message) {
  Json obj;
  if (!TFrame::Accept(reply, obj, exceptionstr, empty)) return false;
  if (!fill(static_cast<const Json&>(obj))) {
    exceptionstr = kBadReplyMessage;
    return false;
  }
  return true;
}

// Read of one list member into list, element by element through the groups.
template <class R>
bool ReadListOf(const QString& reply, QString& exceptionstr, const char* member, QList<R>& list,
                apifields::TGroups<R> groups, TEmptyReply empty = TEmptyReply::Message) {
  return Read(
      reply, exceptionstr,
      [&](const Json& r) {
        if (!IsList(r, member)) return false;
        ReadList(r, member, list, groups);
        return true;
      },
      empty);
}

// Action: the Boolean of resultKey.
inline bool Action(const QString& reply, QString& exceptionstr, const char* resultKey,
                   TEmptyReply empty = TEmptyReply::Message) {
  bool result = false;
  Read(
      reply, exceptionstr,
      [&](const Json& r) {
        if (!IsValue(r, resultKey)) return false;
        result = qjson::Bool(r, resultKey);
        return true;
      },
      empty);
  return result;
}

// Creation: the ID under idKey; 0 on every failure (never a negative ID).
inline qint64 Creation(const QString& reply, QString& exceptionstr, const char* idKey) {
  qint64 id = 0;
  Read(reply, exceptionstr, [&](const Json& r) {
    if (!IsValue(r, idKey)) return false;
    id = qjson::Int(r, idKey);
    return true;
  });
  return id > 0 ? id : 0;
}

}  // namespace UApiIntf_Ruv::strict
