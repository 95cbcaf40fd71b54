/*
 * Checks the conversion between Unicode text and GBK bytes in both directions, and the cutting of
 * GBK bytes to a length limit. A parameterised suite covers text that survives the round trip; the
 * single tests cover what cannot be converted, long output and cuts inside a character. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "AnsiCodec.h"

namespace {

// The text and the bytes must be exact counterparts, because each is converted and compared with
// the other.
struct RoundTripCase {
  const char* name;
  QString text;
  QByteArray ansi;
};

class AnsiRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(AnsiRoundTrip, EncodesToGbkAndBack) {
  const RoundTripCase& c = GetParam();
  EXPECT_EQ(Ansi::FromUnicode(c.text), c.ansi);
  EXPECT_EQ(Ansi::ToUnicode(c.ansi), c.text);
  // The length counts GBK bytes, not characters: the mixed row has 9 characters but 2 * 2 + 7 = 11
  // bytes.
  EXPECT_EQ(Ansi::ByteLength(c.text), c.ansi.size());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AnsiRoundTrip,
    ::testing::Values(RoundTripCase{"empty", QString(), QByteArray()},
                      RoundTripCase{"ascii", QStringLiteral("abc 123"), QByteArray("abc 123")},
                      RoundTripCase{"chinese", QStringLiteral("中文"), QByteArray("\xD6\xD0\xCE\xC4")},
                      RoundTripCase{"mixed", QStringLiteral("在线Orvanta"),
                                    QByteArray("\xD4\xDA\xCF\xDFOrvanta")},
                      RoundTripCase{"full-width punctuation", QStringLiteral("提示！"),
                                    QByteArray("\xCC\xE1\xCA\xBE\xA3\xA1")}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores here, so "full-width punctuation"
      // becomes "full_width_punctuation". Names must still differ after this change.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// One question mark stands for one character, not one UTF-16 unit: the emoji takes two units and
// gives a single mark.
TEST(AnsiCodec, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  const struct {
    QString text;
    QByteArray ansi;
  } cases[] = {
      {QStringLiteral("a\U0001F600b"), "a?b"},                          // emoji (a surrogate pair)
      {QStringLiteral("\u0E01x"), "?x"},                                // Thai
      {QStringLiteral("中\u0E01文"), QByteArray("\xD6\xD0?\xCE\xC4")},  // the text after it survives
      {QString(QChar(0xD800)) + QStringLiteral("z"), "?z"},             // lone surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(Ansi::FromUnicode(c.text), c.ansi) << c.text.toStdString();
}

// The literal with FF is split in two because a hex escape would otherwise take the following "a"
// as another digit.
TEST(AnsiCodec, InvalidBytesDecodeToQuestionMarks) {
  const struct {
    QByteArray ansi;
    QString text;
  } cases[] = {
      {QByteArray("\xD6"), QStringLiteral("?")},      // lead byte cut off at the end
      {QByteArray("ab\xD6"), QStringLiteral("ab?")},  //
      {QByteArray("\xFF"
                  "a"),
       QStringLiteral("?a")},                               // not a code-page byte
      {QByteArray("\xD6\xD0\xD6"), QStringLiteral("中?")},  //
  };
  for (const auto& c : cases) EXPECT_EQ(Ansi::ToUnicode(c.ansi), c.text) << c.ansi.toHex().constData();
}

TEST(AnsiCodec, OutputLongerThanTwiceTheInputIsWhole) {
  // 0x80 is the euro sign: one code-page byte, three UTF-8 bytes.
  const QByteArray euros(5000, '\x80');
  // 5000 bytes in make 15000 bytes of UTF-8, so a buffer of twice the input would lose the end.
  const QString text = Ansi::ToUnicode(euros);
  EXPECT_EQ(text, QString(5000, QChar(0x20AC)));
  EXPECT_EQ(Ansi::FromUnicode(text), euros);
}

// The limit is an upper bound: 2 keeps only the one byte of "a". A negative limit gives nothing,
// and one past the end gives everything.
TEST(AnsiCodec, CutNeverSplitsADoubleByteCharacter) {
  const QByteArray ansi = Ansi::FromUnicode(QStringLiteral("a中文b"));  // 1 + 2 + 2 + 1 bytes
  const struct {
    qsizetype max;
    QString expected;
  } cases[] = {
      {0, QString()},
      {1, QStringLiteral("a")},
      {2, QStringLiteral("a")},  // inside 中
      {3, QStringLiteral("a中")},
      {4, QStringLiteral("a中")},  // inside 文
      {5, QStringLiteral("a中文")},
      {6, QStringLiteral("a中文b")},
      {100, QStringLiteral("a中文b")},
      {-1, QString()},
  };
  // The cut bytes are decoded before comparing, so half a character left at the end would show up
  // as a question mark.
  for (const auto& c : cases)
    EXPECT_EQ(Ansi::ToUnicode(Ansi::CutToBytes(ansi, c.max)), c.expected) << "max " << c.max;
}

}  // namespace
