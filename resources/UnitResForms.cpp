/*
 * Draws or loads the shared pictures once and keeps them in lists that code such as FillGrid
 * indexes by fixed positions. PicSource builds the holder on first use; category pictures come
 * from FileCategoryIcon, the rest is painted here by Star and Glyph.
 */
#include "UnitResForms.h"

#include <QPainter>

#include "uDesktop.h"

QPointer<TFormPicSource> FormPicSource;
QPointer<TFormUploadTask> FormUploadTask;

namespace {

// A file category's picture at one size, from the desktop's icon theme.
QPixmap FilePicture(int index, int size) {
  return FileCategoryIcon(index).pixmap(size, size);
}

// Paints a rating as five circles of two halves each. For halves = 7 the first three get 2, the
// fourth gets 7 - 6 = 1 and a half pie, the fifth is clamped from -1 to 0 and stays an outline.
QPixmap Star(int halves) {
  QPixmap pm(80, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 5; ++i) {
    const QRectF box(i * 16 + 1, 1, 14, 14);
    p.setPen(QColor(200, 150, 0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(box);
    const int filled = qBound(0, halves - 2 * i, 2);
    if (filled == 2) p.setBrush(QColor(250, 190, 0)), p.drawEllipse(box);
    // Angles are in sixteenths of a degree, counted counter-clockwise from three o'clock: start
    // 90, span 180 gives the left half.
    if (filled == 1) p.setBrush(QColor(250, 190, 0)), p.drawPie(box, 90 * 16, 180 * 16);
  }
  return pm;
}

QPixmap Glyph(const QColor& colour, const QString& text, int size = 16) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  if (!colour.isValid()) return pm;
  p.setBrush(colour);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), 3, 3);
  QFont f = p.font();
  f.setPixelSize(size - 5);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(pm.rect(), Qt::AlignCenter, text);
  return pm;
}

}  // namespace

TFormPicSource::TFormPicSource(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FormPicSource"));
  setWindowTitle(QStringLiteral("图片资源公用"));
  for (int i = 0; i < 17; ++i) {
    iml32 << FilePicture(i, 32);
    iml48 << FilePicture(i, 48);
    iml128 << FilePicture(i, 128);
  }
  for (int i = 0; i <= 10; ++i) iml3 << Star(i);
  // A default QColor is invalid, so Glyph returns a transparent square: positions without a
  // picture still exist and the indexes stay fixed.
  const QColor none;
  for (int i = 0; i < 16; ++i) imlGrid << Glyph(none, QString());
  imlGrid[11] = Glyph(QColor(220, 60, 40), QStringLiteral("精"));
  imlGrid[13] = Glyph(QColor(40, 120, 200), QStringLiteral("览"));
  imlGrid[14] = Glyph(QColor(40, 160, 90), QStringLiteral("引"));
  imlGrid[15] = Glyph(QColor(190, 190, 190), QStringLiteral("览"));
  for (int i = 0; i < 12; ++i) imlSource << Glyph(none, QString());
  imlSource[0] = Glyph(QColor(190, 190, 190), QStringLiteral("☆"));
  imlSource[4] = Glyph(QColor(240, 170, 0), QStringLiteral("★"));
  // Copies from imlGrid, so imlGrid must be filled first.
  imlSource[2] = imlGrid[13];
  imlSource[6] = imlGrid[15];
  imlSource[10] = imlGrid[11];
  imlSource[11] = imlGrid[14];
  imlSort << Glyph(QColor(90, 90, 90), QStringLiteral("↓")) << Glyph(QColor(90, 90, 90), QStringLiteral("↑"));
  for (int i = 0; i < 3; ++i) imlMenu << Glyph(none, QString());
  imlMenu[2] = iml32[0].scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

TFormPicSource* PicSource() {
  if (!FormPicSource) FormPicSource = new TFormPicSource;
  return FormPicSource;
}
