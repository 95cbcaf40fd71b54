// The shared library: search, the newest, excellent and popular lists, metadata of given resources,
// another user's shared resources, and the user's own sharing requests.
#include "UApiIntf.h"
#include "UApiIntf_ResourceFields.h"
#include "uDataCache.h"

namespace {

using apifields::ReadList;
using apifields::TFields;
using qjson::Json;
using resfields::Authors;
using resfields::Core;
using resfields::F;

// Returned on success by the methods here that answer with a text instead of a bool; any other
// text from them describes a failure.
const QString kDone = QStringLiteral("成功");

// The tables are held in functions so that each is built on first use and does not depend on the
// order in which static objects are initialised. They live until the program ends, so the pointers
// handed to ReadList stay valid.
const TFields<TSharedResource>& SharedAuthors() {
  static const TFields<TSharedResource> f = Authors<TSharedResource>();
  return f;
}
const TFields<TSharedResource>& SharedCore() {
  static const TFields<TSharedResource> f = Core<TSharedResource>();
  return f;
}
const TFields<TSharedResource>& SharedScore() {
  static const TFields<TSharedResource> f = resfields::Score<TSharedResource>();
  return f;
}
const TFields<TSharedResource>& SharedExtras() {
  static const TFields<TSharedResource> f = resfields::SharedExtras();
  return f;
}
// The UploadData counterparts are separate tables because a field table is bound to the type it
// fills.
const TFields<UploadData>& DataAuthors() {
  static const TFields<UploadData> f = Authors<UploadData>();
  return f;
}
const TFields<UploadData>& DataCore() {
  static const TFields<UploadData> f = Core<UploadData>();
  return f;
}

// These rows describe one audit of a sharing request: who decided, when, the outcome and the
// opinion.
const TFields<TQuerySharingResourceRequest> kRequestLog = {
    {"IsAudited", &TQuerySharingResourceRequest::IsAudited},
    {"AuditorID", &TQuerySharingResourceRequest::AuditorID},
    {"Auditor", &TQuerySharingResourceRequest::Auditor},
    {"AuditTime", &TQuerySharingResourceRequest::AuditTime},
    {"Passed", &TQuerySharingResourceRequest::Passed},
    {"Opinion", &TQuerySharingResourceRequest::Opinion},
    {"IsChoiced", &TQuerySharingResourceRequest::IsChoiced},
    {"IsRecommended", &TQuerySharingResourceRequest::IsRecommended}};

// A list of library resources with every member they carry, the sharing state included.
TSharedResources ReadShared(const Json& obj, const char* member) {
  TSharedResources list;
  ReadList(obj, member, list, {&SharedAuthors(), &SharedCore(), &SharedScore(), &SharedExtras()});
  const Json& members = qjson::Member(obj, member);
  // The sharing state is read in a second pass, where item i of the list is matched with member i
  // of the reply. This holds as long as ReadList keeps one item per member in reply order.
  for (qsizetype i = 0; i < list.size(); ++i) resfields::ReadStatus(members[size_t(i)], list[i]);
  return list;
}

}  // namespace

