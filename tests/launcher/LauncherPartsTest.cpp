// The launcher's parts without a server: the version compare, the placeholders, the checks of an
// upgrade reply, the version note, the log purge, the process check and the server-list reading.
#include <gtest/gtest.h>
#include <stdio.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtEndian>

#include "AnsiCodec.h"
#include "TestEnv.h"
#include "VardelMain.h"
#include "VardelSystem.h"
#include "VardelUpgrade.h"

namespace {

using namespace vardel;

// These folders are fixed texts that need not exist on the machine. Each ends in a slash, because
// the rest of an upgrade path is put directly behind it.
TUpgradePlaces Places() {
  TUpgradePlaces p;
  p.ProgramFolder = QStringLiteral("/opt/qov/bin/");
  p.CommonFolder = QStringLiteral("/home/t/.local/share/Qov/");
  p.TempFolder = QStringLiteral("/tmp/orvanta-1000/");
  return p;
}

TEST(LauncherParts, NeedsUpdateComparesWholeNumbersFromTheLeft) {
  const QString md5 = QStringLiteral("0CC175B9C0F1B6A831C399E269772661");
  const struct {
    const char* published;
    const char* local;
    bool expected;
  } cases[] = {
      {"1.2.0.10", "1.2.0.9", true},
      {"1.2", "1.2.0.0", false},
      {"1.2.0.1", "1.2", true},
      {"0.0", "0", true},
      {"0", "0", false},
      {"1,0,0,5", "1.0.0.4", true},
      {"1.0.0.5", "1, 0, 0, 5", false},
      {"1，0，0，6", "1.0.0.5", true},
      {"2.0", "10.0", false},
      {"1.0.0.0", "0.0.0.0", true},
      {"1.0.0.0", "1.0.0.0", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NeedsUpdate(QString::fromUtf8(c.published), md5, QString::fromUtf8(c.local), md5), c.expected)
        << c.published << " against " << c.local;
}

TEST(LauncherParts, NeedsUpdateWithoutVersionComparesDigestsIgnoringCase) {
  const QString upper = QStringLiteral("0CC175B9C0F1B6A831C399E269772661");
  // With no published version, or only blanks, the digests decide and the local version is
  // ignored, even a high one like 9.9. An empty local digest counts as different and asks for the
  // update.
  EXPECT_FALSE(NeedsUpdate(QString(), upper.toLower(), QStringLiteral("0.0.0.0"), upper));
  EXPECT_FALSE(NeedsUpdate(QStringLiteral("  "), upper, QStringLiteral("0"), upper));
  EXPECT_TRUE(NeedsUpdate(QString(), upper, QStringLiteral("0"), QString()));
  EXPECT_TRUE(NeedsUpdate(QString(), upper, QStringLiteral("9.9"),
                          QStringLiteral("900150983CD24FB0D6963F7D28E17F72")));
}

TEST(LauncherParts, PlaceholdersResolveToTheirFolders) {
  // The rest of the path is put behind the folder of its placeholder, backslashes become slashes
  // and one slash closes it. So Skins\Demo under the relative placeholder gives
  // /opt/qov/bin/Skins/Demo/. A path without a placeholder resolves to nothing.
  const struct {
    const char* path;
    int kind;
    const char* folder;
  } cases[] = {
      {"<qov_relativepath>sub", kRelative, "/opt/qov/bin/sub/"},
      {"<qov_relativepath>Skins\\Demo", kRelative, "/opt/qov/bin/Skins/Demo/"},
      {"<qov_relativepath>", kRelative, "/opt/qov/bin/"},
      {"<qov_commpath>lists", kCommon, "/home/t/.local/share/Qov/lists/"},
      {"<qov_absolutepath>/srv/x", kAbsolute, "/srv/x/"},
      {"<qov_tmppath>w", kTemp, "/tmp/orvanta-1000/w/"},
      {"<qov_systempath>fonts", kSystem, "/fonts/"},
      {"Skins", kNoPlaceholder, ""},
      // Found anywhere, the system one first, though only one at the start is honoured later.
      {"<qov_relativepath>a<qov_systempath>", kSystem, "/h>a<qov_systempath>/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetPathKind(QString::fromUtf8(c.path)), c.kind) << c.path;
    // The resolved folder of a system path is compared only when the placeholder stands at the
    // start. For the last case only the kind is checked.
    if (c.kind != kSystem || QByteArray(c.path).startsWith("<qov_systempath>")) {
      EXPECT_EQ(ResolveUpgradePath(QString::fromUtf8(c.path), Places()), QString::fromUtf8(c.folder))
          << c.path;
    }
  }
}

QByteArray Reply(const QString& entry) {
  return (QStringLiteral("{\"ErrorCode\":\"\",\"Message\":\"\",\"UpgradeFileInfos\":[") + entry +
          QStringLiteral("]}"))
      .toUtf8();
}

QString Entry(const QString& name, const QString& path, const QString& version = QStringLiteral("1.0.0.1"),
              const QString& md5 = QStringLiteral("0cc175b9c0f1b6a831c399e269772661")) {
  // The values go into the JSON text without escaping, so a test has to write a backslash as JSON
  // does. Four backslashes in the C++ source are two in the JSON and one in the parsed path. The
  // arg call with several values fills all places in one pass, so a percent sign in a value is not
  // replaced again.
  return QStringLiteral(
             "{\"FileID\":3,\"FileName\":\"%1\",\"Version\":\"%2\",\"Size\":1,\"MD5Value\":\"%3\","
             "\"FilePath\":\"%4\","
             "\"RegistFile\":false,\"PublishTime\":\"2026-01-01\"}")
      .arg(name, version, md5, path);
}

TEST(LauncherParts, AnEntryIsTakenOnlyWhenItStaysInsideAndABadOneCostsOnlyItself) {
  // Each reply holds one entry under test between two good ones; a bad entry is left out with its
  // reason and the good ones are taken all the same.
  const QString good1 = Entry("g1.txt", "<qov_relativepath>");
  const QString good2 = Entry("g2.txt", "<qov_commpath>");
  // The absolute cases show that the resolved place decides and not the kind of placeholder:
  // /opt/qov/bin/Skins lies in the program folder and is taken, /etc is not. The long name has 256
  // characters, one more than Linux file systems commonly allow.
  const struct {
    const char* name;
    QString entry;
    bool taken;
  } cases[] = {
      {"good", Entry("Demo.asz", "<qov_relativepath>Skins"), true},
      {"common folder", Entry("a.txt", "<qov_commpath>sub"), true},
      {"absolute inside", Entry("a.txt", "<qov_absolutepath>/opt/qov/bin/Skins"), true},
      {"absolute in the temporary folder", Entry("a.txt", "<qov_absolutepath>/tmp/orvanta-1000/w"), true},
      {"temporary folder", Entry("x", "<qov_tmppath>work"), true},
      {"backslashes", Entry("a.txt", "<qov_relativepath>Skins\\\\Demo"), true},
      {"commas", Entry("a.txt", "<qov_relativepath>sub", "1, 0, 0, 2"), true},
      {"blank version", Entry("a.txt", "<qov_relativepath>sub", ""), true},
      {"climbs", Entry("x", "<qov_relativepath>../x"), false},
      {"climbs with backslash", Entry("x", "<qov_relativepath>Skins\\\\..\\\\..\\\\x"), false},
      {"absolute outside", Entry("x", "<qov_absolutepath>/etc"), false},
      {"absolute relative", Entry("x", "<qov_absolutepath>opt"), false},
      {"system folder", Entry("x", "<qov_systempath>"), false},
      {"no placeholder", Entry("x", "Skins"), false},
      {"misplaced placeholder", Entry("x", "Skins<qov_relativepath>"), false},
      {"name climbs", Entry("..", "<qov_relativepath>"), false},
      {"name with folder", Entry("../x", "<qov_relativepath>"), false},
      {"name with backslash", Entry("a\\\\b", "<qov_relativepath>"), false},
      {"empty name", Entry("", "<qov_relativepath>"), false},
      {"control character", Entry("a\\u0001b", "<qov_relativepath>"), false},
      {"long name", Entry(QString(256, QLatin1Char('n')), "<qov_relativepath>"), false},
      {"no MD5", Entry("a", "<qov_relativepath>", "1", ""), false},
      {"short MD5", Entry("a", "<qov_relativepath>", "1", "0cc175b9"), false},
      {"word in version", Entry("a", "<qov_relativepath>", "1.beta"), false},
      {"negative version", Entry("a", "<qov_relativepath>", "1.-2"), false},
      {"no object", QStringLiteral("1"), false},
  };
  for (const auto& c : cases) {
    TUpgradeFileInfo list;
    QString reason;
    QStringList skipped;
    // The reply as a whole must be accepted even when its middle entry is bad, so one wrong entry
    // cannot hold back the other updates.
    ASSERT_TRUE(
        ParseUpgradeReply(Reply(good1 + ',' + c.entry + ',' + good2), Places(), list, reason, &skipped))
        << c.name << ": " << reason.toStdString();
    QStringList names;
    for (const UpgradeFileInfo& e : list) names << e.FileName;
    // Three names mean the entry was taken, two that it was left out. First and last are checked
    // as well, because the order of the reply has to be kept.
    EXPECT_EQ(names.size(), c.taken ? 3 : 2) << c.name << ": " << names.join(',').toStdString();
    EXPECT_EQ(names.first(), QStringLiteral("g1.txt")) << c.name;
    EXPECT_EQ(names.last(), QStringLiteral("g2.txt")) << c.name;
    EXPECT_EQ(skipped.size(), c.taken ? 0 : 1) << c.name << ": " << skipped.join('|').toStdString();
  }
  // A reply as a whole: refused replies add nothing.
  const struct {
    const char* name;
    QByteArray reply;
    bool accepted;
  } replies[] = {
      {"empty list", Reply(QString()), true},
      {"one name in two folders",
       Reply(Entry("dup.txt", "<qov_relativepath>a") + ',' + Entry("dup.txt", "<qov_relativepath>b")), true},
      {"one target twice", Reply(good1 + ',' + Entry("g1.txt", "<qov_relativepath>")), false},
      {"one target twice, spelt apart",
       Reply(Entry("t", "<qov_relativepath>Skins") + ',' +
             Entry("t", "<qov_absolutepath>/opt/qov/bin/Skins/")),
       false},
      {"refused", "{\"ErrorCode\":\"E\",\"Message\":\"no\",\"UpgradeFileInfos\":[]}", false},
      {"no list", "{\"ErrorCode\":\"\",\"Message\":\"\"}", false},
      {"array", "[]", false},
      {"not JSON", "<html>", false},
      {"empty", "", false},
  };
  for (const auto& c : replies) {
    TUpgradeFileInfo list;
    QString reason;
    EXPECT_EQ(ParseUpgradeReply(c.reply, Places(), list, reason), c.accepted)
        << c.name << ": " << reason.toStdString();
    // In the doubled replies the first entry is good by itself, yet it must not stay in the list:
    // a caller gets all of a reply or nothing, with the reason.
    if (!c.accepted) {
      EXPECT_TRUE(list.isEmpty()) << c.name;
      EXPECT_FALSE(reason.isEmpty()) << c.name;
    }
  }
  TUpgradeFileInfo list;
  QString reason;
  ASSERT_TRUE(ParseUpgradeReply(Reply(Entry("a.txt", "<qov_relativepath>Skins\\\\Demo", "1, 0，0,2")),
                                Places(), list, reason));
  ASSERT_EQ(list.size(), 1);
  // The stored path keeps its placeholder but already has slashes and a closing slash. The version
  // is rewritten with dots, without the blank and the full-width comma.
  EXPECT_EQ(list[0].FileRelativePath, QStringLiteral("<qov_relativepath>Skins/Demo/"));
  EXPECT_EQ(list[0].Version, QStringLiteral("1.0.0.2"));
  // The target can be worked out from the stored path and the folders, or read from the entry
  // alone, where parsing has put it. With no links involved both must agree.
  EXPECT_EQ(TargetPath(list[0], Places()), QStringLiteral("/opt/qov/bin/Skins/Demo/a.txt"));
  EXPECT_EQ(ResolvedTarget(list[0]), QStringLiteral("/opt/qov/bin/Skins/Demo/a.txt"));
}

TEST(LauncherParts, FoldersAreCheckedWithTheirLinksFollowed) {
  // A real program folder: links in it that lead out of it, or stay inside, or lead nowhere.
  const QString base = qovtest::EnvRoot() + QStringLiteral("/links/");
  // Removes what an earlier run left behind, since QFile::link fails when the name is already
  // taken.
  QDir(base).removeRecursively();
  const QString prog = base + QStringLiteral("prog/"), outside = base + QStringLiteral("outside/");
  ASSERT_TRUE(QDir().mkpath(prog + QStringLiteral("Skins")) && QDir().mkpath(outside));
  ASSERT_TRUE(QFile::link(outside, prog + QStringLiteral("out")));
  ASSERT_TRUE(QFile::link(prog + QStringLiteral("Skins"), prog + QStringLiteral("SkinsToo")));
  ASSERT_TRUE(QFile::link(base + QStringLiteral("nowhere"), prog + QStringLiteral("dangling")));
  ASSERT_TRUE(QFile::link(prog, base + QStringLiteral("progLink")));
  TUpgradePlaces places;
  places.ProgramFolder = base + QStringLiteral("progLink/");  // the program folder itself may be a link
  places.CommonFolder = base + QStringLiteral("common/");
  places.TempFolder = base + QStringLiteral("tmp/");
  // The expected folder is built from the canonical path, so the comparison also holds when the
  // test root itself is reached through a link.
  const QString real = QFileInfo(prog).canonicalFilePath() + QLatin1Char('/');
  // Links are followed as far as the path exists and the missing rest is added behind:
  // SkinsToo\Deep becomes Skins/Deep/, though Deep is not there yet. A link that leads nowhere is
  // skipped, because its real place cannot be found. /proc/self/cwd looks harmless as text, but is
  // a link to the working folder of the process.
  const struct {
    const char* path;
    const char* folder;  // resolved, below the real program folder; nullptr: skipped
  } cases[] = {
      {"<qov_relativepath>Skins", "Skins/"},
      {"<qov_relativepath>SkinsToo\\\\Deep", "Skins/Deep/"},
      {"<qov_relativepath>New\\\\Deeper", "New/Deeper/"},
      {"<qov_relativepath>out", nullptr},
      {"<qov_relativepath>out\\\\deeper", nullptr},
      {"<qov_relativepath>dangling", nullptr},
      {"<qov_absolutepath>/proc/self/cwd", nullptr},
  };
  for (const auto& c : cases) {
    TUpgradeFileInfo list;
    QString reason;
    QStringList skipped;
    ASSERT_TRUE(
        ParseUpgradeReply(Reply(Entry("f.txt", QString::fromUtf8(c.path))), places, list, reason, &skipped))
        << c.path;
    if (c.folder) {
      ASSERT_EQ(list.size(), 1) << c.path << ": " << skipped.join('|').toStdString();
      EXPECT_EQ(list[0].TargetFolder, real + QString::fromUtf8(c.folder)) << c.path;
    } else {
      EXPECT_TRUE(list.isEmpty()) << c.path;
      ASSERT_EQ(skipped.size(), 1) << c.path;
      // The reason starts with the file name, so a log line tells which entry was left out.
      EXPECT_TRUE(skipped[0].startsWith(QStringLiteral("f.txt: "))) << skipped[0].toStdString();
    }
  }
  // Two spellings of one target through a link are one target.
  TUpgradeFileInfo list;
  QString reason;
  EXPECT_FALSE(ParseUpgradeReply(
      Reply(Entry("t", "<qov_relativepath>Skins") + ',' + Entry("t", "<qov_relativepath>SkinsToo")), places,
      list, reason));
  // The reason names the place after following the link, since the two spellings in the reply do
  // not look alike.
  EXPECT_TRUE(reason.contains(real + QStringLiteral("Skins/t"))) << reason.toStdString();
  // Nothing was made while looking.
  EXPECT_FALSE(QFileInfo::exists(prog + QStringLiteral("New")));
  EXPECT_TRUE(QDir(outside).isEmpty());
}

TEST(LauncherParts, EachEntryHasAPendingFileOfItsOwn) {
  // Both entries have the same name and the same FileID, as two files for different folders may
  // have. Only the position passed in can keep their pending files apart; without it the second
  // download would overwrite the first.
  UpgradeFileInfo a, b;
  a.FileName = b.FileName = QStringLiteral("dup.txt");
  a.FileID = b.FileID = 7;
  EXPECT_NE(PendingFileName(0, a), PendingFileName(1, b));
  EXPECT_TRUE(PendingFileName(0, a).endsWith(QStringLiteral(".Upd")));
  // The name has no folder part, so the file lies directly in the folder the caller puts it in.
  EXPECT_FALSE(PendingFileName(0, a).contains(QLatin1Char('/')));
}

QString ReadelfVersion(const QString& path) {
  QProcess p;
  // Reads the note with a second, independent tool, so that the launcher's own reader is not
  // checked against itself. The error texts returned below cannot be mistaken for a version.
  p.start(QStringLiteral("readelf"), {QStringLiteral("-n"), path});
  if (!p.waitForFinished(30000)) return QStringLiteral("readelf failed");
  const QStringList lines = QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'));
  // Stops one line early, because the data stands on the line after the one naming the owner and
  // the type.
  for (int i = 0; i + 1 < lines.size(); ++i) {
    // The version is the note of type 1 (readelf names it NT_VERSION); a front has one of type 2.
    if (!lines[i].trimmed().startsWith(QLatin1String("Qov ")) ||
        !lines[i].contains(QLatin1String("NT_VERSION")))
      continue;
    // Everything behind the first colon is hex with blanks between, which fromHex skips. So 31 2e
    // 30 00 becomes 1.0 after the closing zero byte is cut off.
    const QString data = lines[i + 1].section(QLatin1Char(':'), 1).trimmed();
    QByteArray bytes = QByteArray::fromHex(data.toLatin1());
    if (bytes.endsWith('\0')) bytes.chop(1);
    return QString::fromLatin1(bytes);
  }
  return QStringLiteral("no note");
}

// A minimal 64-bit ELF file with one note section holding desc (or none at all).
QByteArray ElfWithNote(const QByteArray& name, const QByteArray& desc, quint32 type = 1) {
  QByteArray note;
  auto u32 = [](QByteArray& b, quint32 v) {
    char d[4];
    qToLittleEndian(v, d);
    b.append(d, 4);
  };
  QByteArray paddedName = name;
  while (paddedName.size() % 4) paddedName.append('\0');
  QByteArray paddedDesc = desc;
  while (paddedDesc.size() % 4) paddedDesc.append('\0');
  // The sizes are those before filling up. A reader must round them itself to find where the data
  // starts.
  u32(note, quint32(name.size()));
  u32(note, quint32(desc.size()));
  u32(note, type);
  note += paddedName + paddedDesc;
  QByteArray elf(64, '\0');
  elf[0] = 0x7f;
  elf[1] = 'E';
  elf[2] = 'L';
  elf[3] = 'F';
  // These two bytes mark the file as 64-bit and little-endian, which the offsets below rely on.
  elf[4] = 2;
  elf[5] = 1;
  // The file is laid out as header, note and section table. With a note of 24 bytes the table
  // starts at 64 + 24 = 88, and the file has 88 + 128 = 216 bytes.
  const quint64 noteAt = 64, shoff = 64 + quint64(note.size());
  // The header tells where the section table starts, that an entry has 64 bytes and that there are
  // two of them.
  qToLittleEndian<quint64>(shoff, elf.data() + 0x28);
  qToLittleEndian<quint16>(64, elf.data() + 0x3A);
  qToLittleEndian<quint16>(2, elf.data() + 0x3C);
  elf += note;
  // The first entry stays all zero, as ELF requires. The second has type 7, a note section, with
  // its offset and size. It has no name, so a reader has to find it by its type.
  QByteArray sh(128, '\0');
  qToLittleEndian<quint32>(7, sh.data() + 64 + 4);
  qToLittleEndian<quint64>(noteAt, sh.data() + 64 + 0x18);
  qToLittleEndian<quint64>(quint64(note.size()), sh.data() + 64 + 0x20);
  return elf + sh;
}

QString NoteOf(const QByteArray& bytes) {
  QBuffer b;
  b.setData(bytes);
  b.open(QIODevice::ReadOnly);
  return ReadVersionNote(b);
}

TEST(LauncherParts, TheVersionNoteReadsAsReadelfShowsIt) {
  const QString vardel = qovtest::BinDir() + QStringLiteral("/Vardel");
  const QString version = GetFileVersionText(vardel);
  // The version is compared with what readelf finds, not with a fixed text, so the test needs no
  // change when the version does.
  EXPECT_EQ(version, ReadelfVersion(vardel));
  EXPECT_EQ(version.split(QLatin1Char('.')).size(), 4) << version.toStdString();
  EXPECT_EQ(GetFileVersionText(qovtest::BinDir() + QStringLiteral("/PlatformStandin")), version);

  // The length is passed because QByteArray would otherwise stop at the zero byte, which belongs
  // to the name and is counted in its size.
  EXPECT_EQ(NoteOf(ElfWithNote(QByteArray("Qov\0", 4), QByteArray("2.3.4.5\0", 8))),
            QStringLiteral("2.3.4.5"));
  EXPECT_EQ(NoteOf(ElfWithNote(QByteArray("Qov\0", 4), QByteArray())), QString());
  EXPECT_EQ(NoteOf(ElfWithNote(QByteArray("GNU\0", 4), QByteArray("1.0\0", 4))), QStringLiteral("0.0.0.0"));
  EXPECT_EQ(NoteOf("#!/bin/sh\necho\n"), QStringLiteral("0.0.0.0"));
  // This file has 64 + 20 + 128 = 212 bytes with its section table at 84. Cut at 90 the note is
  // still whole, but the table that leads to it is not, so nothing may be read beyond the end.
  EXPECT_EQ(NoteOf(ElfWithNote(QByteArray("Qov\0", 4), QByteArray("1.0\0", 4)).left(90)),
            QStringLiteral("0.0.0.0"));
  EXPECT_EQ(GetFileVersionText(qovtest::EnvRoot() + QStringLiteral("/missing")), QStringLiteral("0.0.0.0"));
}

// A program's front is told from its image, and from any other file, by its note alone.
TEST(LauncherParts, AFrontIsKnownByItsNote) {
  const auto front = [](const QByteArray& bytes) {
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    return IsProgramFront(b);
  };
  // A file that cannot be opened counts as no front, so a missing program fails the two positive
  // checks below.
  const auto file = [&](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && IsProgramFront(f);
  };
  EXPECT_TRUE(file(qovtest::BinDir() + QStringLiteral("/Vardel")));
  EXPECT_TRUE(file(qovtest::BinDir() + QStringLiteral("/Teaching")));
  EXPECT_FALSE(file(qovtest::BinDir() + QStringLiteral("/Vardel.bin")));
  EXPECT_FALSE(file(qovtest::BinDir() + QStringLiteral("/Teaching.bin")));
  // Owner, type and text must all fit. Each wrong ELF case differs from the good one in a single
  // point, so a check that dropped one of the three would let that case through.
  const struct {
    const char* What;
    QByteArray Bytes;
    bool Front;
  } cases[] = {
      {"the front's note", ElfWithNote(QByteArray("Qov\0", 4), QByteArray("front\0", 6), 2), true},
      {"a version note that reads front", ElfWithNote(QByteArray("Qov\0", 4), QByteArray("front\0", 6), 1),
       false},
      {"another owner's note", ElfWithNote(QByteArray("GNU\0", 4), QByteArray("front\0", 6), 2), false},
      {"another text", ElfWithNote(QByteArray("Qov\0", 4), QByteArray("image\0", 6), 2), false},
      {"a script", "#!/bin/sh\necho front\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(front(c.Bytes), c.Front) << c.What;
}

TEST(LauncherParts, GetFileMD5IsUpperCaseHex) {
  const QString path = qovtest::EnvRoot() + QStringLiteral("/md5.txt");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("a");
  // Closing writes the buffered byte to disk; before that GetFileMD5 could read an empty file.
  f.close();
  EXPECT_EQ(GetFileMD5(path), QStringLiteral("0CC175B9C0F1B6A831C399E269772661"));
}

TEST(LauncherParts, ThePurgeTakesOnlyTheLaunchersOldLogs) {
  const QString folder = qovtest::EnvRoot() + QStringLiteral("/purge/");
  QDir(folder).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("logs")));
  // A fixed day makes the cut-off certain: 15 days before 16 December is 1 December. A log of that
  // day stays and the one of 30 November goes.
  const QDate today(2026, 12, 16);
  const QString old = QStringLiteral("Vardel_20261130.log");
  const QString target = folder + QStringLiteral("logs/target.txt");
  // The names that stay although their date is old or broken lack the exact form of Vardel_, eight
  // digits and .log: one has seven digits, one a letter, one a further ending, and two belong to
  // other writers.
  const struct {
    QString name;
    bool stays;
  } files[] = {
      {old, false},
      {QStringLiteral("Vardel_20261201.log"), true},  // the cut-off day itself with 15 days
      {QStringLiteral("Vardel_20261216.log"), true},
      {QStringLiteral("Vardel_2026113.log"), true},
      {QStringLiteral("Vardel_2026113x.log"), true},
      {QStringLiteral("Vardel_20261130.log.bak"), true},
      {QStringLiteral("20261101.log"), true},
      {QStringLiteral("Teaching_20261101.log"), true},
  };
  for (const auto& f : files) {
    QFile file(folder + QStringLiteral("logs/") + f.name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QFile t(target);
  ASSERT_TRUE(t.open(QIODevice::WriteOnly));
  t.close();
  // The link has a name that is due for deletion, but the purge must take neither the link nor the
  // file it points to.
  ASSERT_TRUE(QFile::link(target, folder + QStringLiteral("logs/Vardel_20250101.log")));
  DeleteOverdueLogs(folder, 15, today);
  for (const auto& f : files)
    EXPECT_EQ(QFile::exists(folder + QStringLiteral("logs/") + f.name), f.stays) << f.name.toStdString();
  // Asks about the link itself, as exists would follow it and answer for the target.
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("logs/Vardel_20250101.log")).isSymLink());
  EXPECT_TRUE(QFile::exists(target));
  // 0 days: every earlier day goes, today stays.
  DeleteOverdueLogs(folder, 0, today);
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("logs/Vardel_20261201.log")));
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("logs/Vardel_20261216.log")));
}

