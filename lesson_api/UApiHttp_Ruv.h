/*
 * Declares the request layer beneath UApiIntf_Ruv::TApi. A builder method turns its parameters
 * into a URL and a body, and the private send step passes them to the shared transport. The reply
 * comes back as filtered but unparsed text; parsing and the envelope check belong to TApi's
 * Accept. Keys and sign-on settings are loaded once, in the constructor, so an object keeps the
 * login key it was built with, and TApi makes a new object for each request.
 */
#pragma once
// Request objects of the lesson-preparation web API: the shared transport, with this API's
// made-up failure replies (a leading "Result" false) and its reply filter.
#include <QString>

#include "ApiFields.h"
#include "CommonIntf_Ruv.h"
#include "QovTransport.h"

namespace UApiHttp_Ruv {

using apifields::TBody;

// Meant to live as a temporary inside one expression, as in Http().Login(name, pwd). The reply is
// returned by value, so it outlives the object that fetched it.
class THttpObj {
 public:
  // Stores the key and runs InitHttp, so the object can send as soon as it exists. A later
  // TApi::SetLoginID does not reach an object already built; it takes effect with the next one.
  explicit THttpObj(const QString& key);
  ~THttpObj() = default;
  // Deleting the copy operations also leaves the class without moves. TApi::Http() can still
  // return it by value because C++17 builds the returned temporary in place; returning a named
  // local instead would not compile.
  THttpObj(const THttpObj&) = delete;
  THttpObj& operator=(const THttpObj&) = delete;

  QString LoginKey() const { return iLoginKey; }
  // InitHttp runs this as its last step. Code that gives iLoginKey a new value later must call it
  // again, or the exchange goes on with the key set before.
  void SetLoginKey();  // the "Identity" header := iLoginKey

  // Request builders, one per operation (named after it unless a family says otherwise); each
  // returns the reply text, empty when nothing came back.
  QString Login(const QString& loginName, const QString& loginPwd);

  // ---- Tasks and task content ----
  QString GetTaskContent(qint64 taskID, qint64 UserID);  // also the builder of GetPacksContent
  QString GetTaskDetail(qint64 taskID);
  QString GetResourceDetailByTaskID(qint64 TaskID);

  // ---- Task lists ----
  QString GetTaskList(const rTaskListParam& p);
  QString GetPacksList(const rPacksListParam& p);
  QString GetTaskListByFavoriteID(qint64 favoriteID);
  QString GetTeacherTaskList(qint64 teacherID);
  QString GetFirstAllList(const rTaskFirstParam& p);
  // Here and in the next three methods the server path differs from the method name, so trace a
  // request by its path.
  QString GetFirstPreparingTask(const rTaskFirstParam& p);  // "Task/GetFirstTaskList"
  QString GetFirstPacks(const rTaskFirstParam& p);          // "Task/GetFirstPageList"
  QString GetFavoritedPacks(const rTaskFirstParam& p);      // "Task/GetFirstFavoriteList"
  QString GetFirstSharedPacks(const rTaskFirstParam& p);    // "Task/GetFirstSharedList"
  QString GetFirstNum(qint64 UserID);

  // ---- Task editing ----
  QString CreateTaskPackage(const rTask& t);
  // For the create operations TApi hands back the new record's ID and turns every failure, and an
  // ID below 1, into 0. Callers therefore test for a value above 0.
  QString CreateTaskByTemplate(const rTask& t);
  QString CreateTaskByPackageID(const rTaskParam& p);
  QString CreateTaskPreparing(const rTask& t);
  QString CreateTaskReferences(const rTask& t);
  QString CreateTaskResource(const rTask& t);
  QString UpdateTaskPackage(const rTask& t);
  QString UpdateTaskPreparing(const rTask& t);
  QString UpdateTaskReferences(const rTask& t);
  QString UpdateTaskResource(const rTask& t);
  QString UpdateTaskState(qint64 taskID, int state);
  QString UpdateResourceID(const rTask& t);
  QString DeleteTaskContent(const rTask& t);
  QString DeleteTaskListContent(const rTaskListDeleteParam& p);
  QString PackageChoiceStatusChange(const rPackageChoiceStatus& p);
  QString PublishResourceGrading(qint64 PackageID, qint64 PublishUserID, qint64 Grade);

