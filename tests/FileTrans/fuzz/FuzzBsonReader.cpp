// libFuzzer target: the BSON reader over arbitrary bytes, then the writer and a clone of what it read.
#include <cstddef>
#include <cstdint>

#include "uBson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBSONDocument doc;
  try {
    TBSONReader in(reinterpret_cast<const char*>(data), qsizetype(size));
    doc.ReadStream(in);
  } catch (const EBSONException&) {
  }
  const QByteArray bytes = doc.ToBytes();
  if (bytes.size() != doc.GetSize()) __builtin_trap();
  doc.Clone()->ToString();
  return 0;
}
