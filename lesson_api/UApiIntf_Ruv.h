#pragma once
// The lesson-preparation web API client. Every operation is a short declaration over the frame
// below: one request object, the envelope check (CreateResult), then one of three shapes:
//   Action   - the Boolean of a result key ("updateResult", "deleteResult", ...),
//   Creation - the ID under an ID key ("ID", "templateID", ...), 0 on every failure,
//   Read     - the reply's members into out-records, only after the envelope passed.
#include <QString>
#include <functional>

#include "CommonIntf_Ruv.h"
#include "QovJson.h"
#include "UApiHttp_Ruv.h"

namespace UApiIntf_Ruv {

using qjson::Json;

// Texts of this client.
inline const QString kNoReplyMessage = QStringLiteral("服务器无返回信息。");
inline const QString kBadReplyMessage = QStringLiteral("服务器返回的数据无法识别。");
inline const QString kLoginFailedMessage = QStringLiteral("用户名或者密码错误");

// What an empty reply does to the error text.
enum class TEmptyReply {
  Message,  // "服务器无返回信息。" (every operation but a few lists)
  Silent,   // false, the error text as it was
};

class TApi {
 public:
  TApi() = default;

  void SetLoginID(const QString& aLoginID) { LoginKey = aLoginID; }
  QString LoginID() const { return LoginKey; }

  // The envelope: with "Result", both texts empty give its value, else "Message" is the error;
  // without it, both texts empty is success.
  static bool CreateResult(const Json& json, QString& ExcStr);

  // This client's own sign-in; nothing in the program calls it.
  bool login(const QString& name, const QString& pwd, QString& exceptionstr);

  // ---- Tasks and task content ----
  bool GetTaskContent(qint64 taskID, qint64 UserID, rTaskInfo& aTaskInfo, QString& exceptionstr);
  bool GetPacksContent(qint64 taskID, qint64 UserID, rTaskInfo& aTaskInfo, QString& jsonStr,
                       QString& exceptionstr);
  bool GetTaskDetail(qint64 taskID, rTask& data, QString& exceptionstr);
  bool GetResourceDetailByTaskID(qint64 TaskID, rTask& data, QString& exceptionstr);

  // ---- Task lists ----

  // ---- Task editing ----

  // ---- Participants and invitations ----

  // ---- Sharing and review ----

  // ---- Portal statistics ----

  // ---- Package favourites ----

  // ---- Templates ----

  // ---- System parameters and update times ----

  // ---- Discussion, introspection and messages ----

  // ---- Users and departments ----

  // ---- Textbooks, chapters and lesson types ----

  // ---- Catalogue dictionary and teacher information ----

 protected:
  // A request object for exactly one request: use as Http().Builder(...) within one expression.
  UApiHttp_Ruv::THttpObj Http() const { return UApiHttp_Ruv::THttpObj(LoginKey); }

  // The frame. Each takes the builder's reply text.
  static bool Action(const QString& reply, QString& exceptionstr, const char* resultKey,
                     TEmptyReply empty = TEmptyReply::Message);
  static qint64 Creation(const QString& reply, QString& exceptionstr, const char* idKey,
                         TEmptyReply empty = TEmptyReply::Message);
  static bool Read(const QString& reply, QString& exceptionstr, const std::function<void(const Json&)>& fill,
                   TEmptyReply empty = TEmptyReply::Message);
  // Parses and checks; true when obj holds a reply whose envelope passed.
  static bool Accept(const QString& reply, Json& obj, QString& exceptionstr, TEmptyReply empty);

 private:
  QString LoginKey;
};

}  // namespace UApiIntf_Ruv

// The one lesson-preparation client, from program start to end.
extern UApiIntf_Ruv::TApi RuvApi;
