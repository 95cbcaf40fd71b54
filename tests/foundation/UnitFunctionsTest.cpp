/*
 * Runs the helpers that need no window through tables of inputs and expected results: file
 * compression, identity card and email checks, text cutting, file and ini handling, dates and
 * build stamps. Cases that need a file put it under the test root with WriteRaw, call the helper,
 * and look at what it left on disk. Scratch names such as src.bin are reused from one case to the
 * next, so the input has to be written before the helper is called. Several tests fill the output
 * variable with a stale or opposite value first, so that a helper which forgets to set it fails.
 */
#include <gtest/gtest.h>

#include <zlib.h>
#include <cstdlib>
#include <ctime>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include "TestEnv.h"
#include "UnitFunctions.h"

namespace {

QString Path(const QString& name) {
  return qovtest::EnvRoot() + QLatin1Char('/') + name;
}

// A failed ASSERT leaves only this function, not the calling test, which then goes on with
// whatever file is there. The bytes reach the disk when f closes at the end of the scope, so a
// helper called afterwards sees them all.
void WriteRaw(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// A file that can't be opened and an empty file both give an empty array, so a caller that must
// tell them apart needs a second check.
QByteArray ReadRaw(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A zlib stream is a two-byte header, the deflate data and a big-endian Adler-32 of the
// uncompressed bytes. The test takes these apart by hand, then makes the round trip, so a matching
// pair of wrong functions can't pass.
TEST(CompressFile, WritesOneBestZlibStream) {
  QByteArray big;
  // Four equally likely letters carry two bits each, so 300000 of them still need about 75000
  // bytes compressed: both the input and the output are large.
  for (int i = 0; i < 300000; ++i) big += char(QRandomGenerator::global()->bounded(4) + 'a');
  const struct {
    const char* name;
    QByteArray data;
  } cases[] = {{"empty", QByteArray()}, {"short", "PK\x03\x04 zip bytes"}, {"larger than a chunk", big}};
  for (const auto& c : cases) {
    WriteRaw(Path("src.bin"), c.data);
    QString error;
    ASSERT_TRUE(CompressFile(Path("src.bin"), Path("dst.z"), &error)) << error.toStdString();
    const QByteArray z = ReadRaw(Path("dst.z"));
    // Two header bytes and four checksum bytes are the least the indexing below needs; a shorter
    // file has to stop the test here.
    ASSERT_GE(z.size(), 6) << c.name;
    EXPECT_EQ(static_cast<unsigned char>(z[0]), 0x78) << c.name;
    // 0xDA after 0x78 marks the highest compression level; other levels give another second byte.
    EXPECT_EQ(static_cast<unsigned char>(z[1]), 0xDA) << c.name;
    // The inner call returns the checksum's starting value, 1, which is also the result for empty
    // data.
    const uLong adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(c.data.constData()),
                                static_cast<uInt>(c.data.size()));
    const QByteArray tail = z.right(4);
    // Going through uchar keeps bytes of 0x80 and above from being sign-extended and spoiling the
    // higher bits.
    const uLong stored = (uLong(uchar(tail[0])) << 24) | (uLong(uchar(tail[1])) << 16) |
                         (uLong(uchar(tail[2])) << 8) | uLong(uchar(tail[3]));
    EXPECT_EQ(stored, adler) << c.name;
    if (c.data.isEmpty()) {
      // Two header bytes, two bytes for an empty final deflate block and four of checksum.
      EXPECT_EQ(z.size(), 8);
    }
    ASSERT_TRUE(DecompressFile(Path("dst.z"), Path("back.bin"), &error)) << error.toStdString();
    EXPECT_EQ(ReadRaw(Path("back.bin")), c.data) << c.name;
  }
}

TEST(CompressFile, FileErrorsAreReported) {
  QString error;
  EXPECT_FALSE(CompressFile(Path("absent.bin"), Path("x.z"), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("absent.bin")));
  // The first byte, 'n' (0x6E), has 14 in its low four bits where zlib demands 8 for deflate, so
  // the header itself is refused.
  WriteRaw(Path("garbage.z"), "not a zlib stream at all");
  EXPECT_FALSE(DecompressFile(Path("garbage.z"), Path("y.bin"), &error));
  // The header is valid and 0x01 opens a final stored block, but the input ends before the block's
  // length. Only noticing the early end of input can make this fail.
  WriteRaw(Path("cut.z"), QByteArray("\x78\xDA\x01", 3));
  EXPECT_FALSE(DecompressFile(Path("cut.z"), Path("y.bin"), &error));
}

// The last character is a checksum: the first 17 digits are weighted 7 9 10 5 8 4 2 1 6 3 7 9 10 5
// 8 4 2, summed and taken modulo 11. For 11010519491231002 the sum is 167, the remainder 2, and 2
// stands for X. The table also fixes the order of the checks: 110105194900310021 has a wrong check
// character too (142 leaves 10, which stands for 2), yet the month is what gets reported.
TEST(IdCard, Check) {
  const struct {
    const char* id;
    const char* message;  // empty: valid
  } cases[] = {
      {"11010519491231002X", ""},
      {"11010519491231002x", ""},  // check character compared upper-cased
      {"110105194912310021", "身份证号码无效:校验位(第18位)错:(110105194912310021)"},
      {"440524188001010014", ""},
      {"110105491231002", ""},  // 15 digits, 1949-12-31
      {"12345", "身份证号不是15位或18位(12345, 实际位数:5)"},
      {"", "身份证号不是15位或18位(, 实际位数:0)"},
      {"1101051949123100Y2", "身份证号码无效:18位证号的前17位必须是数字，第18位必须是数字或字母X"},
      {"11010519491231002Y", "身份证号码无效:18位证号的前17位必须是数字，第18位必须是数字或字母X"},
      // what a number conversion would take, the digits-only rule refuses
      {"-1010519491231002X", "身份证号码无效:18位证号的前17位必须是数字，第18位必须是数字或字母X"},
      {"1.01051949123100e5", "身份证号码无效:18位证号的前17位必须是数字，第18位必须是数字或字母X"},
      {" 10105491231002", "身份证号码无效:15位证号必须是纯数字"},
      {"11010521491231002X", "身份证号码无效:18位证号的年份前两位必须在18-20之间(21)"},
      {"110105491331002", "身份证号码无效:月份必须在01-12之间(13)"},
      {"110105194900310021", "身份证号码无效:月份必须在01-12之间(00)"},
      {"110105190102290021", "身份证号码无效:日期无效,不能为零或超出当月最大值(29)"},  // 1901 no leap year
      {"110105190002290021", "身份证号码无效:日期无效,不能为零或超出当月最大值(29)"},  // 1900 neither
      {"110105200004310021", "身份证号码无效:日期无效,不能为零或超出当月最大值(31)"},
      {"110105491200002", "身份证号码无效:日期无效,不能为零或超出当月最大值(00)"},
  };
  for (const auto& c : cases) {
    // A valid number must clear the message, since an empty message is the only sign of success.
    QString message = QStringLiteral("stale");
    CheckIdCardNumber(QString::fromUtf8(c.id), message);
    EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.id;
  }
  // 2000-02-29 exists: its number is valid when the check character fits.
  QString id = QStringLiteral("11010520000229002");
  // The 17 digits sum to 132, which leaves 0 modulo 11 and gives the character 1. The year 2000 is
  // a leap year because 400 divides it, unlike 1900 in the table.
  id += IdCardCheckChar(id);
  QString message;
  CheckIdCardNumber(id, message);
  EXPECT_TRUE(message.isEmpty()) << message.toStdString();
  // Without the 17 digits there is nothing to weigh, and a null character says so.
  EXPECT_TRUE(IdCardCheckChar(QStringLiteral("1234")).isNull());
}

// The address with a line break at its end guards the end of the expression: in a Perl-style
// pattern a plain $ also matches just before a final line break. A dot before the @ is refused in
// a_b.c, while ab_c passes with the same domain.
TEST(IsValidEmail, Expression) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"teacher@school.cn", true}, {"a_b.c@x-y.edu.cn", false},
      {"ab_c@x-y.edu.cn", true},   {"a@b.c", true},
      {"_a@b.cn", false},          {"a@b", false},
      {"a@b.c1", false},           {"a b@c.cn", false},
      {"a@b.cn\n", false},         {"", false},
      {"中文@b.cn", false},        {"a@@b.cn", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidEmail(QString::fromUtf8(c.text)), c.valid) << c.text;
}