  // ---- Participants and invitations ----
  QString InviterTeacherList(const rTaskTeacherParam& p);
  QString ReInviterTeacher(const rTaskTeacherParam& p);
  QString UpdateStateTaskTeacher(const rTaskTeacherParam& p);
  QString DeleteTeacherFromTask(const rTaskTeacherDelParam& p);
  QString DeleteInviterTeacher(qint64 taskID);
  // TApi returns the count as a plain int with 0 on failure, so a 0 there does not prove that the
  // task has no participants.
  QString GetTaskTeacherCount(qint64 taskID);
  QString GetTaskTeacherList(qint64 taskID);
  QString GetInviterTaskList(qint64 teacherID);

  // ---- Sharing and review ----
  QString CreateSharedPackage(const rShared& s);
  // This method and the next four take the same rSharedNew record, so the method called, not the
  // parameter type, tells the operations apart; the compiler will not catch a mix-up.
  QString CreateSharedPackageList(const rSharedNew& s);
  QString CancelSharedPackageList(const rSharedNew& s);
  QString ReduceSharedPackageList(const rSharedNew& s);
  QString StopSharedPackageList(const rSharedNew& s);
  QString AuditSharedPackageList(const rSharedNew& s);
  QString AuditPackage(const rAuditInfo& a);
  QString AuditPackageList(const rAuditInfoLst& a);
  QString SetPackageSharedState(const rAuditPackage& a);
  QString SetPackageSharedStateList(const rAuditPackageList& a);
  QString DeleteSharedPackage(qint64 SharedID);
  QString GetSharedInfoByPackageID(qint64 PackageId);
  QString GetSharedList(const rSharedPackageList& p);
  QString GetAuditPackageList(const rSharedPackageList& p);
  QString GetAuditList(qint64 aChangeID);

  // ---- Portal statistics ----
  QString GetSiteBaseInfo(const rSiteParam& p);
  QString GetChoicePacksList(const rSiteParam& p);
  QString GetHotPacksList(const rSiteParam& p);
  QString GetNewSharedPacksList(const rSiteParam& p);
  QString GetRegionalPacksInfo(const rSiteParam& p);
  QString GetSchoolRankingList(const rSiteParam& p);
  QString GetTeacherRankingList(const rSiteParam& p);

  // ---- Package favourites ----
  QString CreateFavorites(const rFavorites& f);
  QString UpdateFavorites(const rFavorites& f);
  QString DeleteFavoritesByID(qint64 favoritesID);
  QString GetFavoritesList(qint64 TeacherID);
  QString AddPackToFavorite(const rFavoritesPacks& f);
  QString DeletePackFromFavorite(const rFavoritesPacks& f);
  // The answer has two parts, whether the package is collected and whether the exchange worked.
  // TApi reports the second through apiBol, so a failed request need not be read as "not
  // collected".
  QString CheckFavorite(const rFavoritesPacks& f);
  QString GetPackageIDList(qint64 favoriteID);

  // ---- Templates ----
  QString CreateTemplate(const rTemplate& t);
  QString UpdateTemplate(const rTemplate& t);
  QString DeleteTemplateByID(qint64 templateID);
  QString DeleteTemplateList(const rTemplateList& l);
  QString UpdateTemplateShareRange(const rTemplate& t);
  QString GetTemplateList(const rTemplateType& p);
  QString GetTemplateDetail(qint64 templateID);
  QString GetTemplateRangeList(qint64 TemplateID);

  // ---- System parameters and update times ----
  QString GetSystemParamList();
  QString UpdateSystemParam(const lSystemParam& alSystemParam);
  QString GetUpdatetime();

  // ---- Discussion, introspection and messages ----
  QString GetTalkList(qint64 PreparingID);
  QString CreateTalk(const rTalk& t);
  QString UpdateTalk(const rTalk& t);
  QString DeleteTalkByID(qint64 talkID);
  QString GetIntrospectionList(qint64 PackageID);
  QString CreateIntrospection(const rIntrospection& i);
  QString UpdateIntrospection(const rIntrospection& i);
  QString DeleteIntrospectionByID(qint64 introspectionID);
  QString GetMessageList(qint64 TeacherID);  // also the builder of GetReadMessageList2
  QString GetNoReadList(qint64 TeacherID);
  QString GetReadMessageList(qint64 TeacherID);
  QString GetOverdueMessageList(qint64 TeacherID);
  QString ReadMessage(qint64 messageID);
  QString ReadMessageList(const rMessageList& l);
  QString DeleteMessageByID(qint64 messageID);
  QString DeleteMessageList(const rMessageList& l);

