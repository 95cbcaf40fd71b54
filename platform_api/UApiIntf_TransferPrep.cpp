// Transfer preparation: the transfer identifiers that frame every upload, download and
// replacement on the file server, and the metadata handed over when a transfer has finished.
#include "UApiIntf.h"
#include "UApiIntf_ResourceFields.h"
#include "uDataCache.h"

namespace UApiIntf {

using UApiHttp::THttpObj;

namespace {

// Fills the caller's identifier from the reply's "TaskIdentity"; run only after the envelope passed,
// so a refused request leaves it as it was.
std::function<void(const Json&)> TakeIdentity(QString& identity) {
  return [&identity](const Json& obj) { identity = qjson::Text(obj, "TaskIdentity"); };
}

}  // namespace

// The file name stays on this side: the server learns it from the file server's login.
bool TApi::PreUploadResource(const QString& filename, quint32 size, int ftype, qint64 target, QString& TaskId,
                             QString& excptstr) {
  (void)filename;
  return Run(THttpObj(LoginKey).PreUploadResource(size, ftype, target), excptstr, TakeIdentity(TaskId));
}

bool TApi::ReUploadResource(const QString& TaskIdentity, QString& excptstr) {
  Json obj;
  return Accept(THttpObj(LoginKey).ReUploadResource(TaskIdentity), obj, excptstr) &&
         qjson::Bool(obj, "Result");
}

bool TApi::DeleteUploadTask(const QString& TaskIdentity, QString& excptstr) {
  return Run(THttpObj(LoginKey).DeleteUploadTask(TaskIdentity), excptstr, nullptr);
}

bool TApi::CompleteUploadResource(TUploadData& UploadDatas, QString& excptstr) {
  if (UploadDatas.isEmpty()) return false;
  Json obj;
  if (!Accept(THttpObj(LoginKey).CompleteUploadResource(UploadDatas), obj, excptstr)) return false;
  if (!qjson::Bool(obj, "Result")) return false;
  // Every element gets the ID of the resource made for it, or the completion failed: a resource ID
  // 0 would be posted to the caller and attached to its node as if it were one.
  const Json& attributes = qjson::Member(obj, "Attributes");
  if (!attributes.is_array() || attributes.size() < size_t(UploadDatas.size())) {
    excptstr = kNoNewResourceMessage;
    return false;
  }
  TInt64s ids;
  for (qsizetype i = 0; i < UploadDatas.size(); ++i) {
    ids.append(qjson::Int(attributes[size_t(i)], "ID"));
    if (ids.last() <= 0) {
      excptstr = kNoNewResourceMessage;
      return false;
    }
  }
  for (qsizetype i = 0; i < UploadDatas.size(); ++i) UploadDatas[i].ID = ids[i];
  return true;
}

bool TApi::PreDownloadResource(const TInt64s& Resources, QString& exceptstr, QString& TaskIdentity) {
  return Run(THttpObj(LoginKey).PreDownloadResource(Resources), exceptstr, TakeIdentity(TaskIdentity));
}

bool TApi::PreDownloadResourceForPreview(const TInt64s& Resources, QString& exceptstr,
                                         QString& TaskIdentity) {
  return Run(THttpObj(LoginKey).PreDownloadResourceForPreview(Resources), exceptstr,
             TakeIdentity(TaskIdentity));
}

bool TApi::CompleteDownloadResource(const QString& TaskId, QString& exceptstr) {
  Json obj;
  return Accept(THttpObj(LoginKey).CompleteDownloadResource(TaskId), obj, exceptstr) &&
         qjson::Bool(obj, "Result");
}

bool TApi::NotifyDownloadSuspended(const QString& TaskIdentity, QString& excptstr) {
  return Run(THttpObj(LoginKey).NotifyDownloadSuspended(TaskIdentity), excptstr, nullptr);
}

bool TApi::PreUpdateResource(const TInt64s& Resources, QString& exceptstr, QString& TaskIdentity,
                             qint64 RelDeviation) {
  return Run(THttpObj(LoginKey).PreUpdateResource(Resources, RelDeviation), exceptstr,
             TakeIdentity(TaskIdentity));
}

bool TApi::CompleteUpdateResource(const QString& TaskId, const TUploadData& ResourceInfos,
                                  QString& exceptstr) {
  Json obj;
  if (!Accept(THttpObj(LoginKey).CompleteUpdateResource(TaskId, ResourceInfos), obj, exceptstr)) return false;
  if (!qjson::Bool(obj, "Result")) return false;
  DataCache->DC_UpdateMyresource(CurLoginInfo.UserName, ResourceInfos);
  return true;
}

bool TApi::UpdateResourceInfos(const TUploadData& ResourceInfos, QString& exceptStr) {
  Json obj;
  if (!Accept(THttpObj(LoginKey).UpdateResourceInfos(ResourceInfos), obj, exceptStr)) return false;
  if (!qjson::Bool(obj, "Result")) return false;
  // A cache that could not take the new metadata is emptied, so the next search asks the server.
  if (!DataCache->DC_UpdateMyresource(CurLoginInfo.UserName, ResourceInfos))
    DataCache->DC_ClearMyResource(CurLoginInfo.UserName, -1);
  return true;
}

}  // namespace UApiIntf