// The maximum counts characters of the source text, not the \r breaks or the dots. With lines of
// 10 and a maximum of 25, forty characters become 10, 10 and 5, followed by the dots; exactly 25
// characters get no dots.
TEST(TextHelpers, WrapTextLines) {
  const QString forty = QStringLiteral("0123456789abcdefghijABCDEFGHIJklmnopqrst");
  const struct {
    QString text;
    int line, max;
    QString expected;
  } cases[] = {
      {forty, 10, 25, QStringLiteral("0123456789\rabcdefghij\rABCDE...")},
      {QStringLiteral("short"), 10, 25, QStringLiteral("short")},
      {forty.left(25), 10, 25, QStringLiteral("0123456789\rabcdefghij\rABCDE")},
      // the 25th character starts a line: it is shown, and the cut text still ends in "..."
      {forty, 12, 25, QStringLiteral("0123456789ab\rcdefghijABCD\rE...")},
      {QString(), 10, 25, QString()},
  };
  for (const auto& c : cases) {
    QString result;
    WrapTextLines(c.text, c.line, c.max, result);
    EXPECT_EQ(result, c.expected) << c.text.toStdString() << " " << c.line << "/" << c.max;
  }
}

// TruncateWithEllipsis counts characters and adds the dots on top, so a limit of 3 yields six
// characters. The Ansi functions count bytes, two for a Chinese character and one for a Latin
// letter, which makes 中文ab six bytes long.
TEST(TextHelpers, TruncateAndAnsiBytes) {
  const struct {
    QString text;
    int count;
    QString expected;
  } truncs[] = {{QStringLiteral("abcdef"), 6, QStringLiteral("abcdef")},
                {QStringLiteral("abcdef"), 3, QStringLiteral("abc...")},
                {QStringLiteral("中文字"), 2, QStringLiteral("中文...")},
                {QString(), 0, QString()}};
  for (const auto& c : truncs) {
    QString r;
    TruncateWithEllipsis(c.text, c.count, r);
    EXPECT_EQ(r, c.expected);
  }
  EXPECT_FALSE(AnsiLengthExceeds(QStringLiteral("中文ab"), 6));
  EXPECT_TRUE(AnsiLengthExceeds(QStringLiteral("中文ab"), 5));
  const struct {
    int count;
    QString expected;
    int taken;
  } copies[] = {
      {3, QStringLiteral("a中"), 3}, {4, QStringLiteral("a中"), 3}, {10, QStringLiteral("a中文b"), 6}};
  for (const auto& c : copies) {
    // The count goes in as a byte limit and comes back as the bytes really taken. A limit of 4 on
    // a中文b would split 文, so the copy stops after a中 and returns 3.
    int count = c.count;
    QString r;
    AnsiCopyByBytes(QStringLiteral("a中文b"), count, 1, r);
    EXPECT_EQ(r, c.expected) << c.count;
    EXPECT_EQ(count, c.taken) << c.count;
  }
}

