// Any reply text through the template list's reading: the entries and ranges nested as JSON text
// inside strings.
#include <cstddef>
#include <cstdint>

#include "UApiIntf_Ruv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = UApiHttp_Ruv::THttpObj::UnescapeReply(
      QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
  qjson::Json obj;
  if (!qjson::ParseObject(text, obj)) return 0;
  QString error;
  if (!UApiIntf_Ruv::TApi::CreateResult(obj, error)) return 0;
  rTempList list;
  UApiIntf_Ruv::TApi::ReadTemplateList(obj, list);
  return 0;
}
