// Request builders of the shared library and the user's sharing requests.
#include "UApiHttp.h"
#include "UApiIntf_ResourceFields.h"

namespace UApiHttp {

namespace {

// Builds the one body that the newest, choiced and hot queries share, so those three requests
// differ only in their path. A member renamed or added here changes all three at once. The page
// numbers go out as the caller gave them, with no range check at this level.
TBody FocusBody(const TUserFocuseList& Subjectlst, const TUserFocuseList& Gradelst, int PageIndex,
                int PageSize) {
  return TBody()
      .NumList("Subjects", Subjectlst)
      .NumList("Grades", Gradelst)
      .Num("PageIndex", PageIndex)
      .Num("PageSize", PageSize);
}

}  // namespace

// Puts the filter groups, the search text, the sorting and the paging into a single request and
// returns the reply as text. PageSize comes before PageIndex here, while the three focus queries
// below take PageIndex first. Both are int, so swapped arguments still compile.
QString THttpObj::RetrieveResource(qint64 UserID, const QList<CatalogIDs>& Catalogs, const QString& Keys,
                                   int OrderByField, bool Reverse, bool OnlyChoiced, bool OnlyFreeResource,
                                   int PageSize, int PageIndex) {
  // One list of numbers per filter group, in group order.
  qjson::Json groups = qjson::Json::array();
  // Each group is pushed as a list of its own, which keeps the grouping visible to the server:
  // groups with the IDs 1, 2 and 3 split as {1, 2} and {3} go out as [[1,2],[3]], not as [1,2,3].
  // A group is never skipped, and no groups at all give an empty outer list.
  for (const CatalogIDs& g : Catalogs) groups.push_back(resfields::IdList(g.catalogs));
  return PostRes("ResourceLibrary/RetrieveResource", TBody()
                                                         .Num("UserID", UserID)
                                                         .Num("OrderByField", OrderByField)
                                                         .Value("Catalogs", groups)
                                                         .Str("Keys", Keys)
                                                         .Bool("Reverse", Reverse)
                                                         .Bool("OnlyChoiced", OnlyChoiced)
                                                         .Bool("OnlyFreeResource", OnlyFreeResource)
                                                         .Num("PageSize", PageSize)
                                                         .Num("PageIndex", PageIndex));
}

QString THttpObj::QueryResourceInfos(const TInt64s& Resources) {
  return PostRes("RcManage/QueryResourceInfos", TBody().NumList("Resources", Resources));
}

// Both lists have the same type, so exchanging subjects and grades compiles and sends each under
// the other's member name. The same holds for the two queries that follow.
QString THttpObj::QueryNewestSharedResource(const TUserFocuseList& Subjectlst,
                                            const TUserFocuseList& Gradelst, int PageIndex, int PageSize) {
  return PostRes("ResourceLibrary/QueryNewestSharedResource",
                 FocusBody(Subjectlst, Gradelst, PageIndex, PageSize));
}

QString THttpObj::QueryChoicedResourceInfo(const TUserFocuseList& Subjectlst, const TUserFocuseList& Gradelst,
                                           int PageIndex, int PageSize) {
  return PostRes("ResourceLibrary/QueryChoicedResourceInfo",
                 FocusBody(Subjectlst, Gradelst, PageIndex, PageSize));
}

QString THttpObj::QueryHotResourceInfo(const TUserFocuseList& Subjectlst, const TUserFocuseList& Gradelst,
                                       int PageIndex, int PageSize) {
  return PostRes("ResourceLibrary/QueryHotResourceInfo",
                 FocusBody(Subjectlst, Gradelst, PageIndex, PageSize));
}

// Served under the user base, unlike the other library requests.
QString THttpObj::QueryOtherUserSharedResource(qint64 pUserID, bool pOnlyChoiced, bool pOnlyFreeResource) {
  // Sends no paging members, so a caller cannot ask for a part of the result as it can with the
  // queries above.
  return PostUser("ResourceLibrary/QueryOtherUserSharedResource",
                  TBody()
                      .Num("UserID", pUserID)
                      .Bool("OnlyChoiced", pOnlyChoiced)
                      .Bool("OnlyFreeResource", pOnlyFreeResource));
}

// The controller word is "RCManage" here, unlike the "RcManage" of its neighbours.
QString THttpObj::QuerySharedResource(SharingStatus Status, const QString& FromTime, const QString& ToTime,
                                      const QString& keys) {
  // The status travels as the number behind its enumerator, which makes the values of
  // SharingStatus part of the request format: renumbering them changes what is asked for. The two
  // times are sent as the text received, without conversion.
  return PostRes(
      "RCManage/QuerySharedResource",
      TBody().Num("SharingStatus", int(Status)).Str("From", FromTime).Str("To", ToTime).Str("Keys", keys));
}

// Scope, Subject and AppType are sent once and cover the whole request; only the resource and its
// cost vary from record to record. Subject precedes Scope in the parameters, and both are qint64,
// so the compiler does not notice a swap.
QString THttpObj::RequestSharingResources(quint8 AppType, qint64 Subject, qint64 Scope,
                                          const TSharingResourceRequestInfos& Requests) {
  qjson::Json infos = qjson::Json::array();
  // Requests for resource 7 at cost 0 and resource 9 at cost 5 become
  // [{"Resource":7,"Cost":0},{"Resource":9,"Cost":5}], in the order given. Duplicates are not
  // removed.
  for (const TSharingResourceRequestInfo& r : Requests)
    infos.push_back(TBody().Num("Resource", r.Resource).Num("Cost", r.Cost).json());
  return PostRes("RcManage/RequestSharingResources", TBody()
                                                         .Num("Scope", Scope)
                                                         .Num("Subject", Subject)
                                                         .Num("AppType", AppType)
                                                         .Value("ResourceSharingInfos", infos));
}

// Requests are withdrawn by the IDs of their resources; no identifier of the sharing request
// itself is involved.
QString THttpObj::RetractSharingResourceRequest(const TInt64s& Resources) {
  return PostRes("RcManage/RetractSharingResourceRequest", TBody().NumList("Resources", Resources));
}

// Takes one resource as a plain number under "Resource", where the retraction and the audit reset
// send a list under "Resources".
QString THttpObj::QuerySharingResourceRequest(qint64 Resource) {
  return PostRes("RcManage/QuerySharingResourceRequest", TBody().Num("Resource", Resource));
}

QString THttpObj::ResetResourceSharingAuditStatus(const TInt64s& Resources) {
  return PostRes("RcManage/ResetResourceSharingAuditStatus", TBody().NumList("Resources", Resources));
}

// Three neighbouring qint64 parameters: their order alone decides which ID becomes the source, the
// relation and the target.
QString THttpObj::AddResourceAssociation(qint64 Resource, qint64 Relation, qint64 Target) {
  return PostRes("ResourceLibrary/AddResourceAssociation",
                 TBody().Num("Resource", Resource).Num("Relation", Relation).Num("Target", Target));
}

}  // namespace UApiHttp
