// The transport cipher as the programs load it: LibAV/libzcrypt.so through the loader.
#include <gtest/gtest.h>

#include <QByteArray>

#include "TestEnv.h"
#include "ZCryptLoader.h"

namespace {

// At 65 characters the key is longer than a cipher key usually is, which lets WrongKeyIsRefused
// show that its tail counts too.
const QByteArray kKey =
    QByteArrayLiteral("k3Y-for-tests-only-0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJ");

class ZCrypt : public ::testing::Test {
 protected:
  // Loads the library before each test; a fatal failure here makes gtest skip the test's body, so
  // no test calls into a library that did not load.
  void SetUp() override {
    QString error;
    ASSERT_TRUE(zcrypt::Load(qovtest::BinDir() + "/LibAV", &error)) << error.toStdString();
  }
};

// A repeatable pattern: the bytes begin 7, 138, 13. As 131 is odd, any 256 bytes in a row hold
// every value once, zero included, so a routine that stopped at a zero byte would be caught.
QByteArray Plain(int n) {
  QByteArray b(n, Qt::Uninitialized);
  for (int i = 0; i < n; ++i) b[i] = char((i * 131 + 7) & 0xff);
  return b;
}

TEST_F(ZCrypt, RoundTripKeepsEveryLengthAndAddsThirtyTwoBytes) {
  // The lengths cover empty input, both sides of a 16-byte block, and 65537, whose length word 01
  // 00 01 00 uses the third byte.
  for (int n : {0, 1, 3, 15, 16, 17, 1024, 65537}) {
    SCOPED_TRACE(n);
    int rc = -1;
    const QByteArray sealed = zcrypt::Encipher(Plain(n), kKey, &rc);
    ASSERT_EQ(rc, zcrypt::kOk);
    ASSERT_EQ(sealed.size(), n + 32);
    // The first four bytes are the plain length, little-endian: the wire's length word.
    const auto* p = reinterpret_cast<const unsigned char*>(sealed.constData());
    EXPECT_EQ(int(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24), n);
    EXPECT_EQ(zcrypt::Decipher(sealed, kKey, &rc), Plain(n));
    EXPECT_EQ(rc, zcrypt::kOk);
  }
}

TEST_F(ZCrypt, SameInputGivesDifferentCipherText) {
  EXPECT_NE(zcrypt::Encipher(Plain(64), kKey), zcrypt::Encipher(Plain(64), kKey));
}

// For 100 plain bytes the sealed form has 132: length word at 0 to 3, nonce at 4 to 15, cipher
// text at 16 to 115 and tag at 116 to 131. The offsets below touch each part and its ends.
TEST_F(ZCrypt, TamperedBytesAreRefused) {
  const QByteArray sealed = zcrypt::Encipher(Plain(100), kKey);
  struct Case {
    const char* what;
    int offset;
    int expected;
  };
  const Case cases[] = {
      {"length word", 0, zcrypt::kLengthMismatch},
      {"nonce", 4, zcrypt::kBadTag},
      {"first cipher byte", 16, zcrypt::kBadTag},
      {"last cipher byte", 115, zcrypt::kBadTag},
      {"tag", 116, zcrypt::kBadTag},
      {"last tag byte", 131, zcrypt::kBadTag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray bad = sealed;
    // Flips one bit. In the length word 100 becomes 101, which would need 133 bytes instead of
    // 132, so the size check refuses it before the tag matters.
    bad[c.offset] = char(bad[c.offset] ^ 0x01);
    int rc = 0;
    EXPECT_TRUE(zcrypt::Decipher(bad, kKey, &rc).isEmpty());
    EXPECT_EQ(rc, c.expected);
  }
}

TEST_F(ZCrypt, WrongKeyIsRefused) {
  int rc = 0;
  // The wrong key differs only by a 66th character at its end.
  zcrypt::Decipher(zcrypt::Encipher(Plain(10), kKey), kKey + "x", &rc);
  EXPECT_EQ(rc, zcrypt::kBadTag);
}

TEST_F(ZCrypt, ShortAndMisLengthedInputsAreRefusedWithoutReadingPast) {
  const QByteArray sealed = zcrypt::Encipher(Plain(8), kKey);
  struct Case {
    const char* what;
    QByteArray input;
    int expected;
  };
  QByteArray negative = sealed;
  // Byte 3 is the top byte of the little-endian length, so 0x80 sets the sign bit and 8 turns into
  // a negative number.
  negative[3] = char(0x80);
  QByteArray longer = sealed + "x";
  // Inputs below the 32 bytes of overhead are short; from there on the size must equal the length
  // word plus 32. The sealed text has 40 bytes, so 39 and 41 are both mismatches.
  const Case cases[] = {
      {"empty", QByteArray(), zcrypt::kShortInput},
      {"three bytes", sealed.left(3), zcrypt::kShortInput},
      {"length word only", sealed.left(4), zcrypt::kShortInput},
      {"one byte short of the overhead", sealed.left(31), zcrypt::kShortInput},
      {"cut tag", sealed.left(sealed.size() - 1), zcrypt::kLengthMismatch},
      {"a byte added", longer, zcrypt::kLengthMismatch},
      {"negative length", negative, zcrypt::kLengthMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int rc = 0;
    EXPECT_TRUE(zcrypt::Decipher(c.input, kKey, &rc).isEmpty());
    EXPECT_EQ(rc, c.expected);
  }
}

TEST_F(ZCrypt, BuffersTooSmallAreRefused) {
  const QByteArray plain = Plain(20);
  // 20 plain bytes need 52; this buffer has 51, one too few.
  QByteArray out(plain.size() + 31, 0);
  int32_t len = int32_t(out.size());
  EXPECT_EQ(zcrypt::Crypt(reinterpret_cast<unsigned char*>(out.data()), &len,
                          reinterpret_cast<const unsigned char*>(plain.constData()), 20, kKey.constData()),
            zcrypt::kBufferTooSmall);
  const QByteArray sealed = zcrypt::Encipher(plain, kKey);
  // The buffer itself still has 51 bytes, so the refusal must come from the stated capacity of 19,
  // one below the 20 plain bytes.
  len = 19;
  EXPECT_EQ(zcrypt::Decrypt(reinterpret_cast<unsigned char*>(out.data()), &len,
                            reinterpret_cast<const unsigned char*>(sealed.constData()),
                            int32_t(sealed.size()), kKey.constData()),
            zcrypt::kBufferTooSmall);
}

}  // namespace
