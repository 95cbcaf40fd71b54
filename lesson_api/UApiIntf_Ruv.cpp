#include "UApiIntf_Ruv.h"

#include "CommonIntf.h"
#include "UApiIntf.h"
#include "uDataCache.h"

UApiIntf_Ruv::TApi RuvApi;

namespace {
// Every resource-platform sign-in hands its key on to this client.
const bool kTakesLoginKeys =
    (UApiIntf::SetLoginKeyReceiver([](const QString& key) { RuvApi.SetLoginID(key); }), true);
}  // namespace

namespace UApiIntf_Ruv {

bool TApi::CreateResult(const Json& json, QString& ExcStr) {
  const Json& code = qjson::Member(json, "ErrorCode");
  const Json& message = qjson::Member(json, "Message");
  if (code.is_null() || message.is_null()) {
    ExcStr = kBadReplyMessage;
    return false;
  }
  const bool clean = qjson::ToText(code).isEmpty() && qjson::ToText(message).isEmpty();
  if (clean) return qjson::Has(json, "Result") ? qjson::Bool(json, "Result") : true;
  ExcStr = qjson::ToText(message);
  // An error code without a message: the text names the code, so that no box showing it is empty.
  if (ExcStr.isEmpty()) ExcStr = UApiIntf::ErrorCodeMessage(qjson::ToText(code));
  return false;
}

bool TApi::Accept(const QString& reply, Json& obj, QString& exceptionstr, TEmptyReply empty) {
  if (reply.isEmpty()) {
    if (empty == TEmptyReply::Message) exceptionstr = kNoReplyMessage;
    return false;
  }
  if (!qjson::ParseObject(reply, obj)) {
    exceptionstr = kBadReplyMessage;
    return false;
  }
  return CreateResult(obj, exceptionstr);
}

bool TApi::Action(const QString& reply, QString& exceptionstr, const char* resultKey, TEmptyReply empty) {
  Json obj;
  if (!Accept(reply, obj, exceptionstr, empty)) return false;
  return qjson::Bool(obj, resultKey);
}

qint64 TApi::Creation(const QString& reply, QString& exceptionstr, const char* idKey, TEmptyReply empty) {
  Json obj;
  if (!Accept(reply, obj, exceptionstr, empty)) return 0;
  // Callers take anything below 1 as a failed creation; a negative ID is never handed on.
  const qint64 id = qjson::Int(obj, idKey);
  return id > 0 ? id : 0;
}

bool TApi::Read(const QString& reply, QString& exceptionstr, const std::function<void(const Json&)>& fill,
                TEmptyReply empty) {
  Json obj;
  if (!Accept(reply, obj, exceptionstr, empty)) return false;
  if (fill) fill(obj);
  return true;
}

bool TApi::login(const QString& name, const QString& pwd, QString& exceptionstr) {
  Json obj;
  if (!Accept(Http().Login(name, pwd), obj, exceptionstr, TEmptyReply::Silent)) return false;
  LoginKey = qjson::Text(obj, "Identity");
  SetLoginID(LoginKey);
  // The platform answers a wrong password with the all-zero key; taking it for a sign-in would
  // report a refused password as success.
  if (LoginKey.isEmpty() || LoginKey.trimmed() == QLatin1String("00000000-0000-0000-0000-000000000000")) {
    exceptionstr = kLoginFailedMessage;
    return false;
  }
  const Json& info = qjson::Member(obj, "UserInfo");
  if (qjson::HasMembers(info)) {
    CurUserInfo.ID = qjson::Int(info, "ID");
    CurUserInfo.Name = qjson::Text(info, "Name");
    CurUserInfo.RealName = qjson::Text(info, "RealName");
    const Json& dept = qjson::Member(info, "DeptInfo");
    if (!dept.is_null() && !qjson::IsEmptyText(dept)) {
      CurUserInfo.Department.Name = qjson::Text(dept, "Name");
      CurUserInfo.Department.ID = qjson::Int(dept, "ID");
    }
    CurUserInfo.UserSex = qjson::Text(info, "UserSex");
    CurUserInfo.Mobile = qjson::Text(info, "Mobile");
    CurUserInfo.WorkingPhone = qjson::Text(info, "WorkingPhone");
    CurUserInfo.HomePhone = qjson::Text(info, "HomePhone");
    CurUserInfo.Mail = qjson::Text(info, "Mail");
    CurUserInfo.QQ = qjson::Text(info, "QQ");
    CurUserInfo.IdentityCode = qjson::Text(info, "IdentityCode");
    CurUserInfo.Icon = qjson::Text(info, "Icon");
    DataCache->DC_UpdateUserInfo(CurUserInfo);
  }
  return true;
}

}  // namespace UApiIntf_Ruv
