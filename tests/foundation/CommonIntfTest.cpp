/*
 * Pins the file helpers to literal expected results: type by extension and by leading bytes, size,
 * duration text, name checks, lock probing and the media-type lookup. Cases that need a real file
 * write it with WriteRaw under the test environment's root and then hand the same Path to the
 * helper. Names such as probe.bin are overwritten from case to case, so each write has to come
 * just before the check that reads it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>

#include "CommonIntf.h"
#include "TestEnv.h"

namespace {

QString Path(const QString& name) {
  return qovtest::EnvRoot() + QLatin1Char('/') + name;
}

// ASSERT_TRUE returns only from this helper, so a caller carries on after a failed open. The QFile
// closes on return, which flushes the bytes before the helper under test opens the path.
void WriteRaw(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Only a dot in the last path component counts, and case is ignored. An unlisted extension such as
// QOVPACKS is still returned in upper case, but gets index -1 and category 13, the same pair as a
// name with no extension.
TEST(FileTypes, ByExtension) {
  const struct {
    const char* name;
    int index;
    int category;
    const char* ext;
  } cases[] = {
      {"/a/b/photo.JpG", 18, 9, "JPG"}, {"photo.jpeg", 17, 9, "JPEG"}, {"README", -1, 13, ""},
      {"song.mp3", 41, 3, "MP3"},       {"plan.rvf", 47, 16, "RVF"},   {"notes.txt", 0, 8, "TXT"},
      {"a.text", 1, 8, "TEXT"},         {"b.docx", 3, 2, "DOCX"},      {"c.xls", 4, 7, "XLS"},
      {"d.pptx", 7, 6, "PPTX"},         {"e.mht", 12, 11, "MHT"},      {"f.flv", 14, 1, "FLV"},
      {"g.pdf", 15, 5, "PDF"},          {"h.png", 25, 9, "PNG"},       {"i.exe", 26, 12, "EXE"},
      {"j.cab", 31, 10, "CAB"},         {"k.music", 32, 3, "MUSIC"},   {"l.movie", 33, 4, "MOVIE"},
      {"m.f4v", 40, 4, "F4V"},          {"n.flac", 46, 3, "FLAC"},     {"o.qovpacks", -1, 13, "QOVPACKS"},
      {"dir.v2/file", -1, 13, ""},      {"trailing.", -1, 13, ""},     {"x.3gp", 39, 4, "3GP"},
      {"中文名.Mp4", 34, 4, "MP4"},
  };
  for (const auto& c : cases) {
    const QString n = QString::fromUtf8(c.name);
    EXPECT_EQ(GetKnownExtIndex(n), c.index) << c.name;
    EXPECT_EQ(GetFileCategory(n), c.category) << c.name;
    EXPECT_EQ(GetFileExtUpper(n), QString::fromLatin1(c.ext)) << c.name;
  }
  // Only the last extension goes: c.d.txt becomes c.d, and the dot in directory a.b is no
  // extension.
  EXPECT_EQ(GetFileNameNoExt(QStringLiteral("/tmp/a.b/c.d.txt")), QStringLiteral("/tmp/a.b/c.d"));
  EXPECT_EQ(GetFileNameNoExt(QStringLiteral("/tmp/a.b/plain")), QStringLiteral("/tmp/a.b/plain"));
}

TEST(FileTypes, ByContent) {
  // Heads with zero bytes inside pass an explicit length, because a QByteArray built from a bare
  // literal stops at the first NUL. The bmp row has no length and so supplies just the three bytes
  // BM6.
  const struct {
    const char* name;
    QByteArray head;
    bool found;
    const char* description;
  } cases[] = {
      {"jpeg", QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01", 16), true, "JPEG (jpg)"},
      {"ole", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), true, "MS Word/Excel (xls.or.doc)"},
      {"mpeg ba", QByteArray("\x00\x00\x01\xBA\x44", 5), true, "MPEG (mpg)"},
      {"mpeg b3", QByteArray("\x00\x00\x01\xB3\x44", 5), true, "MPEG (mpg)"},
      {"pdf", "%PDF-1.7\n%....", true, "Adobe Acrobat (pdf)"},
      {"zip", "PK\x03\x04rest", true, "ZIP Archive (zip)"},
      {"bmp", "BM6\x00", true, "Windows Bitmap (bmp)"},
      {"eml needs 14 bytes", "Delivery-date: Mon", true, "Email [thorough only] (eml)"},
      {"eml cut short", "Delivery-dat", false, ""},
      {"short picture", QByteArray("\x89PN", 3), false, ""},  // fewer bytes than the magic: no error
      {"empty", QByteArray(), false, ""},
      {"text", "hello world, plain", false, ""},
  };
  for (const auto& c : cases) {
    WriteRaw(Path("probe.bin"), c.head);
    // Preset values show that a failed detection leaves all three outputs as they were.
    QString d = QStringLiteral("keep"), n = QStringLiteral("keep"), e = QStringLiteral("keep");
    EXPECT_EQ(DetectFileTypeByFile(Path("probe.bin"), d, n, e), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(d, QString::fromLatin1(c.description)) << c.name;
    } else {
      EXPECT_EQ(d + n + e, QStringLiteral("keepkeepkeep")) << c.name;
    }

    // Detection must start at the stream's current position, not at 0. Starting at 2 it has to
    // stop at 2 + 16 = 18; the 25-byte tail makes even the empty head long enough for that.
    QByteArray withPrefix = "XY" + c.head + "tail-bytes-after-the-head";
    QBuffer buf(&withPrefix);
    buf.open(QIODevice::ReadOnly);
    buf.seek(2);
    QString d2, n2, e2;
    DetectFileTypeByStream(&buf, d2, n2, e2);
    EXPECT_EQ(buf.pos(), std::min<qint64>(18, withPrefix.size())) << c.name;
  }
  QString d, n, e;
  EXPECT_FALSE(DetectFileTypeByFile(Path("no-such-file"), d, n, e));
  EXPECT_EQ(MagicNumberTable[26].Description, std::string("MPEG (mpg)"));
  EXPECT_EQ(MagicNumberTable[27].Description, std::string("MPEG (mpg)"));
}

TEST(FileHelpers, SizesNamesTimesAndFavourites) {
  // Sizes are cut down to whole KB: 1023 bytes give 0 and 2048 give 2. A missing file gives -1, so
  // 0 still means that the file exists.
  WriteRaw(Path("1023.bin"), QByteArray(1023, 'x'));
  WriteRaw(Path("2048.bin"), QByteArray(2048, 'x'));
  EXPECT_EQ(GetFileSizeKB(Path("1023.bin")), 0);
  EXPECT_EQ(GetFileSizeKB(Path("2048.bin")), 2);
  EXPECT_EQ(GetFileSizeKB(Path("missing.bin")), -1);

  // 3725 s is 1 h, 2 min and 5 s. Hours do not wrap at a day, so 360000 s reads 100:00:00, and a
  // negative count is shown as zero.
  const struct {
    qint64 s;
    const char* text;
  } times[] = {
      {0, "00:00:00"}, {59, "00:00:59"}, {3725, "01:02:05"}, {360000, "100:00:00"}, {-5, "00:00:00"}};
  for (const auto& t : times) EXPECT_EQ(FormatSecondsHMS(t.s), QString::fromLatin1(t.text)) << t.s;

  // The flag adds %, _ and ' to the characters refused either way. An empty name counts as having
  // no invalid characters, so callers must test for emptiness themselves.
  const struct {
    const char* name;
    bool plain, extra;
  } names[] = {{"", false, false},    {"课件一", false, false}, {"50%", false, true}, {"a_b", false, true},
               {"it's", false, true}, {"a/b", true, true},      {"a\\b", true, true}, {"a:b", true, true},
               {"a*b", true, true},   {"a?b", true, true},      {"a\"b", true, true}, {"a>b", true, true},
               {"a<b", true, true},   {"a|b", true, true}};
  for (const auto& c : names) {
    EXPECT_EQ(HasInvalidNameChars(QString::fromUtf8(c.name), false), c.plain) << c.name;
    EXPECT_EQ(HasInvalidNameChars(QString::fromUtf8(c.name), true), c.extra) << c.name;
  }

  // The list is global, so it is emptied again below for later tests. 9000000000 does not fit in
  // 32 bits and would fail if an ID were narrowed on the way.
  FavoriteResourceIDs = {5, 9000000000LL};
  EXPECT_TRUE(IsFavoriteResource(9000000000LL));
  EXPECT_FALSE(IsFavoriteResource(6));
  FavoriteResourceIDs.clear();
}

TEST(FileHelpers, FileInUse) {
  EXPECT_FALSE(IsFileInUse(Path("nope.bin")));
  WriteRaw(Path("use.bin"), "x");
  EXPECT_FALSE(IsFileInUse(Path("use.bin")));
  // An flock lock belongs to the open file description, so this separate open conflicts with the
  // helper's own even inside one process. Closing the descriptor releases the lock.
  const int fd = open(QFile::encodeName(Path("use.bin")).constData(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_TRUE(IsFileInUse(Path("use.bin")));
  close(fd);
  EXPECT_FALSE(IsFileInUse(Path("use.bin")));
}

TEST(FileHelpers, MediaTypeNames) {
  const QString ini = Path("FileType.ini");
  // A later matching line wins, so docx gives 新文档 rather than 文档. The match is by substring: doc
  // is found inside docx on the last line, which is why e.doc also gives 新文档. A blank may separate
  // entries as well as a comma, and the line without an equals sign is passed over.
  WriteRaw(ini,
           "视频=mp4,avi, flv\n"
           "文档=doc,docx,pdf\n"
           "broken line without equals\n"
           "图片=jpg png,bmp\n"
           "新文档=docx\n");
  const struct {
    const char* file;
    const char* type;
  } cases[] = {{"a.MP4", "视频"},   {"b.flv", "视频"},    {"c.png", "图片"},    {"d.docx", "新文档"},
               {"e.doc", "新文档"}, {"f.xyz", "default"}, {"noext", "default"}, {"g.pdf", "文档"}};
  for (const auto& c : cases)
    EXPECT_EQ(GetMediaTypeName(QString::fromUtf8(c.file), ini), QString::fromUtf8(c.type)) << c.file;
  EXPECT_EQ(GetMediaTypeName(QStringLiteral("a.mp4"), Path("absent.ini")), QStringLiteral("default"));
  // A file in the code page reads too.
  WriteRaw(ini, QByteArray("\xCA\xD3\xC6\xB5=mp4\n"));
  // The four name bytes are not valid UTF-8, so a reader that knew only UTF-8 would return a
  // garbled type here.
  EXPECT_EQ(GetMediaTypeName(QStringLiteral("a.mp4"), ini), QStringLiteral("视频"));
}

}  // namespace
