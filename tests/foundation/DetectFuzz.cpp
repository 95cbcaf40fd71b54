// libFuzzer target: file-type detection by content and by name, and the media-type lookup's
// name handling, on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include "CommonIntf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QString d, n, e;
  DetectFileTypeByBytes(bytes, d, n, e);
  QBuffer buf(&bytes);
  buf.open(QIODevice::ReadOnly);
  DetectFileTypeByStream(&buf, d, n, e);
  const QString name = QString::fromUtf8(bytes);
  GetKnownExtIndex(name);
  GetFileCategory(name);
  GetFileNameNoExt(name);
  HasInvalidNameChars(name, true);
  return 0;
}
