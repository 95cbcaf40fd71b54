// libFuzzer target: the string cipher's decoder and the content detection on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "CommonIntf.h"
#include "QovKeys.h"
#include "QuorinCryptUit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool init = [] {
    TQovKeys keys = MakeFreshKeys();
    SetQovKeys(keys);
    return true;
  }();
  (void)init;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString asLatin1 = QString::fromLatin1(bytes);
  DecryptStr(asLatin1);
  DecryptStr(QString::fromUtf8(bytes), QStringLiteral("k"));
  // Whatever deciphers must encipher again without trouble.
  EncryptStr(DecryptStr(asLatin1.toUpper()));
  return 0;
}
