#pragma once
// How the resource records of the library, the personal space and the favourites meet the wire:
// the member groups the replies share, and the metadata objects the transfer operations send.
#include "ApiFields.h"
#include "CommonIntf.h"
#include "TreeDepth.h"
#include "UApiIntf.h"

namespace resfields {

using apifields::TBody;
using apifields::TField;
using apifields::TFields;
using qjson::Json;

// A field of a base record seen from a derived one (TSharedResource reads UploadData's fields).
template <class R, class T, class B>
TField<R> F(const char* name, T B::*member) {
  return TField<R>{name, static_cast<T R::*>(member)};
}

// "Author" ... "PublisherUnitMail" and "Source".
template <class R>
TFields<R> Authors() {
  return {F<R>("Author", &UploadData::Author),
          F<R>("AuthorUnit", &UploadData::AuthorUnit),
          F<R>("AuthorAddr", &UploadData::AuthorAddr),
          F<R>("AuthorMail", &UploadData::AuthorMail),
          F<R>("OtherAuthors", &UploadData::OtherAuthors),
          F<R>("Publisher", &UploadData::Publisher),
          F<R>("PublisherUnit", &UploadData::PublisherUnit),
          F<R>("PublisherUnitAddr", &UploadData::PublisherUnitAddr),
          F<R>("PublisherUnitMail", &UploadData::PublisherUnitMail),
          F<R>("Source", &UploadData::Source)};
}

// "ID", "Title" ... "ResourceSize".
template <class R>
TFields<R> Core() {
  return {F<R>("ID", &UploadData::ID),
          F<R>("Title", &UploadData::Title),
          F<R>("Summary", &UploadData::Summary),
          F<R>("Keys", &UploadData::Keys),
          F<R>("Lang", &UploadData::Lang),
          F<R>("ApplyScope", &UploadData::ApplyScope),
          F<R>("Copyright", &UploadData::Copyright),
          F<R>("Version", &UploadData::Version),
          F<R>("LastUpdateTime", &UploadData::LastUpdateTime),
          F<R>("ResourceSize", &UploadData::ResourceSize)};
}

template <class R>
TFields<R> Score() {
  return {F<R>("Score", &UploadData::Score)};
}

// The counters and flags of a library resource.
inline TFields<TSharedResource> SharedExtras() {
  return {F<TSharedResource>("IsChoiced", &UploadData::IsChoiced),
          F<TSharedResource>("IsRecommended", &UploadData::IsRecommended),
          {"NominalAuthorID", &TSharedResource::NominalAuthorID},
          {"NominalAuthorName", &TSharedResource::NominalAuthorName},
          {"DownloadCount", &TSharedResource::DownloadCount},
          {"CollectCount", &TSharedResource::CollectCount},
          {"RemarkCount", &TSharedResource::RemarkCount},
          {"Cost", &TSharedResource::Cost},
          {"SharingScope", &TSharedResource::SharingScope}};
}

// Ordinals of the wire into the enumerations; a value out of range reads as the first member.
inline SharingStatus ToSharing(qint64 v) {
  return v >= sPrivate && v <= sRejected ? static_cast<SharingStatus>(v) : sPrivate;
}
inline ResourceStatus ToStatus(qint64 v) {
  return v >= Normal && v <= Deleted ? static_cast<ResourceStatus>(v) : Normal;
}

// "SharingStatus" and "Status", when present.
template <class R>
void ReadStatus(const Json& obj, R& rec) {
  if (qjson::Has(obj, "SharingStatus"))
    rec.ResourceSharingStatus = ToSharing(qjson::Int(obj, "SharingStatus"));
  if (qjson::Has(obj, "Status")) rec.Status = ToStatus(qjson::Int(obj, "Status"));
}

// One metadata object of an upload (22 members, "Path" among them) or of a replacement or
// metadata update (21 members, without "Path"), in the order the server reads them.
inline Json MetadataObject(const UploadData& d, bool uploadOrder) {
  TBody b;
  if (!uploadOrder) b.Str("Author", d.Author);
  b.Str("AuthorUnit", d.AuthorUnit)
      .Str("AuthorAddr", d.AuthorAddr)
      .Str("AuthorMail", d.AuthorMail)
      .Str("OtherAuthors", d.OtherAuthors)
      .Str("Publisher", d.Publisher)
      .Str("PublisherUnit", d.PublisherUnit)
      .Str("PublisherUnitAddr", d.PublisherUnitAddr)
      .Str("PublisherUnitMail", d.PublisherUnitMail)
      .Str("Source", d.Source);
  if (uploadOrder) b.Str("Path", d.Path);
  b.Num("Dir", d.Dir)
      .Num("ID", d.ID)
      .Str("Title", d.Title)
      .Str("Summary", d.Summary)
      .Str("Keys", d.Keys)
      .Str("Lang", d.Lang);
  if (uploadOrder) b.Str("Author", d.Author);
  b.Str("ApplyScope", d.ApplyScope)
      .Str("Copyright", d.Copyright)
      .Str("Version", d.Version)
      .Str("LastUpdateTime", d.LastUpdateTime)
      .Num("ResourceSize", d.ResourceSize);
  return b.json();
}

inline Json MetadataList(const TUploadData& list, bool uploadOrder) {
  Json arr = Json::array();
  for (const UploadData& d : list) arr.push_back(MetadataObject(d, uploadOrder));
  return arr;
}

// The replies judged by "HasException". One without that member (the transport's own reply of a
// failed exchange among them) fails with its "Message", so a lost connection is not read as a verdict.
inline bool ExceptionReplyOk(const Json& obj, QString& err) {
  if (!qjson::Has(obj, "HasException")) {
    const QString message = qjson::Text(obj, "Message");
    err = message.isEmpty() ? UApiIntf::kBadReplyMessage : message;
    return false;
  }
  if (qjson::Bool(obj, "HasException")) {
    err = qjson::Text(obj, "Exception");
    return false;
  }
  return true;
}

// Replies nest catalogue entries and folders to any depth: the fills stop where every other walk
// over them does.
using ::kMaxTreeDepth;
using ::TDepthGuard;

inline Json IdList(const TInt64s& ids) {
  Json arr = Json::array();
  for (qint64 id : ids) arr.push_back(id);
  return arr;
}

}  // namespace resfields
