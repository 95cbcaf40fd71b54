/*
 * Converts user pictures between file bytes, QImage and Base64 text, and cuts a label's hint to
 * its size. On the way to text, the picture's kind is detected from its bytes, PNG is kept and
 * other kinds go through the JPEG conversion before being encoded; the way back runs the same
 * detection and conversion before decoding.
 */
#include "CommonIntfUi.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "CommonIntf.h"
#include "UnitFunctionsUi.h"
#include "uShowText.h"

namespace {

QImage Decode(const QByteArray& bytes, const char* format) {
  QImage image;
  image.loadFromData(bytes, format);
  return image;
}

QByteArray Encode(const QImage& image, const char* format) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  if (!image.save(&buf, format)) return QByteArray();
  return out;
}

QString Base64Lines(const QByteArray& bytes) {
  const QByteArray b64 = bytes.toBase64();
  QByteArray out;
  // Each 76 characters can bring a two-byte break, which is one extra byte per 38.
  out.reserve(b64.size() + b64.size() / 38 + 2);
  // The break goes before every line but the first, so none ends the text: 100 bytes give 136
  // characters, split as 76 and 60.
  for (qsizetype i = 0; i < b64.size(); i += 76) {
    if (i > 0) out += "\r\n";
    out += b64.mid(i, 76);
  }
  return QString::fromLatin1(out);
}

}  // namespace

void ConvertImageStreamToJpeg(QByteArray& stream) {
  // This also guards the three reads below, which need at least three bytes.
  if (stream.size() <= 10) return;
  const auto b0 = static_cast<unsigned char>(stream[0]);
  const auto b1 = static_cast<unsigned char>(stream[1]);
  const auto b2 = static_cast<unsigned char>(stream[2]);
  if (b0 == 0xFF && b1 == 0xD8) return;
  const char* format = nullptr;
  if (b0 == 0x42 && b1 == 0x4D)
    format = "BMP";
  else if (b0 == 0x89 && b1 == 0x50)
    format = "PNG";
  else if (b0 == 0x47 && b1 == 0x49 && b2 == 0x46)
    format = "GIF";
  else if (b0 == 0x00 && b1 == 0x00 && b2 == 0x01)
    format = "ICO";
  // Placeable metafiles (D7 CD) have no reader here; they stay as they are, like any other kind.
  if (!format) return;
  const QImage picture = Decode(stream, format);
  // A picture that cannot be decoded leaves the caller's bytes untouched, as does a failed
  // encoding below.
  if (picture.isNull()) return;
  // Transparent areas become white, as on the bitmap the picture is drawn onto.
  QImage canvas(picture.size(), QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    // The inner block ends the painter before the canvas is encoded.
    QPainter p(&canvas);
    p.drawImage(0, 0, picture);
  }
  const QByteArray jpeg = Encode(canvas, "JPG");
  if (!jpeg.isEmpty()) stream = jpeg;
}

QString ImageToBase64(const QByteArray& picture) {
  QString description, name, extension;
  if (!DetectFileTypeByBytes(picture, description, name, extension)) return QString();
  QByteArray bytes = picture;
  if (extension != QLatin1String("png")) ConvertImageStreamToJpeg(bytes);
  return Base64Lines(bytes);
}

QString ImageToBase64(const QImage& image) {
  if (image.isNull()) return QString();
  // As PNG the bytes skip the JPEG conversion, so transparency survives.
  return ImageToBase64(Encode(image, "PNG"));
}

QImage Base64ToImage(const QString& text) {
  // Text of nothing but white space counts as empty. The line breaks that Base64Lines inserts need
  // no removal, because fromBase64 skips characters outside its alphabet.
  QByteArray bytes =
      text.trimmed().isEmpty() ? DefaultUserPicturePng() : QByteArray::fromBase64(text.toLatin1());
  QString description, name, extension;
  if (!DetectFileTypeByBytes(bytes, description, name, extension)) return QImage();
  if (extension == QLatin1String("png")) return Decode(bytes, "PNG");
  ConvertImageStreamToJpeg(bytes);
  const QImage image = Decode(bytes, "JPG");
  if (image.isNull()) MsgInfo(QStringLiteral("头像格式错误"));
  return image;
}

QByteArray DefaultUserPicturePng() {
  // Drawn and encoded once, on the first call; later calls share the same bytes.
  static const QByteArray png = [] {
    // A grey head-and-shoulders figure on a light round field, transparent outside.
    QImage img(106, 106, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE4, 0xE8, 0xEE));
    p.drawEllipse(1, 1, 104, 104);
    QPainterPath clip;
    clip.addEllipse(1, 1, 104, 104);
    // The shoulders' ellipse reaches down to y = 134, past the 106-pixel image, so the clip trims
    // it to the round field.
    p.setClipPath(clip);
    p.setBrush(QColor(0xA8, 0xB0, 0xBC));
    p.drawEllipse(33, 18, 40, 40);
    p.drawEllipse(13, 64, 80, 70);
    // The painter is still in scope here, so it must be ended explicitly before the image is
    // encoded.
    p.end();
    return Encode(img, "PNG");
  }();
  return png;
}

void FitLabelHint(QLabel* label) {
  if (!label || PlainToolTip(label).isEmpty()) return;
  const QFontMetrics fm(label->font(), label);
  const int W = label->width();
  const int C = fm.horizontalAdvance(QStringLiteral("一"));
  // Starts from the tool tip, not the label's current text, which an earlier call may already have
  // shortened.
  const QString hint = PlainToolTip(label);
  const int H = std::max(1, fm.boundingRect(hint).height());
  const int lines = std::max(1, label->height() / H);
  // Leaves room for one full-width character: with W = 100 and C = 12 the cut is 87. A line is
  // under 87 before its last character, so a character of up to 12 keeps it below 100.
  const int cut = W - C - 1;
  static const QString dots = QStringLiteral("...");

  QString caption;
  QString rest = hint;
  int n = 0;
  for (;;) {
    // A remainder that fits whole is taken as it is, with no dots, whichever line it falls on.
    if (fm.horizontalAdvance(rest) <= W) {
      caption += rest;
      break;
    }
    ++n;
    QString line;
    bool brokeLine = false;
    bool finished = false;
    for (qsizetype i = 0; i < rest.size(); ++i) {
      // A line always takes at least one character, so a label narrower than one character ends.
      if (!line.isEmpty()) {
        if (n < lines && fm.horizontalAdvance(line) >= cut) {
          caption += line + QLatin1Char('\n');
          // Character i was not added to the line, so it opens the next one. At least one
          // character has been taken, so the remainder shrinks every round.
          rest = rest.mid(i);
          brokeLine = true;
          break;
        }
        // On the last line the dots are measured too, so they fit within the label along with the
        // text.
        if (n >= lines && fm.horizontalAdvance(line + dots) >= cut) {
          caption += line + dots;
          finished = true;
          break;
        }
      }
      line += rest.at(i);
    }
    if (finished) break;
    if (!brokeLine) {
      // The characters ran out before the cut width: the remainder is the last line.
      caption += rest;
      break;
    }
  }
  SetPlainText(label, caption);
}

void PreviewPageChanged(QTabWidget* pages) {
  Q_UNUSED(pages);
}
