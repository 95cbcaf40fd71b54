// Favourite resources (the list the library marks, kept in step with the local favourites table),
// remarks, gradings, the user's records and the resource feedback.
#include <QDate>

#include "UApiIntf.h"
#include "UApiIntf_ResourceFields.h"
#include "uDataCache.h"

namespace {

using apifields::ReadFields;
using apifields::TFields;
using qjson::Json;
using resfields::Authors;
using resfields::Core;
using resfields::F;

// RecordText returns this text for a good reply, so callers of the record queries receive it where
// other methods return true.
const QString kDone = QStringLiteral("成功");
// Lower bound of the full refresh, and also the limit QueryFavoriteResource uses to decide whether
// an answer covers the whole list. Both uses must stay on the same value and the same text format.
const QString kFullRefreshFrom = QStringLiteral("2013-01-01 00:00:00");

// The full table adds the remark count and the nominal author to the shared part. Directory is
// read into CollectDir, the same field CollectFavoriteResource sets by hand after a successful
// collect.
TFields<TSharedResource> FavouriteFields(bool full) {
  TFields<TSharedResource> f = {F<TSharedResource>("Score", &UploadData::Score),
                                F<TSharedResource>("IsChoiced", &UploadData::IsChoiced),
                                {"CollectTime", &TSharedResource::CollectTime},
                                {"CollectCount", &TSharedResource::CollectCount},
                                {"DownloadCount", &TSharedResource::DownloadCount},
                                {"Cost", &TSharedResource::Cost},
                                {"Directory", &TSharedResource::CollectDir}};
  if (full) {
    f.push_back({"RemarkCount", &TSharedResource::RemarkCount});
    f.push_back({"NominalAuthorID", &TSharedResource::NominalAuthorID});
    f.push_back({"NominalAuthorName", &TSharedResource::NominalAuthorName});
  }
  return f;
}

TSharedResources ReadFavourites(const Json& obj, bool full) {
  // The tables are built on the first call and reused afterwards. They hold no data of a
  // particular reply, so one copy serves every call.
  static const TFields<TSharedResource> kAuthors = Authors<TSharedResource>();
  static const TFields<TSharedResource> kCore = Core<TSharedResource>();
  static const TFields<TSharedResource> kFull = FavouriteFields(true);
  static const TFields<TSharedResource> kPart = FavouriteFields(false);
  TSharedResources list;
  apifields::ReadList(obj, "FavoriteResources", list, {&kAuthors, &kCore, full ? &kFull : &kPart});
  return list;
}

// The remark fields are split into three tables because the answers use different sets: child
// remarks and the comment record take the head alone, top remarks add the user, and the remark log
// adds the status as well.
const TFields<RemarkInfo> kRemarkHead = {{"ID", &RemarkInfo::ID},
                                         {"ParentID", &RemarkInfo::ParentID},
                                         {"Title", &RemarkInfo::Title},
                                         {"Remark", &RemarkInfo::Remark},
                                         {"PublishTime", &RemarkInfo::PublishTime}};
const TFields<RemarkInfo> kRemarkUser = {{"UserID", &RemarkInfo::UserID},
                                         {"UserName", &RemarkInfo::UserName},
                                         {"UserIcon", &RemarkInfo::UserIcon}};
const TFields<RemarkInfo> kRemarkStatus = {{"Status", &RemarkInfo::Status}};
const TFields<EvaluateInfo> kGrading = {{"UserID", &EvaluateInfo::UserID},
                                        {"UserName", &EvaluateInfo::UserName},
                                        {"Resource", &EvaluateInfo::Resource},
                                        {"Grade", &EvaluateInfo::Grade},
                                        {"GradeTime", &EvaluateInfo::GradeTime}};

// The record queries judge "HasException" and report by their text.
QString RecordText(const QString& reply, Json& obj, bool& ok) {
  // Set to false first so that every early return below counts as a failure; it turns true just
  // before the success text is returned.
  ok = false;
  // An empty reply gives an empty text with ok false, so callers must judge by ok and not by
  // whether a text came back. A reply that does not parse gives kBadReplyMessage, and a reported
  // exception gives its own text.
  if (reply.isEmpty()) return QString();
  if (!qjson::ParseObject(reply, obj)) return UApiIntf::kBadReplyMessage;
  QString err;
  if (!resfields::ExceptionReplyOk(obj, err)) return err;
  ok = true;
  return kDone;
}

// Serves both the upload and the download record. They differ in the member holding the list, in
// the name and target of the time, and in whether the two flags are read.
TUploadData ReadRecordList(const Json& obj, const char* member, const char* timeKey, bool downloadFlags) {
  static const TFields<UploadData> kAuthors = Authors<UploadData>();
  static const TFields<UploadData> kCore = Core<UploadData>();
  static const TFields<UploadData> kFlags = {{"IsChoiced", &UploadData::IsChoiced},
                                             {"IsRecommended", &UploadData::IsRecommended}};
  // Not static like its neighbours, because it depends on the arguments: "DownloadTime" with true
  // fills DownLoadTime, "UploadTime" with false fills UploadTime. A static table would freeze the
  // choice of the first call.
  const TFields<UploadData> time = {
      {timeKey, downloadFlags ? &UploadData::DownLoadTime : &UploadData::UploadTime}};
  TUploadData list;
  if (downloadFlags)
    apifields::ReadList(obj, member, list, {&time, &kAuthors, &kCore, &kFlags});
  else
    apifields::ReadList(obj, member, list, {&time, &kAuthors, &kCore});
  return list;
}

}  // namespace

