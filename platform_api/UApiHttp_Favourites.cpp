// Request builders of the favourites, remarks, gradings and the user's records.
#include "UApiHttp.h"
#include "UApiIntf_ResourceFields.h"

namespace UApiHttp {

// The times are passed on as text without a check, so the caller must supply the server's format.
// The search text is named "keys" in lower case here but "Keys" in QueryUserResourceRemarkLog;
// JSON member names are case-sensitive, so the two are not interchangeable.
QString THttpObj::QueryFavoriteResource(qint64 Directory, const QString& fromtime, const QString& totime,
                                        const QString& keys, bool OnlyChoiced, bool OnlyFreeResource) {
  return PostRes("ResourceLibrary/QueryFavoriteResource", TBody()
                                                              .Num("Directory", Directory)
                                                              .Str("From", fromtime)
                                                              .Str("To", totime)
                                                              .Str("keys", keys)
                                                              .Bool("OnlyChoiced", OnlyChoiced)
                                                              .Bool("OnlyFreeResource", OnlyFreeResource));
}

QString THttpObj::CollectFavoriteResource(qint64 Directory, const TInt64s& Resources) {
  return PostRes("ResourceLibrary/CollectFavoriteResource",
                 TBody().Num("Directory", Directory).NumList("Resources", Resources));
}

// Takes no directory, unlike CollectFavoriteResource: a favourite is removed by its resource ID
// alone.
QString THttpObj::DeleteFavoriteResource(const TInt64s& Resources) {
  return PostRes("ResourceLibrary/DeleteFavoriteResource", TBody().NumList("Resources", Resources));
}

QString THttpObj::PublishResourceRemark(qint64 Resource, const RemarkInfo& Remark) {
  // The remark is built as an object of its own and then nested, giving
  // {"Remark":{"ID":...,"ParentID":...},"Resource":...}. Members go out in the order they are
  // added, so the order of these calls is also the order on the wire.
  TBody remark;
  remark.Num("ID", Remark.ID)
      .Num("ParentID", Remark.ParentID)
      .Str("Title", Remark.Title)
      .Str("Remark", Remark.Remark)
      .Str("PublishTime", Remark.PublishTime);
  return PostRes("ResourceLibrary/PublishResourceRemark",
                 TBody().Value("Remark", remark.json()).Num("Resource", Resource));
}

// Grade is sent as given; keeping it within the scale the server accepts is up to the caller.
QString THttpObj::PublishResourceGrading(qint64 Resource, qint64 Grade) {
  return PostRes("ResourceLibrary/PublishResourceGrading",
                 TBody().Num("Resource", Resource).Num("Grade", Grade));
}

// Returns one page per call. PageIndex is passed on unchanged, so the caller has to count pages
// the way the server does.
QString THttpObj::QueryResourceRemark(qint64 Resource, const QString& FromTime, const QString& ToTime,
                                      int PageSize, int PageIndex) {
  return PostRes("ResourceLibrary/QueryResourceRemark", TBody()
                                                            .Num("Resource", Resource)
                                                            .Str("From", FromTime)
                                                            .Str("To", ToTime)
                                                            .Num("PageSize", PageSize)
                                                            .Num("PageIndex", PageIndex));
}

// Unlike QueryResourceRemark, this names no resource; it filters by status, search text and time
// range.
QString THttpObj::QueryUserResourceRemarkLog(int Status, const QString& Keys, const QString& FromTime,
                                             const QString& ToTime, int PageSize, int PageIndex) {
  return PostRes("ResourceLibrary/QueryUserResourceRemarkLog", TBody()
                                                                   .Num("Status", Status)
                                                                   .Str("Keys", Keys)
                                                                   .Str("From", FromTime)
                                                                   .Str("To", ToTime)
                                                                   .Num("PageSize", PageSize)
                                                                   .Num("PageIndex", PageIndex));
}

// Posts to the same path as QueryUserResourceRemarkLog but leaves out Status, Keys and both paging
// fields. They are absent, not sent as 0 or empty text, so the server decides what their absence
// means.
QString THttpObj::QueryCommentDataRecord(const QString& FromTime, const QString& ToTime) {
  return PostRes("ResourceLibrary/QueryUserResourceRemarkLog",
                 TBody().Str("From", FromTime).Str("To", ToTime));
}

// Upload records come from RcManage, while the download records below come from ResourceLibrary;
// the bodies have the same two fields.
QString THttpObj::QueryUpDataRecord(const QString& FromTime, const QString& ToTime) {
  return PostRes("RcManage/QueryUploadResourceLog", TBody().Str("From", FromTime).Str("To", ToTime));
}

QString THttpObj::QueryDownDataRecord(const QString& FromTime, const QString& ToTime) {
  return PostRes("ResourceLibrary/QueryDownloadResourceLog", TBody().Str("From", FromTime).Str("To", ToTime));
}

// Has no time range, unlike the other record queries: it asks for the gradings of one resource,
// and source_id is sent as "Resource".
QString THttpObj::QueryEvaluateDataRecord(qint64 source_id) {
  return PostRes("ResourceLibrary/QueryResourceGradingInfo", TBody().Num("Resource", source_id));
}

// Title and FeedBack go out as given, empty texts included; a check for missing input belongs in
// the caller.
QString THttpObj::SubmitResourceFeedback(qint64 Resource, const QString& Title, const QString& FeedBack) {
  return PostRes("ResourceLibrary/SubmitResourceFeedback",
                 TBody().Num("Resource", Resource).Str("Title", Title).Str("FeedBack", FeedBack));
}

}  // namespace UApiHttp
