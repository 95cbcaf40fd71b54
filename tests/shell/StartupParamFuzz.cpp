// The start-up parameter comes from outside the program: any bytes give true or a message, never
// a crash, and true only with every address built.
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "../common/FuzzHarness.h"
#include "CommonIntf.h"
#include "QovKeys.h"
#include "iniconfig.h"
#include "uStartupParam.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<QTemporaryDir> dir = FuzzScratchFolder();
  static TIniOptions* ini = [] {
    SetQovKeys(MakeFreshKeys());
    return new TIniOptions(dir->path() + QStringLiteral("/"));
  }();
  // The first byte chooses between raw text and text enciphered under the key, so that both the
  // cipher and the field split see arbitrary input.
  if (size == 0) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), int(size - 1));
  const QString key = QStringLiteral("fz7Key!");
  const QString arg = (data[0] & 1) ? uStartupParam::MakeStartupParam({text}, key) : text;
  ResApiUrl.clear();
  QString message;
  const bool ok = uStartupParam::ParseStartupText(arg, key, *ini, message);
  if (ok && (ResApiUrl.isEmpty() || !ini->iBaseUrl.startsWith(QLatin1Char('/')))) std::abort();
  if (!ok && message.isEmpty()) std::abort();
  return 0;
}
