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
// A completed upload whose reply names no new resource for every file sent.
inline const QString kNoNewResourceMessage = QStringLiteral("服务器未返回新资源的ID！");
// The start of the library search's error text for a reply that cannot be parsed.
inline const QString kParseTextPrefix = QStringLiteral("TlkJSON.ParseText:");
// A reply that sets its error code without a message still tells the user which code it carried.
inline QString ErrorCodeMessage(const QString& code) {
  return QStringLiteral("服务器返回了错误（错误代码：%1）。").arg(code);
}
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
  bool GetUserQuestion(const QString& name, TUserQuestion& pUserQuestion, QString& exceptionstr);
  bool CheckQuestion(qint64 id1, qint64 id2, qint64 id3, const QString& q1, const QString& q2,
                     const QString& q3, const QString& a1, const QString& a2, const QString& a3,
                     const QString& name, QString& exceptionstr);
  bool UpdateQuestion(qint64 id1, qint64 id2, qint64 id3, const QString& q1, const QString& a1,
                      const QString& q2, const QString& a2, const QString& q3, const QString& a3,
                      QString& exceptionstr);
  QString AddQuestion(const TUserQuestion& Question);
  bool QueryAllQuestion(TUserQuestion& Questions, QString& exceptstr);
  bool ResetPassword(const QString& pName, const QString& pPwd);
  QString QueryFreeSpace();
  bool QueryUserPointInfo(qint64 ID, const QString& Name, TUserPointInfo& Data);
  bool QueryUserCashInfo(TAccountInfos& pAccountInfos, QString& exceptionstr);
  bool QueryOtherUserPointInfo(TAccountInfos& pAccountInfos, qint64 pUserID, QString& exceptionstr);
  bool QueryAllValidAnnouncement(TAnnouncements& pAnnouncements, QString& exceptionstr);
  bool DownloadAnnouncementAttachment(qint64 pAnnouncementID, const QString& pAttachmentName,
                                      QString& AttachmentPath, QString& exceptionstr);
  bool QueryAppUpgradeInfo(TUpgradeFileInfo& pUpgradeFileInfo, QString& exceptionstr);
  bool DownloadUpgradeFile(QString& FilePath, qint64 fileID, QString& exceptionstr);

  // ---- Catalogues ----
  // A tree view's content without the widget: each node's caption and the CatalogInfo it carries.
  // The widget half shows these nodes; roots come first in the list as the view lists them.
  struct TTreeNode {
    QString Caption;
    CatalogInfo Data;
    QList<TTreeNode> Children;
  };
  using TTreeNodes = QList<TTreeNode>;

  bool QueryAllCatalog(QString& exceptstr);
  bool QueryCatalogLastUpdateTime(QString& LastUpdateTime, QString& exceptstr);
  // CatalogTree and CatalogBox may be null (no such widget); a combo item is its CatalogInfo.
  bool QueryCatalogInfo(TTreeNodes* CatalogTree, TCatalogInfos* CatalogBox, qint64 Catalog, bool Recursive,
                        QString& exceptstr);
  bool QueryCatalogInfoEX(TTreeNodes& CatalogTree, qint64 RootID, qint64 Catalog, QString& exceptstr);
  bool QueryCatalogInfoEX(TCatalogInfos& catalogBox, qint64 Catalog, QString& exceptstr);
  bool QueryGradeCatalogInfo(TTreeNodes& CatalogTree, QString& exceptstr);
  bool QuerySubjectCatalogInfo(TTreeNodes* CatalogTree, QString& exceptstr);
  bool AddResourceCatalogInfo(qint64 SourceId, const TCatalogInfos& Catalogs, QString& exceptstr);
  bool DeleteResourceCatalogInfo(qint64 Resource, const TCatalogInfos& Catalogs, QString& exceptstr);
  bool QueryResourceCatalogInfos(const TInt64s& Resources, QString& exceptstr, TResourceCataLogInfos& list);
  bool QueryDeptHierarchyInfo(qint64 DeptID, TDeptInfos& Deptinfo, QString& exceptionstr);
  bool QuerySystemConfigInfo(QString& exceptstr);
  bool SetFocusSubjectAndGradeParam(const TInt64s& Subjects, const TInt64s& Grades, QString& exceptstr);
  bool QueryFocusSubjectAndGrade(TUserFocuseList& Subjectlist, TUserFocuseList& GradeList, QString excptstr);
  bool QueryUserSpaceUsageInfo(qint64& pCapacity, qint64& pSpaceUsed, QString exceptstr);
  bool QueryMyResourceStatInf(int& pTotalResources, int& pSharedResources, int& pAuditingResources,
                              QString exceptstr);
  // Tree mode of a catalogue reply's entries: top entries each become the first root (so they end
  // up in reverse reply order), children keep reply order.
  static void FillCatalogTree(TTreeNodes* tree, TCatalogInfos* box, bool treeMode, TTreeNode* parent,
                              const Json& entries);
  static void FillResourceCatalogs(const Json& entries, CatalogsList& list);

  // ---- Favourites, remarks and records ----
  bool UpdateFavoriteResource(QString& exceptstr);
  bool QueryFavoriteResource(qint64 Directory, const QString& fromtime, const QString& totime,
                             const QString& keys, bool OnlyChoiced, bool OnlyFreeResource,
                             TSharedResources& sFavoriteResource, QString& exceptstr);
  bool CollectFavoriteResource(qint64 Directory, TSharedResources& sFavoriteResource, QString& exceptstr);
  bool DeleteFavoriteResource(const TInt64s& Resources, QString& exceptstr);
  bool PublishResourceRemark(qint64 Resource, const RemarkInfo& Remark, QString& exceptstr);
  bool PublishResourceGrading(qint64 Resource, qint64 Grade, double& SourceScore, QString& exceptstr);
  bool QueryResourceRemark(qint64 Resource, const QString& FromTime, const QString& ToTime, int PageSize,
                           int PageIndex, int& TotalHits, TRemarkInfos& ResourceRemark, QString& exceptstr);
  bool QueryUserResourceRemarkLog(int Status, const QString& Keys, const QString& FromTime,
                                  const QString& ToTime, int PageSize, int PageIndex, TComments& inTComments,
                                  int& TotalHints, QString& exceptstr);
  QString QueryCommentDataRecord(const QString& FromTime, const QString& ToTime, TRemarkInfos& data);
  QString QueryUpDataRecord(const QString& FromTime, const QString& ToTime, TUploadData& data);
  QString QueryDownDataRecord(const QString& FromTime, const QString& ToTime, TUploadData& data);
  QString QueryEvaluateDataRecord(qint64 source_id, TEvaluateInfo& data);
  bool SubmitResourceFeedback(qint64 Resource, const QString& Title, const QString& FeedBack,
                              QString& exceptstr);

  // ---- Transfer preparation ----
  bool PreUploadResource(const QString& filename, quint32 size, int ftype, qint64 target, QString& TaskId,
                         QString& excptstr);
  bool ReUploadResource(const QString& TaskIdentity, QString& excptstr);
  bool DeleteUploadTask(const QString& TaskIdentity, QString& excptstr);
  bool CompleteUploadResource(TUploadData& UploadDatas, QString& excptstr);
  bool PreDownloadResource(const TInt64s& Resources, QString& exceptstr, QString& TaskIdentity);
  bool PreDownloadResourceForPreview(const TInt64s& Resources, QString& exceptstr, QString& TaskIdentity);
  bool CompleteDownloadResource(const QString& TaskId, QString& exceptstr);
  bool NotifyDownloadSuspended(const QString& TaskIdentity, QString& excptstr);
  bool PreUpdateResource(const TInt64s& Resources, QString& exceptstr, QString& TaskIdentity,
                         qint64 RelDeviation);
  bool CompleteUpdateResource(const QString& TaskId, const TUploadData& ResourceInfos, QString& exceptstr);
  bool UpdateResourceInfos(const TUploadData& ResourceInfos, QString& exceptStr);

  // ---- Personal space ----
  bool CreateDirectory(const QString& Dir, qint64 ParentDir, qint64& DirID, QString& ExceptStr);
  bool RenameDirectory(qint64 Dir, const QString& Name, QString& exceptstr);
  bool DeleteDirectory(qint64 Dir, QString& ExcetpStr);
  bool MoveDirectory(qint64 Dir, qint64 Target, QString exceptstr);
  QString QueryDirectoryInfo(TDirInfo& DirInfo, TDirType DirType);
  bool QueryDirectoryTreeInfo(TTreeNodes& Dirtree, TDirType DirType, QString& exceptstr);
  bool QueryMyResource(qint64 Dir, const QString& Keys, TMyResources& Resourceinfos, QString excStr,
                       bool CheckLocalDB);
  bool DeleteResources(const TInt64s& Resources, QString& exceptstr);
  bool MoveResources(const TInt64s& Resources, QString& exceptstr, qint64 Target);
  // A list of folders or one folder object below parent (none: each becomes the first root).
  static void FillDirectoryTree(TTreeNodes& tree, const Json& folders, TDirType DirType, TTreeNode* parent);

  // ---- Library and sharing ----
  bool RetrieveResource(int& TotalHits, TSharedResources& ResourceInfos, qint64 UserID,
                        const QList<CatalogIDs>& Catalogs, const QString& Keys, int OrderByField,
                        bool Reverse, bool OnlyChoiced, bool OnlyFreeResource, int PageSize, int PageIndex,
                        QString& exceptstr);
  bool QueryResourceInfos(const TInt64s& Resources, QString& exceptstr, TUploadData& ResourceInfos);
  bool QueryNewestSharedResource(TSharedResources& SharedResources, const TUserFocuseList& Subjectlst,
                                 const TUserFocuseList& Gradelst, int PageIndex, int PageSize,
                                 QString& exceptstr);
  bool QueryChoicedResourceInfo(TSharedResources& SharedResources, const TUserFocuseList& Subjectlst,
                                const TUserFocuseList& Gradelst, int PageIndex, int PageSize,
                                QString& exceptstr);
  bool QueryHotResourceInfo(TSharedResources& SharedResources, const TUserFocuseList& Subjectlst,
                            const TUserFocuseList& Gradelst, int PageIndex, int PageSize, QString& exceptstr);
  bool QueryOtherUserSharedResource(TUploadData& DataUp, qint64 pUserID, bool pOnlyChoiced,
                                    bool pOnlyFreeResource, QString& exceptstr);
  bool QuerySharedResource(SharingStatus Status, const QString& FromTime, const QString& ToTime,
                           const QString& keys, TSharedResources& SharingResourceInfos, QString& exceptstr);
  // The text argument after the application type is not sent.
  bool RequestSharingResources(quint8 AppType, const QString& Unused, qint64 Subject, qint64 Scope,
                               const TSharingResourceRequestInfos& Requests, QString& exceptstr);
  QString RetractSharingResourceRequest(const TInt64s& Resources);
  bool QuerySharingResourceRequest(qint64 Resource, TQuerySharingResourceRequests& SharingResourceReques,
                                   QString& Exceptstr);
  bool ResetResourceSharingAuditStatus(const TInt64s& Resources, QString& exceptstr);
  QString AddResourceAssociation(qint64 Resource, qint64 Relation, qint64 Target);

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
