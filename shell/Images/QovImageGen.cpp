// Draws the suite's own pictures into a folder: the login window's frames and buttons at the sizes
// the window requires, the main window's header pictures, the portal's banner, and the icons of the two shell
// associations.
//   QovImageGen OUTDIR
// Qt writes PNG and ICO; GIF it cannot write, so the banners go through the small writer below.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

const QColor kDeep(0x1f, 0x5f, 0xa8);
const QColor kLight(0x4f, 0x9b, 0xe6);
const QColor kPale(0xea, 0xf3, 0xfc);

// A new QImage holds undefined pixels, so the fill must come before any painting; what is not
// painted later stays transparent.
QImage Canvas(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  return img;
}

QImage Band(int w, int h, const QColor& top, const QColor& bottom) {
  QImage img = Canvas(w, h);
  QPainter p(&img);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(img.rect(), g);
  return img;
}

// The circles and the text follow the size asked for, while the book keeps its size and its
// distance from the left edge. That lets one function serve both 382x110 and 600x100.
QImage Product(int w, int h) {
  QImage img = Band(w, h, kLight, kDeep);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 40));
  // The circles run past the edges and are clipped by the image: at 382x110 this one has its
  // centre near (325, 22) and a radius of 99.
  p.drawEllipse(QPointF(w * 0.85, h * 0.2), h * 0.9, h * 0.9);
  p.drawEllipse(QPointF(w * 0.1, h * 1.1), h * 0.7, h * 0.7);
  // An open book.
  QPainterPath book;
  // The book reaches 38 pixels to each side of x = 64, from 26 to 102, so the text that starts at
  // 116 clears it. Moving or widening the book means moving the text too.
  const QPointF c(64, h / 2.0);
  book.moveTo(c + QPointF(0, -18));
  book.cubicTo(c + QPointF(-14, -26), c + QPointF(-30, -24), c + QPointF(-38, -18));
  book.lineTo(c + QPointF(-38, 22));
  book.cubicTo(c + QPointF(-30, 16), c + QPointF(-14, 16), c + QPointF(0, 24));
  book.cubicTo(c + QPointF(14, 16), c + QPointF(30, 16), c + QPointF(38, 22));
  book.lineTo(c + QPointF(38, -18));
  book.cubicTo(c + QPointF(30, -24), c + QPointF(14, -26), c + QPointF(0, -18));
  p.setBrush(QColor(255, 255, 255, 230));
  p.drawPath(book);
  p.setPen(QPen(kDeep, 2));
  p.drawLine(c + QPointF(0, -18), c + QPointF(0, 24));
  p.setPen(Qt::white);
  QFont f;
  f.setPixelSize(26);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(116, 0, w - 120, h), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("在线Orvanta"));
  return img;
}

// A button face; hot = the picture shown while the mouse is over it.
QImage Button(int w, int h, const QString& caption, bool hot, bool rounded) {
  // The border pen is one pixel wide and centred on its path. The half-pixel offset below puts it
  // on whole pixels, and w - 1 keeps the far side inside: at width 77 the path runs from 0.5 to
  // 76.5.
  QImage img = Canvas(w, h);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, hot ? kLight.lighter(115) : kLight);
  g.setColorAt(1, hot ? kDeep.lighter(120) : kDeep);
  p.setPen(QPen(kDeep.darker(130), 1));
  p.setBrush(g);
  if (rounded)
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 4, 4);
  else
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
  p.setPen(Qt::white);
  QFont f;
  // A height of 35 gives 15-pixel text; 30 or less gives 12.
  f.setPixelSize(h > 30 ? 15 : 12);
  p.setFont(f);
  p.drawText(img.rect(), Qt::AlignCenter, caption);
  return img;
}

// The callback receives a painter with the hot background already filled and a white pen set; it
// may replace the pen, as DrawSetup does.
QImage Glyph(int w, int h, bool hot, void (*draw)(QPainter&, int, int)) {
  QImage img = Canvas(w, h);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  if (hot) p.fillRect(img.rect(), QColor(255, 255, 255, 70));
  p.setPen(QPen(Qt::white, 2));
  draw(p, w, h);
  return img;
}

