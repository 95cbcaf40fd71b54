// Reply texts of the catalogue, folder and library operations through the code that turns them
// into trees and records: any bytes must end in a result, never a crash or a runaway recursion.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "UApiIntf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using UApiIntf::TApi;
  qjson::Json obj;
  if (!qjson::ParseObject(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), obj)) return 0;
  TApi::TTreeNodes tree;
  TCatalogInfos box;
  const qjson::Json& entries = qjson::Member(obj, "CatalogEntryInfos");
  TApi::FillCatalogTree(&tree, nullptr, true, nullptr, entries);
  TApi::FillCatalogTree(nullptr, &box, false, nullptr, entries);
  CatalogsList flat;
  TApi::FillResourceCatalogs(entries, flat);
  const qjson::Json& folders = qjson::Member(obj, "Directories");
  for (TDirType type : {SPACETYPE, FAVTYPE}) {
    TApi::TTreeNodes dirs;
    TApi::FillDirectoryTree(dirs, folders, type, nullptr);
  }
  QString error;
  TApi::CheckReply(obj, error);
  return 0;
}
