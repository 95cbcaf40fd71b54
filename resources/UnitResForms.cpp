#include "UnitResForms.h"

#include <QPainter>
#include <QPainterPath>

QPointer<TFormPicSource> FormPicSource;
QPointer<TFormUploadTask> FormUploadTask;

namespace {

// The file categories' colours and marks, drawn in one style at every size.
struct TMark {
  QColor colour;
  const char* text;
};
// By GetFileCategory: 1 Flash, 2 Word, 3 audio, 4 video, 5 PDF, 6 PowerPoint, 7 Excel, 8 text,
// 9 pictures, 10 archives, 11 web pages, 12 programs, 13 anything else (and several items),
// 16 lesson documents; 14 and 15 are not given out.
const TMark kCategories[17] = {
    {QColor(231, 182, 64), ""},     {QColor(230, 120, 30), "SWF"}, {QColor(52, 101, 164), "W"},
    {QColor(150, 60, 160), "♪"},    {QColor(170, 40, 110), "▶"},   {QColor(200, 40, 40), "PDF"},
    {QColor(204, 85, 0), "P"},      {QColor(46, 139, 87), "X"},    {QColor(120, 120, 120), "TXT"},
    {QColor(0, 150, 170), "IMG"},   {QColor(110, 80, 50), "ZIP"},  {QColor(60, 120, 60), "HTM"},
    {QColor(80, 80, 80), "EXE"},    {QColor(140, 140, 140), "…"},  {QColor(100, 140, 60), "FILE"},
    {QColor(100, 140, 60), "FILE"}, {QColor(90, 90, 160), "RVF"}};

QPixmap FilePicture(int index, int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const TMark& m = kCategories[index];
  const qreal u = size / 32.0;
  if (index == 0) {
    QPainterPath folder;
    folder.addRoundedRect(QRectF(2 * u, 9 * u, 28 * u, 19 * u), 2 * u, 2 * u);
    folder.addRoundedRect(QRectF(2 * u, 5 * u, 12 * u, 6 * u), 2 * u, 2 * u);
    p.fillPath(folder.simplified(), m.colour);
    return pm;
  }
  QPainterPath page;
  page.moveTo(6 * u, 2 * u);
  page.lineTo(21 * u, 2 * u);
  page.lineTo(27 * u, 8 * u);
  page.lineTo(27 * u, 30 * u);
  page.lineTo(6 * u, 30 * u);
  page.closeSubpath();
  p.fillPath(page, Qt::white);
  p.setPen(QPen(QColor(150, 150, 150), qMax(1.0, u)));
  p.drawPath(page);
  p.fillRect(QRectF(3 * u, 14 * u, 26 * u, 10 * u), m.colour);
  QFont f = p.font();
  f.setPixelSize(qMax(6, int(7 * u)));
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(3 * u, 14 * u, 26 * u, 10 * u), Qt::AlignCenter, QString::fromUtf8(m.text));
  return pm;
}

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
  const QColor none;
  for (int i = 0; i < 16; ++i) imlGrid << Glyph(none, QString());
  imlGrid[11] = Glyph(QColor(220, 60, 40), QStringLiteral("精"));
  imlGrid[13] = Glyph(QColor(40, 120, 200), QStringLiteral("览"));
  imlGrid[14] = Glyph(QColor(40, 160, 90), QStringLiteral("引"));
  imlGrid[15] = Glyph(QColor(190, 190, 190), QStringLiteral("览"));
  for (int i = 0; i < 12; ++i) imlSource << Glyph(none, QString());
  imlSource[0] = Glyph(QColor(190, 190, 190), QStringLiteral("☆"));
  imlSource[4] = Glyph(QColor(240, 170, 0), QStringLiteral("★"));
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