TEST(FileHelpers, FoldersIniAndMasks) {
  const QString base = Path("fh");
  QDir(base).removeRecursively();
  // A folder whose name fits the mask: the listing below must leave it out. It also gives
  // DeleteDirectoryTree something nested to remove.
  ASSERT_TRUE(QDir().mkpath(base + "/skins/sub.asz"));
  WriteRaw(base + "/skins/b.asz", "b");
  // Written after b.asz, so the expected order is that of the names and not of creation.
  WriteRaw(base + "/skins/a.asz", "a");
  WriteRaw(base + "/skins/c.txt", "c");
  QStringList list{QStringLiteral("stale")};
  ListFilesByMask(list, base + "/skins/*.asz");
  EXPECT_EQ(list, (QStringList{base + "/skins/a.asz", base + "/skins/b.asz"}));
  // The list still holds two names from the call before; a missing folder must empty it.
  ListFilesByMask(list, base + "/nothere/*.asz");
  EXPECT_TRUE(list.isEmpty());

  // ReadIniString writes the default only when asked and only when missing.
  const QString ini = base + "/x.ini";
  QString v;
  ReadIniString(ini, "Skin", "SkinName", QStringLiteral("默认皮肤"), false, v);
  EXPECT_EQ(v, QStringLiteral("默认皮肤"));
  EXPECT_FALSE(QFile::exists(ini));
  ReadIniString(ini, "Skin", "SkinName", QStringLiteral("默认皮肤"), true, v);
  EXPECT_TRUE(ReadRaw(ini).contains("SkinName"));
  // Replaces the whole file, so the next call finds a stored value and must prefer it to the
  // default, even with writing allowed.
  WriteRaw(ini, "[Skin]\nSkinName=Blue\n");
  ReadIniString(ini, "Skin", "SkinName", QStringLiteral("默认皮肤"), true, v);
  EXPECT_EQ(v, QStringLiteral("Blue"));

  // DeleteDirectoryTree: missing folder false; keeps or removes the folder itself.
  EXPECT_FALSE(DeleteDirectoryTree(base + "/missing", true));
  EXPECT_TRUE(DeleteDirectoryTree(base + "/skins", false));
  EXPECT_TRUE(QDir(base + "/skins").exists());
  EXPECT_TRUE(QDir(base + "/skins").isEmpty());
  // The trailing slash must not matter, and a folder that is already empty still counts as
  // deleted.
  EXPECT_TRUE(DeleteDirectoryTree(base + "/skins/", true));
  EXPECT_FALSE(QDir(base + "/skins").exists());

  QString temp;
  GetTempDir(temp);
  EXPECT_TRUE(temp.endsWith(QLatin1Char('/')));
  EXPECT_FALSE(temp.endsWith(QStringLiteral("//")));
  EXPECT_TRUE(temp.startsWith(qEnvironmentVariable("TMPDIR")));
}

