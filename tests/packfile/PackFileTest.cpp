// The package file as the offline player meets it: entry names from the package rows, the content
// description in code page 936, the writer's bytes read back by stock zlib and the unzip command,
// the reader's refusals of hostile files, and a failing write that leaves the old file intact.
#include <gtest/gtest.h>
#include <zlib.h>

#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include "AnsiCodec.h"
#include "QovPacks.h"
#include "SafeName.h"
#include "TestEnv.h"

namespace {

using namespace qovpacks;

// Xorshift generator: the same size and seed give the same bytes on every run. Its output hardly
// compresses, so a package built from it stays about as large as its input. The seed must differ
// from the constant below, since a state of 0 stays 0 and would give only zero bytes.
QByteArray Noise(qsizetype size, quint32 seed) {
  QByteArray b(size, Qt::Uninitialized);
  quint32 x = 2463534242u ^ seed;
  for (qsizetype i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b[i] = char(x);
  }
  return b;
}

bool Put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives a marker text rather than an empty array, so a missing file
// cannot pass for an empty one such as 5004.
QByteArray Get(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Sets just the four fields these tests use; templ matters for lesson plans, where it is compared
// with the source id.
rTask Row(const char* name, int kind, qint64 source, qint64 templ = 0) {
  rTask r;
  r.PreparingName = QString::fromUtf8(name);
  r.ResourceKind = kind;
  r.SOURCEID = source;
  r.TemplateID = templ;
  return r;
}

struct NameCase {
  const char* name;
  int kind;
  qint64 source;
  const char* entry;
};

// Kind 10 gives .rvf whatever the name says, and so does the bare name 教案 under kind 40. Otherwise
// the text after the last dot is kept in its own case, so a.tar.gz gives .gz. It is dropped when
// it holds a slash, a space or Chinese characters, or is too long: 16 letters pass, 20 do not.
TEST(PackEntryName, SourceIdAndAPlainExtensionOnly) {
  const NameCase cases[] = {
      {"a.ppt", 40, 123, "123.ppt"},
      {"课件.PPTX", 40, 123, "123.PPTX"},
      {"无扩展名", 40, 123, "123"},
      {"教案", 10, 123, "123.rvf"},
      {"x教案", 10, 123, "123.rvf"},
      {"教案.doc", 10, 123, "123.rvf"},
      {"教案", 40, 123, "123.rvf"},
      {".p/q", 40, 123, "123"},
      {"a.abcdefghijklmnopqrst", 40, 123, "123"},
      {"a.abcdefghijklmnop", 40, 123, "123.abcdefghijklmnop"},
      {"a.", 40, 123, "123"},
      {"a.tar.gz", 40, 9000000000123, "9000000000123.gz"},
      {"a.文档", 40, 7, "7"},
      {"a.p p", 40, 7, "7"},
  };
  for (const NameCase& c : cases)
    EXPECT_EQ(PackEntryName(Row(c.name, c.kind, c.source)), QString::fromUtf8(c.entry)) << c.name;
}

// A kind 10 row is left out when its source id equals its template id, as in 0/0 and 500/500; 501
// against 500 stays. Rows of other kinds stay even with source id 0, which gives the entry name
// "0".
TEST(ExportableResources, SavedLessonPlansAndEveryOtherResourceInListOrder) {
  rTaskInfo task;
  task.ResourceList = {Row("教案", 10, 0, 0),     Row("a.pdf", 40, 11),  Row("教案", 10, 500, 500),
                       Row("教案", 10, 501, 500), Row("图.png", 30, 12), Row("x", 40, 0)};
  QStringList names;
  for (const rTask& r : ExportableResources(task)) names << PackEntryName(r);
  EXPECT_EQ(names, (QStringList{"11.pdf", "501.rvf", "12.png", "0"}));
}

// The comparison is case-sensitive, so .qovpacks is rewritten too. Only the last extension goes
// (x.y.zip keeps x.y), a dot in a folder name does not count, and a leading dot belongs to the
// name.
TEST(WithPackExtension, ReplacedOrAddedUnlessExactlyTheRightOne) {
  const char* cases[][2] = {{"/d/x", "/d/x.QovPacks"},
                            {"/d/x.qovpacks", "/d/x.QovPacks"},
                            {"/d/x.zip", "/d/x.QovPacks"},
                            {"/d/x.QovPacks", "/d/x.QovPacks"},
                            {"/d.e/x", "/d.e/x.QovPacks"},
                            {"/d/x.y.zip", "/d/x.y.QovPacks"},
                            {"/d/.hidden", "/d/.hidden.QovPacks"}};
  for (const auto& c : cases)
    EXPECT_EQ(WithPackExtension(QString::fromUtf8(c[0])), QString::fromUtf8(c[1])) << c[0];
}

TEST(ExportStep, OneStepPerResourceAndOneForPacking) {
  // The expected values are 100 / (n + 2) in whole numbers: 3 resources give 100 / 5 = 20, and 99
  // give 100 / 101 = 0.
  const int cases[][2] = {{0, 50}, {1, 33}, {3, 20}, {8, 10}, {98, 1}, {99, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(ExportStep(c[0]), c[1]) << c[0];
    // n resources and the packing make n + 1 steps, whose rounded-down sum may not pass 100: for 8
    // resources, 10 * 9 = 90.
    EXPECT_LE(ExportStep(c[0]) * (c[0] + 1), 100);
  }
}

// The second text is used when the first is empty, and "_" when both are. Separators and control
// characters become underscores. Dots are replaced only where the whole name is "." or "..": in
// "../.." the slash is gone, so the remaining dots no longer climb.
TEST(SafeFileComponent, OneComponentThatStaysInItsFolder) {
  const char* cases[][3] = {
      {"七年级数学", "9", "七年级数学"}, {"a/b\\c", "9", "a_b_c"}, {"..", "9", "__"},         {".", "9", "_"},
      {"../..", "9", ".._.."},           {"", "1001", "1001"},     {"a\tb\nc", "9", "a_b_c"}, {"", "", "_"}};
  for (const auto& c : cases)
    EXPECT_EQ(SafeFileComponent(QString::fromUtf8(c[0]), QString::fromUtf8(c[1])), QString::fromUtf8(c[2]))
        << c[0];
  // The NUL is added as a QChar because a C string would end at it.
  EXPECT_EQ(SafeFileComponent(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), QStringLiteral("a_b"));

  // 200 characters of 3 bytes plus ".pptx" make 605 bytes in UTF-8. The limit counts bytes, not
  // characters, and the cut must come out of the stem: at most 83 characters fit, 83 * 3 + 5 =
  // 254.
  const QString longName = QString(200, QChar(u'课')) + QStringLiteral(".pptx");
  const QString cut = SafeFileComponent(longName);
  EXPECT_LE(cut.toUtf8().size(), 255);
  EXPECT_TRUE(cut.endsWith(QStringLiteral("课.pptx")));
  // 100 + 60 * 4 = 340 bytes. Each emoji is two UTF-16 units, so a cut between them would leave
  // half a pair that UTF-8 cannot encode.
  const QString emoji = QString(100, QChar(u'a')) + QString::fromUtf8("😀").repeated(60);
  const QString cutEmoji = SafeFileComponent(emoji);
  EXPECT_LE(cutEmoji.toUtf8().size(), 255);
  EXPECT_FALSE(cutEmoji.back().isHighSurrogate());
}

// Counting starts at 2 and goes on while the callback reports the name as taken; a free name comes
// back unchanged.
TEST(NumberedFileName, TheFirstFreeNumberBeforeTheExtension) {
  const QStringList taken = {"a.pdf", "a(2).pdf", "b"};
  const auto isTaken = [&](const QString& n) { return taken.contains(n); };
  EXPECT_EQ(NumberedFileName(QStringLiteral("a.pdf"), isTaken), QStringLiteral("a(3).pdf"));
  EXPECT_EQ(NumberedFileName(QStringLiteral("b"), isTaken), QStringLiteral("b(2)"));
  EXPECT_EQ(NumberedFileName(QStringLiteral("c.pdf"), isTaken), QStringLiteral("c.pdf"));
}

// Characters outside the code page become JSON escapes, one per UTF-16 unit, so the emoji takes
// two. This loses nothing, as a JSON parser turns them back.
TEST(PacksInfoBytes, CodePage936WithEscapesForWhatItLacksThenCrLf) {
  const QString json = QString::fromUtf8(R"({"Result":true,"TaskList":[{"PreparingName":"数学ก😀"}]})");
  const QByteArray bytes = PacksInfoBytes(json);
  EXPECT_TRUE(bytes.endsWith("\r\n"));
  EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
  EXPECT_EQ(bytes.count("\r\n"), 1);
  EXPECT_TRUE(bytes.contains("\\u0e01\\ud83d\\ude00"));
  // The input has no question mark, so one here would be the codec's replacement for a lost
  // character.
  EXPECT_FALSE(bytes.contains('?'));
  EXPECT_TRUE(bytes.contains(Ansi::FromUnicode(QStringLiteral("数学"))));
  // Compared as parsed JSON, where an escape and the character it stands for are equal.
  const QJsonDocument back = QJsonDocument::fromJson(PacksInfoText(bytes).toUtf8());
  EXPECT_EQ(back, QJsonDocument::fromJson(json.toUtf8()));
}

// The writer's output with nothing of ours on the way back: zlib's own inflate and unzip.
class PackFileWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    folder = dir.filePath(QStringLiteral("export"));
    ASSERT_TRUE(QDir().mkpath(folder));
    info = QString::fromUtf8(R"({"Result":true,"ResourceList":[{"ID":1,"PreparingName":"数轴.pdf"}]})");
    // The map is both what goes to disk and what every reader must give back. It mixes data that
    // hardly compresses, text that compresses very well, an empty file and a name without
    // extension.
    files = {{kInfoEntry, PacksInfoBytes(info)},
             {"5002.pdf", Noise(3 * 1024 * 1024 + 17, 1)},
             {"5003.txt", QByteArray("有理数的加法\n").repeated(40000)},
             {"5004", QByteArray()},
             {"5005.rvf", Noise(70000, 2)}};
    for (auto it = files.begin(); it != files.end(); ++it)
      ASSERT_TRUE(Put(folder + '/' + it.key(), it.value()));
  }

  // Stock inflate of the whole file; fails on anything after the stream's end.
  static QByteArray StockInflate(const QByteArray& packed, bool* clean) {
    // Zeroed fields make zlib use its own allocator and start with no input.
    z_stream z{};
    inflateInit(&z);
    QByteArray out;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = uInt(packed.size());
    int code = Z_OK;
    // The whole input is handed over at once and each pass gets an empty 64 KiB buffer. A
    // truncated stream ends the loop too: once inflate can make no progress it returns
    // Z_BUF_ERROR, which is not Z_OK.
    while (code == Z_OK) {
      z.next_out = reinterpret_cast<Bytef*>(buffer.data());
      z.avail_out = uInt(buffer.size());
      code = inflate(&z, Z_NO_FLUSH);
      out.append(buffer.constData(), buffer.size() - qsizetype(z.avail_out));
    }
    *clean = code == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return out;
  }

  QTemporaryDir dir{qovtest::EnvRoot() + QStringLiteral("/packfile-XXXXXX")};
  QString folder, info;
  QMap<QString, QByteArray> files;
};

TEST_F(PackFileWriter, OneLevel9ZlibStreamOfAZipThatUnzipReads) {
  const QString target = dir.filePath(QStringLiteral("包.QovPacks"));
  QString error;
  ASSERT_TRUE(WritePackFile(folder, target, &error, 3)) << error.toStdString();
  const QByteArray packed = Get(target);
  // A 2-byte header and a 4-byte checksum are the least that the slices below need.
  ASSERT_GE(packed.size(), 6);
  // 78 means deflate with a 32 KiB window, DA the highest compression level.
  EXPECT_EQ(packed.left(2), QByteArray("\x78\xDA", 2));
  bool clean = false;
  const QByteArray zip = StockInflate(packed, &clean);
  EXPECT_TRUE(clean);
  const uLong adler = adler32(1L, reinterpret_cast<const Bytef*>(zip.constData()), uInt(zip.size()));
  const QByteArray trailer = packed.right(4);
  // The checksum is stored high byte first. Each byte goes through uchar because a signed char of
  // 0x80 or more would spread ones over the higher bits.
  EXPECT_EQ(quint32(uchar(trailer[0])) << 24 | quint32(uchar(trailer[1])) << 16 |
                quint32(uchar(trailer[2])) << 8 | uchar(trailer[3]),
            quint32(adler));
  EXPECT_TRUE(zip.startsWith("PK\x03\x04"));

  const QString zipPath = dir.filePath(QStringLiteral("inner.zip"));
  ASSERT_TRUE(Put(zipPath, zip));
  QProcess list;
  list.start(QStringLiteral("unzip"), {QStringLiteral("-v"), zipPath});
  ASSERT_TRUE(list.waitForFinished(30000));
  const QString listing = QString::fromUtf8(list.readAllStandardOutput());
  EXPECT_EQ(list.exitCode(), 0) << listing.toStdString();
  for (auto it = files.begin(); it != files.end(); ++it) {
    const QString line =
        listing.section(QLatin1Char('\n'), 0, -1).split('\n').filter(' ' + it.key()).value(0);
    // An entry missing from the listing gives an empty line and fails here. Even the empty 5004
    // must be listed as deflated.
    EXPECT_TRUE(line.contains(QStringLiteral("Defl:")))
        << it.key().toStdString() << ": " << line.toStdString();
  }
  const QString out = dir.filePath(QStringLiteral("unzipped"));
  QProcess extract;
  extract.start(QStringLiteral("unzip"), {QStringLiteral("-q"), zipPath, QStringLiteral("-d"), out});
  ASSERT_TRUE(extract.waitForFinished(30000));
  EXPECT_EQ(extract.exitCode(), 0) << extract.readAllStandardError().toStdString();
  // The count catches extra entries, which the loop below would not look for.
  EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), files.size());
  for (auto it = files.begin(); it != files.end(); ++it)
    EXPECT_EQ(Get(out + '/' + it.key()), it.value()) << it.key().toStdString();

  TPackContents contents;
  ASSERT_TRUE(ReadPackFile(target, contents, &error)) << error.toStdString();
  // The text comes back without the CR LF that PacksInfoBytes put at its end.
  EXPECT_EQ(contents.InfoText, info);
  for (auto it = files.begin(); it != files.end(); ++it)
    EXPECT_EQ(contents.Files.value(it.key()), it.value());
  // Only the target may have QovPacks in its name; a leftover work file named after it would be
  // counted.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral("QovPacks")).size(), 1);
}

