// Any bytes decode, and a decoded text encodes back without losing characters.
#include <cstdint>
#include <cstdlib>

#include "TxtDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const TTxtDecoded decoded = DecodeTxt(bytes);
  TTxtEncoding encoding = decoded.Encoding;
  const QByteArray again = EncodeTxt(decoded.Text, encoding, decoded.LineBreak);
  if (DecodeTxt(again).Text != decoded.Text) std::abort();
  return 0;
}
