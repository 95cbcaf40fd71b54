/*
 * Translates between the styles of the document model and Qt's text formats, and supplies the
 * default style tables. CharFormatFor and BlockFormatFor turn a table entry into a format and
 * store its index in it; TextStyleOf and ParaStyleOf read a format back, taking from a base style
 * what the format cannot express. FindOrAddTextStyle and FindOrAddParaStyle give a style its index
 * in a table. Lengths go through ToPixels and FromPixels, and font names through FontFamiliesFor,
 * which keeps its findings for the life of the process.
 */
#include "RvStyles.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QRawFont>
#include <QTextLayout>
#include <array>
#include <cmath>

namespace rvstyle {
using namespace rvf;

// Styles are referred to by their position, so the order matters. Sizes are in half points: the
// default 20 is 10 pt and the 24 of "Index" is 12 pt. A back of 0 means no background.
QVector<TextStyle> DefaultTextStyles() {
  const QString arial = QStringLiteral("Arial");
  auto make = [&](const char* name, quint32 flags, quint32 color, quint32 back = 0, qint32 half = 20) {
    return TextStyle{QString::fromLatin1(name), arial, half, flags | tfUnicode, color, back};
  };
  return {
      make("Normal text", 0, 0xFF000000),
      make("Heading", tfBold, 0xFF0000FF),
      make("Keywords", tfBold | tfItalic, 0xFF800000),
      make("Marked", tfItalic, 0xFF800000, 0xFFB8FF71),
      make("Jump 1", tfUnderline | tfJump, 0xFF008000),
      make("Jump 2", tfUnderline | tfJump, 0xFF008000),
      make("Index", tfBold | tfProtected | tfNoParaStart, 0xFF800000, 0, 24),
  };
}

QVector<ParaStyle> DefaultParaStyles() {
  QVector<ParaStyle> t(6);
  t[0].name = QStringLiteral("Paragraph Style");
  t[1].name = QStringLiteral("Centered");
  t[1].align = alCenter;
  // borderStyle has to be nonzero for borderSides to count: the HTML export writes no side without
  // it.
  auto bordered = [](ParaStyle& s, int before, int after, quint8 sides, std::array<int, 4> off) {
    s.leftIndent = s.rightIndent = 10;
    s.spaceBefore = before;
    s.spaceAfter = after;
    s.borderStyle = 1;
    s.borderSides = sides;
    for (int i = 0; i < 4; ++i) s.borderOffsets[i] = off[i];
  };
  t[2].name = QStringLiteral("Border");
  bordered(t[2], 3, 10, bsLeft | bsRight | bsBottom, {7, 5, 7, 7});
  t[2].back = kWindow;
  t[2].backOffset = 2;
  t[3].name = QStringLiteral("Border  Caption");
  bordered(t[3], 10, 3, bsLeft | bsTop | bsRight, {7, 7, 7, 5});
  t[3].back = kButtonFace;
  t[3].backOffset = 2;
  t[4].name = QStringLiteral("Border Text");
  bordered(t[4], 3, 10, bsLeft | bsRight, {7, 5, 7, 7});
  t[5].name = QStringLiteral("Index");
  t[5].back = kButtonFace;
  t[5].backOffset = 2;
  t[5].flags = pfReadOnly;
  return t;
}

// 1440 twips to the inch against 96 pixels: 300 twips are 20 pixels.
double ToPixels(qint32 v, Units u) {
  return u == uTwips ? v / 15.0 : double(v);
}
// Rounds to the nearest whole unit, so a value that went through ToPixels comes back unchanged;
// 10.5 pixels become 158 twips.
qint32 FromPixels(double px, Units u) {
  return qint32(std::lround(u == uTwips ? px * 15.0 : px));
}

// Returns the font itself first, then up to two faces to try after it. Without a QGuiApplication
// there is no font matching to ask, so the name is returned alone and not remembered, and a later
// call can still probe.
QStringList FontFamiliesFor(const QString& font) {
  // Laying out Chinese text in a Latin font ("Arial", the default styles' font) asks the font
  // matching, character by character, which of its many fallback fonts has the character. Named
  // after the font, the fallback it settles on is asked first and has them all; the glyphs are the
  // same. The faces are found once per font, by laying out one character of each kind.
  if (font.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {font};
  static QMutex lock;
  static QHash<QString, QStringList> known;
  // Held during the probe too, so threads asking for the same font do not both lay it out.
  QMutexLocker hold(&lock);
  if (const auto it = known.constFind(font); it != known.constEnd()) return *it;
  QFont probeFont;
  probeFont.setFamilies({font});
  const auto drawnWith = [&](const QString& text) {
    QTextLayout probe(text, probeFont);
    probe.beginLayout();
    probe.createLine();
    probe.endLayout();
    const QList<QGlyphRun> runs = probe.glyphRuns();
    // Glyph runs exist only after a line has been laid out. Anything but exactly one run gives an
    // empty name, which the code below treats as not found.
    return runs.size() == 1 ? runs.first().rawFont().familyName() : QString();
  };
  // A font this computer lacks is drawn in the face the font matching puts in its place; that face
  // comes second, before the fallback, or the fallback would be taken for the Latin text as well.
  QStringList families{font};
  const QString own = drawnWith(QStringLiteral("A")), fallback = drawnWith(QStringLiteral("汉"));
  // If one face draws both characters, the list stays at the font alone. An installed Latin font
  // with fallback X gives {font, X}; a font that is lacking and drawn as Y gives {font, Y, X}.
  if (!fallback.isEmpty() && fallback != own) {
    if (!own.isEmpty() && own != font) families << own;
    if (fallback != font) families << fallback;
  }
  known.insert(font, families);
  return families;
}

QTextCharFormat CharFormatFor(const TextStyle& s, int index) {
  QTextCharFormat f;
  f.setFontFamilies(FontFamiliesFor(s.font));
  f.setFontPointSize(s.halfPoints / 2.0);
  f.setFontWeight(s.flags & tfBold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(s.flags & tfItalic);
  f.setFontUnderline(s.flags & tfUnderline);
  f.setFontStrikeOut(s.flags & tfStrikeOut);
  f.setFontOverline(s.flags & tfOverline);
  // Subscript wins if both flags are set.
  f.setVerticalAlignment(s.flags & tfSubscript     ? QTextCharFormat::AlignSubScript
                         : s.flags & tfSuperscript ? QTextCharFormat::AlignSuperScript
                                                   : QTextCharFormat::AlignNormal);
  f.setForeground(QColor::fromRgba(s.color));
  if (s.back) f.setBackground(QColor::fromRgba(s.back));
  f.setProperty(StyleNo, index);
  if (s.flags & tfHidden) {
    // Hidden text stays visible while editing, marked by a dotted underline.
    f.setProperty(Hidden, true);
    // Has to follow setFontUnderline, which sets the same underline style and would overwrite the
    // dots.
    f.setUnderlineStyle(QTextCharFormat::DotLine);
  }
  return f;
}

QTextBlockFormat BlockFormatFor(const ParaStyle& s, int index, Units units) {
  QTextBlockFormat f;
  switch (s.align) {
    case alRight:
      // Without AlignAbsolute, Qt swaps left and right in right-to-left paragraphs.
      f.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
      break;
    case alCenter:
      f.setAlignment(Qt::AlignHCenter);
      break;
    case alJustify:
      f.setAlignment(Qt::AlignJustify);
      break;
    default:
      f.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
      break;
  }
  // Borders and their offsets are not put into the block format; ParaStyleOf gets them back from
  // its base style.
  f.setLeftMargin(ToPixels(s.leftIndent, units));
  f.setRightMargin(ToPixels(s.rightIndent, units));
  f.setTextIndent(ToPixels(s.firstIndent, units));
  f.setTopMargin(ToPixels(s.spaceBefore, units));
  f.setBottomMargin(ToPixels(s.spaceAfter, units));
  if (s.back) f.setBackground(QColor::fromRgba(s.back));
  f.setProperty(ParaNo, index);
  return f;
}

TextStyle TextStyleOf(const QTextCharFormat& f, const TextStyle& base) {
  TextStyle s;
  s.name = base.name;
  const QStringList fams = f.fontFamilies().toStringList();
  // Only the first family counts: FontFamiliesFor puts the style's own font there, so the added
  // fallbacks never become the style's font name.
  s.font = fams.isEmpty() ? base.font : fams.first();
  const double pt = f.fontPointSize();
  // A format without a point size reports 0 and keeps the base size; 10.5 pt gives 21.
  s.halfPoints = pt > 0 ? qint32(std::lround(pt * 2)) : base.halfPoints;
  // These three flags are carried over from the base because they are not read from the format.
  // The others are worked out anew, so bold that was switched off does not survive through base.
  quint32 flags = base.flags & (tfProtected | tfNoParaStart | tfUnicode);
  if (f.fontWeight() >= QFont::DemiBold) flags |= tfBold;
  if (f.fontItalic()) flags |= tfItalic;
  const bool hidden = f.boolProperty(Hidden);
  if (hidden) flags |= tfHidden;
  // The dotted line under hidden text is an editing mark and must not come back as a real
  // underline.
  if (f.fontUnderline() && !(hidden && f.underlineStyle() == QTextCharFormat::DotLine)) flags |= tfUnderline;
  if (f.fontStrikeOut()) flags |= tfStrikeOut;
  if (f.fontOverline()) flags |= tfOverline;
  if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) flags |= tfSubscript;
  if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) flags |= tfSuperscript;
  if (f.isAnchor() && !f.anchorHref().isEmpty()) flags |= tfJump;
  s.flags = flags;
  // No brush means the colour was never set: the text then counts as opaque black, and the
  // background as 0, none.
  s.color = f.foreground().style() == Qt::NoBrush ? 0xFF000000 : f.foreground().color().rgba();
  s.back = f.background().style() == Qt::NoBrush ? 0 : f.background().color().rgba();
  return s;
}

ParaStyle ParaStyleOf(const QTextBlockFormat& f, const ParaStyle& base, Units units) {
  // Starting from base keeps the name, borders, offsets and flags, which are not read from the
  // format.
  ParaStyle s = base;
  const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
  // The bits are tested singly, so an AlignAbsolute bit does no harm; with none of the three set
  // the result is left.
  s.align = a & Qt::AlignHCenter   ? alCenter
            : a & Qt::AlignJustify ? alJustify
            : a & Qt::AlignRight   ? alRight
                                   : alLeft;
  s.leftIndent = FromPixels(f.leftMargin(), units);
  s.rightIndent = FromPixels(f.rightMargin(), units);
  s.firstIndent = FromPixels(f.textIndent(), units);
  s.spaceBefore = FromPixels(f.topMargin(), units);
  s.spaceAfter = FromPixels(f.bottomMargin(), units);
  s.back = f.background().style() == Qt::NoBrush ? 0 : f.background().color().rgba();
  return s;
}

// The preferred index is tried first, so text keeps its own style when several entries look alike;
// -1 or an index out of range means no preference. New styles go at the end, so indices already in
// use stay valid.
int FindOrAddTextStyle(QVector<TextStyle>& table, const TextStyle& s, int preferred) {
  if (preferred >= 0 && preferred < table.size() && table[preferred].SameLook(s)) return preferred;
  for (int i = 0; i < table.size(); ++i)
    if (table[i].SameLook(s)) return i;
  table.append(s);
  return int(table.size() - 1);
}

// Same search as FindOrAddTextStyle: preferred entry, first match, then append.
int FindOrAddParaStyle(QVector<ParaStyle>& table, const ParaStyle& s, int preferred) {
  if (preferred >= 0 && preferred < table.size() && table[preferred].SameLook(s)) return preferred;
  for (int i = 0; i < table.size(); ++i)
    if (table[i].SameLook(s)) return i;
  table.append(s);
  return int(table.size() - 1);
}

}  // namespace rvstyle
