// The ".rvf" file format: round trips and the refusal of damaged, truncated and foreign files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "RvMessages.h"
#include "RvTestDocs.h"
#include "RvfFormat.h"
#include "TestEnv.h"

namespace {

// Builds the document anew on each call, so a caller may cut or patch its copy freely. Some tests
// call it twice, once for the size and once for the bytes, which needs every build to save to the
// same length.
QByteArray RichBytes() {
  TRvDocument d;
  rvtest::FillRich(d);
  return d.SaveToBytes();
}

// Recomputes the checksum after a test changed bytes of the body.
QByteArray Reseal(QByteArray b) {
  // The pointer is into b's buffer, and writing through b[] may detach b to a new one. The
  // checksum is therefore taken before the first write, and body is not used after it.
  const char* body = b.constData() + rvf::kHeaderSize;
  const quint32 crc =
      quint32(crc32(0, reinterpret_cast<const Bytef*>(body), uInt(b.size() - rvf::kHeaderSize)));
  const quint32 size = quint32(b.size() - rvf::kHeaderSize);
  // Both fields are little-endian, least significant byte first: a body size of 0x0102 is stored
  // as 02 01 00 00. They lie in the header, which the checksum does not cover, so writing them
  // does not spoil it.
  for (int i = 0; i < 4; ++i) {
    b[rvf::kMagicSize + 2 + i] = char(size >> (8 * i));
    b[rvf::kMagicSize + 6 + i] = char(crc >> (8 * i));
  }
  return b;
}

// Writes a model directly, without a TRvDocument in between, so a test can produce files with
// contents the editor's own methods might not create.
QByteArray WriteModel(const rvf::Document& m) {
  return rvf::Write(m);
}

// The smallest model that loads: one paragraph with one run "x". The style tables come from a
// fresh document, so style number 0 exists; a test then breaks just one thing in it.
rvf::Document MinimalModel() {
  rvf::Document m;
  TRvDocument d;
  m.textStyles = d.TextStyles();
  m.paraStyles = d.ParaStyles();
  rvf::Block b;
  b.para.runs.append(rvf::Run{rvf::Run::Text, 0, QStringLiteral("x"), 0, 0, 0, {}});
  m.blocks.append(b);
  return m;
}

// Adds the model's only picture and a run that shows it. The width and height are the shown size
// and need not match the picture's own: the 4 x 4 PNG of one test is shown at 8 x 6.
rvf::Document WithPicture(const QString& cls, const QByteArray& data, int w = 8, int h = 6) {
  rvf::Document m = MinimalModel();
  m.pictures.append({cls, data});
  rvf::Run r;
  r.kind = rvf::Run::Image;
  r.width = w;
  r.height = h;
  m.blocks[0].para.runs.append(r);
  return m;
}

// A PNG whose header claims a size far beyond the picture limits.
QByteArray PngClaiming(quint32 w, quint32 h) {
  QByteArray p = rvtest::Png(2, 2);
  const int ihdr = 12;  // length(4) + "IHDR"(4) starts at 8
  // PNG numbers are big-endian, so the highest byte goes first: 1 << 30 is written as 40 00 00 00.
  // The width lands at byte 16 and the height at byte 20.
  for (int i = 0; i < 4; ++i) {
    p[ihdr + 4 + i] = char(w >> (24 - 8 * i));
    p[ihdr + 8 + i] = char(h >> (24 - 8 * i));
  }
  // The chunk's checksum covers the 4 type bytes and 13 data bytes, 17 from byte 12 on, and is
  // stored behind them at byte 29. Without a new one the picture would be refused as corrupt and
  // the claimed size would not be what is tested.
  const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(p.constData() + ihdr), 17));
  for (int i = 0; i < 4; ++i) p[ihdr + 17 + i] = char(crc >> (24 - 8 * i));
  return p;
}

