// Any reply text through the strict reading of the base families: envelope, list, record, result
// and ID members, with the reply filter first.
#include <cstddef>
#include <cstdint>

#include "UApiIntf_Ruv_Strict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace UApiIntf_Ruv;
  static const apifields::TFields<rCatalog> fields = {
      {"entry_id", &rCatalog::entry_id},
      {"entry_name", &rCatalog::entry_name},
      {"parent_entry_id", &rCatalog::parent_entry_id},
      {"entry_type", &rCatalog::entry_type},
  };
  const QString reply = UApiHttp_Ruv::THttpObj::UnescapeReply(
      QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
  QString error;
  lCatalog list;
  strict::ReadListOf(reply, error, "catalogList", list, {&fields});
  strict::Action(reply, error, "updateResult", TEmptyReply::Silent);
  strict::Creation(reply, error, "catalogID");
  rCatalog one;
  strict::Read(reply, error, [&](const qjson::Json& r) {
    if (!strict::IsRecord(r, "catalog")) return false;
    apifields::ReadRecord(r, "catalog", one, {&fields});
    return true;
  });
  return 0;
}
