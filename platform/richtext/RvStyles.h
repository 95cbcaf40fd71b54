#pragma once
// The style tables of lesson documents and their mapping onto Qt's text formats.
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QVector>

#include "RvfModel.h"

namespace rvstyle {

// Format properties that carry the document's own data through QTextDocument.
enum Property {
  StyleNo = QTextFormat::UserProperty + 1,     // char format: text style index
  Hidden = QTextFormat::UserProperty + 2,      // char format: hidden text
  ParaNo = QTextFormat::UserProperty + 3,      // block format: paragraph style index
  Checkpoint = QTextFormat::UserProperty + 4,  // block format: checkpoint name
  RaiseEvent = QTextFormat::UserProperty + 5,  // block format: checkpoint raises events
  PictureName = QTextFormat::UserProperty + 6,
};

// Fixed indices of the shared style table.
enum TextStyleIndex {
  tsNormal = 0,
  tsHeading = 1,
  tsKeywords = 2,
  tsMarked = 3,
  tsJump1 = 4,
  tsJump2 = 5,
  tsIndex = 6
};
enum ParaStyleIndex {
  psNormal = 0,
  psCentered = 1,
  psBorder = 2,
  psBorderCaption = 3,
  psBorderText = 4,
  psIndex = 5
};

inline constexpr quint32 kButtonFace = 0xFFF0F0F0;
inline constexpr quint32 kWindow = 0xFFFFFFFF;

QVector<rvf::TextStyle> DefaultTextStyles();
QVector<rvf::ParaStyle> DefaultParaStyles();

// The families text in the font is drawn with: the font itself (the one a document keeps), then,
// when it has no Chinese characters, the family the font matching falls back to for them.
QStringList FontFamiliesFor(const QString& font);

QTextCharFormat CharFormatFor(const rvf::TextStyle& s, int index);
QTextBlockFormat BlockFormatFor(const rvf::ParaStyle& s, int index, rvf::Units units);

// The style a format shows, with the behaviour (protection) of its base style.
rvf::TextStyle TextStyleOf(const QTextCharFormat& f, const rvf::TextStyle& base);
rvf::ParaStyle ParaStyleOf(const QTextBlockFormat& f, const rvf::ParaStyle& base, rvf::Units units);

// Index of a style with this look in the table (the preferred index first), appended when none.
int FindOrAddTextStyle(QVector<rvf::TextStyle>& table, const rvf::TextStyle& s, int preferred);
int FindOrAddParaStyle(QVector<rvf::ParaStyle>& table, const rvf::ParaStyle& s, int preferred);

double ToPixels(qint32 v, rvf::Units u);
qint32 FromPixels(double px, rvf::Units u);

}  // namespace rvstyle