TEST(RvfFormat, RichDocumentSavesByteIdenticallyAfterReload) {
  const QByteArray first = RichBytes();
  TRvDocument again;
  QString err;
  ASSERT_TRUE(again.LoadFromBytes(first, &err)) << err.toStdString();
  // Equal bytes mean more than equal looks: loading neither drops anything the writer stores nor
  // renumbers the styles derived from the fixed tables.
  EXPECT_EQ(again.SaveToBytes(), first);

  rvf::Document m;
  ASSERT_TRUE(rvf::Read(first, &m, &err));
  // Pictures are stored in the order they were inserted, the PNG first.
  EXPECT_EQ(m.pictures.size(), 2);
  EXPECT_EQ(m.pictures[0].className, QLatin1String(rvf::kPngClass));
  EXPECT_EQ(m.pictures[1].className, QLatin1String(rvf::kGifClass));
  // The bold 15-point run added a style to the fixed table; the paragraph colour a paragraph style.
  ASSERT_GT(m.textStyles.size(), 7);
  // The fixed text styles take numbers 0 to 6, so 7 is the first derived one. It keeps the name of
  // the style it came from, and its 15 points are stored as 30 half points.
  EXPECT_EQ(m.textStyles[7].name, QStringLiteral("Normal text"));
  EXPECT_TRUE(m.textStyles[7].flags & rvf::tfBold);
  EXPECT_EQ(m.textStyles[7].halfPoints, 30);
  EXPECT_GT(m.paraStyles.size(), 6);
  EXPECT_EQ(again.CheckpointNames(), (QStringList{QStringLiteral("教学目标"), QStringLiteral("教学过程"),
                                                  QStringLiteral("作业布置")}));
}

TEST(RvfFormat, EveryItemKindSurvivesTheRoundTrip) {
  TRvDocument d;
  QString err;
  ASSERT_TRUE(d.LoadFromBytes(RichBytes(), &err));
  QTextDocument* doc = d.Doc();
  EXPECT_TRUE(doc->toPlainText().contains(QStringLiteral("after break")));
  bool pageBreak = false, list = false, link = false;
  int images = 0;
  QTextTable* table = nullptr;
  // One pass over the blocks collects a flag or a count for each kind of item; the checks follow
  // after the loop.
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    pageBreak |= bool(b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    // The list must hold exactly "one" and "two". A count of 3 would mean that the paragraph taken
    // out of the list came back into it.
    list |= b.textList() && b.textList()->count() == 2;
    // The first block inside a table belongs to the outer one, as its cell (0, 0) comes before the
    // nested table in document order.
    if (!table) table = QTextCursor(b).currentTable();
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      // An image is one character of text, and neighbours of equal format share a fragment, so the
      // length is added rather than 1.
      images += it.fragment().charFormat().isImageFormat() ? it.fragment().length() : 0;
      link |= it.fragment().charFormat().anchorHref() == QStringLiteral("https://example.org/a?b=1");
    }
  }
  EXPECT_TRUE(pageBreak);
  EXPECT_TRUE(list);
  EXPECT_TRUE(link);
  EXPECT_EQ(images, 2);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rows(), 3);
  // The merged cell covers rows 1 and 2 and columns 0 and 1. Asking for its far corner must give
  // the cell that starts at row 1.
  const QTextTableCell merged = table->cellAt(2, 1);
  EXPECT_EQ(merged.row(), 1);
  EXPECT_EQ(merged.rowSpan(), 2);
  EXPECT_EQ(merged.columnSpan(), 2);
  EXPECT_EQ(merged.format().background().color(), QColor(255, 255, 0));
  QTextCursor inner = table->cellAt(0, 2).firstCursorPosition();
  // The nested table follows the cell's first, empty paragraph, so the cursor goes one block on;
  // currentTable() then gives the innermost table around it.
  inner.movePosition(QTextCursor::NextBlock);
  EXPECT_NE(inner.currentTable(), table);
}

TEST(RvfFormat, OlderPngClassNameReadsAsPng) {
  const QByteArray bytes = WriteModel(WithPicture(QString::fromLatin1(rvf::kPngOldClass), rvtest::Png(4, 4)));
  TRvDocument d;
  QString err;
  ASSERT_TRUE(d.LoadFromBytes(bytes, &err)) << err.toStdString();
  rvf::Document m;
  // The older name is accepted on reading only: saving the loaded document again writes the
  // current class name.
  ASSERT_TRUE(rvf::Read(d.SaveToBytes(), &m, &err));
  ASSERT_EQ(m.pictures.size(), 1);
  EXPECT_EQ(m.pictures[0].className, QLatin1String(rvf::kPngClass));
}

struct Damage {
  const char* name;
  // A function instead of the bytes, so that the documents are built while the test runs and not
  // when the parameters are listed.
  std::function<QByteArray()> bytes;
  QString expected;
};

class RvfDamaged : public ::testing::TestWithParam<Damage> {};

