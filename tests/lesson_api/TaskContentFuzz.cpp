// Any reply text through the lesson-preparation reply path: filter, parse, envelope, content lists,
// and the content tree the task window builds from them (it must end and place each node once).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "UApiIntf_Ruv.h"
#include "UnitPreTrees.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = UApiHttp_Ruv::THttpObj::UnescapeReply(
      QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
  qjson::Json obj;
  if (!qjson::ParseObject(text, obj)) return 0;
  QString error;
  UApiIntf_Ruv::TApi::CreateResult(obj, error);
  rTaskInfo info;
  UApiIntf_Ruv::ReadTaskContent(obj, info);
  const lTask flat = ContentFlatList(info);
  TTreePlaces places;
  int loops = 0;
  BuildContentTree(flat, places, loops);
  if (places.size() > flat.size()) abort();
  rTask task;
  apifields::ReadRecord(obj, "task", task,
                        {&taskmembers::Common, &taskmembers::Package, &taskmembers::Statistics});
  return 0;
}
