#include "UApiIntf.h"

UApiIntf::TApi ResApi;

namespace UApiIntf {
namespace {

std::function<void(const QString&)>& LoginKeyReceiver() {
  static std::function<void(const QString&)> r;
  return r;
}

}  // namespace

void SetLoginKeyReceiver(std::function<void(const QString&)> receiver) {
  LoginKeyReceiver() = std::move(receiver);
}

void HandLoginKeyOn(const QString& key) {
  if (LoginKeyReceiver()) LoginKeyReceiver()(key);
}

bool TApi::CheckReply(const Json& obj, QString& err) {
  // Only a text member counts as given: a missing "ErrorCode" or "Message" is no success.
  const Json& code = qjson::Member(obj, "ErrorCode");
  const Json& message = qjson::Member(obj, "Message");
  if (code.is_null() || message.is_null()) {
    err = kBadReplyMessage;
    return false;
  }
  // A set error code fails without taking the message; the error text names the code, so that
  // no box that shows it is empty.
  if (const QString c = qjson::ToText(code); !c.isEmpty()) {
    err = ErrorCodeMessage(c);
    return false;
  }
  const QString text = qjson::ToText(message);
  if (text.isEmpty()) return true;
  err = text;
  return false;
}

bool TApi::Accept(const QString& reply, Json& obj, QString& err, TEnvelope envelope) {
  if (reply.isEmpty()) return false;
  if (!qjson::ParseObject(reply, obj)) {
    err = kBadReplyMessage;
    return false;
  }
  switch (envelope) {
    case TEnvelope::Check:
      return CheckReply(obj, err);
    case TEnvelope::HasException:
      if (qjson::Bool(obj, "HasException")) {
        err = qjson::Text(obj, "Exception");
        return false;
      }
      return true;
    case TEnvelope::None:
      return true;
  }
  return false;
}

bool TApi::Run(const QString& reply, QString& err, const std::function<void(const Json&)>& fill,
               TEnvelope envelope) {
  Json obj;
  if (!Accept(reply, obj, err, envelope)) return false;
  if (fill) fill(obj);
  return true;
}

}  // namespace UApiIntf
