// The version-note reader over any bytes: bounded, never past the data.
#include <QBuffer>
#include <cstddef>
#include <cstdint>

#include "VardelUpgrade.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QBuffer buffer;
  buffer.setData(reinterpret_cast<const char*>(data), qsizetype(size));
  buffer.open(QIODevice::ReadOnly);
  const QString v = vardel::ReadVersionNote(buffer);
  if (v.size() > 64) __builtin_trap();
  return 0;
}