  // ---- Users and departments ----
  QString GetRuvUserInfo(qint64 UserID);  // also the builder of GetRuvUserGradeSubject
  QString GetRuvUserConfig(qint64 UserID);
  QString UpdateRuvUserConfig(const rUserConfigParam& p);
  QString GetRuvUserList(const rUserSearch& s);
  QString GetNewRuvUserList(const rRuvUserSearch& s);
  QString GetNotRuvUserList(const rNotRuvUserSearch& s);
  QString GetQovUserList(qint64 aDeptID);
  QString CreateRuvUser(const rUser& user);
  QString CreateRuvUserList(const lNewUserList& user, const lCommonParamList& CommonParam,
                            const lTeacherList& aTeacherInfoList, const lAuditInfoList& aAuditrangeInfoList);
  QString UpdateRuvUserList(const rUpdateUser& user, const lTeacherList& aTeacherInfoList,
                            const lAuditInfoList& aAuditrangeInfoList);
  QString RevertPwd(const rUser& user);
  QString RevertPwd_NoAuthr(const rUser& user);
  QString DeleteRuvUser(qint64 userID);
  QString DeleteRuvUserList(const lID& userList);
  QString CheckUserName(const rUserIDList& aUser);
  QString UpdateUserName(const rUserIDList& aUser);
  QString GetDeptList(qint64 DeptID);
  QString GetInviterDeptList(qint64 DeptID);
  QString GetInviterTeacherList(const rInviterTeacherSearch& s);
  QString GetUserDepts(qint64 UserID);
  QString GetCityAndCountyList();
  QString GetCityCountySchoolList(qint64 DeptID);

  // ---- Textbooks, chapters and lesson types ----
  QString GetBooksList();
  QString CreateBooks(const rBooks& b);
  QString UpdateBooks(const rBooks& b);
  QString DeleteBooks(qint64 booksID);
  QString GetChapterList(qint64 bookID);
  QString CreateChapter(const rChapter& c);
  QString UpdateChapter(const rChapter& c);
  QString DeleteChapter(qint64 chapterID);
  QString GetLessonTypeList(const QString& Time);
  QString AddLessonType(const rLessonType& t);
  // Takes the bare name, where AddLessonType takes a whole rLessonType record; TApi returns an ID
  // for both.
  QString CreateLessonType(const QString& LessonTypeName);
  QString UpdateLessonType(const rLessonType& t);
  // Expects the IDs already joined into one text, unlike DeleteRuvUserList, which takes an lID
  // list.
  QString DeleteLessonTypeList(const QString& IDList);

  // ---- Catalogue dictionary and teacher information ----
  QString GetPressList();
  QString GetSubjectList();
  QString GetGradeList();
  QString GetCatalogList(qint64 catalogPID);
  QString AddCatalog(const rCatalog& c);
  QString UpdateCatalog(const rCatalog& c);
  QString DeleteCatalog(qint64 catalogID);
  QString GetTeacherInfoList(qint64 teacherID);
  QString GetTeacherAuditInfoList(qint64 teacherID);
  QString UpdateTeacherInfo(const lTeacherInfo& alTeacherInfo);
  QString UpdateTeacherAuditInfo(const lAuditInfoList& aAuditInfoList);
  QString EmptyTeacherInfo(const rTeacherEmptyParam& p);

  // The reply filter: the servers write an unset date as "2012-01-01 00:00:00", which reaches
  // the records as an empty text. Escapes are left to the JSON parser, which decodes "\u0022"
  // and the rest itself; a bare quote made here would break the string it stands in.
  static QString UnescapeReply(const QString& text);

 private:
  // Loads the settings that stay fixed between sends; SingleSignOn and ParamUserID are read at
  // this moment. The Lesson failure style matters to TApi::CreateResult: when both error texts are
  // empty, a reply with "Result" false fails, while one without "Result" would count as success.
  void InitHttp();
  // Takes a complete URL, which lets Login use another base address than Post. It overwrites the
  // URL and body in Http and leaves the other settings alone, so one object must not serve two
  // requests at the same time.
  QString SendRequest(const QString& url, const QByteArray& body);
  // RuvApiUrl + path, with the body's text.
  QString Post(const char* path, const TBody& body);

  // Declared before Http and therefore destroyed after it, so the key bytes exist for as long as
  // the exchange whose cipherKey is set from them.
  QByteArray DEFAULTKEY;
  qovtransport::TExchange Http;
  // Set in the constructor's initializer list, hence before the constructor body calls InitHttp,
  // which reads it through SetLoginKey.
  QString iLoginKey;
};

}  // namespace UApiHttp_Ruv
