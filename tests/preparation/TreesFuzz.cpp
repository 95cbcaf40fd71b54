// Bytes become record lists (IDs and parent IDs from a small range, so that loops and repeats are
// common) for the three tree builders: each must end, place every record at most once and keep
// every placement's parent before it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "UnitPreTrees.h"

namespace {

void Check(const TTreePlaces& places, int count) {
  std::vector<bool> seen(size_t(count), false);
  for (int i = 0; i < places.size(); ++i) {
    const TTreePlace& p = places[i];
    if (p.record < 0 || p.record >= count || seen[size_t(p.record)] || p.parent >= i) abort();
    seen[size_t(p.record)] = true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lTask tasks;
  lDept depts;
  lChapter chapters;
  for (size_t i = 0; i + 1 < size && tasks.size() < 4000; i += 2) {
    const qint64 id = data[i] % 64, parent = qint64(data[i + 1] % 66) - 1;
    rTask t;
    t.ID = id;
    t.ParentID = parent < 0 ? 0 : parent;
    t.ResourceKind = 2;
    tasks << t;
    depts << rDept{id, parent, QString()};
    chapters << rChapter{id, qint64(data[i + 1] % 3), QString(), parent < 0 ? 0 : parent, 0, 0};
  }
  TTreePlaces places;
  int loops = 0;
  BuildContentTree(tasks, places, loops);
  Check(places, int(tasks.size()));
  BuildDeptTree(depts, 1, places, loops);
  Check(places, int(depts.size()));
  BuildChapterTree(chapters, 1, places, loops);
  Check(places, int(chapters.size()));
  return 0;
}
