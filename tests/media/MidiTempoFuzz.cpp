// Any bytes parse or are refused; times and ticks stay within the file.
#include <cstdint>
#include <cstdlib>

#include "MidiTempoMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMidiTempoMap map;
  if (!map.Parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)))) return 0;
  const qint64 duration = map.DurationMicros();
  if (duration < 0) std::abort();
  const qint64 tick = map.MicrosToTick(duration / 2);
  if (tick < 0 || tick > map.LastTick()) std::abort();
  return 0;
}
