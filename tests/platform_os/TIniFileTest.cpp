/*
 * Checks INI reading and writing on real files in the test environment's folder. Input for the
 * reading tests is put on disk by WriteRaw, which bypasses TIniFile, so a mistake shared by its
 * reader and writer cannot cancel out. Writes are checked through a second TIniFile on the same
 * path, or through the raw bytes from ReadRaw. Each test has its own file name, and the tests that
 * need the file absent at the start remove it first.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "TIniFile.h"
#include "TestEnv.h"

namespace {

QString IniPath(const char* name) {
  return qovtest::EnvRoot() + QStringLiteral("/") + QString::fromUtf8(name);
}

// The file is closed when f goes out of scope, so the bytes are on disk before the caller opens a
// TIniFile. A failed ASSERT_TRUE leaves just this helper; the calling test runs on.
void WriteRaw(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray ReadRaw(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fallback 7 is no value in the file, so getting 7 proves the default was used. Hex=0x1F gives
// 31 and Dollar=$10 gives 16. Bad=12abc is refused whole instead of being read as 12, and
// Big=99999999999 does not fit a 32-bit int (maximum 2147483647), so both give 7.
TEST(TIniFile, ReadsTypedValuesWithDefaults) {
  const QString path = IniPath("typed.ini");
  WriteRaw(path,
           "[Base]\nPort=9600\nHex=0x1F\nDollar=$10\nNeg=-5\nBad=12abc\nEmpty=\nBig=99999999999\n"
           "Title=\xE5\x9C\xA8\xE7\xBA\xBFOrvanta\nYes=1\nNo=0\nTwo=2\nWord=true\n");
  const TIniFile ini(path);
  const struct {
    const char* key;
    int expected;
  } ints[] = {{"Port", 9600}, {"Hex", 31},  {"Dollar", 16}, {"Neg", -5},
              {"Bad", 7},     {"Empty", 7}, {"Missing", 7}, {"Big", 7}};
  for (const auto& c : ints) EXPECT_EQ(ini.ReadInteger("Base", c.key, 7), c.expected) << c.key;
  // Where a stored number must win, the default is its opposite, so a wrongly used default shows.
  // Two=2 reads as true because it is not 0. Word=true is not a number, so it follows whichever
  // default is passed.
  const struct {
    const char* key;
    bool def;
    bool expected;
  } bools[] = {{"Yes", false, true}, {"No", true, false},    {"Two", false, true},
               {"Word", true, true}, {"Word", false, false}, {"Missing", true, true}};
  for (const auto& c : bools) EXPECT_EQ(ini.ReadBool("Base", c.key, c.def), c.expected) << c.key;
  EXPECT_EQ(ini.ReadString("Base", "Title", {}), QStringLiteral("在线Orvanta"));
  EXPECT_EQ(ini.ReadString("base", "TITLE", {}), QStringLiteral("在线Orvanta"));  // names ignore case
  EXPECT_EQ(ini.ReadString("Base", "Empty", QStringLiteral("d")), QString());     // present but empty
  // QString's == treats null and empty as equal, so the comparison above cannot tell them apart. A
  // present key without a value gives an empty, non-null string; a missing key hands back the null
  // default.
  EXPECT_FALSE(ini.ReadString("Base", "Empty", QString()).isNull());
  EXPECT_TRUE(ini.ReadString("Base", "Missing", QString()).isNull());
  EXPECT_EQ(ini.ReadString("Nope", "Title", QStringLiteral("d")), QStringLiteral("d"));
}

TEST(TIniFile, EveryWriteReachesTheDiskAtOnce) {
  const QString path = IniPath("write.ini");
  QFile::remove(path);
  TIniFile writer(path);
  ASSERT_TRUE(writer.WriteString("Skin", "SkinName", QStringLiteral("默认皮肤")));
  ASSERT_TRUE(writer.WriteInteger("Base", "SvrPort", 9600));
  ASSERT_TRUE(writer.WriteBool("Base", "Flag", true));
  // The CR and the LF each become one space, hence the two spaces expected below. Written as they
  // are, they would split the value over two lines of the file.
  ASSERT_TRUE(writer.WriteString("Base", "Multi", QStringLiteral("a\r\nb")));

  const TIniFile reader(path);  // a second object sees the writes without any UpdateFile
  EXPECT_EQ(reader.ReadString("Skin", "SkinName", {}), QStringLiteral("默认皮肤"));
  EXPECT_EQ(reader.ReadInteger("Base", "SvrPort", 0), 9600);
  EXPECT_TRUE(reader.ReadBool("Base", "Flag", false));
  EXPECT_EQ(reader.ReadString("Base", "Multi", {}), QStringLiteral("a  b"));
  // Sections and keys are listed in the order they were first written, not sorted. This relies on
  // the file having been removed at the start.
  EXPECT_EQ(reader.ReadSections(), (QStringList{"Skin", "Base"}));
  EXPECT_EQ(reader.ReadSection("Base"), (QStringList{"SvrPort", "Flag", "Multi"}));

  ASSERT_TRUE(writer.WriteInteger("Base", "SvrPort", 9700));
  EXPECT_EQ(reader.ReadInteger("Base", "SvrPort", 0), 9700);  // and picks up later changes
  EXPECT_TRUE(ReadRaw(path).contains("\nSvrPort=9700\n"));
}

// BeginUpdate calls nest: two of them need two EndUpdate calls, and the file appears at the
// second. Until then the values exist in the writer alone.
TEST(TIniFile, BatchedWritesLandTogether) {
  const QString path = IniPath("batch.ini");
  QFile::remove(path);
  TIniFile writer(path);
  writer.BeginUpdate();
  writer.BeginUpdate();
  writer.WriteString("A", "x", "1");
  writer.WriteInteger("A", "y", 2);
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(writer.ReadInteger("A", "y", 0), 2);  // the writer sees its own writes at once
  EXPECT_TRUE(writer.EndUpdate());
  EXPECT_FALSE(QFile::exists(path));  // still inside the outer pair
  EXPECT_TRUE(writer.EndUpdate());
  const TIniFile reader(path);
  EXPECT_EQ(reader.ReadSectionValues("A"), (QStringList{"x=1", "y=2"}));
}

TEST(TIniFile, EraseAndDelete) {
  const QString path = IniPath("erase.ini");
  WriteRaw(path, "[A]\nx=1\ny=2\n[B]\nz=3\n");
  TIniFile ini(path);
  EXPECT_TRUE(ini.SectionExists("a"));
  EXPECT_TRUE(ini.ValueExists("A", "y"));
  EXPECT_FALSE(ini.ValueExists("A", "q"));
  ASSERT_TRUE(ini.DeleteKey("A", "y"));
  // Deleting a key that is not there counts as success.
  ASSERT_TRUE(ini.DeleteKey("A", "absent"));
  EXPECT_EQ(ini.ReadSectionValues("A"), (QStringList{"x=1"}));
  ASSERT_TRUE(ini.EraseSection("B"));
  const TIniFile again(path);
  EXPECT_FALSE(again.SectionExists("B"));
  EXPECT_FALSE(again.ValueExists("A", "y"));
  EXPECT_TRUE(again.ValueExists("A", "x"));
  EXPECT_TRUE(ini.UpdateFile());
}

TEST(TIniFile, SectionLinesFollowTheFileAndAgreeWithSingleReads) {
  const QString path = IniPath("lines.ini");
  // A name far longer than usual (900 bytes in UTF-8) reads like a short one.
  const QString longKey = QString(300, QChar(0x5728));
  // The keys are deliberately out of alphabetical order, so a sorted listing would fail. Mid=a=b
  // splits at the first '=', giving key "Mid" and value "a=b".
  WriteRaw(path, "[Base]\nZeta=1\nalpha=\n" + longKey.toUtf8() + "=long\nMid=a=b\n[Other]\nx=9\n");
  TIniFile ini(path);
  const QStringList first{"Zeta=1", "alpha=", longKey + "=long", "Mid=a=b"};
  EXPECT_EQ(ini.ReadSectionValues("Base"), first);
  EXPECT_EQ(ini.ReadSectionValues("BASE"), first);  // section names ignore case
  EXPECT_EQ(ini.ReadSectionValues("Missing"), QStringList());
  const QStringList keys = ini.ReadSection("Base");
  ASSERT_EQ(keys.size(), first.size());
  // Joins each key to its single lookup and expects the listed line back. A lookup that misses
  // yields "?" and so fails the comparison.
  for (qsizetype i = 0; i < keys.size(); ++i)
    EXPECT_EQ(keys[i] + QLatin1Char('=') + ini.ReadString("Base", keys[i], QStringLiteral("?")), first[i]);
  // Changed on disk by someone else: the next listing is the new file's.
  WriteRaw(path, "[Base]\nNew=2\nZeta=3\n");
  EXPECT_EQ(ini.ReadSectionValues("Base"), (QStringList{"New=2", "Zeta=3"}));
  EXPECT_EQ(ini.ReadString("Base", longKey, QStringLiteral("gone")), QStringLiteral("gone"));
}

TEST(TIniFile, DamagedFilesKeepWhatIsReadable) {
  // A port of 9600 means that nothing usable was found and the default came back. With the
  // unclosed header "[Base", SvrPort=1 belongs to no section Base and is not found. The first case
  // passes a length because its bytes start with a zero, where QByteArray would otherwise stop.
  const struct {
    const char* name;
    QByteArray bytes;
    int port;  // expected SvrPort with default 9600
  } cases[] = {
      {"binary garbage", QByteArray("\x00\xFF\xFE[[[=\x01\x02\n\x89PNG", 13), 9600},
      {"broken header", "[Base\nSvrPort=1\n", 9600},
      {"value not a number", "[Base]\nSvrPort=abc\n", 9600},
      {"good line after junk", "garbage line\n[Base]\n===\nSvrPort=1234\n", 1234},
      {"utf-8 bom", "\xEF\xBB\xBF[Base]\nSvrPort=4321\n", 4321},
      {"crlf", "[Base]\r\nSvrPort=77\r\n", 77},
  };
  for (const auto& c : cases) {
    const QString path = IniPath("damaged.ini");
    WriteRaw(path, c.bytes);
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Base", "SvrPort", 9600), c.port) << c.name;
  }
}

TEST(TIniFile, UnwritableFolderReportsFailureAndKeepsTheValue) {
  const QString dir = qovtest::EnvRoot() + QStringLiteral("/ro");
  QDir().mkpath(dir);
  // Without the owner's write permission the folder can still be entered, but no file can be
  // created in it.
  QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
  TIniFile ini(dir + QStringLiteral("/x.ini"));
  const bool root = QFile(dir + "/probe").open(QIODevice::WriteOnly);  // root ignores permissions
  if (!root) {
    EXPECT_FALSE(ini.WriteString("S", "k", "v"));
    // The failed write still leaves the value readable from this object; UpdateFile then tries the
    // disk again and reports the failure too.
    EXPECT_EQ(ini.ReadString("S", "k", {}), QStringLiteral("v"));
    EXPECT_FALSE(ini.UpdateFile());
  }
  // Gives the write permission back so that the folder's contents can be removed later. The checks
  // above are EXPECTs, which do not return early, so this line is reached even when they fail.
  QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
