// Any text as a package's content description: parsed or refused, never a crash or a throw.
#include <QByteArray>

#include "QovPacksImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qovpacks::TPackContent content;
  QString error;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  if (!qovpacks::ParseTaskContent(text, content, &error) && error.isEmpty()) std::abort();
  return 0;
}