TEST(DateHelpers, ParseAndBuildTime) {
  const struct {
    const char* text;
    bool ok;
    const char* iso;
  } cases[] = {{"2024-03-05 08:09:10", true, "2024-03-05T08:09:10"},
               {"2024-3-5 8:09:10", true, "2024-03-05T08:09:10"},
               {"2024-03-05", true, "2024-03-05T00:00:00"},
               {"2024/03/05 08:09:10", false, ""},
               {"2023-02-29 00:00:00", false, ""},
               {"", false, ""}};
  for (const auto& c : cases) {
    // Starts as the opposite of the expected result, so the parser has to set it in both
    // directions.
    bool ok = !c.ok;
    const QDateTime dt = ParseDateTimeYMD(QString::fromLatin1(c.text), &ok);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(dt.toString(Qt::ISODate), QString::fromLatin1(c.iso)) << c.text;
    }
  }
  QString stamp;
  ASSERT_TRUE(GetExeBuildTime(stamp));
  bool ok = false;
  ParseDateTimeYMD(stamp, &ok);
  EXPECT_TRUE(ok) << stamp.toStdString();
  // The parser also accepts 2024-3-5, so only the length shows that the stamp is padded with
  // zeros: yyyy-MM-dd HH:mm:ss has 19 characters.
  EXPECT_EQ(stamp.size(), 19);
}

