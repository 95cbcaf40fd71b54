// Any reply text through the lesson-preparation reply path: filter, parse, envelope, content lists.
#include <cstddef>
#include <cstdint>

#include "UApiIntf_Ruv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = UApiHttp_Ruv::THttpObj::UnescapeReply(
      QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
  qjson::Json obj;
  if (!qjson::ParseObject(text, obj)) return 0;
  QString error;
  UApiIntf_Ruv::TApi::CreateResult(obj, error);
  rTaskInfo info;
  UApiIntf_Ruv::ReadTaskContent(obj, info);
  rTask task;
  apifields::ReadRecord(obj, "task", task,
                        {&taskmembers::Common, &taskmembers::Package, &taskmembers::Statistics});
  return 0;
}