// A load that fails must leave no trace. The document is saved before and after the attempt and
// the bytes compared, which covers text, styles and pictures together; the exact message shows
// which check refused the file.
TEST_P(RvfDamaged, IsRefusedAndTheOpenDocumentStaysAsItWas) {
  TRvDocument d;
  rvtest::FillRich(d);
  d.SetModified(false);
  const QByteArray before = d.SaveToBytes();
  QString err;
  EXPECT_FALSE(d.LoadFromBytes(GetParam().bytes(), &err));
  EXPECT_EQ(err, GetParam().expected);
  EXPECT_EQ(d.SaveToBytes(), before);
  EXPECT_EQ(d.CheckpointNames().size(), 3);
}

// Keeps the first bytes only. The header, if it is still whole, goes on stating the full body
// size, which is how the missing part is noticed.
QByteArray Truncated(int keep) {
  return RichBytes().left(keep);
}
// Overwrites a little-endian number at an offset counted from the start of the file, not of the
// body. Resealing lets the file pass the checksum, so that the parser itself meets the bad value.
QByteArray PatchU32(QByteArray b, int at, quint32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
  return Reseal(b);
}
// Offset in the body of the text-style count: background(4) units(1) mm(1) margins(16).
constexpr int kTextCountAt = rvf::kHeaderSize + 22;

// Each row spoils one thing. Rows that test the parser behind the checksum are resealed or written
// from a model; rows that test the header or the checksum are left as they are.
INSTANTIATE_TEST_SUITE_P(
    Files, RvfDamaged,
    ::testing::Values(
        Damage{"empty", [] { return QByteArray(); }, rvmsg::NotRvf()},
        Damage{"foreign", [] { return QByteArray("{\\rtf1\\ansi hello}"); }, rvmsg::NotRvf()},
        Damage{"wrong_magic",
               [] {
                 QByteArray b = RichBytes();
                 // The magic is not part of the checksummed body, so no resealing is needed.
                 b[3] = 'X';
                 return b;
               },
               rvmsg::NotRvf()},
        Damage{"future_version",
               [] {
                 QByteArray b = RichBytes();
                 // The version directly follows the magic. It must be reported as a newer version
                 // and not as damage.
                 b[rvf::kMagicSize] = 2;
                 return b;
               },
               rvmsg::FutureVersion(2)},
        Damage{"header_only", [] { return Truncated(rvf::kMagicSize + 3); },
               rvmsg::Damaged(rvmsg::Truncated())},
        Damage{"truncated_body", [] { return Truncated(RichBytes().size() / 2); },
               rvmsg::Damaged(rvmsg::Truncated())},
        Damage{"last_byte_missing", [] { return Truncated(RichBytes().size() - 1); },
               rvmsg::Damaged(rvmsg::Truncated())},
        Damage{"flipped_byte",
               [] {
                 QByteArray b = RichBytes();
                 // An exclusive or with a non-zero value changes the byte whatever it was, so the
                 // checksum cannot match by chance.
                 b[b.size() - 20] = char(b[b.size() - 20] ^ 0x5A);
                 return b;
               },
               rvmsg::Damaged(rvmsg::BadChecksum())},
        Damage{"truncated_resealed", [] { return Reseal(Truncated(RichBytes().size() - 7)); },
               rvmsg::Damaged(rvmsg::Truncated())},
        Damage{"garbage_png",
               [] {
                 // The bytes begin with a genuine PNG signature, so looking at the signature alone
                 // would not be enough to refuse them.
                 return WriteModel(
                     WithPicture(QString::fromLatin1(rvf::kPngClass), "\x89PNG\r\n\x1a\ngarbage"));
               },
               rvmsg::Damaged(rvmsg::BadPicture())},
        Damage{"gif_bytes_named_png",
               [] { return WriteModel(WithPicture(QString::fromLatin1(rvf::kPngClass), rvtest::Gif())); },
               rvmsg::Damaged(rvmsg::BadPicture())},
        Damage{"unknown_picture_class",
               [] { return WriteModel(WithPicture(QStringLiteral("TJPEGImage"), rvtest::Png(2, 2))); },
               rvmsg::Damaged(rvmsg::BadPicture())},
        Damage{"png_claiming_huge_size",
               [] {
                 return WriteModel(
                     WithPicture(QString::fromLatin1(rvf::kPngClass), PngClaiming(1u << 30, 1u << 30)));
               },
               rvmsg::Damaged(rvmsg::BadPicture())},
        Damage{"huge_shown_picture_size",
               [] {
                 // The picture itself is a proper 2 x 2 PNG; only the shown width of 16,777,216 is
                 // out of range. The error is therefore TooLarge and not BadPicture.
                 return WriteModel(
                     WithPicture(QString::fromLatin1(rvf::kPngClass), rvtest::Png(2, 2), 1 << 24, 5));
               },
               rvmsg::Damaged(rvmsg::TooLarge())},
        Damage{"huge_style_count", [] { return PatchU32(RichBytes(), kTextCountAt, 0x7FFFFFFF); },
               rvmsg::Damaged(rvmsg::Truncated())},
        Damage{"huge_string_length", [] { return PatchU32(RichBytes(), kTextCountAt + 4, 0xFFFFFFF0); },
               rvmsg::Damaged(rvmsg::Truncated())},
        Damage{"huge_table",
               [] {
                 rvf::Document m = MinimalModel();
                 rvf::Block b;
                 b.kind = rvf::Block::TableBlock;
                 b.table = std::make_shared<rvf::Table>();
                 // The product is 10,000,000,000 cells, more than 32 bits hold, while the file
                 // stays tiny because no cell is stored. The limit has to be checked on the counts
                 // before anything is allocated for them.
                 b.table->rows = 100000;
                 b.table->cols = 100000;
                 m.blocks.append(b);
                 return WriteModel(m);
               },
               rvmsg::Damaged(rvmsg::TooLarge())},
        Damage{"table_cells_overlap",
               [] {
                 rvf::Document m = MinimalModel();
                 rvf::Block b;
                 b.kind = rvf::Block::TableBlock;
                 b.table = std::make_shared<rvf::Table>();
                 b.table->rows = 1;
                 b.table->cols = 2;
                 rvf::Cell c1, c2;
                 // The first cell spans both columns and the second claims column 1, which is
                 // already covered.
                 c1.colSpan = 2;
                 c2.col = 1;
                 b.table->cells = {c1, c2};
                 m.blocks.append(b);
                 return WriteModel(m);
               },
               rvmsg::Damaged(rvmsg::BadStructure())},
        Damage{"style_index_out_of_table",
               [] {
                 rvf::Document m = MinimalModel();
                 // The table has seven text styles, numbers 0 to 6.
                 m.blocks[0].para.runs[0].style = 99;
                 return WriteModel(m);
               },
               rvmsg::Damaged(rvmsg::BadReference())},
        Damage{"trailing_bytes", [] { return Reseal(RichBytes() + QByteArray(3, '\0')); },
               rvmsg::Damaged(rvmsg::BadStructure())}),
    [](const auto& info) { return std::string(info.param.name); });

