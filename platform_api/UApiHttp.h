/*
 * Turns operations of the resource platform into HTTP exchanges. The catalogue and favourites
 * builders pack their arguments into a TBody and go through Post, which joins address and path, to
 * SendRequest, which completes the exchange record and returns the transport's text. That record
 * and the login key are state shared by the calls, so two requests must not overlap on one object.
 * Replies are handed back unparsed.
 */
#pragma once
// Request objects of the resource-platform web API. One lives for one request: it is created
// with the client's login key, one builder runs, the reply text is taken and the object dies.
#include <QString>

#include "ApiFields.h"
#include "CommonIntf.h"
#include "QovTransport.h"

namespace UApiHttp {

using apifields::TBody;

// A lost connection does not give an empty text: the caller receives JSON with an empty ErrorCode
// and a time-out Message. An empty text comes, for instance, when the body could not be enciphered
// or the reply could not be deciphered.
class THttpObj {
 public:
  // SingleSignOn and ParamUserID are read here and not at sending, so both must be set before the
  // object is created.
  explicit THttpObj(const QString& key);
  ~THttpObj() = default;
  THttpObj(const THttpObj&) = delete;
  THttpObj& operator=(const THttpObj&) = delete;

  QString LoginKey() const { return iLoginKey; }
  // Takes effect with the next request, because SendRequest copies iLoginKey into the exchange
  // each time.
  void SetLoginKey(const QString& key) { iLoginKey = key; }

  // Request builders, one per operation; each returns the reply text (empty when nothing came).

  // ---- Account ----
  QString Login(const QString& loginName, const QString& loginPwd);
  QString Loginout();
  QString QueryUserInfo(qint64 UserID);
  QString UpdateUserInfo(const TUserInfo& puserinfo);

  // ---- Security questions, password, points, announcements and upgrade ----
  QString GetUserQuestion(const QString& name);
  // The three questions come first, then the three answers. UpdateQuestion pairs them instead (q1,
  // a1, q2, a2), and since all are QString, the compiler cannot catch a mix-up.
  QString CheckQuestion(qint64 id1, qint64 id2, qint64 id3, const QString& q1, const QString& q2,
                        const QString& q3, const QString& a1, const QString& a2, const QString& a3,
                        const QString& name);
  QString UpdateQuestion(qint64 id1, qint64 id2, qint64 id3, const QString& q1, const QString& a1,
                         const QString& q2, const QString& a2, const QString& q3, const QString& a3);
  QString AddQuestion(const TUserQuestion& Question);
  QString QueryAllQuestion();
  QString RestPassword(const QString& pName, const QString& pPwd);
  QString QueryFreeSpace();
  QString QueryUserPointInfo(qint64 ID, const QString& Name);
  QString QueryUserCashInfo();
  QString QueryOtherUserPointInfo(qint64 pUserID);
  QString QueryAllValidAnnouncement();
  QString DownloadAnnouncementAttachment(qint64 pAnnouncementID, const QString& pAttachmentName);
  QString QueryAppUpgradeInfo(const QString& ApplyName);
  QString DownloadUpgradeFile(qint64 fileID);

  // ---- Catalogues ----
  QString QueryCatalogInfo(qint64 Catalog, bool Recursive);
  QString QueryCatalogLastUpdateTime();
  QString QueryGradeCatalogInfo();
  QString QuerySubjectCatalogInfo();
  // Only the CataLogId of each entry is sent; the other fields of Catalogs need not be filled for
  // this call.
  QString AddResourceCatalogInfo(qint64 SourceId, const TCatalogInfos& Catalogs);
  QString DeleteResourceCatalogInfo(qint64 Resource, const TCatalogInfos& Catalogs);
  QString QueryResourceCatalogInfo(const TInt64s& Resources);
  // Goes to ResUserUrl, whereas the other catalogue queries go to ResApiUrl.
  QString QueryDeptHierarchyInfo(qint64 DeptID);
  QString QuerySystemConfigInfo();
  QString SetFocusSubjectAndGrade(const TInt64s& Subjects, const TInt64s& Grades);
  // Names no user: the request can be tied to one only by its Identity header and, with single
  // sign-on, its Credential header.
  QString QueryFocusSubjectAndGrade();
  QString QueryUserSpaceUsageInfo();
  QString QueryMyResourceStatInfo();

  // ---- Favourites, remarks and records ----
  QString QueryFavoriteResource(qint64 Directory, const QString& fromtime, const QString& totime,
                                const QString& keys, bool OnlyChoiced, bool OnlyFreeResource);
  // The directory comes before the resources, and one call can collect several resources into it.
  QString CollectFavoriteResource(qint64 Directory, const TInt64s& Resources);
  QString DeleteFavoriteResource(const TInt64s& Resources);
  QString PublishResourceRemark(qint64 Resource, const RemarkInfo& Remark);
  // Both arguments are qint64, so swapping them compiles and grades another resource.
  QString PublishResourceGrading(qint64 Resource, qint64 Grade);
  // PageSize stands before PageIndex here, the reverse of QueryNewestSharedResource; both are int,
  // so check the order at each call.
  QString QueryResourceRemark(qint64 Resource, const QString& FromTime, const QString& ToTime, int PageSize,
                              int PageIndex);
  QString QueryUserResourceRemarkLog(int Status, const QString& Keys, const QString& FromTime,
                                     const QString& ToTime, int PageSize, int PageIndex);
  // A narrower form of QueryUserResourceRemarkLog: the same server operation, asked with the time
  // range alone.
  QString QueryCommentDataRecord(const QString& FromTime, const QString& ToTime);
  QString QueryUpDataRecord(const QString& FromTime, const QString& ToTime);
  QString QueryDownDataRecord(const QString& FromTime, const QString& ToTime);
  QString QueryEvaluateDataRecord(qint64 source_id);
  QString SubmitResourceFeedback(qint64 Resource, const QString& Title, const QString& FeedBack);

