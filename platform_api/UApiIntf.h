#pragma once
// The resource-platform web API client: one method per operation, each a short declaration over
// the frame below (one request object, the envelope check, then the reply into records).
#include <QString>
#include <functional>

#include "CommonIntf.h"
#include "QovJson.h"
#include "UApiHttp.h"

namespace UApiIntf {

using qjson::Json;

// Texts of this client.
inline const QString kBadPasswordMessage = QStringLiteral("登录密码有误！");
inline const QString kNotAUserMessage = QStringLiteral("您不是合法的Orvanta用户，请联系系统管理员！");
inline const QString kSsoNoUserMessage = QStringLiteral("用户名或密码错误。");
inline const QString kBadReplyMessage = QStringLiteral("服务器返回的数据无法识别。");
inline const QString kZeroLoginKey = QStringLiteral("00000000-0000-0000-0000-000000000000");

// How an operation judges its reply.
enum class TEnvelope {
  Check,         // CheckReply: success only when "ErrorCode" and "Message" are both empty
  HasException,  // "HasException" true fails with "Exception" as the error text
  None,          // not examined
};

class TApi {
 public:
  TApi() = default;

  // The "Identity" of the last successful sign-in; empty before sign-in and after sign-out.
  QString LoginKey;

  // ---- Account ----
  bool login(const QString& name, const QString& pwd, QString& exceptionstr);
  int loginout();
  bool QueryUserInfo(qint64 UserID, TUserInfo& userinfo, QString& exceptstr);
  QString UpdateUserInfo(const TUserInfo& pUserinfo);
  bool ClearLocalUserInfo();
  void ClearLocalQuestion();
  void ClearLocalCataLogInfo();
  void LoacalInfo();

  // ---- Security questions, password, points, announcements and upgrade ----

  // ---- Catalogues ----

  // ---- Favourites, remarks and records ----

  // ---- Transfer preparation ----

  // ---- Personal space ----

  // ---- Library and sharing ----

  // The envelope rule: true only when "ErrorCode" and "Message" are empty; an empty "ErrorCode"
  // with a message puts the message into err; a set "ErrorCode" leaves err as it was.
  static bool CheckReply(const Json& obj, QString& err);

 protected:
  // Each operation posts through a temporary THttpObj(LoginKey), so the request object lives for
  // exactly one request. The frame of one operation: an empty reply fails with err untouched; a reply that is
  // no JSON object fails with kBadReplyMessage; then the envelope; on success fill runs and the result is
  // true.
  static bool Run(const QString& reply, QString& err, const std::function<void(const Json&)>& fill,
                  TEnvelope envelope = TEnvelope::Check);
  // The same, handing the parsed reply back instead (for operations with a result of their own).
  static bool Accept(const QString& reply, Json& obj, QString& err, TEnvelope envelope = TEnvelope::Check);
};

// The lesson-preparation client takes the key of every sign-in at once; it registers here
// (the lower layer offers the hook, the upper one fills it).
void SetLoginKeyReceiver(std::function<void(const QString&)> receiver);

}  // namespace UApiIntf

// The one resource-platform client, from program start to end.
extern UApiIntf::TApi ResApi;
