/*
 * Pins the string cipher: the text's UTF-8 bytes are XORed with the repeated key and written as
 * two upper-case hex digits each. Fixed pairs hold the stored format steady, round trips cover
 * longer texts, and damaged input shows where decoding stops. The keys are global state, so tests
 * that replace them save the old set first and put it back afterwards.
 */
#include <gtest/gtest.h>

#include "QovKeys.h"
#include "QuorinCryptUit.h"

namespace {

struct CipherCase {
  const char* name;
  QString plain;
  QString key;
  QString cipher;
};

class Cipher : public ::testing::TestWithParam<CipherCase> {};

// Both directions are compared with fixed text, since a round trip alone would not notice a
// changed format. For example, A is 41 and B is 42, and 41 XOR 42 gives 03.
TEST_P(Cipher, EnciphersToKnownHexAndBack) {
  const CipherCase& c = GetParam();
  EXPECT_EQ(EncryptStr(c.plain, c.key), c.cipher);
  EXPECT_EQ(DecryptStr(c.cipher, c.key), c.plain);
  EXPECT_EQ(DecryptStr(c.cipher.toLower(), c.key), c.plain);  // lower-case digits read the same
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Cipher,
    ::testing::Values(
        CipherCase{"empty", QString(), QStringLiteral("K"), QString()},
        CipherCase{"one byte", QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("03")},
        // key shorter than the text: byte i takes key byte i mod 2
        CipherCase{"key repeats", QStringLiteral("abcde"), QStringLiteral("\x01\x02"),
                   QStringLiteral("6060626664")},
        // 中 is E4 B8 AD in UTF-8: three bytes, six digits
        CipherCase{"chinese", QStringLiteral("中"), QStringLiteral("k"), QStringLiteral("8FD3C6")},
        CipherCase{"same byte as key", QStringLiteral("zz"), QStringLiteral("z"), QStringLiteral("0000")},
        CipherCase{"high result bytes", QStringLiteral("\x7F"), QStringLiteral("\x01"),
                   QStringLiteral("7E")}),
    [](const auto& info) {
      std::string n = info.param.name;
      // GoogleTest accepts only letters, digits and underscores in these names, so "one byte"
      // becomes one_byte. The cast matters because isalnum is undefined for negative char values.
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

class CipherWithKeyFile : public ::testing::Test {
 protected:
  // Fresh keys make the tests independent of whatever was loaded before. TearDown runs even after
  // a failed assertion, so the old set comes back.
  void SetUp() override {
    saved_ = QovKeys();
    SetQovKeys(MakeFreshKeys());
  }
  void TearDown() override { SetQovKeys(saved_); }
  TQovKeys saved_;
};

TEST_F(CipherWithKeyFile, RoundTripsAnyCodePageText) {
  const QString texts[] = {
      QStringLiteral("password1"),
      QStringLiteral("在线Orvanta 客户端已运行！"),
      QStringLiteral("〖〗 1〖〗2〖〗 〖〗http://127.0.0.1〖〗9600"),
      QString(200, QChar(u'字')),  // longer than every key
      QStringLiteral("'\"\\;=[]"),
  };
  // The empty key stands for the default key, so all three keys are tried with each text.
  for (const QString& key : {QString(), QovKeys().StartupKey, QovKeys().AccountKey}) {
    for (const QString& t : texts) {
      const QString c = EncryptStr(t, key);
      // The length follows the UTF-8 bytes, not the characters: 200 times 字 is 600 bytes and so
      // 1200 digits.
      EXPECT_EQ(c.size(), 2 * t.toUtf8().size());
      for (QChar ch : c) EXPECT_TRUE(QStringLiteral("0123456789ABCDEF").contains(ch));
      EXPECT_EQ(DecryptStr(c, key), t);
    }
  }
}

TEST_F(CipherWithKeyFile, EmptyKeyMeansTheDefaultKey) {
  const QString t = QStringLiteral("秘密");
  EXPECT_EQ(EncryptStr(t), EncryptStr(t, QovKeys().DefaultKey));
  EXPECT_NE(EncryptStr(t), EncryptStr(t, QovKeys().StartupKey));
}

TEST(CipherDamage, DecodesWhatItCanAndStops) {
  const QString key = QStringLiteral("k");
  const QString chinese = EncryptStr(QStringLiteral("中"), key);  // 8FD3C6
  // Decoding goes pair by pair and ends at the first pair that is not two ASCII hex digits,
  // keeping what came before. 2A2AZZ2A therefore gives AA, and the valid 2A after ZZ is not read.
  // Blanks, signs and full-width digits are refused, though a general number parser might accept
  // some of them.
  const struct {
    const char* name;
    QString cipher;
    QString plain;
  } cases[] = {
      {"single character", QStringLiteral("8"), QString()},
      {"odd tail ignored", chinese + QStringLiteral("7"), QStringLiteral("中")},
      // "A" ^ 'k' = 2A; the bytes before a bad pair come back as they are
      {"non-hex pair", QStringLiteral("2A2AZZ2A"), QStringLiteral("AA")},
      {"non-hex second digit", QStringLiteral("2A2G"), QStringLiteral("A")},
      {"blank in a pair", QStringLiteral("2A 2"), QStringLiteral("A")},
      {"non-ascii digit", QStringLiteral("2A２A"), QStringLiteral("A")},
      {"sign is no digit", QStringLiteral("-1"), QString()},
  };
  for (const auto& c : cases) EXPECT_EQ(DecryptStr(c.cipher, key), c.plain) << c.name;
}

TEST(CipherDamage, CharactersOutsideTheCodePageDoNotSurvive) {
  const QString key = QStringLiteral("key");
  // The emoji takes two UTF-16 units but comes back as a single question mark, while its
  // neighbours are unharmed.
  EXPECT_EQ(DecryptStr(EncryptStr(QStringLiteral("a\U0001F600b"), key), key), QStringLiteral("a?b"));
}

TEST(CipherDamage, NoKeyAtAllGivesNothing) {
  const TQovKeys saved = QovKeys();
  // With the default key empty too, there is no byte to XOR with. Both directions then return
  // empty text, even for the well-formed pair 0A, rather than passing the input through.
  SetQovKeys(TQovKeys{});
  EXPECT_EQ(EncryptStr(QStringLiteral("x")), QString());
  EXPECT_EQ(DecryptStr(QStringLiteral("0A")), QString());
  SetQovKeys(saved);
}

}  // namespace
