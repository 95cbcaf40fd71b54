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
  bool GetTaskList(rTaskListParam& aParam, rTaskList& data, QString& exceptionstr);
  bool GetPacksList(rPacksListParam& aParam, rTaskList& data, QString& exceptionstr);
  bool GetTaskListByFavoriteID(qint64 favoriteID, lTask& data, QString& exceptionstr);
  bool GetTeacherTaskList(qint64 teacherID, lTeacherJoinInfo& data, QString& exceptionstr);
  bool GetFirstAllList(const rTaskFirstParam& TaskFirstParam, rFirstHomeParam& vFirstHomeParam,
                       QString& exceptionstr);
  bool GetFirstPreparingTaskList(const rTaskFirstParam& TaskFirstParam, lTaskList& vTaskList,
                                 QString& exceptionstr);
  bool GetFirstFinishedPacksList(const rTaskFirstParam& TaskFirstParam, lPackList& vPackList,
                                 QString& exceptionstr);
  bool GetFirstFavoritedPacksList(const rTaskFirstParam& TaskFirstParam, lFavoriteList& vFavoriteList,
                                  QString& exceptionstr);
  bool GetFirstSharedPacksList(const rTaskFirstParam& TaskFirstParam, lSharedList& vSharedList,
                               QString& exceptionstr);
  bool GetFirstNum(qint64 UserID, lCountsList& vCountsList, QString& exceptionstr);

  // ---- Task editing ----
  qint64 CreateTaskPackage(rTask& aTask, QString& exceptionstr);
  qint64 CreateTaskByTemplate(rTask& aTask, QString& exceptionstr);
  qint64 CreateTaskByPackageID(rTaskParam& aParam, QString& exceptionstr);
  qint64 CreateTaskPreparing(rTask& aTask, QString& exceptionstr);
  qint64 CreateTaskReferences(rTask& aTask, QString& exceptionstr);
  qint64 CreateTaskResource(rTask& aTask, QString& exceptionstr);
  bool UpdateTaskPackage(rTask& aTask, QString& exceptionstr);
  bool UpdateTaskPreparing(rTask& aTask, QString& exceptionstr);
  bool UpdateTaskReferences(rTask& aTask, QString& exceptionstr);
  bool UpdateTaskResource(rTask& aTask, QString& exceptionstr);
  bool UpdateTaskState(qint64 taskID, int state, QString& exceptionstr);  // 1 finish, 2 stop, 3 restart
  bool UpdateResourceID(rTask& aTask, QString& exceptionstr);
  bool DeleteTaskContent(rTask& aTask, QString& exceptionstr);
  bool DeleteTaskListContent(rTaskListDeleteParam& adeleteParam, QString& exceptionstr);
  bool PackageChoiceStatusChange(const rPackageChoiceStatus& aPackageChoiceStatus, QString& exceptionstr);
  // A negative SourceScore: this user has scored the package before.
  bool PublishResourceGrading(qint64 PackageID, qint64 PublishUserID, qint64 Grade, double& SourceScore,
                              QString& exceptionstr);

  // ---- Participants and invitations ----
  bool InviterTeacherList(rTaskTeacherParam& aParam, QString& exceptionstr);
  bool ReInviterTeacher(rTaskTeacherParam& aParam, QString& exceptionstr);
  bool UpdateStateTaskTeacher(rTaskTeacherParam& aParam, QString& exceptionstr);
  bool DeleteTeacherFromTask(rTaskTeacherDelParam& aParam, QString& exceptionstr);
  bool DeleteInviterTeacher(qint64 taskID, QString& exceptionstr);
  int GetTaskTeacherCount(qint64 taskID, QString& exceptionstr);  // 0 on failure
  bool GetTaskTeacherList(qint64 taskID, lTeacherInfo& data, QString& exceptionstr);
  bool GetInviterTaskList(qint64 teacherID, lTeacherJoinInfo& data, QString& exceptionstr);

  // ---- Sharing and review ----
  qint64 CreateSharedPackage(const rShared& aShared, QString& exceptionstr);
  bool CreateSharedPackageList(const rSharedNew& aSharedNew, QString& exceptionstr);
  bool CancelSharedPackageList(const rSharedNew& aSharedNew, QString& exceptionstr);
  bool ReduceSharedPackageList(const rSharedNew& aSharedNew, QString& exceptionstr);
  bool StopSharedPackageList(const rSharedNew& aSharedNew, QString& exceptionstr);
  bool AuditSharedPackageList(const rSharedNew& aSharedNew, QString& exceptionstr);
  bool AuditPackage(const rAuditInfo& aAuditInfo, QString& exceptionstr);
  bool AuditPackageList(const rAuditInfoLst& aAuditInfoList, QString& exceptionstr);
  bool SetPackageSharedState(const rAuditPackage& aAuditInfo, QString& exceptionstr);
  bool SetPackageSharedStateList(const rAuditPackageList& aAuditInfoList, QString& exceptionstr);
  bool DeleteSharedPackage(qint64 SharedID, QString& exceptionstr);
  bool GetSharedInfoByPackageID(qint64 PackageId, rAuditPackage& data, QString& exceptionstr);
  bool GetSharedList(const rSharedPackageList& aParam, rAuditList& data, rPageInfo& vPageInfo,
                     QString& exceptionstr);
  bool GetAuditPackageList(const rSharedPackageList& aParam, rAuditList& data, rPageInfo& vPageInfo,
                           QString& exceptionstr);
  bool GetAuditList(qint64 aChangeID, lAuditInfo& vAuditInfo, QString& exceptionstr);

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
  qint64 CreateFavorites(const rFavorites& aFavorites, QString& exceptionstr);
  bool UpdateFavorites(const rFavorites& aFavorites, QString& exceptionstr);
  bool DeleteFavoritesByID(qint64 favoritesID, QString& exceptionstr);
  bool GetFavoritesList(qint64 TeacherID, lFavorites& data, QString& exceptionstr);
  bool AddPackToFavorite(const rFavoritesPacks& aFavoritesPacks, QString& exceptionstr);
  bool DeletePackFromFavorite(const rFavoritesPacks& aFavoritesPacks, QString& exceptionstr);
  // True when collected; apiBol tells whether the exchange itself worked.
  bool CheckFavorite(const rFavoritesPacks& aFavoritesPacks, bool& apiBol, QString& exceptionstr);
  bool GetPackageIDList(qint64 favoriteID, TIntArr& data, QString& exceptionstr);

  // ---- Templates ----
  qint64 CreateTemplate(rTemplate& newTemplate, QString& exceptionstr);
  bool UpdateTemplate(rTemplate& editTemplate, QString& exceptionstr);
  bool DeleteTemplateByID(qint64 templateID, QString& exceptionstr);
  bool DeleteTemplateList(const rTemplateList& ltemplate, QString& exceptionstr);
  bool UpdateTemplateShareRange(rTemplate& editTemplate, QString& exceptionstr);
  bool GetTemplateList(const rTemplateType& TemplateListParam, rTempList& data, QString& exceptionstr);
  bool GetTemplateDetail(qint64 templateID, rTemplate& data, QString& exceptionstr);
  bool GetTemplateRangeList(qint64 TemplateID, lTemplateRange& data, QString& exceptionstr);
  // The list reply into data; false, data untouched, when a list is missing or a nested text is
  // no JSON array.
  static bool ReadTemplateList(const Json& reply, rTempList& data);

  // ---- System parameters and update times ----
  bool GetSystemParamList(lSystemParam& data, QString& exceptionstr);
  bool UpdateSystemParam(lSystemParam& alSystemParam, QString& exceptionstr);
  bool GetUpdatetime(lUpdateHistory& data, QString& exceptionstr);

  // ---- Discussion, introspection and messages ----
  bool GetTalkList(qint64 PreparingID, lTalk& data, QString& exceptionstr);
  qint64 CreateTalk(const rTalk& aTalk, QString& exceptionstr);
  bool UpdateTalk(const rTalk& aTalk, QString& exceptionstr);
  bool DeleteTalkByID(qint64 talkID, QString& exceptionstr);
  bool GetIntrospectionList(qint64 PackageID, lIntrospection& data, QString& exceptionstr);
  qint64 CreateIntrospection(const rIntrospection& aIntrospection, QString& exceptionstr);
  bool UpdateIntrospection(const rIntrospection& aIntrospection, QString& exceptionstr);
  bool DeleteIntrospectionByID(qint64 introspectionID, QString& exceptionstr);
  bool GetMessageList(qint64 TeacherID, lMessage& data, QString& exceptionstr);
  bool GetNoReadList(qint64 TeacherID, lMessage& data, QString& exceptionstr);
  bool GetReadMessageList(qint64 TeacherID, lMessage& data, QString& exceptionstr);
  bool GetOverdueMessageList(qint64 TeacherID, lMessage& data, QString& exceptionstr);
  // The read messages of the whole list, appended behind what data holds.
  bool GetReadMessageList2(qint64 TeacherID, lMessage& data, QString& exceptionstr);
  bool ReadMessage(qint64 messageID, QString& exceptionstr);
  bool ReadMessageList(const rMessageList& aMessageList, QString& exceptionstr);
  bool DeleteMessageByID(qint64 messageID, QString& exceptionstr);
  bool DeleteMessageList(const rMessageList& aMessageList, QString& exceptionstr);

  // ---- Users and departments ----
  bool GetRuvUserInfo(qint64 UserID, rUser& data, QString& exceptionstr);
  bool GetRuvUserGradeSubject(qint64 UserID, rUserSubjectGrade& data, QString& exceptionstr);
  // *ok (when given) tells a failed request from a user without settings: both give "".
  QString GetRuvUserConfig(qint64 UserID, QString& exceptionstr, bool* ok = nullptr);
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
