// The shared style table of every lesson-document window, pinned row by row: names, fonts, sizes,
// colours, protection flags, alignment, indents, spacing, borders and backgrounds.
#include <gtest/gtest.h>

#include "RvStyles.h"

namespace {

using namespace rvf;

// Styles are compared by position, not looked up by name, because runs refer to a style by its
// number. The flags column leaves tfUnicode out and the loop adds it, so a row with 0 there still
// expects tfUnicode.
TEST(RvStyles, TextStyleTable) {
  const struct {
    const char* name;
    // Sizes are in half points: 20 is a 10-point font and 24 a 12-point one.
    qint32 halfPoints;
    quint32 flags;  // tfUnicode comes on every row
    quint32 color, back;
  } rows[] = {
      {"Normal text", 20, 0, 0xFF000000, 0},
      {"Heading", 20, tfBold, 0xFF0000FF, 0},
      {"Keywords", 20, tfBold | tfItalic, 0xFF800000, 0},
      {"Marked", 20, tfItalic, 0xFF800000, 0xFFB8FF71},
      {"Jump 1", 20, tfUnderline | tfJump, 0xFF008000, 0},
      {"Jump 2", 20, tfUnderline | tfJump, 0xFF008000, 0},
      {"Index", 24, tfBold | tfProtected | tfNoParaStart, 0xFF800000, 0},
  };
  const QVector<TextStyle> table = rvstyle::DefaultTextStyles();
  // This has to stop the test, since the loop runs to the table's size and a longer table would
  // read past the end of rows.
  ASSERT_EQ(table.size(), int(std::size(rows)));
  for (int i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    const TextStyle& s = table[i];
    EXPECT_EQ(s.name, QLatin1String(rows[i].name));
    EXPECT_EQ(s.font, QStringLiteral("Arial"));
    EXPECT_EQ(s.halfPoints, rows[i].halfPoints);
    EXPECT_EQ(s.flags, rows[i].flags | tfUnicode);
    EXPECT_EQ(s.color, rows[i].color);
    EXPECT_EQ(s.back, rows[i].back);
  }
  // The constant must keep pointing at the Index row, because section headings are recognised by
  // this number.
  EXPECT_EQ(table[rvstyle::tsIndex].name, QStringLiteral("Index"));
}

TEST(RvStyles, ParagraphStyleTable) {
  const struct {
    const char* name;
    quint8 align;
    qint32 left, right, before, after;
    quint8 borderStyle, sides;
    qint32 offsets[4];  // left, top, right, bottom
    quint32 back;
    qint32 backOffset;
    quint32 flags;
  } rows[] = {
      {"Paragraph Style", alLeft, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}, 0, 0, 0},
      {"Centered", alCenter, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}, 0, 0, 0},
      {"Border", alLeft, 10, 10, 3, 10, 1, bsLeft | bsRight | bsBottom, {7, 5, 7, 7}, rvstyle::kWindow, 2, 0},
      {"Border  Caption",
       alLeft,
       10,
       10,
       10,
       3,
       1,
       bsLeft | bsTop | bsRight,
       {7, 7, 7, 5},
       rvstyle::kButtonFace,
       2,
       0},
      {"Border Text", alLeft, 10, 10, 3, 10, 1, bsLeft | bsRight, {7, 5, 7, 7}, 0, 0, 0},
      {"Index", alLeft, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}, rvstyle::kButtonFace, 2, pfReadOnly},
  };
  const QVector<ParaStyle> table = rvstyle::DefaultParaStyles();
  // The same guard as for the text styles: the loop below indexes rows by the table's size.
  ASSERT_EQ(table.size(), int(std::size(rows)));
  for (int i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    const ParaStyle& s = table[i];
    const auto& r = rows[i];
    EXPECT_EQ(s.name, QLatin1String(r.name));
    EXPECT_EQ(s.align, r.align);
    EXPECT_EQ(s.leftIndent, r.left);
    EXPECT_EQ(s.rightIndent, r.right);
    // The first-line indent has no column because it is zero in every row.
    EXPECT_EQ(s.firstIndent, 0);
    EXPECT_EQ(s.spaceBefore, r.before);
    EXPECT_EQ(s.spaceAfter, r.after);
    EXPECT_EQ(s.borderStyle, r.borderStyle);
    EXPECT_EQ(s.borderSides, r.sides);
    // The trace names only the style, so the side is added to the message: offset 1 is the top
    // one.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(s.borderOffsets[k], r.offsets[k]) << "offset " << k;
    EXPECT_EQ(s.back, r.back);
    EXPECT_EQ(s.backOffset, r.backOffset);
    EXPECT_EQ(s.flags, r.flags);
  }
  // Inserting a paragraph style before Index would shift this number, and with it the style that
  // headings are checked against.
  EXPECT_EQ(table[rvstyle::psIndex].name, QStringLiteral("Index"));
}

}  // namespace
