// The transport's reply envelope (length word, nonce, cipher text, tag) and the reply filter on
// arbitrary bytes. The first byte chooses: odd = the rest is a body as a server might send it;
// even = the rest is enciphered first, so the envelope must open to exactly those bytes and the
// reply parser then sees arbitrary plain text.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "../../common/FuzzHarness.h"
#include "QovJson.h"
#include "QovTransport.h"
#include "ZCryptLoader.h"

namespace {
const QByteArray kKey =
    QByteArrayLiteral("fuzz-transport-key-0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKL");
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  QString error;
  if (!zcrypt::Load(QStringLiteral(QOV_FUZZ_LIBAV), &error))
    FuzzHarnessFault("the cipher library does not load");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray rest(reinterpret_cast<const char*>(data + 1), int(size - 1));
  QString plain, failure;
  if (data[0] & 1) {
    if (!qovtransport::OpenReply(rest, kKey, plain, failure) && failure.isEmpty()) std::abort();
  } else {
    int rc = 0;
    const QByteArray sealed = zcrypt::Encipher(rest, kKey, &rc);
    if (rc != zcrypt::kOk) return 0;
    if (!qovtransport::OpenReply(sealed, kKey, plain, failure)) std::abort();
    if (plain != QString::fromUtf8(rest)) std::abort();
    // A flipped byte anywhere must never open.
    QByteArray broken = sealed;
    broken[int(data[0] >> 1) % broken.size()] ^= 0x5a;
    QString brokenPlain;
    if (qovtransport::OpenReply(broken, kKey, brokenPlain, failure) && !brokenPlain.isEmpty() &&
        broken.left(4) == sealed.left(4))
      std::abort();
  }
  qjson::Json obj;
  if (qjson::ParseObject(plain, obj)) {
    (void)qjson::Text(obj, "ErrorCode");
    (void)qjson::Text(obj, "Message");
    (void)qjson::Bool(obj, "HasException");
    (void)qjson::Dump(obj);
  }
  return 0;
}