  // ---- Transfer preparation ----
  QString PreUploadResource(quint32 size, int ftype, qint64 target);
  QString ReUploadResource(const QString& TaskIdentity);
  QString DeleteUploadTask(const QString& TaskIdentity);
  QString CompleteUploadResource(const TUploadData& UploadDatas);
  QString PreDownloadResource(const TInt64s& Resources);
  QString PreDownloadResourceForPreview(const TInt64s& Resources);
  QString CompleteDownloadResource(const QString& TaskId);
  QString NotifyDownloadSuspended(const QString& TaskIdentity);
  QString PreUpdateResource(const TInt64s& Resources, qint64 RelDeviation);
  QString CompleteUpdateResource(const QString& TaskId, const TUploadData& ResourceInfos);
  QString UpdateResourceInfos(const TUploadData& ResourceInfos);

  // ---- Personal space ----
  QString CreateDirectory(const QString& Dir, qint64 ParentDir);
  QString RenameDirectory(qint64 Dir, const QString& Name);
  QString DeleteDirectory(qint64 Dir);
  // Dir is what moves and Target is where it goes; the types do not tell them apart.
  QString MoveDirectory(qint64 Dir, qint64 Target);
  QString QueryDirectoryInfo();
  QString QueryMyResource(qint64 Dir, const QString& Keys);
  QString DeleteResources(const TInt64s& Resources);
  QString MoveResources(const TInt64s& Resources, qint64 Target);

  // ---- Library and sharing ----
  QString RetrieveResource(qint64 UserID, const QList<CatalogIDs>& Catalogs, const QString& Keys,
                           int OrderByField, bool Reverse, bool OnlyChoiced, bool OnlyFreeResource,
                           int PageSize, int PageIndex);
  QString QueryResourceInfos(const TInt64s& Resources);
  // PageIndex comes before PageSize here and in the two queries that follow, unlike in
  // RetrieveResource.
  QString QueryNewestSharedResource(const TUserFocuseList& Subjectlst, const TUserFocuseList& Gradelst,
                                    int PageIndex, int PageSize);
  QString QueryChoicedResourceInfo(const TUserFocuseList& Subjectlst, const TUserFocuseList& Gradelst,
                                   int PageIndex, int PageSize);
  QString QueryHotResourceInfo(const TUserFocuseList& Subjectlst, const TUserFocuseList& Gradelst,
                               int PageIndex, int PageSize);
  QString QueryOtherUserSharedResource(qint64 pUserID, bool pOnlyChoiced, bool pOnlyFreeResource);
  QString QuerySharedResource(SharingStatus Status, const QString& FromTime, const QString& ToTime,
                              const QString& keys);
  // AppType is eight bits wide: a larger integer is cut down on the way in, so 256 would arrive as
  // 0.
  QString RequestSharingResources(quint8 AppType, qint64 Subject, qint64 Scope,
                                  const TSharingResourceRequestInfos& Requests);
  QString RetractSharingResourceRequest(const TInt64s& Resources);
  QString QuerySharingResourceRequest(qint64 Resource);
  QString ResetResourceSharingAuditStatus(const TInt64s& Resources);
  QString AddResourceAssociation(qint64 Resource, qint64 Relation, qint64 Target);

  // The reply filter. The JSON parser decodes "\u0022" and the other escapes itself, so turning
  // them into bare characters before parsing could only break a string; the text passes as is.
  static QString UnescapeReply(const QString& text) { return text; }

 private:
  // Run once, by the constructor. It leaves emptyBodyIsReply at false, so a reply of no bytes
  // counts as a lost connection unless that field is changed.
  void InitHttp();
  // Hides the transport's function of the same name, which is why the implementation calls that
  // one with its namespace.
  QString SendRequest(const QString& url, const QByteArray& body);
  // base + path, the body's text, through SendRequest.
  QString Post(const QString& base, const char* path, const TBody& body);
  // Nothing is put between address and path. The paths have no leading slash, so ResUserUrl has to
  // end with one; the same holds for ResApiUrl in PostRes.
  QString PostUser(const char* path, const TBody& body) { return Post(ResUserUrl, path, body); }
  QString PostRes(const char* path, const TBody& body) { return Post(ResApiUrl, path, body); }

  // Latin-1 bytes of the default key, copied into Http.cipherKey; changing this member later does
  // not reach the exchange.
  QByteArray DEFAULTKEY;
  // Reused by each request: url, body and loginKey are overwritten at sending, and the rest stays
  // as InitHttp left it.
  qovtransport::TExchange Http;
  // The source of the Identity header. A value written straight into Http.loginKey would be lost
  // at the next send.
  QString iLoginKey;
};

}  // namespace UApiHttp