// The build time is the program file's own link stamp in the machine's time zone, not a compile
// time: it sits within moments of the file's modification and follows a rewritten stamp.
TEST(DateHelpers, BuildTimeIsTheLinkStampOfTheFile) {
  const QString self = QCoreApplication::applicationFilePath();
  QString stamp;
  ASSERT_TRUE(GetFileBuildTime(self, stamp));
  const QDateTime linked = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  const QDateTime written = QFileInfo(self).lastModified().toLocalTime();
  // Both local times are relabelled as UTC before subtracting, so the difference is between the
  // clock readings alone and no daylight-saving rule can enter it.
  EXPECT_LE(std::abs(QDateTime(linked.date(), linked.time(), Qt::UTC)
                         .secsTo(QDateTime(written.date(), written.time(), Qt::UTC))),
            120)
      << stamp.toStdString();

  const QString copy = Path("stamped-program");
  // QFile::copy doesn't overwrite, so a copy left by an earlier run would make it fail.
  QFile::remove(copy);
  ASSERT_TRUE(QFile::copy(self, copy));
  const QString value = Path("stamp.txt");
  WriteRaw(value, "1700000000\n");
  // Replaces the contents of the .qov_linktime section in the copy, leaving the running program
  // alone. The objcopy tool must be on the path: execute returns a negative number when it can't
  // start it.
  ASSERT_EQ(QProcess::execute(QStringLiteral("objcopy"), {QStringLiteral("--update-section"),
                                                          QStringLiteral(".qov_linktime=") + value, copy}),
            0);
  // 1700000000 is 2023-11-14 22:13:20 UTC.
  const QByteArray zoneBefore = qgetenv("TZ");
  // POSIX zone strings count hours west of Greenwich, so CST-8 lies eight hours east and turns
  // 22:13 into 06:13 of the next day, while EST5 goes back to 17:13.
  const struct {
    const char* zone;
    const char* shown;
  } zones[] = {
      {"UTC0", "2023-11-14 22:13:20"}, {"CST-8", "2023-11-15 06:13:20"}, {"EST5", "2023-11-14 17:13:20"}};
  for (const auto& z : zones) {
    qputenv("TZ", z.zone);
    // Makes the C library read TZ again; changing the variable alone need not affect its later
    // conversions.
    tzset();
    ASSERT_TRUE(GetFileBuildTime(copy, stamp));
    EXPECT_EQ(stamp, QString::fromLatin1(z.shown)) << z.zone;
  }
  // A null array means TZ was not set at all, which differs from set but empty, so it's removed
  // rather than restored as an empty string.
  if (zoneBefore.isNull())
    qunsetenv("TZ");
  else
    qputenv("TZ", zoneBefore);
  tzset();

  // Files without a stamp: none is made up.
  const struct {
    const char* name;
    // The seven bytes of the cut header are right as far as they go (magic, 64-bit, little-endian,
    // version 1), so it's the length that must be checked before further fields are read. Its
    // literal is in two pieces because the E of ELF would otherwise be read as part of the \x7f
    // escape.
    QByteArray bytes;
  } bad[] = {{"not an ELF file", "MZ\x90\0 a Windows program"},
             {"a cut ELF header", QByteArray("\x7f"
                                             "ELF\x02\x01\x01",
                                             7)},
             {"empty", QByteArray()}};
  for (const auto& b : bad) {
    WriteRaw(Path("unstamped"), b.bytes);
    EXPECT_FALSE(GetFileBuildTime(Path("unstamped"), stamp)) << b.name;
  }
  EXPECT_FALSE(GetFileBuildTime(Path("no such file"), stamp));
}

}  // namespace