TEST(LauncherParts, TheLogLineIsInCodePage936) {
  const QString folder = qovtest::EnvRoot() + QStringLiteral("/log/");
  // Only the outer folder is made here. The logs folder below it is left to WriteLog.
  QDir().mkpath(folder);
  WriteLog(folder, QStringLiteral("Send"), QStringLiteral("连接失败"));
  QFile f(folder + QStringLiteral("logs/Vardel_") +
          QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray line = f.readAll();
  // Only the end is compared, since other text may come before the four equals signs. The bytes
  // are checked undecoded: these four characters take 8 bytes in code page 936 and 12 in UTF-8.
  EXPECT_TRUE(line.endsWith(Ansi::FromUnicode(QStringLiteral("====Send:连接失败")) + "\r\n"))
      << line.toStdString();
  // A folder that cannot hold logs loses the line quietly.
  WriteLog(QStringLiteral("/proc/no-such/"), QStringLiteral("Send"), QStringLiteral("x"));
}

TEST(LauncherParts, ProcessCheckFindsAProgramByItsNameIgnoringCase) {
  const QString folder = qovtest::EnvRoot() + QStringLiteral("/proc-check/");
  QDir().mkpath(folder);
  const QString copy = folder + QStringLiteral("Teaching");
  // QFile::copy does not overwrite, so a copy from an earlier run has to go first. The copied
  // sleep command then runs as a process with the program's name.
  QFile::remove(copy);
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy));
  QProcess p;
  p.start(copy, {QStringLiteral("30")});
  ASSERT_TRUE(p.waitForStarted());
  // Blanks around the name, letter case and an .exe ending must make no difference.
  for (const char* name : {"Teaching", "teaching", " TEACHING.EXE ", "Teaching.exe"})
    EXPECT_TRUE(IsProcessRunning(QString::fromLatin1(name))) << name;
  // A program replaced by rename still runs under its name.
  {
    // The braces close the new file before it is renamed over the running one.
    QFile next(copy + QStringLiteral(".new"));
    ASSERT_TRUE(next.open(QIODevice::WriteOnly));
  }
  // The system's rename replaces an existing file in one step, which QFile::rename refuses to do.
  // Linux then marks the program path of the running process as deleted, and the check must still
  // know the name.
  ASSERT_EQ(::rename(QFile::encodeName(copy + QStringLiteral(".new")).constData(),
                     QFile::encodeName(copy).constData()),
            0);
  EXPECT_TRUE(IsProcessRunning(QStringLiteral("Teaching")));
  p.kill();
  // Waits until the process has ended, so that it is not left behind for later tests.
  p.waitForFinished();
  for (const char* name : {"Teachin", "Teaching2", "", "eaching"})
    EXPECT_FALSE(IsProcessRunning(QString::fromLatin1(name))) << name;
}

