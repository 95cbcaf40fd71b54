// Request builders of the personal space: folders and the user's own resources.
#include "UApiHttp.h"
#include "UApiIntf_ResourceFields.h"

namespace UApiHttp {

QString THttpObj::CreateDirectory(const QString& Dir, qint64 ParentDir) {
  return PostRes("UserSpace/CreateDirectory", TBody().Str("Dir", Dir).Num("ParentDir", ParentDir));
}

QString THttpObj::RenameDirectory(qint64 Dir, const QString& Name) {
  return PostRes("UserSpace/RenameDirectory", TBody().Num("Dir", Dir).Str("Name", Name));
}

// The delete takes "Dirs" as one number, the move as a list of one: the server reads them so.
QString THttpObj::DeleteDirectory(qint64 Dir) {
  return PostRes("UserSpace/DeleteDirectory", TBody().Num("Dirs", Dir));
}

QString THttpObj::MoveDirectory(qint64 Dir, qint64 Target) {
  return PostRes("UserSpace/MoveDirectory", TBody().NumList("Dirs", {Dir}).Num("Target", Target));
}

QString THttpObj::QueryDirectoryInfo() {
  return PostRes("UserSpace/QueryDirectoryInfo", TBody::Empty());
}

QString THttpObj::QueryMyResource(qint64 Dir, const QString& Keys) {
  return PostRes("RcManage/QueryMyResource", TBody().Num("Dir", Dir).Str("Keys", Keys));
}

QString THttpObj::DeleteResources(const TInt64s& Resources) {
  return PostRes("RcManage/DeleteResources", TBody().NumList("Resources", Resources));
}

QString THttpObj::MoveResources(const TInt64s& Resources, qint64 Target) {
  return PostRes("RcManage/MoveResources", TBody().NumList("Resources", Resources).Num("Target", Target));
}

}  // namespace UApiHttp