namespace UApiIntf {

using UApiHttp::THttpObj;

// Judges the reply step by step instead of going through Run, because the outcomes leave the
// caller's data in different states: a refused reply clears the list, while an empty reply, an
// unreadable one or a search without hits leaves it as it was.
bool TApi::RetrieveResource(int& TotalHits, TSharedResources& ResourceInfos, qint64 UserID,
                            const QList<CatalogIDs>& Catalogs, const QString& Keys, int OrderByField,
                            bool Reverse, bool OnlyChoiced, bool OnlyFreeResource, int PageSize,
                            int PageIndex, QString& exceptstr) {
  const QString reply = THttpObj(LoginKey).RetrieveResource(
      UserID, Catalogs, Keys, OrderByField, Reverse, OnlyChoiced, OnlyFreeResource, PageSize, PageIndex);
  // No reply at all returns false and sets no text, so exceptstr keeps whatever the caller put in
  // it.
  if (reply.isEmpty()) return false;
  Json obj;
  if (!qjson::ParseObject(reply, obj)) {
    // The library window shows this text in its information box.
    exceptstr = kParseTextPrefix + kBadReplyMessage;
    return false;
  }
  if (!CheckReply(obj, exceptstr)) {
    // A refusal empties the list so that results of an earlier search are not shown beside the
    // error.
    ResourceInfos.clear();
    return false;
  }
  const qint64 hits = qjson::Int(obj, "TotalHits");
  // No hits counts as false, and TotalHits keeps its earlier value. A caller must not read it
  // after a false result.
  if (hits <= 0) return false;
  TotalHits = int(hits);
  ResourceInfos = ReadShared(obj, "ResourceInfos");
  return true;
}

bool TApi::QueryResourceInfos(const TInt64s& Resources, QString& exceptstr, TUploadData& ResourceInfos) {
  return Run(THttpObj(LoginKey).QueryResourceInfos(Resources), exceptstr, [&](const Json& obj) {
    ResourceInfos.clear();
    // These resources are read with the author and core fields; score and sharing state are not
    // part of this list.
    ReadList(obj, "ResourceInfos", ResourceInfos, {&DataAuthors(), &DataCore()});
  });
}

bool TApi::QueryNewestSharedResource(TSharedResources& SharedResources, const TUserFocuseList& Subjectlst,
                                     const TUserFocuseList& Gradelst, int PageIndex, int PageSize,
                                     QString& exceptstr) {
  return Run(THttpObj(LoginKey).QueryNewestSharedResource(Subjectlst, Gradelst, PageIndex, PageSize),
             exceptstr, [&](const Json& obj) { SharedResources = ReadShared(obj, "NewestResourceInfos"); });
}

bool TApi::QueryChoicedResourceInfo(TSharedResources& SharedResources, const TUserFocuseList& Subjectlst,
                                    const TUserFocuseList& Gradelst, int PageIndex, int PageSize,
                                    QString& exceptstr) {
  return Run(THttpObj(LoginKey).QueryChoicedResourceInfo(Subjectlst, Gradelst, PageIndex, PageSize),
             exceptstr, [&](const Json& obj) { SharedResources = ReadShared(obj, "ChoicedResourceInfos"); });
}

bool TApi::QueryHotResourceInfo(TSharedResources& SharedResources, const TUserFocuseList& Subjectlst,
                                const TUserFocuseList& Gradelst, int PageIndex, int PageSize,
                                QString& exceptstr) {
  return Run(THttpObj(LoginKey).QueryHotResourceInfo(Subjectlst, Gradelst, PageIndex, PageSize), exceptstr,
             [&](const Json& obj) { SharedResources = ReadShared(obj, "HotResourceInfos"); });
}

bool TApi::QueryOtherUserSharedResource(TUploadData& DataUp, qint64 pUserID, bool pOnlyChoiced,
                                        bool pOnlyFreeResource, QString& exceptstr) {
  // Kept local because no other method here reads a score into UploadData.
  static const TFields<UploadData> kScore = resfields::Score<UploadData>();
  return Run(THttpObj(LoginKey).QueryOtherUserSharedResource(pUserID, pOnlyChoiced, pOnlyFreeResource),
             exceptstr, [&](const Json& obj) {
               DataUp.clear();
               ReadList(obj, "SharedResources", DataUp, {&DataAuthors(), &DataCore(), &kScore});
             });
}

bool TApi::QuerySharedResource(SharingStatus Status, const QString& FromTime, const QString& ToTime,
                               const QString& keys, TSharedResources& SharingResourceInfos,
                               QString& exceptstr) {
  return Run(THttpObj(LoginKey).QuerySharedResource(Status, FromTime, ToTime, keys), exceptstr,
             [&](const Json& obj) {
               const QString user = CurLoginInfo.UserName;
               // The user's stored sharing rows are dropped and replaced by this answer. Both
               // cache calls use the same user name, so the rows of other users are not addressed.
               DataCache->DC_ClearSharingResource(user);
               SharingResourceInfos = ReadShared(obj, "SharingResourceInfos");
               DataCache->DC_InsertSharingResource(user, SharingResourceInfos);
             });
}

bool TApi::RequestSharingResources(quint8 AppType, const QString& Unused, qint64 Subject, qint64 Scope,
                                   const TSharingResourceRequestInfos& Requests, QString& exceptstr) {
  (void)Unused;
  Json obj;
  // The order matters: Accept fills obj, and Result is looked at only if Accept succeeded.
  if (!Accept(THttpObj(LoginKey).RequestSharingResources(AppType, Subject, Scope, Requests), obj,
              exceptstr) ||
      !qjson::Bool(obj, "Result"))
    return false;
  // A new request changes the sharing state, so the stored rows no longer describe it. They are
  // dropped here, and QuerySharedResource fills the table again.
  DataCache->DC_ClearSharingResource(CurLoginInfo.UserName);
  return true;
}

QString TApi::RetractSharingResourceRequest(const TInt64s& Resources) {
  Json obj;
  QString err;
  // With TEnvelope::None the verdict is left to ExceptionReplyOk, which needs the obj that Accept
  // has filled. Either failure ends in the same return, with err as the text.
  if (!Accept(THttpObj(LoginKey).RetractSharingResourceRequest(Resources), obj, err, TEnvelope::None) ||
      !resfields::ExceptionReplyOk(obj, err))
    return err;
  // Retracting changes the sharing state just as requesting does, so the stored rows are dropped
  // after success; a failed retract keeps them.
  DataCache->DC_ClearSharingResource(CurLoginInfo.UserName);
  return kDone;
}

bool TApi::QuerySharingResourceRequest(qint64 Resource, TQuerySharingResourceRequests& SharingResourceReques,
                                       QString& Exceptstr) {
  return Run(THttpObj(LoginKey).QuerySharingResourceRequest(Resource), Exceptstr, [&](const Json& obj) {
    // Cleared in the handler, so the earlier log stays in place until a reply is there to replace
    // it.
    SharingResourceReques.clear();
    ReadList(obj, "SharingResourceRequestLogInfos", SharingResourceReques, {&kRequestLog});
  });
}

bool TApi::ResetResourceSharingAuditStatus(const TInt64s& Resources, QString& exceptstr) {
  Json obj;
  // An accepted reply is not enough: the audit status counts as reset only if Result is true as
  // well.
  return Accept(THttpObj(LoginKey).ResetResourceSharingAuditStatus(Resources), obj, exceptstr) &&
         qjson::Bool(obj, "Result");
}

QString TApi::AddResourceAssociation(qint64 Resource, qint64 Relation, qint64 Target) {
  Json obj;
  QString err;
  if (!Accept(THttpObj(LoginKey).AddResourceAssociation(Resource, Relation, Target), obj, err,
              TEnvelope::None) ||
      !resfields::ExceptionReplyOk(obj, err))
    return err;
  // Three kinds of text can come back: err if the call or the reply failed, kDone if Result is
  // true, and a fixed failure text if the server answered normally but did not add the relation.
  return qjson::Bool(obj, "Result") ? kDone : QStringLiteral("添加资源关系失败");
}

}  // namespace UApiIntf
