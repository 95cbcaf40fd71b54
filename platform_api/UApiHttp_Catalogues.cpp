// Request builders of the catalogue family and its small queries.
#include "UApiHttp.h"
#include "UApiIntf_ResourceFields.h"

namespace UApiHttp {

namespace {

// Keeps the order of the entries and any duplicates; an empty input gives an empty list.
TInt64s CatalogIdList(const TCatalogInfos& Catalogs) {
  TInt64s ids;
  for (const CatalogInfo& c : Catalogs) ids.append(c.CataLogId);
  return ids;
}

}  // namespace

QString THttpObj::QueryCatalogInfo(qint64 Catalog, bool Recursive) {
  return PostRes("RCCatManage/QueryCatalogInfo",
                 TBody().Num("Catalog", Catalog).Bool("Recursive", Recursive));
}

// Asks for TBody::Empty(), while the grade and subject queries ask for TBody::EmptyObject(). The
// choice belongs to the operation, so keep it when copying a builder.
QString THttpObj::QueryCatalogLastUpdateTime() {
  return PostRes("RCCatManage/QueryCatalogLastUpdateTime", TBody::Empty());
}

// The path starts with Rc where its neighbours have RC. URL paths are case-sensitive and this one
// is sent exactly as written.
QString THttpObj::QueryGradeCatalogInfo() {
  return PostRes("RcCatManage/QueryGradeCatalogInfo", TBody::EmptyObject());
}

QString THttpObj::QuerySubjectCatalogInfo() {
  return PostRes("RcCatManage/QuerySubjectCatalogInfo", TBody::EmptyObject());
}

// SourceId travels as "Resource", the same member name that DeleteResourceCatalogInfo uses.
QString THttpObj::AddResourceCatalogInfo(qint64 SourceId, const TCatalogInfos& Catalogs) {
  return PostRes("RCCatManage/AddResourceCatalogInfo",
                 TBody().Num("Resource", SourceId).NumList("Catalogs", CatalogIdList(Catalogs)));
}

QString THttpObj::DeleteResourceCatalogInfo(qint64 Resource, const TCatalogInfos& Catalogs) {
  return PostRes("RCCatManage/DeleteResourceCatalogInfo",
                 TBody().Num("Resource", Resource).NumList("Catalogs", CatalogIdList(Catalogs)));
}

QString THttpObj::QueryResourceCatalogInfo(const TInt64s& Resources) {
  return PostRes("RCCatManage/QueryResourceCatalogInfo", TBody().NumList("Resources", Resources));
}

// Uses PostUser, since the Dept operations sit under the user address.
QString THttpObj::QueryDeptHierarchyInfo(qint64 DeptID) {
  return PostUser("Dept/QueryDeptHierarchyInfo", TBody().Num("DeptID", DeptID));
}

QString THttpObj::QuerySystemConfigInfo() {
  return PostRes("UserSpace/QuerySystemConfigInfo", TBody::Empty());
}

// Both lists go out in one request, so a caller changing only the subjects still has to supply the
// grades it wants sent.
QString THttpObj::SetFocusSubjectAndGrade(const TInt64s& Subjects, const TInt64s& Grades) {
  return PostRes("UserSpace/SetFocusSubjectAndGrade",
                 TBody().NumList("Subjects", Subjects).NumList("Grades", Grades));
}

QString THttpObj::QueryFocusSubjectAndGrade() {
  return PostRes("UserSpace/QueryFocusSubjectAndGrade", TBody::Empty());
}

// No fields are sent; whose space is meant can follow only from the request's headers.
QString THttpObj::QueryUserSpaceUsageInfo() {
  return PostRes("UserSpace/QueryUserSpaceUsageInfo", TBody::Empty());
}

QString THttpObj::QueryMyResourceStatInfo() {
  return PostRes("RcManage/QueryMyResourceStatInfo", TBody::Empty());
}

}  // namespace UApiHttp
