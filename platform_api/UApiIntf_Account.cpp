// Account operations: sign-in, sign-out, the user query of single sign-on, the profile update
// and the clears of the local cache.
#include "UApiIntf.h"
#include "uDataCache.h"

namespace UApiIntf {
void HandLoginKeyOn(const QString& key);
}

namespace {

using apifields::TFields;
using qjson::Json;

const TFields<TUserInfo> kUserHead = {
    {"ID", &TUserInfo::ID}, {"Name", &TUserInfo::Name}, {"RealName", &TUserInfo::RealName}};
const TFields<TUserInfo> kUserContact = {{"UserSex", &TUserInfo::UserSex},
                                         {"Mobile", &TUserInfo::Mobile},
                                         {"WorkingPhone", &TUserInfo::WorkingPhone},
                                         {"HomePhone", &TUserInfo::HomePhone},
                                         {"Mail", &TUserInfo::Mail},
                                         {"QQ", &TUserInfo::QQ}};
const TFields<TUserInfo> kUserIdentity = {{"IdentityCode", &TUserInfo::IdentityCode}};
const TFields<TUserInfo> kUserIcon = {{"Icon", &TUserInfo::Icon}};

// The server's user record into u; the department only when "DeptInfo" is a real object.
void ReadUser(const Json& info, TUserInfo& u, bool withIdentityCode) {
  apifields::ReadFields(info, u, {&kUserHead});
  const Json& dept = qjson::Member(info, "DeptInfo");
  if (!dept.is_null() && !qjson::IsEmptyText(dept)) {
    u.Department.Name = qjson::Text(dept, "Name");
    u.Department.ID = qjson::Int(dept, "ID");
  }
  apifields::ReadFields(info, u, {&kUserContact});
  if (withIdentityCode) apifields::ReadFields(info, u, {&kUserIdentity});
  apifields::ReadFields(info, u, {&kUserIcon});
}

}  // namespace

namespace UApiHttp {

QString THttpObj::Login(const QString& loginName, const QString& loginPwd) {
  Http.emptyBodyIsReply = true;
  return PostUser("User/Login", TBody().Str("name", QStringLiteral("Ruv:") + loginName).Str("pwd", loginPwd));
}

QString THttpObj::Loginout() {
  return PostUser("User/Logout", TBody::Empty());
}

QString THttpObj::QueryUserInfo(qint64 UserID) {
  return PostUser("User/QueryUserInfo", TBody().Num("UserID", UserID));
}

QString THttpObj::UpdateUserInfo(const TUserInfo& u) {
  TBody info;
  info.Str("Name", u.Name)
      .Str("RealName", u.RealName)
      .Str("Department", u.Department.Name)
      .Str("Mobile", u.Mobile)
      .Str("UserSex", u.UserSex)
      .Str("IdentityCode", u.IdentityCode)
      .Str("WorkingPhone", u.WorkingPhone)
      .Str("HomePhone", u.HomePhone)
      .Str("Mail", u.Mail)
      .Str("QQ", u.QQ)
      .Str("Icon", u.Icon);
  return PostUser("User/UpdateUserInfo", TBody().Value("UserInfo", info.json()));
}

}  // namespace UApiHttp

namespace UApiIntf {

using UApiHttp::THttpObj;

bool TApi::login(const QString& name, const QString& pwd, QString& exceptionstr) {
  if (SingleSignOn) {
    // The portal signed the user on: later requests carry "Credential", the key stays as it was.
    const bool ok = QueryUserInfo(ParamUserID, CurUserInfo, exceptionstr);
    if (!ok) exceptionstr = kSsoNoUserMessage;
    return ok;
  }
  Json obj;
  if (!Accept(THttpObj(LoginKey).Login(name, pwd), obj, exceptionstr)) {
    // The sign-in box is all the user reads: a refusal that sets its error code and says why shows
    // the server's own words rather than the code.
    if (!qjson::Text(obj, "ErrorCode").isEmpty() && !qjson::Text(obj, "Message").isEmpty())
      exceptionstr = qjson::Text(obj, "Message");
    return false;
  }
  LoginKey = qjson::Text(obj, "Identity");
  // The lesson-preparation client gets the key before it is judged: a refused sign-in leaves the
  // all-zero key in both clients.
  HandLoginKeyOn(LoginKey);
  if (LoginKey.isEmpty()) {
    exceptionstr = kNotAUserMessage;
    return false;
  }
  if (LoginKey.trimmed() == kZeroLoginKey) {
    exceptionstr = kBadPasswordMessage;
    return false;
  }
  const Json& info = qjson::Member(obj, "UserInfo");
  if (qjson::HasMembers(info)) {
    ReadUser(info, CurUserInfo, true);
    DataCache->DC_UpdateUserInfo(CurUserInfo);
  }
  return true;
}

int TApi::loginout() {
  THttpObj(LoginKey).Loginout();
  LoginKey.clear();
  return 0;
}

bool TApi::QueryUserInfo(qint64 UserID, TUserInfo& userinfo, QString& exceptstr) {
  (void)exceptstr;  // never written: the callers give their own text
  if (DataCache->DC_QueryUserInfo(CurLoginInfo.UserName, userinfo) && UserID <= 0) return true;
  QString ignored;
  Json obj;
  if (!Accept(THttpObj(LoginKey).QueryUserInfo(UserID), obj, ignored, TEnvelope::None)) return false;
  const Json& info = qjson::Member(obj, "UserInfo");
  if (!qjson::HasMembers(info)) return false;
  userinfo = TUserInfo();
  ReadUser(info, userinfo, false);
  return DataCache->DC_UpdateUserInfo(userinfo);
}

QString TApi::UpdateUserInfo(const TUserInfo& pUserinfo) {
  static const QString kFailed = QStringLiteral("更新失败");
  const QString reply = THttpObj(LoginKey).UpdateUserInfo(pUserinfo);
  Json obj;
  if (reply.isEmpty() || !qjson::ParseObject(reply, obj)) return kFailed;
  QString err;
  if (!CheckReply(obj, err)) return QString();
  if (!qjson::Bool(obj, "Result")) return kFailed;
  return DataCache->DC_UpdateUserInfo(pUserinfo) ? QStringLiteral("成功") : QStringLiteral("缓存失败");
}

bool TApi::ClearLocalUserInfo() {
  return DataCache->DC_ClearUserinfo(CurLoginInfo.UserName);
}
void TApi::ClearLocalQuestion() {
  DataCache->DC_ClearLocalQuestion();
}
void TApi::ClearLocalCataLogInfo() {
  DataCache->DC_ClearLocalCataLogInfo();
}
void TApi::LoacalInfo() {
  DataCache->DC_ClearAll();
}

}  // namespace UApiIntf