void DrawMinimise(QPainter& p, int w, int h) {
  // Offsets are taken from the integer centre: at 30x22 the line runs from (10, 14) to (20, 14).
  p.drawLine(w / 2 - 5, h / 2 + 3, w / 2 + 5, h / 2 + 3);
}
void DrawClose(QPainter& p, int w, int h) {
  p.drawLine(w / 2 - 5, h / 2 - 5, w / 2 + 5, h / 2 + 5);
  p.drawLine(w / 2 + 5, h / 2 - 5, w / 2 - 5, h / 2 + 5);
}
void DrawSetup(QPainter& p, int w, int h) {
  p.setPen(QPen(QColor(0x55, 0x55, 0x55), 2));
  p.drawEllipse(QRectF(3, 3, w - 6, h - 6));
  p.drawPoint(w / 2, h / 2);
}

// The main window's header pictures: a person (personal centre), a letter (messages), a power
// sign (logout) and a house (back to the portal), drawn in the blue of the suite on transparent.
QImage HeaderGlyph(int size, void (*draw)(QPainter&, double)) {
  // The callbacks draw in fractions of the size, and the pen grows with it: 1.5 pixels at 18, 2 at
  // 24 and 4 at 48. One drawing therefore keeps its proportions at any size.
  QImage img = Canvas(size, size);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kDeep, size / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  draw(p, size);
  return img;
}
void DrawPerson(QPainter& p, double s) {
  p.setBrush(kLight);
  p.drawEllipse(QRectF(s * 0.34, s * 0.12, s * 0.32, s * 0.32));
  QPainterPath body;
  body.moveTo(s * 0.16, s * 0.9);
  body.cubicTo(s * 0.16, s * 0.5, s * 0.84, s * 0.5, s * 0.84, s * 0.9);
  // Closing the path draws the straight base between the two ends of the shoulder curve.
  body.closeSubpath();
  p.drawPath(body);
}
void DrawLetter(QPainter& p, double s) {
  p.setBrush(kPale);
  p.drawRect(QRectF(s * 0.12, s * 0.24, s * 0.76, s * 0.52));
  p.drawPolyline(
      QPolygonF({QPointF(s * 0.12, s * 0.26), QPointF(s * 0.5, s * 0.54), QPointF(s * 0.88, s * 0.26)}));
}
void DrawPower(QPainter& p, double s) {
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. Starting
  // at 120 and sweeping 300 degrees ends at 60, which leaves a gap of 60 degrees centred on the
  // top for the upright stroke.
  p.drawArc(QRectF(s * 0.18, s * 0.2, s * 0.64, s * 0.64), 120 * 16, 300 * 16);
  p.drawLine(QPointF(s * 0.5, s * 0.1), QPointF(s * 0.5, s * 0.5));
}
void DrawHouse(QPainter& p, double s) {
  p.setBrush(kPale);
  p.drawPolygon(QPolygonF({QPointF(s * 0.1, s * 0.5), QPointF(s * 0.5, s * 0.12), QPointF(s * 0.9, s * 0.5),
                           QPointF(s * 0.78, s * 0.5), QPointF(s * 0.78, s * 0.88),
                           QPointF(s * 0.22, s * 0.88), QPointF(s * 0.22, s * 0.5)}));
  // The door is painted after the walls so that it lies over them; its foot, 0.62 + 0.26 = 0.88,
  // meets their lower edge.
  p.setBrush(kLight);
  p.drawRect(QRectF(s * 0.42, s * 0.62, s * 0.16, s * 0.26));
}

void DrawShield(QPainter& p, double s) {
  p.setBrush(kPale);
  QPainterPath shield;
  shield.moveTo(s * 0.5, s * 0.08);
  shield.lineTo(s * 0.86, s * 0.22);
  shield.cubicTo(s * 0.86, s * 0.62, s * 0.7, s * 0.82, s * 0.5, s * 0.94);
  shield.cubicTo(s * 0.3, s * 0.82, s * 0.14, s * 0.62, s * 0.14, s * 0.22);
  shield.closeSubpath();
  p.drawPath(shield);
  p.drawPolyline(
      QPolygonF({QPointF(s * 0.32, s * 0.5), QPointF(s * 0.46, s * 0.64), QPointF(s * 0.7, s * 0.38)}));
}

