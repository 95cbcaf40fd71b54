// The server-list lines of both kinds: any bytes read as lines must give servers or nothing.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

#include "Kelvo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QStringList lines =
      QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(QLatin1Char('\n'));
  for (const rSvrInfo& s : kelvo::ReadApiServerList(lines))
    if (s.Address.isEmpty()) __builtin_trap();
  for (const rSvrInfo& s : kelvo::ReadFileServerList(lines))
    if (s.Address.isEmpty() || s.Port.isEmpty()) __builtin_trap();
  return 0;
}