// How the work is split among threads, and which part is done first, must not show in the output.
TEST_F(PackFileWriter, TheSameBytesWhateverTheThreadCount) {
  QString error;
  ASSERT_TRUE(WritePackFile(folder, dir.filePath("one.QovPacks"), &error, 1)) << error.toStdString();
  ASSERT_TRUE(WritePackFile(folder, dir.filePath("four.QovPacks"), &error, 4)) << error.toStdString();
  EXPECT_EQ(Get(dir.filePath("one.QovPacks")), Get(dir.filePath("four.QovPacks")));
}

TEST_F(PackFileWriter, AFailedWriteLeavesTheOldFileAndNothingElse) {
  const QString target = dir.filePath(QStringLiteral("old.QovPacks"));
  ASSERT_TRUE(Put(target, "the old package"));
  // A disk that fills up half-way: writes past 256 KiB fail.
  signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
  // process. The 3 MiB of noise cannot shrink below 256 KiB, so the limit is sure to be hit.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Only the soft limit is lowered; the hard one stays, so the process may raise it again.
  small.rlim_cur = 256 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  QString error;
  const bool ok = WritePackFile(folder, target, &error, 2);
  // The limit holds for the whole process, so it is lifted before the checks and before anything
  // else writes.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(Get(target), QByteArray("the old package"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.QovPacks")});

  // A missing target folder is an error, and so is a source folder without the content
  // description; the latter must also leave the old package as it was.
  EXPECT_FALSE(WritePackFile(folder, dir.filePath(QStringLiteral("missing/x.QovPacks")), &error));
  EXPECT_FALSE(error.isEmpty());
  QFile::remove(folder + '/' + kInfoEntry);
  EXPECT_FALSE(WritePackFile(folder, target, &error));
  EXPECT_EQ(Get(target), QByteArray("the old package"));
}