// The page has its top right corner cut off between (30, 2) and (40, 12). The coloured label is
// painted over it and starts at x = 2, six pixels left of the page's edge.
QImage FileIcon(const QString& mark, const QColor& colour) {
  QImage img = Canvas(48, 48);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath page;
  page.moveTo(8, 2);
  page.lineTo(30, 2);
  page.lineTo(40, 12);
  page.lineTo(40, 46);
  page.lineTo(8, 46);
  page.closeSubpath();
  p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.5));
  p.setBrush(Qt::white);
  p.drawPath(page);
  p.setBrush(colour);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(2, 22, 36, 16), 3, 3);
  p.setPen(Qt::white);
  QFont f;
  f.setPixelSize(11);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRectF(2, 22, 36, 16), Qt::AlignCenter, mark);
  return img;
}

// ---- GIF ----------------------------------------------------------------------------------------
// One image, a global palette of 256 colours (3-3-2 bits of red, green and blue), and LZW data that
// sends a clear code before the code table would need ten bits: every code is nine bits wide, which
// any decoder reads.
bool WriteGif(const QImage& source, const QString& path) {
  // The conversion gives each pixel 32 bits, which the cast of the scan lines to QRgb below
  // depends on.
  const QImage img = source.convertToFormat(QImage::Format_RGB32);
  const int w = img.width(), h = img.height();
  QByteArray out("GIF89a");
  // GIF stores its numbers low byte first: 600 is 0x0258 and goes out as 58 02.
  auto u16 = [&](int v) {
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
  };
  u16(w);
  u16(h);
  out.append(char(0xF7));  // global table of 2^(7+1) colours, 8 bits per primary
  out.append(char(0));
  out.append(char(0));
  // The table must unpack an index the same way the pixel loop packs it. Index 224 is binary 111
  // 000 00 and becomes red 255, green 0, blue 0.
  for (int i = 0; i < 256; ++i) {
    out.append(char(((i >> 5) & 7) * 255 / 7));
    out.append(char(((i >> 2) & 7) * 255 / 7));
    out.append(char((i & 3) * 255 / 3));
  }
  out.append(',');
  // The single image starts at (0, 0) and covers the whole screen; the zero flags after its size
  // mean no palette of its own and no interlacing.
  u16(0);
  u16(0);
  u16(w);
  u16(h);
  out.append(char(0));
  out.append(char(8));  // minimum code size

  QByteArray data;
  quint32 bits = 0;
  int nbits = 0;
  // Codes are packed from the low bit up. At most 7 bits wait between calls, so a new code makes
  // at most 16 and fits easily. The first clear code, 256, sends the byte 0 and leaves a single 1
  // bit waiting.
  auto put = [&](int code) {
    bits |= quint32(code) << nbits;
    nbits += 9;
    while (nbits >= 8) {
      data.append(char(bits & 0xff));
      bits >>= 8;
      nbits -= 8;
    }
  };
  // These two follow the 256 colour indexes, so the decoder's own entries start at 258.
  const int kClear = 256, kEnd = 257;
  int sinceClear = 0;
  put(kClear);
  for (int y = 0; y < h; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const QRgb c = line[x];
      // Keeps the top 3, 3 and 2 bits. For kDeep (31, 95, 168) these are 0, 2 and 2, giving index
      // 0 + 8 + 2 = 10, which the palette shows as (0, 72, 170).
      put(((qRed(c) >> 5) << 5) | ((qGreen(c) >> 5) << 2) | (qBlue(c) >> 6));
      // The decoder adds a table entry per code after the first; at 511 it would widen the codes.
      if (++sinceClear == 254) {
        // After 254 pixels the decoder has added 253 entries, 258 to 510. The clear code empties
        // its table before entry 511 is made, and the count starts again.
        put(kClear);
        sinceClear = 0;
      }
    }
  }
  put(kEnd);
  // The last byte is filled up with zero bits; without it the end of the end code would be lost.
  if (nbits > 0) data.append(char(bits & 0xff));
  // A block's length is one byte, so the data is cut into pieces of at most 255: 600 bytes would
  // go out as 255, 255 and 90. The zero length written after the loop ends the data.
  for (qsizetype i = 0; i < data.size(); i += 255) {
    const QByteArray block = data.mid(i, 255);
    out.append(char(block.size()));
    out.append(block);
  }
  out.append(char(0));
  out.append(';');
  QFile f(path);
  // A write that takes fewer bytes than asked counts as a failure, as does a file that cannot be
  // opened.
  return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

}  // namespace

