// The new-task history lines come back from the server's settings text: parsing never crashes, and
// every line that parses is written back unchanged.
#include <cstdlib>

#include "UnitPreTaskNew1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const auto p = newtask::ParseTaskParamLine(line);
    if (p && newtask::FormatTaskParamLine(*p) != line) std::abort();
  }
  newtask::PutTaskParamFirst(text.split(QLatin1Char('\n')), {1, 2, text.left(8), 3, text.right(8), 4});
  return 0;
}
