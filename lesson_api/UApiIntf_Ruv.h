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
  bool GetSiteBaseInfo(const rSiteParam& aBaseInfoParam, rSiteBaseInfo& data, QString& exceptionstr);
  bool GetChoicePacksList(const rSiteParam& aPackListParam, lPackListResult& data, QString& exceptionstr);
  bool GetHotPacksList(const rSiteParam& aPackListParam, lPackListResult& data, QString& exceptionstr);
  bool GetNewSharedPacksList(const rSiteParam& aPackListParam, lPackListResult& data, QString& exceptionstr);
  bool GetRegionalPacksInfo(const rSiteParam& aRegionalParam, lRegionalPacksInfo& data,
                            QString& exceptionstr);
  bool GetSchoolRankingList(const rSiteParam& aRankListParam, lRankListResult& data, QString& exceptionstr);
  bool GetTeacherRankingList(const rSiteParam& aRankListParam, lRankListResult& data, QString& exceptionstr);

  // ---- Package favourites ----

  // ---- Templates ----

  // ---- System parameters and update times ----
  bool GetSystemParamList(lSystemParam& data, QString& exceptionstr);
  bool UpdateSystemParam(lSystemParam& alSystemParam, QString& exceptionstr);
  bool GetUpdatetime(lUpdateHistory& data, QString& exceptionstr);

  // ---- Discussion, introspection and messages ----

  // ---- Users and departments ----
  bool GetRuvUserInfo(qint64 UserID, rUser& data, QString& exceptionstr);
  bool GetRuvUserGradeSubject(qint64 UserID, rUserSubjectGrade& data, QString& exceptionstr);
  QString GetRuvUserConfig(qint64 UserID, QString& exceptionstr);
  bool UpdateRuvUserConfig(rUserConfigParam& aUserConfigParam, QString& exceptionstr);
  bool GetRuvUserList(const rUserSearch& aSearch, rUserList& vUserList, QString& exceptionstr);
  bool GetNewRuvUserList(const rRuvUserSearch& aSearch, rRuvUserList& vUserList, QString& exceptionstr);
  bool GetNotRuvUserList(const rNotRuvUserSearch& aSearch, lNotRuvUser& vNotRuvUserList,
                         QString& exceptionstr);
  bool GetQovUserList(qint64 aDeptID, lPlatformUser& vUserList, QString& exceptionstr);
  bool CreateRuvUser(const rUser& user, QString& exceptionstr);
  bool CreateRuvUserList(const lNewUserList& user, const lCommonParamList& CommonParam,
                         const lTeacherList& aTeacherInfoList, const lAuditInfoList& aAuditrangeInfoList,
                         QString& exceptionstr);
  bool UpdateRuvUserList(const rUpdateUser& user, const lTeacherList& aTeacherInfoList,
                         const lAuditInfoList& aAuditrangeInfoList, QString& exceptionstr);
  bool RevertPwd(const rUser& user, QString& exceptionstr);
  bool RevertPwd_NoAuthr(const rUser& user, QString& exceptionstr);
  bool DeleteRuvUser(qint64 userID, bool& bDel, QString& exceptionstr);
  bool DeleteRuvUserList(const lID& userList, bool& bDel, QString& exceptionstr);
  bool CheckUserName(const rUserIDList& aUser, bool& bExists, QString& exceptionstr);
  bool UpdateUserName(const rUserIDList& aUser, QString& exceptionstr);
  bool GetDeptList(qint64 DeptID, lDept& vDept, QString& exceptionstr);
  bool GetInviterDeptList(qint64 DeptID, lDept& vDept, QString& exceptionstr);
  bool GetInviterTeacherList(const rInviterTeacherSearch& aSearch, lInviterTeacher& vUserList,
                             QString& exceptionstr);
  bool GetUserDepts(qint64 UserID, rUserDepts& data, QString& exceptionstr);
  bool GetCityAndCountyList(lCityAndCounty& data, QString& exceptionstr);
  bool GetCityCountySchoolList(qint64 DeptID, lCityAndCounty& data, QString& exceptionstr);

  // ---- Textbooks, chapters and lesson types ----
  bool GetBooksList(lBooks& data, QString& exceptionstr);
  qint64 CreateBooks(rBooks& aBooks, QString& exceptionstr);
  bool UpdateBooks(rBooks& aBooks, QString& exceptionstr);
  bool DeleteBooks(qint64 booksID, QString& exceptionstr);
  bool GetChapterList(qint64 bookID, lChapter& data, QString& exceptionstr);
  qint64 CreateChapter(rChapter& aChapter, QString& exceptionstr);
  bool UpdateChapter(rChapter& aChapter, QString& exceptionstr);
  bool DeleteChapter(qint64 chapterID, QString& exceptionstr);
  bool GetLessonTypeList(const QString& Time, lLessonType& data, QString& exceptionstr);
  qint64 AddLessonType(const rLessonType& aLessonType, QString& exceptionstr);
  qint64 CreateLessonType(const QString& LessonTypeName, QString& exceptionstr);
  bool UpdateLessonType(const rLessonType& aLessonType, QString& exceptionstr);
  bool DeleteLessonTypeList(const QString& IDList, QString& exceptionstr);

  // ---- Catalogue dictionary and teacher information ----
  bool GetPressList(lCatalog& data, QString& exceptionstr);
  bool GetSubjectList(lCatalog& data, QString& exceptionstr);
  bool GetGradeList(lCatalog& data, QString& exceptionstr);
  bool GetCatalogList(qint64 catalogPID, lCatalog& data, QString& exceptionstr);
  qint64 AddCatalog(rCatalog& newCatalog, QString& exceptionstr);
  bool UpdateCatalog(rCatalog& editCatalog, QString& exceptionstr);
  bool DeleteCatalog(qint64 catalogID, QString& exceptionstr);
  bool GetTeacherInfoList(qint64 teacherID, lTeacherList& data, QString& exceptionstr);
  bool GetTeacherAuditInfoList(qint64 teacherID, lAuditInfoList& data, QString& exceptionstr);
  bool UpdateTeacherInfo(lTeacherInfo& alTeacherInfo, QString& exceptionstr);
  bool UpdateTeacherAuditInfo(lAuditInfoList& aAuditInfoList, QString& exceptionstr);
  bool EmptyTeacherInfo(rTeacherEmptyParam& aEmptyParam, bool& bDel, QString& exceptionstr);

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

// ---- Tasks and task content ----
// The four content lists of a content reply, each with its member groups.
void ReadTaskContent(const Json& reply, rTaskInfo& info);

}  // namespace UApiIntf_Ruv

// The one lesson-preparation client, from program start to end.
extern UApiIntf_Ruv::TApi RuvApi;
