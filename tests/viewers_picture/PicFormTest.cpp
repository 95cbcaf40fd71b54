// The picture viewer on real files made here: every format it reads, the zoom box's rules, the
// buttons at their limits, the fits, the quarter turns, the wheel, drag mode and hostile files.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImageWriter>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QtEndian>

#include <zlib.h>

#include "PicDocument.h"
#include "TPicView.h"
#include "UnitFunctionsUi.h"
#include "uPicForm.h"

namespace {

// The rule these cases pin down: the first run of digits with at most one dot is the zoom, and
// everything around it is ignored. Text with no number gives 100 and does not count as clamped.
// The limits are 5 and 2000, and a value exactly on a limit already reports Clamped, so "2000%" is
// true while "1999.99" is false. "1.5.5" reads as 1.5, which is raised to 5; "..75" reads as 75,
// not 0.75.
TEST(ParseZoomText, TakesTheFirstNumberAndClampsIt) {
  struct Case {
    const char* text;
    double zoom;
    bool clamped;
  };
  const Case cases[] = {
      {"abc", 100, false},
      {"", 100, false},
      {"3000%", 2000, true},
      {"2000%", 2000, true},
      {"1.5.5", 5, true},
      {"5", 5, true},
      {"5.01%", 5.01, false},
      {"25%", 25, false},
      {"x12.5y7", 12.5, false},
      {"150 %", 150, false},
      {"1999.99", 1999.99, false},
      {"..75", 75, false},
      {"0", 5, true},
      {"约 80% 左右", 80, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The table holds UTF-8 bytes, and the last case has Chinese text around its number, so a
    // Latin-1 conversion would change the input.
    const TZoomText z = ParseZoomText(QString::fromUtf8(c.text));
    EXPECT_DOUBLE_EQ(z.Zoom, c.zoom);
    EXPECT_EQ(z.Clamped, c.clamped);
  }
  EXPECT_EQ(FormatZoom(2000), QStringLiteral("2000.00%"));
  EXPECT_EQ(FormatZoom(5), QStringLiteral("5.00%"));
}

// Three corners get their own colour and the fourth stays white, so a turn can be told from the
// colour that arrives in a corner. The sides must be at least 2, since with a side of 1 the
// corners coincide and a later colour overwrites an earlier one.
QImage TestPicture(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setPixel(0, 0, qRgb(255, 0, 0));      // top left red
  image.setPixel(w - 1, 0, qRgb(0, 255, 0));  // top right green
  image.setPixel(0, h - 1, qRgb(0, 0, 255));  // bottom left blue
  return image;
}

// Each test gets a fresh form, a fresh directory and an empty list of message boxes. The hook
// records a box and answers it by default, so a failing open cannot halt the run waiting for a
// click.
struct PicFixture : ::testing::Test {
  QTemporaryDir dir;
  QList<TMsgBoxCall> boxes;
  TPicForm form;

  void SetUp() override {
    SetMsgBoxHook([this](const TMsgBoxCall& call) {
      boxes.append(call);
      return DefaultMsgBoxAnswer(call);
    });
    form.resize(600, 440);
    form.show();
    // The fits depend on the size of the viewport, so the tests start only once the window is
    // really on screen. A failed assertion here skips the test body.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
  // The hook holds a pointer to this fixture, so it must be gone before the fixture is destroyed.
  void TearDown() override { SetMsgBoxHook({}); }

  // The format is given to the writer explicitly and does not follow from the name, which is what
  // lets a test store PNG data under a .jpg name.
  QString Save(const QString& name, const QImage& image, const char* format) {
    const QString path = dir.filePath(name);
    QImageWriter writer(path, format);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return path;
  }
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // Setting the text alone does not commit it; the Return key does, as when a user types a zoom.
  void Type(const QString& text) {
    form.ZoomComBox->lineEdit()->setText(text);
    QTest::keyClick(form.ZoomComBox->lineEdit(), Qt::Key_Return);
  }
  // Setting the index from code does not emit textActivated, which Qt keeps for a user's choice,
  // so the signal is emitted by hand after it. A missing item ends only this helper, not the test
  // that called it.
  void Choose(const QString& item) {
    const int index = form.ZoomComBox->findText(item);
    ASSERT_GE(index, 0);
    form.ZoomComBox->setCurrentIndex(index);
    emit form.ZoomComBox->textActivated(item);
  }
};

// An icon directory whose entries are PNG images of the given sizes (type 1 icon, 2 cursor).
QByteArray IconFile(const QList<int>& sizes, quint16 type) {
  QList<QByteArray> images;
  for (int s : sizes) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    TestPicture(s, s).save(&buffer, "PNG");
    images.append(png);
  }
  QByteArray out;
  // Icon directories are little-endian: the low byte goes first, and u32 likewise writes its low
  // half first.
  auto u16 = [&](quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
  auto u32 = [&](quint32 v) { u16(v & 0xFFFF), u16(v >> 16); };
  u16(0), u16(type), u16(sizes.size());
  // Image data starts after the 6-byte header and one 16-byte entry per image, so with three sizes
  // the first image lies at 6 + 48 = 54.
  quint32 offset = 6 + 16 * sizes.size();
  for (int i = 0; i < sizes.size(); ++i) {
    out.append(char(sizes[i] & 0xFF)).append(char(sizes[i] & 0xFF)).append('\0').append('\0');
    // These 12 bytes complete the 16-byte entry begun above. The offset counts from the start of
    // the file and must be advanced by each image's size afterwards.
    u16(1), u16(32), u32(images[i].size()), u32(offset);
    offset += images[i].size();
  }
  // The images must follow in the order of the directory, because the offsets were added up in
  // that order.
  for (const auto& png : images) out += png;
  return out;
}

// Two frames of 1 x 1: red, then white.
const QByteArray kTwoFrameGif = QByteArray::fromHex(
                                    "474946383961010001008000"
                                    "00ff0000ffffff"
                                    "21f90400000000002c00000000010001000002024401003b")
                                    .replace(QByteArray::fromHex("3b"), QByteArray()) +
                                QByteArray::fromHex(
                                    "21f90400000000002c0000000001000100000202"
                                    "4c01"
                                    "003b");

TEST_F(PicFixture, EveryFormatOpensWhateverItsName) {
  const QImage picture = TestPicture(40, 30);
  struct Case {
    QString file;
    QSize size;
    QRgb topLeft;
  };
  // A topLeft of 0 means the pixel is not compared: JPEG is lossy, so its red corner does not
  // survive exactly. No real colour collides with it, as qRgb sets the alpha bits. Of several icon
  // images the largest is expected wherever it stands: 48 from {16, 48, 32}.
  const Case cases[] = {
      {Save("a.jpg", picture, "JPEG"), {40, 30}, 0},
      {Save("a.png", picture, "PNG"), {40, 30}, qRgb(255, 0, 0)},
      {Save("a.bmp", picture, "BMP"), {40, 30}, qRgb(255, 0, 0)},
      {Save("a.tif", picture, "TIFF"), {40, 30}, qRgb(255, 0, 0)},
      // A PNG stored under another extension is still read by its content.
      {Save("disguised.jpg", picture, "PNG"), {40, 30}, qRgb(255, 0, 0)},
      {Write("a.gif", kTwoFrameGif), {1, 1}, qRgb(255, 0, 0)},
      {Write("a.ico", IconFile({16, 48, 32}, 1)), {48, 48}, qRgb(255, 0, 0)},
      {Write("a.cur", IconFile({32, 16}, 2)), {32, 32}, qRgb(255, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    ASSERT_TRUE(form.InOpenPicFile(c.file, true));
    EXPECT_EQ(form.img->Picture().size(), c.size);
    if (c.topLeft) {
      // Alpha is masked off, since only the colour matters here and the readers may deliver
      // different pixel formats.
      EXPECT_EQ(form.img->Picture().pixel(0, 0) & 0xFFFFFF, c.topLeft & 0xFFFFFF);
    }
    EXPECT_EQ(form.ZoomComBox->currentText(), QStringLiteral("整页"));
  }
  EXPECT_TRUE(boxes.isEmpty());
}

quint32 Crc(const QByteArray& bytes) {
  return quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

// The length counts the data alone, while the checksum covers the type and the data. Both are
// big-endian.
QByteArray PngChunk(const char* type, const QByteArray& data) {
  QByteArray body = QByteArray(type) + data;
  QByteArray out(4, '\0');
  qToBigEndian<quint32>(quint32(data.size()), out.data());
  QByteArray crc(4, '\0');
  qToBigEndian<quint32>(Crc(body), crc.data());
  return out + body + crc;
}

TEST_F(PicFixture, HostileFilesGiveTheMessageAndAnEmptyView) {
  QByteArray header(13, '\0');
  // Width and height are the first two big-endian fields of the 13-byte header. At 4 bytes a
  // pixel, 100000 x 100000 would need 40 GB.
  qToBigEndian<quint32>(100000, header.data());
  qToBigEndian<quint32>(100000, header.data() + 4);
  header[8] = 8;  // bit depth
  header[9] = 6;  // RGBA
  const QByteArray idat = PngChunk("IDAT", QByteArray::fromHex("789c030000000001"));
  // Lengths and checksums are correct, so it is the claimed size against a few bytes of data that
  // makes this file hostile.
  const QByteArray huge =
      QByteArray::fromHex("89504e470d0a1a0a") + PngChunk("IHDR", header) + idat + PngChunk("IEND", {});
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    TestPicture(64, 64).save(&buffer, "PNG");
  }
  const QString files[] = {Write("huge.png", huge), Write("truncated.png", png.left(png.size() / 2)),
                           Write("text.jpg", "not a picture at all"), Write("empty.bmp", {}),
                           dir.filePath("missing.png")};
  // A good picture is opened first, so the first failure must also remove what was showing before.
  ASSERT_TRUE(form.InOpenPicFile(Save("ok.png", TestPicture(10, 10), "PNG"), false));
  for (const auto& file : files) {
    SCOPED_TRACE(file.toStdString());
    // Cleared for each file, so the count below proves exactly one message per failure.
    boxes.clear();
    EXPECT_FALSE(form.InOpenPicFile(file, false));
    EXPECT_FALSE(form.img->HasPicture());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("打开文件失败"));
  }
}

TEST_F(PicFixture, TheZoomBoxFitsAndParsesTypedText) {
  ASSERT_TRUE(form.InOpenPicFile(Save("wide.png", TestPicture(1200, 300), "PNG"), false));
  const QSize port = form.img->viewport()->size();
  EXPECT_NEAR(form.img->Zoom(), port.width() * 100.0 / 1200, 1e-9);  // whole picture: the width limits

  Choose(QStringLiteral("高度适中"));
  // The viewport is measured again after the choice: filling the height makes this picture far
  // wider than the form, and a horizontal scroll bar may then take some of the height.
  EXPECT_NEAR(form.img->Zoom(), form.img->viewport()->height() * 100.0 / 300, 1e-9);
  Choose(QStringLiteral("宽度适中"));
  EXPECT_NEAR(form.img->Zoom(), form.img->viewport()->width() * 100.0 / 1200, 1e-9);
  Choose(QStringLiteral("25%"));
  EXPECT_DOUBLE_EQ(form.img->Zoom(), 25);

  // Text without a number sets 100 but stays in the box as typed. Only a clamped value, as in the
  // next two cases, is written back in the two-decimal form.
  Type(QStringLiteral("abc"));
  EXPECT_DOUBLE_EQ(form.img->Zoom(), 100);
  EXPECT_EQ(form.ZoomComBox->currentText(), QStringLiteral("abc"));
  Type(QStringLiteral("3000%"));
  EXPECT_DOUBLE_EQ(form.img->Zoom(), 2000);
  EXPECT_EQ(form.ZoomComBox->currentText(), QStringLiteral("2000.00%"));
  Type(QStringLiteral("1.5.5"));
  EXPECT_DOUBLE_EQ(form.img->Zoom(), 5);
  EXPECT_EQ(form.ZoomComBox->currentText(), QStringLiteral("5.00%"));
}

TEST_F(PicFixture, TheButtonsDoubleAndHalveUpToTheirLimits) {
  ASSERT_TRUE(form.InOpenPicFile(Save("p.png", TestPicture(100, 80), "PNG"), false));
  struct Case {
    double from;
    QToolButton* button;
    double to;
    const char* shown;
  };
  // Zoomin halves and ZoomOut doubles, whatever their names suggest. The result is then held to 5
  // to 2000: 8 halves to 4 and becomes 5, 1500 doubles to 3000 and becomes 2000.
  const Case cases[] = {
      {8, form.Zoomin, 5, "5.00%"},           {10, form.Zoomin, 5, "5.00%"},
      {5, form.Zoomin, 5, "5.00%"},           {300, form.Zoomin, 150, "150.00%"},
      {1500, form.ZoomOut, 2000, "2000.00%"}, {1000, form.ZoomOut, 2000, "2000.00%"},
      {2000, form.ZoomOut, 2000, "2000.00%"}, {33, form.ZoomOut, 66, "66.00%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // Every case sets its own start, so none depends on the zoom the one before left.
    form.img->SetZoom(c.from);
    c.button->click();
    EXPECT_DOUBLE_EQ(form.img->Zoom(), c.to);
    EXPECT_EQ(form.ZoomComBox->currentText(), QString::fromLatin1(c.shown));
  }
}

TEST_F(PicFixture, QuarterTurnsTurnThePicture) {
  ASSERT_TRUE(form.InOpenPicFile(Save("r.png", TestPicture(40, 20), "PNG"), false));
  form.RightRotate->click();
  QImage turned = form.img->Picture();
  EXPECT_EQ(turned.size(), QSize(20, 40));
  // Clockwise: the bottom-left corner comes to the top left, the top left to the top right.
  EXPECT_EQ(turned.pixel(0, 0) & 0xFFFFFF, qRgb(0, 0, 255) & 0xFFFFFF);
  EXPECT_EQ(turned.pixel(19, 0) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
  // The first left turn undoes the right turn and the second goes one quarter beyond the start, so
  // the size is swapped again.
  form.LeftRotate->click();
  form.LeftRotate->click();
  turned = form.img->Picture();
  EXPECT_EQ(turned.size(), QSize(20, 40));
  // Counter-clockwise from the start: the top-right corner comes to the top left.
  EXPECT_EQ(turned.pixel(0, 0) & 0xFFFFFF, qRgb(0, 255, 0) & 0xFFFFFF);
}

TEST_F(PicFixture, TheWheelZoomsWithinTheLimits) {
  ASSERT_TRUE(form.InOpenPicFile(Save("w.png", TestPicture(200, 100), "PNG"), false));
  // A delta of 120 is one notch of a common wheel. The event goes straight to the viewport and is
  // handled before sendEvent returns, so the zoom can be checked at once.
  auto wheel = [&](int delta) {
    const QPointF at(50, 50);
    QWheelEvent event(at, form.img->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form.img->viewport(), &event);
  };
  form.img->SetZoom(100);
  wheel(-120);  // down enlarges
  // A notch multiplies or divides by 1.25, so one down and one up return to 100. Near the limits
  // the result is clamped: 1900 would become 2375 and 6 would become 4.8.
  EXPECT_DOUBLE_EQ(form.img->Zoom(), 125);
  EXPECT_EQ(form.ZoomComBox->currentText(), QStringLiteral("125.00%"));
  wheel(120);
  EXPECT_DOUBLE_EQ(form.img->Zoom(), 100);
  form.img->SetZoom(1900);
  wheel(-120);
  EXPECT_DOUBLE_EQ(form.img->Zoom(), 2000);
  EXPECT_EQ(form.ZoomComBox->currentText(), QStringLiteral("2000.00%"));
  form.img->SetZoom(6);
  wheel(120);
  EXPECT_DOUBLE_EQ(form.img->Zoom(), 5);
  EXPECT_EQ(form.ZoomComBox->currentText(), QStringLiteral("5.00%"));
}

TEST_F(PicFixture, DragModeScrollsAndResizeFitsOrCentres) {
  ASSERT_TRUE(form.InOpenPicFile(Save("d.png", TestPicture(800, 800), "PNG"), false));
  // At 400% the 800-pixel picture measures 3200 each way, far more than the form, so both
  // directions have room to scroll.
  form.img->SetZoom(400);
  QWidget* port = form.img->viewport();
  const int startX = form.img->horizontalScrollBar()->value();
  const int startY = form.img->verticalScrollBar()->value();
  // Without drag mode a drag moves nothing.
  QTest::mousePress(port, Qt::LeftButton, {}, QPoint(200, 200));
  QTest::mouseMove(port, QPoint(150, 170));
  QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(150, 170));
  EXPECT_EQ(form.img->horizontalScrollBar()->value(), startX);

  form.MovePic->click();
  EXPECT_TRUE(form.MovePicAct->isChecked());
  EXPECT_EQ(port->cursor().shape(), Qt::OpenHandCursor);
  QTest::mousePress(port, Qt::LeftButton, {}, QPoint(200, 200));
  QTest::mouseMove(port, QPoint(150, 170));
  QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(150, 170));
  // The picture follows the pointer: 50 to the left and 30 up moves the bars forward by 50 and 30.
  EXPECT_EQ(form.img->horizontalScrollBar()->value(), startX + 50);
  EXPECT_EQ(form.img->verticalScrollBar()->value(), startY + 30);
  form.MovePic->click();
  EXPECT_FALSE(form.MovePicAct->isChecked());
  EXPECT_EQ(port->cursor().shape(), Qt::ArrowCursor);

  // Scroll bars showing: a resize fits the picture and the box names the fit, "整页", at whatever
  // zoom the fit took.
  const double before = form.img->Zoom();
  form.resize(620, 460);
  // Pending layout and resize events must be handled before the new fit can be read.
  QApplication::processEvents();
  EXPECT_FALSE(form.img->ShowsScrollBars());
  EXPECT_NE(form.img->Zoom(), before);
  EXPECT_EQ(form.ZoomComBox->currentText(), QStringLiteral("整页"));
  // No scroll bars: the picture stays centred and the box shows "整页".
  form.resize(700, 520);
  QApplication::processEvents();
  EXPECT_FALSE(form.img->ShowsScrollBars());
  EXPECT_EQ(form.ZoomComBox->currentText(), QStringLiteral("整页"));
  const QRectF placed = form.img->PictureRect();
  // Rounding to whole pixels may shift the centre, hence the tolerance of 1.
  EXPECT_NEAR(placed.center().x(), port->width() / 2.0, 1);
  EXPECT_NEAR(placed.center().y(), port->height() / 2.0, 1);
}

}  // namespace