// Gives altered archives a valid outer stream and checksum, so a refusal has to come from the
// archive inside. compress2 replaces size, at first the upper bound, with the real length.
QByteArray Zlib(const QByteArray& data) {
  uLongf size = compressBound(uLong(data.size()));
  QByteArray out(qsizetype(size), Qt::Uninitialized);
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
            uLong(data.size()), 9);
  out.resize(qsizetype(size));
  return out;
}

TEST_F(PackFileWriter, TheReaderRefusesHostileFiles) {
  files.remove("5002.pdf");
  QFile::remove(folder + "/5002.pdf");
  ASSERT_TRUE(Put(folder + "/AA.txt", "x"));
  ASSERT_TRUE(Put(folder + "/BB.txt", "y"));
  QString error;
  ASSERT_TRUE(WritePackFile(folder, dir.filePath("good.QovPacks"), &error));
  const QByteArray good = Get(dir.filePath("good.QovPacks"));
  bool clean = false;
  const QByteArray zip = StockInflate(good, &clean);
  const auto renamed = [&](const char* from, const char* to) {
    // Works on a copy and replaces every occurrence, so the name changes both in the entry's own
    // header and in the central directory. Old and new names must be equally long, or the lengths
    // and offsets in the archive would no longer fit.
    QByteArray z = zip;
    return Zlib(z.replace(from, to));
  };
  struct Hostile {
    const char* what;
    QByteArray bytes;
  };
  // The cases up to the flipped byte spoil the outer file; the later ones are sound zlib streams
  // with bad content. The closing record of a ZIP without a comment is 22 bytes, so cutting 30
  // removes all of it.
  const Hostile cases[] = {
      {"empty file", QByteArray()},
      {"noise", Noise(5000, 3)},
      {"cut short", good.left(good.size() / 2)},
      {"a byte after the stream", good + "x"},
      {"a flipped byte",
       QByteArray(good).replace(good.size() / 2, 1, QByteArray(1, char(good[good.size() / 2] ^ 0x55)))},
      {"a zlib stream of noise", Zlib(Noise(5000, 4))},
      {"an entry that climbs out", renamed("AA.txt", "../txt")},
      {"an entry in a folder", renamed("AA.txt", "d/A.tx")},
      {"a duplicate name", renamed("BB.txt", "AA.txt")},
      {"no content description", renamed("PacksInfo.txt", "PacksInfo.bin")},
      {"a zip cut short", Zlib(zip.left(zip.size() - 30))},
  };
  for (const Hostile& c : cases) {
    TPackContents contents;
    // Cleared each time, or the message of the case before would satisfy the check.
    error.clear();
    EXPECT_FALSE(ReadPackBytes(c.bytes, contents, &error)) << c.what;
    EXPECT_FALSE(error.isEmpty()) << c.what;
  }
  TPackLimits tight;
  // One byte less than the archive needs. The same package is read under the default limits just
  // after, so the refusal comes from this limit alone.
  tight.MaxArchiveBytes = zip.size() - 1;
  TPackContents contents;
  EXPECT_FALSE(ReadPackBytes(good, contents, &error, tight));
  EXPECT_TRUE(ReadPackBytes(good, contents, &error)) << error.toStdString();

  // Extraction never writes outside its folder and never over what is there.
  const QString hostile = dir.filePath("climb.QovPacks");
  ASSERT_TRUE(Put(hostile, renamed("AA.txt", "../txt")));
  const QString into = dir.filePath("into");
  ASSERT_TRUE(QDir().mkpath(into));
  QStringList names;
  EXPECT_FALSE(ExtractPackFile(hostile, into, &names, &error));
  // From the folder "into", "../txt" would land here.
  EXPECT_FALSE(QFile::exists(dir.filePath("txt")));
  // Uses the folder the refused package was aimed at, so that attempt must not have left files in
  // the way. The second run below fails because the names now exist.
  ASSERT_TRUE(ExtractPackFile(dir.filePath("good.QovPacks"), into, &names, &error)) << error.toStdString();
  EXPECT_EQ(Get(into + "/AA.txt"), QByteArray("x"));
  EXPECT_FALSE(ExtractPackFile(dir.filePath("good.QovPacks"), into, &names, &error));
}

}  // namespace
