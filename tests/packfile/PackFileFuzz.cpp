// Any bytes as a package file: the reader refuses or reads them, never crashes.
#include <QByteArray>

#include "QovPacks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qovpacks::TPackContents contents;
  QString error;
  qovpacks::TPackLimits limits;
  limits.MaxArchiveBytes = 64 << 20;
  limits.MaxEntryBytes = 16 << 20;
  qovpacks::ReadPackBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), contents, &error,
                          limits);
  return 0;
}