namespace UApiIntf {

using UApiHttp::THttpObj;

// Fetches the complete list and renews both copies of it: the ids in FavoriteResourceIDs and the
// rows of the local table.
bool TApi::UpdateFavoriteResource(QString& exceptstr) {
  // The upper bound is the last second of today, so favourites collected earlier today fall inside
  // the range.
  const QString to =
      QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
  Json obj;
  if (!Accept(THttpObj(LoginKey).QueryFavoriteResource(-1, kFullRefreshFrom, to, QString(), false, false),
              obj, exceptstr))
    return false;
  const TSharedResources list = ReadFavourites(obj, true);
  const QString user = CurLoginInfo.UserName;
  // The local rows are cleared after the reply has been accepted and read, so a failed request
  // leaves both the table and the ids untouched. The clear must come before the insert, or the new
  // rows would be wiped.
  DataCache->DC_ClearFavoriteResource(user);
  TInt64s ids;
  for (const TSharedResource& r : list) ids.append(r.ID);
  // The ids are replaced, not extended, which drops any that are no longer in the server's list.
  FavoriteResourceIDs = ids;
  DataCache->DC_InsertFavoriteResource(user, list);
  return true;
}

bool TApi::QueryFavoriteResource(qint64 Directory, const QString& fromtime, const QString& totime,
                                 const QString& keys, bool OnlyChoiced, bool OnlyFreeResource,
                                 TSharedResources& sFavoriteResource, QString& exceptstr) {
  // Cleared before the request, so after a failure the caller holds an empty list and not the
  // result of an earlier query.
  sFavoriteResource.clear();
  Json obj;
  if (!Accept(THttpObj(LoginKey).QueryFavoriteResource(Directory, fromtime, totime, keys, OnlyChoiced,
                                                       OnlyFreeResource),
              obj, exceptstr))
    return false;
  sFavoriteResource = ReadFavourites(obj, false);
  // Only an unfiltered answer is the whole list: a filtered one would wipe every other favourite
  // from the local table.
  const QString todayEnd =
      QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
  // Times are compared as text, which matches their order in time because year, month, day and
  // time are written from largest to smallest at fixed width. A fromtime of "2013-06-01 00:00:00"
  // sorts after kFullRefreshFrom, so that answer is not whole; an empty bound counts as open.
  const bool whole = Directory == -1 && keys.isEmpty() && !OnlyChoiced && !OnlyFreeResource &&
                     (fromtime.isEmpty() || fromtime <= kFullRefreshFrom) &&
                     (totime.isEmpty() || totime >= todayEnd);
  if (whole) {
    const QString user = CurLoginInfo.UserName;
    // Clear and insert together make the table equal to the answer: rows missing from the answer
    // disappear. That is why this runs under the whole test.
    DataCache->DC_ClearFavoriteResource(user);
    DataCache->DC_InsertFavoriteResource(user, sFavoriteResource);
  }
  return true;
}

bool TApi::CollectFavoriteResource(qint64 Directory, TSharedResources& sFavoriteResource,
                                   QString& exceptstr) {
  // With nothing to collect, the call returns false without a request and without an error text.
  if (sFavoriteResource.isEmpty()) return false;
  TInt64s ids;
  for (const TSharedResource& r : sFavoriteResource) ids.append(r.ID);
  Json obj;
  if (!Accept(THttpObj(LoginKey).CollectFavoriteResource(Directory, ids), obj, exceptstr)) return false;
  // The server may accept the call and still refuse the collect. Neither the ids nor the table are
  // changed then, and no text is set here.
  if (!qjson::Bool(obj, "Result")) return false;
  // The folder is the favourites' only once the server has collected them.
  for (TSharedResource& r : sFavoriteResource) r.CollectDir = Directory;
  FavoriteResourceIDs.append(ids);
  // Stored after the loop above, so the local rows already carry the new folder.
  DataCache->DC_InsertFavoriteResource(CurLoginInfo.UserName, sFavoriteResource);
  return true;
}

bool TApi::DeleteFavoriteResource(const TInt64s& Resources, QString& exceptstr) {
  Json obj;
  if (!Accept(THttpObj(LoginKey).DeleteFavoriteResource(Resources), obj, exceptstr)) return false;
  if (!qjson::Bool(obj, "Result")) return false;
  // The ids are removed once the server has confirmed the deletion. removeOne does nothing for an
  // id that is not in the list, so ids unknown here do no harm.
  for (qint64 id : Resources) FavoriteResourceIDs.removeOne(id);
  DataCache->DC_DelFavoriteResource(CurLoginInfo.UserName, Resources);
  return true;
}

bool TApi::PublishResourceRemark(qint64 Resource, const RemarkInfo& Remark, QString& exceptstr) {
  return Run(THttpObj(LoginKey).PublishResourceRemark(Resource, Remark), exceptstr, nullptr);
}

bool TApi::PublishResourceGrading(qint64 Resource, qint64 Grade, double& SourceScore, QString& exceptstr) {
  // SourceScore is taken from the answer to the grading, so the caller can show the resulting
  // score without another query.
  return Run(THttpObj(LoginKey).PublishResourceGrading(Resource, Grade), exceptstr,
             [&](const Json& obj) { SourceScore = qjson::Float(obj, "Score"); });
}

bool TApi::QueryResourceRemark(qint64 Resource, const QString& FromTime, const QString& ToTime, int PageSize,
                               int PageIndex, int& TotalHits, TRemarkInfos& ResourceRemark,
                               QString& exceptstr) {
  return Run(THttpObj(LoginKey).QueryResourceRemark(Resource, FromTime, ToTime, PageSize, PageIndex),
             exceptstr, [&](const Json& obj) {
               TotalHits = int(qjson::Int(obj, "TotalHits"));
               const Json& list = qjson::Member(obj, "RemarkInfos");
               // Cleared inside the handler and not before the request, so the previous page is
               // kept until there is an answer to read.
               ResourceRemark.clear();
               apifields::ReadList(obj, "RemarkInfos", ResourceRemark, {&kRemarkHead, &kRemarkUser});
               // Second pass for the nested remarks. It pairs remark i with member i of the reply,
               // so it relies on ReadList producing one item per member in the same order;
               // skipping a member there would attach children to the wrong remark. With no
               // remarks read, the loop never indexes the list.
               for (qsizetype i = 0; i < ResourceRemark.size(); ++i)
                 apifields::ReadList(list[size_t(i)], "ChildRemarks", ResourceRemark[i].ChildRemarks,
                                     {&kRemarkHead});
             });
}

bool TApi::QueryUserResourceRemarkLog(int Status, const QString& Keys, const QString& FromTime,
                                      const QString& ToTime, int PageSize, int PageIndex,
                                      TComments& inTComments, int& TotalHints, QString& exceptstr) {
  return Run(
      THttpObj(LoginKey).QueryUserResourceRemarkLog(Status, Keys, FromTime, ToTime, PageSize, PageIndex),
      exceptstr, [&](const Json& obj) {
        TotalHints = int(qjson::Int(obj, "TotalHits"));
        TComments comments;
        const Json& list = qjson::Member(obj, "RemarkInfos");
        if (list.is_array()) {
          for (const Json& m : list) {
            Comment c;
            // Each member wraps two objects: Remark holds the remark itself and Resource the item
            // it belongs to. The title of the resource is copied into the remark so that the entry
            // can be shown on its own.
            ReadFields(qjson::Member(m, "Remark"), c.inRemarkInfo,
                       {&kRemarkHead, &kRemarkUser, &kRemarkStatus});
            c.inRemarkInfo.SourceTile = qjson::Text(qjson::Member(m, "Resource"), "Title");
            comments.append(c);
          }
        }
        inTComments = comments;
      });
}

QString TApi::QueryCommentDataRecord(const QString& FromTime, const QString& ToTime, TRemarkInfos& data) {
  Json obj;
  bool ok = false;
  const QString text = RecordText(THttpObj(LoginKey).QueryCommentDataRecord(FromTime, ToTime), obj, ok);
  // On failure the text says why, and data keeps what the caller had.
  if (!ok) return text;
  TRemarkInfos list;
  const Json& members = qjson::Member(obj, "RemarkInfos");
  if (members.is_array()) {
    for (const Json& m : members) {
      RemarkInfo r;
      // Only the head is read here, so the user and status fields of these remarks keep their
      // initial values.
      ReadFields(qjson::Member(m, "Remark"), r, {&kRemarkHead});
      const Json& res = qjson::Member(m, "Resource");
      r.SourceTile = qjson::Text(res, "Title");
      r.SourceSummary = qjson::Text(res, "Summary");
      list.append(r);
    }
  }
  data = list;
  return text;
}

QString TApi::QueryUpDataRecord(const QString& FromTime, const QString& ToTime, TUploadData& data) {
  Json obj;
  bool ok = false;
  const QString text = RecordText(THttpObj(LoginKey).QueryUpDataRecord(FromTime, ToTime), obj, ok);
  // The list is replaced only for a good reply; the returned text tells the caller which case it
  // was.
  if (ok) data = ReadRecordList(obj, "ResourceUploadInfo", "UploadTime", false);
  return text;
}

QString TApi::QueryDownDataRecord(const QString& FromTime, const QString& ToTime, TUploadData& data) {
  Json obj;
  bool ok = false;
  const QString text = RecordText(THttpObj(LoginKey).QueryDownDataRecord(FromTime, ToTime), obj, ok);
  if (ok) data = ReadRecordList(obj, "DownloadResources", "DownloadTime", true);
  return text;
}

QString TApi::QueryEvaluateDataRecord(qint64 source_id, TEvaluateInfo& data) {
  Json obj;
  bool ok = false;
  const QString text = RecordText(THttpObj(LoginKey).QueryEvaluateDataRecord(source_id), obj, ok);
  if (ok) {
    // Cleared after the reply has been judged good, so a failed query does not empty the caller's
    // list.
    data.clear();
    apifields::ReadList(obj, "GradingInfos", data, {&kGrading});
  }
  return text;
}

bool TApi::SubmitResourceFeedback(qint64 Resource, const QString& Title, const QString& FeedBack,
                                  QString& exceptstr) {
  // The answer carries nothing the caller needs, so no handler is passed and the outcome alone is
  // returned.
  return Run(THttpObj(LoginKey).SubmitResourceFeedback(Resource, Title, FeedBack), exceptstr, nullptr);
}

}  // namespace UApiIntf
