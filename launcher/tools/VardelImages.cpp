// Draws the launcher's two pictures into the program folder's "Images": the start window's
// background and the update dialog's logo band.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace {

// Paints a vertical gradient with two translucent ellipses and a centred title, which main does
// twice at different sizes, saving each picture as PNG into the folder given as its argument.
QImage Band(int w, int h, const QString& title, int titleSize) {
  QImage image(w, h, QImage::Format_ARGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, QColor(0xe8, 0xf1, 0xfb));
  g.setColorAt(1, QColor(0xb9, 0xd3, 0xf0));
  p.fillRect(image.rect(), g);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 90));
  // Centres and radii follow the picture's size; what reaches past the edge is cut off.
  p.drawEllipse(QPointF(w * 0.85, h * 0.15), w * 0.35, w * 0.35);
  p.setBrush(QColor(0x2a, 0x6f, 0xc0, 60));
  p.drawEllipse(QPointF(w * 0.1, h * 1.05), w * 0.3, h * 0.45);
  QFont font;
  font.setPixelSize(titleSize);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(0x1d, 0x3d, 0x66));
  // At height 300 and title size 34 the box starts at 37 and is 68 high.
  p.drawText(QRect(0, h / 8, w, titleSize * 2), Qt::AlignCenter, title);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt needs the application object before text can be drawn.
  QGuiApplication app(argc, argv);
  if (argc < 2) return 2;
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) return 1;
  const bool a =
      Band(491, 300, QStringLiteral("Orvanta"), 34).save(folder + QStringLiteral("/InfoBackImg.png"));
  // The second picture is tried even if the first failed; either failure gives exit code 1.
  const bool b = Band(376, 110, QStringLiteral("Orvanta 升级"), 26)
                     .save(folder + QStringLiteral("/Frame_Product_Launcher.png"));
  return a && b ? 0 : 1;
}
