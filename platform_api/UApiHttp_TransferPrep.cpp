// Request builders that frame a file transfer: the "pre" requests that issue a transfer identifier
// and the "complete" requests that hand over the resource's metadata.
#include "UApiHttp.h"
#include "UApiIntf_ResourceFields.h"

namespace UApiHttp {

using resfields::MetadataList;

// Announces an upload before it starts. The size is a quint32, so 4294967295 is the largest value
// that can be announced. Widening it to qint64 keeps every value positive, whereas 3000000000
// would not fit a 32-bit signed int.
QString THttpObj::PreUploadResource(quint32 size, int ftype, qint64 target) {
  return PostRes("RcManage/PreUploadResource",
                 TBody().Num("size", qint64(size)).Num("type", ftype).Num("target", target));
}

// Refers to an existing upload by its identifier alone; size, type and target are not sent again.
QString THttpObj::ReUploadResource(const QString& TaskIdentity) {
  return PostRes("RcManage/ReUploadResource", TBody().Str("TaskIdentity", TaskIdentity));
}

QString THttpObj::DeleteUploadTask(const QString& TaskIdentity) {
  return PostRes("RcManage/DeleteUploadTask", TBody().Str("TaskIdentity", TaskIdentity));
}

// "TaskIdentity" and "Target" come from the first record only; the caller guarantees one.
QString THttpObj::CompleteUploadResource(const TUploadData& UploadDatas) {
  // With records for folders 4 and 9, "Target" is 4, so uploads for different folders need
  // separate calls.
  const UploadData& first = UploadDatas.first();
  // Only this request passes true to MetadataList; both update requests pass false, so a change to
  // that function must be checked against both forms.
  return PostRes("RcManage/CompleteUploadResource", TBody()
                                                        .Value("Attributes", MetadataList(UploadDatas, true))
                                                        .Str("TaskIdentity", first.TaskIdentity)
                                                        .Num("Target", first.Dir));
}

QString THttpObj::PreDownloadResource(const TInt64s& Resources) {
  return PostRes("ResourceLibrary/PreDownloadResource", TBody().NumList("Resources", Resources));
}

// The body equals that of PreDownloadResource; the path alone marks the request as a preview.
QString THttpObj::PreDownloadResourceForPreview(const TInt64s& Resources) {
  return PostRes("ResourceLibrary/PreDownloadResourceForPreview", TBody().NumList("Resources", Resources));
}

QString THttpObj::CompleteDownloadResource(const QString& TaskId) {
  return PostRes("ResourceLibrary/CompleteDownloadResource", TBody().Str("TaskIdentity", TaskId));
}

QString THttpObj::NotifyDownloadSuspended(const QString& TaskIdentity) {
  return PostRes("ResourceLibrary/NotifyDownloadSuspended", TBody().Str("TaskIdentity", TaskIdentity));
}

// Opens an update; the identifier TApi hands out from it is what CompleteUpdateResource takes as
// TaskId.
QString THttpObj::PreUpdateResource(const TInt64s& Resources, qint64 RelDeviation) {
  return PostRes("RcManage/PreUpdateResource",
                 TBody().Num("RelDeviation", RelDeviation).NumList("Resources", Resources));
}

// The identifier is an argument of its own here, not read from the first record, and no "Target"
// is sent.
QString THttpObj::CompleteUpdateResource(const QString& TaskId, const TUploadData& ResourceInfos) {
  return PostRes("RcManage/CompleteUpdateResource",
                 TBody().Value("Attributes", MetadataList(ResourceInfos, false)).Str("TaskIdentity", TaskId));
}

// Carries metadata without any transfer identifier, and names the list "ResourceInfos" where the
// complete requests use "Attributes".
QString THttpObj::UpdateResourceInfos(const TUploadData& ResourceInfos) {
  return PostRes("RcManage/UpdateResourceInfos",
                 TBody().Value("ResourceInfos", MetadataList(ResourceInfos, false)));
}

}  // namespace UApiHttp