int main(int argc, char** argv) {
  // The platform is chosen while QGuiApplication is being constructed, so this must come first;
  // with it the tool needs no display. The application object itself is needed for drawing text.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: QovImageGen OUTDIR\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(dir)) return 1;
  bool ok = true;
  auto png = [&](const QImage& img, const char* name) {
    // The save stands before "&& ok" on purpose: the other way round, one failure would skip the
    // pictures after it. As written, each is tried and a single failure still sticks.
    ok = img.save(dir + QLatin1Char('/') + QLatin1String(name), "PNG") && ok;
  };
  png(Band(382, 29, kDeep.lighter(110), kDeep), "Frame_Title.png");
  png(Product(382, 110), "Frame_Product.png");
  png(Band(382, 105, Qt::white, kPale), "Frame_LoginInfo.png");
  png(Band(382, 52, kPale, kPale.darker(106)), "Frame_Bottom.png");
  png(Band(189, 101, Qt::white, kPale.darker(104)), "PromptBox_Back.png");
  for (int hot = 0; hot < 2; ++hot) {
    // The suffix is 0 for the normal picture and 1 for the hot one, as in Btn_Login0.png and
    // Btn_Login1.png.
    const QByteArray n = QByteArray::number(hot);
    png(Glyph(30, 22, hot, DrawMinimise), "Btn_Minimized" + n + ".png");
    png(Glyph(36, 22, hot, DrawClose), "Btn_Close" + n + ".png");
    png(Button(77, 35, QStringLiteral("登 录"), hot, true), "Btn_Login" + n + ".png");
    png(Button(77, 35, QStringLiteral("取 消"), hot, true), "Btn_Cancel" + n + ".png");
    png(Glyph(16, 16, hot, DrawSetup), "Btn_Setup" + n + ".png");
  }
  png(HeaderGlyph(18, DrawPerson), "Main_PerInfo.png");
  png(HeaderGlyph(18, DrawLetter), "Main_Message.png");
  png(HeaderGlyph(18, DrawPower), "Main_Logout.png");
  png(HeaderGlyph(24, DrawHouse), "Main_Portal.png");
  png(HeaderGlyph(48, DrawShield), "UserCenter_Question.png");
  ok = FileIcon(QStringLiteral("PACK"), QColor(0xd9, 0x6b, 0x1c)).save(dir + "/QovPacks.ico", "ICO") && ok;
  // Tessaly's association of package files names the PNG twin.
  png(FileIcon(QStringLiteral("PACK"), QColor(0xd9, 0x6b, 0x1c)), "QovPacks.png");
  ok = FileIcon(QStringLiteral("RVF"), QColor(0x2b, 0x7a, 0x3d)).save(dir + "/QovRvfFile.ico", "ICO") && ok;
  // Desktop entries take PNG or SVG icons: Quillon's association names this one.
  png(FileIcon(QStringLiteral("RVF"), QColor(0x2b, 0x7a, 0x3d)), "QovRvfFile.png");
  ok = WriteGif(Product(600, 100), dir + "/Banner.gif") && ok;
  ok = WriteGif(Band(20, 100, kLight, kDeep), dir + "/BannerRight.gif") && ok;
  if (!ok) std::fprintf(stderr, "QovImageGen: a picture could not be written\n");
  // Exit codes: 0 when all pictures were written, 1 when the folder or a picture failed, 2 for
  // wrong arguments.
  return ok ? 0 : 1;
}