// After a failed load the editor does not show what is in the file, so saving to that path would
// destroy what might still be recovered. The refusal is tied to the path: the same document saves
// under another name.
TEST(RvfFormat, FileThatFailedToLoadIsNeverSavedOver) {
  QTemporaryDir dir;
  const QString broken = dir.filePath(QStringLiteral("broken.rvf"));
  const QByteArray damaged = RichBytes().left(200);
  {
    // The inner scope closes the file, which flushes the bytes to disk before the document reads
    // them.
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(damaged);
  }
  TRvDocument d;
  d.AppendSection(QStringLiteral("教学目标"));
  QString err;
  EXPECT_FALSE(d.LoadFromFile(broken, &err));
  EXPECT_FALSE(d.SaveToFile(broken, &err));
  EXPECT_EQ(err, rvmsg::NotOverFailedLoad(broken));
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The error alone is not enough: the file must not have been truncated or rewritten before the
  // save was refused.
  EXPECT_EQ(f.readAll(), damaged);
  // Elsewhere the document saves as usual.
  EXPECT_TRUE(d.SaveToFile(dir.filePath(QStringLiteral("other.rvf")), &err)) << err.toStdString();
}

// Every input that once crashed or hung the reader stays refused or read, never a crash.
TEST(RvfFormat, FuzzRegressionsAreHandled) {
  const QDir dir(qovtest::DataDir() + QStringLiteral("/richtext/fuzz"));
  for (const QString& name : dir.entryList(QDir::Files)) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    TRvDocument d;
    QString err;
    // Being read and being refused both pass, but a refusal has to come with a message.
    if (!d.LoadFromBytes(f.readAll(), &err)) {
      EXPECT_FALSE(err.isEmpty()) << name.toStdString();
    }
  }
}

}  // namespace
