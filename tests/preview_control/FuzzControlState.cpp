// libFuzzer target: the control's stored-state loader over any bytes.
#include <cstddef>
#include <cstdint>

#include "LumenoLib_TLB.h"

// Traps when an accepted stream, saved again from its two extents, is refused on reload or gives
// different extents; a refused input is an ordinary outcome and passes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray stream(reinterpret_cast<const char*>(data), qsizetype(size));
  std::uint32_t cx = 0, cy = 0;
  if (SUCCEEDED(LoadControlState(stream, &cx, &cy))) {
    const QByteArray again = SaveControlState(cx, cy);
    std::uint32_t cx2 = 0, cy2 = 0;
    if (FAILED(LoadControlState(again, &cx2, &cy2)) || cx2 != cx || cy2 != cy) __builtin_trap();
  }
  return 0;
}