TEST(LauncherParts, FoldersAreMadeLevelByLevel) {
  const QString base = qovtest::EnvRoot() + QStringLiteral("/force");
  ForceDirs(base + QStringLiteral("/Program Files/Orvanta Suite/Skins"));
  EXPECT_TRUE(QFileInfo(base + QStringLiteral("/Program Files/Orvanta Suite/Skins")).isDir());
  // A folder called Program would mean that the path had been split at its blank.
  EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/Program")));
  // A blank path must be passed over without an error.
  EnsureFolder(QStringLiteral("  "));
  EnsureFolder(base + QStringLiteral("/a/b"));  // the parent is missing: one level only
  EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/a")));
}

TEST(LauncherParts, ServerListsDecodeByTheirByteOrderMark) {
  const QString line = QStringLiteral("http://服务器.example:8080");
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"code page", Ansi::FromUnicode(line) + "\r\n# note\r\n"},
      {"UTF-8", "\xEF\xBB\xBF" + line.toUtf8() + "\n# note\n"},
      {"UTF-16LE", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(
                                                           (line + QStringLiteral("\r\n# note")).utf16()),
                                                       (line.size() + 8) * 2)},
  };
  for (const auto& c : cases) {
    const QStringList lines = DecodeServerList(c.bytes);
    // The closing line end must not add an empty third line. The comment line is still there, as
    // decoding leaves the choice of lines to the later reading.
    ASSERT_EQ(lines.size(), 2) << c.name;
    // The comparison also fails if the byte order mark is left at the front of the first line.
    EXPECT_EQ(lines[0], line) << c.name;
  }
}

