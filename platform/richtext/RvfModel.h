#pragma once
// The in-memory form of an ".rvf" lesson document: what the file holds, independent of the
// editor's QTextDocument. RvfFormat reads and writes it; TRvDocument converts it to and from
// the editable document.
#include <QByteArray>
#include <QString>
#include <QVector>
#include <memory>

namespace rvf {

// Text style behaviour and look bits.
enum TextFlag : quint32 {
  tfBold = 1u << 0,
  tfItalic = 1u << 1,
  tfUnderline = 1u << 2,
  tfStrikeOut = 1u << 3,
  tfOverline = 1u << 4,
  tfSubscript = 1u << 5,
  tfSuperscript = 1u << 6,
  tfHidden = 1u << 7,
  tfProtected = 1u << 8,    // the text may not be changed
  tfNoParaStart = 1u << 9,  // no paragraph may start inside it
  tfJump = 1u << 10,        // a hyperlink style
  tfUnicode = 1u << 11,
};
constexpr quint32 kTextFlagsKnown = (1u << 12) - 1;

enum ParaFlag : quint32 { pfReadOnly = 1u << 0 };
constexpr quint32 kParaFlagsKnown = 1;

enum Alignment : quint8 { alLeft = 0, alRight = 1, alCenter = 2, alJustify = 3 };
enum BorderSide : quint8 { bsLeft = 1, bsTop = 2, bsRight = 4, bsBottom = 8 };
enum Units : quint8 { uPixels = 0, uTwips = 1 };

struct TextStyle {
  QString name;
  QString font;
  qint32 halfPoints = 20;      // font size in half points
  quint32 flags = tfUnicode;   // TextFlag bits
  quint32 color = 0xFF000000;  // ARGB
  quint32 back = 0;            // ARGB, 0 = transparent
  bool operator==(const TextStyle&) const = default;
  // Equal look and behaviour, whatever the name.
  bool SameLook(const TextStyle& o) const {
    return font == o.font && halfPoints == o.halfPoints && flags == o.flags && color == o.color &&
           back == o.back;
  }
};

struct ParaStyle {
  QString name;
  quint8 align = alLeft;
  qint32 leftIndent = 0, rightIndent = 0, firstIndent = 0, spaceBefore = 0, spaceAfter = 0;
  quint8 borderStyle = 0;                  // 0 none, 1 single
  quint8 borderSides = 0;                  // BorderSide bits
  qint32 borderOffsets[4] = {0, 0, 0, 0};  // left, top, right, bottom
  quint32 back = 0;                        // ARGB, 0 = transparent
  qint32 backOffset = 0;
  quint32 flags = 0;  // ParaFlag bits
  bool operator==(const ParaStyle&) const = default;
  bool SameLook(const ParaStyle& o) const {
    ParaStyle a = *this;
    a.name = o.name;
    return a == o;
  }
};

// Picture class names as documents name them; "TPNGObject" is the older name of PNG.
inline const char* kGifClass = "TGIFImage";
inline const char* kPngClass = "TPNGImage";
inline const char* kPngOldClass = "TPNGObject";

struct Picture {
  QString className;
  QByteArray data;
  bool operator==(const Picture&) const = default;
};

struct Run {
  enum Kind : quint8 { Text = 0, Image = 1 };
  Kind kind = Text;
  quint32 style = 0;
  QString text;         // Text
  quint32 picture = 0;  // Image: index into Document::pictures
  qint32 width = 0;     // Image: shown size in pixels
  qint32 height = 0;
  QString tag;  // hyperlink target
  bool operator==(const Run&) const = default;
};

enum ParaItemFlag : quint8 { piPageBreak = 1, piCheckpoint = 2, piRaiseEvent = 4 };

struct Paragraph {
  quint32 style = 0;
  quint8 flags = 0;  // ParaItemFlag bits
  QString checkpoint;
  qint32 listId = -1;    // paragraphs of one list share an ID; -1 = no list
  quint8 listStyle = 0;  // 1 disc, 2 circle, 3 square, 4 decimal, 5 a, 6 A, 7 i, 8 I
  quint8 listLevel = 0;
  QVector<Run> runs;
  bool operator==(const Paragraph&) const = default;
};

struct Table;

struct Block {
  enum Kind : quint8 { Para = 0, TableBlock = 1 };
  Kind kind = Para;
  Paragraph para;
  std::shared_ptr<Table> table;
  bool operator==(const Block& o) const;
};

struct Cell {
  quint32 row = 0, col = 0, rowSpan = 1, colSpan = 1;
  quint32 back = 0;
  quint32 borderColor = 0xFF000000;
  qint32 borderWidth = 1;
  QVector<Block> blocks;
  bool operator==(const Cell&) const = default;
};

struct Table {
  quint32 rows = 0, cols = 0;
  qint32 border = 1;
  quint32 borderColor = 0xFF000000;
  qint32 padding = 2, spacing = 0;
  quint32 back = 0;
  QVector<Cell> cells;  // one per top-left cell of each merge, in row order
  bool operator==(const Table&) const = default;
};

inline bool Block::operator==(const Block& o) const {
  if (kind != o.kind || !(para == o.para)) return false;
  if (!table || !o.table) return !table && !o.table;
  return *table == *o.table;
}

struct Layout {
  quint8 units = uPixels;
  quint8 marginsInMm = 1;                // page margins in millimetres (else in inches/100)
  qint32 margins[4] = {20, 20, 20, 20};  // left, top, right, bottom
  bool operator==(const Layout&) const = default;
};

struct Document {
  quint32 background = 0xFFFFFFFF;
  Layout layout;
  QVector<TextStyle> textStyles;
  QVector<ParaStyle> paraStyles;
  QVector<Picture> pictures;
  QVector<Block> blocks;
  bool operator==(const Document&) const = default;
};

}  // namespace rvf
