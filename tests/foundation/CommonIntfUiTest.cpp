/*
 * Follows pictures from encoded bytes to Base64 text and back to a QImage, then checks how a
 * tooltip is fitted into a small label. Qt encodes the sample pictures, and KindOf runs the
 * content detection on the decoded text to see which format was really stored. The damaged-picture
 * test counts message boxes through a global hook, which it has to remove before it ends. The
 * label test needs a QApplication to exist already.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>

#include "CommonIntf.h"
#include "CommonIntfUi.h"
#include "UnitFunctionsUi.h"

namespace {

// The result of save is not checked: a format Qt cannot write would show up as an empty array and
// fail in the calling test.
QByteArray Encoded(const QImage& img, const char* format) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format);
  return out;
}

QImage Sample() {
  QImage img(20, 12, QImage::Format_ARGB32);
  img.fill(QColor(10, 120, 200));
  return img;
}

// Returns the third output of the detection, the short extension, for example jpg for a BMP that
// was converted on storing.
QString KindOf(const QString& base64) {
  QString d, n, e;
  DetectFileTypeByBytes(QByteArray::fromBase64(base64.toLatin1()), d, n, e);
  return e;
}

TEST(Base64Pictures, PngStaysOthersBecomeJpeg) {
  // Qt writes no GIF: a 1 x 1 GIF made by hand.
  const QByteArray gif(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00"
      ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
      43);
  const struct {
    const char* name;
    QByteArray bytes;
    const char* stored;
    QSize size;
  } cases[] = {{"png", Encoded(Sample(), "PNG"), "png", QSize(20, 12)},
               {"bmp", Encoded(Sample(), "BMP"), "jpg", QSize(20, 12)},
               {"jpeg", Encoded(Sample(), "JPG"), "jpg", QSize(20, 12)},
               {"gif", gif, "jpg", QSize(1, 1)}};
  for (const auto& c : cases) {
    const QString b64 = ImageToBase64(c.bytes);
    ASSERT_FALSE(b64.isEmpty()) << c.name;
    EXPECT_EQ(KindOf(b64), QString::fromLatin1(c.stored)) << c.name;
    const QImage back = Base64ToImage(b64);
    EXPECT_EQ(back.size(), c.size) << c.name;
    // The text is wrapped with CRLF at 76 characters at most. fromBase64 skips these breaks, so
    // KindOf can decode it unchanged.
    for (const QString& line : b64.split(QStringLiteral("\r\n"))) EXPECT_LE(line.size(), 76);
  }
  EXPECT_TRUE(ImageToBase64(QByteArray("not a picture at all")).isEmpty());
  EXPECT_EQ(KindOf(ImageToBase64(Sample())), QStringLiteral("png"));
}

// Empty text is not an error: it yields the built-in 106 x 106 picture, not a null image.
TEST(Base64Pictures, EmptyTextShowsTheDefaultPicture) {
  const QImage img = Base64ToImage(QString());
  EXPECT_EQ(img.size(), QSize(106, 106));
  EXPECT_TRUE(img.hasAlphaChannel());
  EXPECT_EQ(KindOf(QString::fromLatin1(DefaultUserPicturePng().toBase64())), QStringLiteral("png"));
}

TEST(Base64Pictures, DamagedPicturesGiveNoPicture) {
  TMsgBoxCall last;
  int boxes = 0;
  // The hook holds references to last and boxes, so it must not outlive this test. Returning the
  // default answer keeps a real box from waiting for a click.
  SetMsgBoxHook([&](const TMsgBoxCall& call) {
    last = call;
    ++boxes;
    return DefaultMsgBoxAnswer(call);
  });
  const struct {
    const char* name;
    QByteArray bytes;
    bool box;
  } cases[] = {
      {"unknown kind", "hello, not a picture", false},
      {"shorter than the detection", QByteArray("\xFF\xD8", 2), false},
      {"jpeg header, garbage body", QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(64, '\x01'), true},
      {"tiff (no jpeg conversion)", QByteArray("II*\x00", 4) + QByteArray(40, '\x00'), true},
  };
  // Content that the detection does not recognise gives a null image silently. Once a header is
  // recognised, as with FF D8 FF E0 before 64 junk bytes, a failed decode also shows exactly one
  // box.
  for (const auto& c : cases) {
    boxes = 0;
    const QImage img = Base64ToImage(QString::fromLatin1(c.bytes.toBase64()));
    EXPECT_TRUE(img.isNull()) << c.name;
    EXPECT_EQ(boxes, c.box ? 1 : 0) << c.name;
    if (c.box) {
      EXPECT_EQ(last.Text, QStringLiteral("头像格式错误"));
    }
  }
  SetMsgBoxHook({});
}

TEST(Base64Pictures, ConvertLeavesShortAndJpegStreams) {
  // Ten bytes are too few to be converted, even though they begin with the BMP signature BM. A
  // JPEG must come back byte for byte, since encoding it again would lose quality.
  QByteArray tiny("BM12345678", 10);
  ConvertImageStreamToJpeg(tiny);
  EXPECT_EQ(tiny, QByteArray("BM12345678", 10));
  QByteArray jpeg = Encoded(Sample(), "JPG");
  const QByteArray before = jpeg;
  ConvertImageStreamToJpeg(jpeg);
  EXPECT_EQ(jpeg, before);
  QByteArray bmp = Encoded(Sample(), "BMP");
  ConvertImageStreamToJpeg(bmp);
  EXPECT_TRUE(bmp.startsWith("\xFF\xD8"));
}

TEST(LabelHint, BreaksIntoLinesAndEndsWithDots) {
  QLabel label;
  const QFontMetrics fm(label.font());
  const QString hint = QStringLiteral("这是一个非常非常长的资源名称，需要在小标签里分成几行显示出来才行");
  const int lineHeight = fm.boundingRect(hint).height();
  const struct { int lines; } cases[] = {{1}, {2}, {3}};
  for (const auto& c : cases) {
    // A quarter of the hint's width would need about four lines, while the height holds c.lines
    // and a half. Only whole lines count, so the text has to be cut and end in dots in all three
    // cases.
    label.resize(fm.horizontalAdvance(hint) / 4, lineHeight * c.lines + lineHeight / 2);
    label.setToolTip(hint);
    label.setText(QString());
    FitLabelHint(&label);
    const QStringList lines = label.text().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), c.lines) << c.lines;
    EXPECT_TRUE(label.text().endsWith(QStringLiteral("..."))) << label.text().toStdString();
    for (const QString& l : lines) EXPECT_LE(fm.horizontalAdvance(l), label.width()) << l.toStdString();
  }
  label.resize(fm.horizontalAdvance(hint) + 20, lineHeight * 2);
  FitLabelHint(&label);
  EXPECT_EQ(label.text(), hint);  // fits whole
  label.setToolTip(QString());
  // With no tooltip there is nothing to fit, and the existing text must stay.
  label.setText(QStringLiteral("unchanged"));
  FitLabelHint(&label);
  EXPECT_EQ(label.text(), QStringLiteral("unchanged"));
  label.resize(1, 1);  // narrower than one character: still ends
  label.setToolTip(hint);
  FitLabelHint(&label);
  EXPECT_FALSE(label.text().isEmpty());
}

}  // namespace