// The launcher's windows are not part of these tests; boxes are collected.
class TQuietUi : public TLauncherUi {
 public:
  // Caption and text are joined by a tab into one entry, so a test can check both and no window
  // waits for a click.
  void ShowBox(TBox, const QString& text, const QString& caption) override { boxes << caption + '\t' + text; }
  void ShowStartWindow(const QString&, const QString&) override {}
  void SetStage(const QString&) override {}
  void CloseStartWindow() override {}
  void ShowUpdateDialog(TLauncher&) override {}
  QStringList boxes;
};

TEST(LauncherParts, TheBasesAreNormalisedAndCarryThePortOnlyWhenGiven) {
  // Slashes around a base are optional in the settings and come out as one on each side, so a/b
  // gives /a/b/. An empty or blank base leaves just the slash behind the host, and a blank port
  // adds no colon.
  const struct {
    const char* userBase;
    const char* downBase;
    const char* port;
    const char* upgrade;
    const char* files;
  } cases[] = {
      {"UserPortal", "/UpgradeFiles/", "8080", "http://h.example:8080/UserPortal/",
       "http://h.example:8080/UpgradeFiles/"},
      {"/UserPortal/", "UpgradeFiles", "", "http://h.example/UserPortal/", "http://h.example/UpgradeFiles/"},
      {"", "  ", " ", "http://h.example/", "http://h.example/"},
      {"a/b", "/c", "81", "http://h.example:81/a/b/", "http://h.example:81/c/"},
  };
  const QString folder = qovtest::EnvRoot() + QStringLiteral("/bases/");
  QDir().mkpath(folder);
  for (const auto& c : cases) {
    QFile ini(folder + kIniFileName);
    // The file is written anew for each case, and closed below before LoadOptions reads it.
    // BuildBases then joins the two bases with the host and port set by hand.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(
        QStringLiteral("[Base]\nUserBaseUrl=%1\nDownFileUrl=%2\n").arg(c.userBase, c.downBase).toUtf8());
    ini.close();
    TQuietUi ui;
    TLauncher launcher(ui, folder, folder + QStringLiteral("Vardel"));
    launcher.LoadOptions();
    launcher.ApiHost = QStringLiteral("http://h.example");
    launcher.ApiPort = QString::fromUtf8(c.port);
    launcher.BuildBases();
    EXPECT_EQ(launcher.UpgradeBaseUrl, QString::fromUtf8(c.upgrade)) << c.userBase;
    EXPECT_EQ(launcher.FileBaseUrl, QString::fromUtf8(c.files)) << c.downBase;
    EXPECT_TRUE(ui.boxes.isEmpty());
  }
}

}  // namespace
