#include "PicDocument.h"

#include <QImageReader>

QImage LoadPicture(const QString& fileName) {
  QImageReader reader(fileName);
  reader.setDecideFormatFromContent(true);
  reader.setAllocationLimit(kPicAllocationLimitMiB);
  reader.setAutoTransform(true);
  if (!reader.canRead()) return {};
  // The declared size is checked first: not every decoder honours the allocation limit.
  const QSize declared = reader.size();
  if (declared.isValid() &&
      qint64(declared.width()) * declared.height() * 4 > qint64(kPicAllocationLimitMiB) * 1024 * 1024)
    return {};
  // An icon or cursor file holds one image per size: the largest is shown. (The reader does not
  // always name their format, so it is recognised as several images that are not an animation.)
  if (!reader.supportsAnimation() && reader.imageCount() > 1) {
    QImage best;
    const int count = reader.imageCount();
    for (int i = 0; i < count; ++i) {
      if (i > 0 && !reader.jumpToImage(i)) break;
      QImage frame = reader.read();
      if (!frame.isNull() && qint64(frame.width()) * frame.height() > qint64(best.width()) * best.height())
        best = std::move(frame);
    }
    return best;
  }
  return reader.read();
}

TZoomText ParseZoomText(const QString& text) {
  QString number;
  bool point = false;
  for (QChar c : text) {
    if (c.isDigit() && c.unicode() < 128) {
      number += c;
    } else if (c == u'.' && !number.isEmpty() && !point) {
      number += c;
      point = true;
    } else if (!number.isEmpty()) {
      break;
    }
  }
  TZoomText result;
  bool ok = false;
  const double value = number.toDouble(&ok);
  if (!ok) return result;
  result.Zoom = value;
  if (value >= kPicMaxZoom) {
    result.Zoom = kPicMaxZoom;
    result.Clamped = true;
  } else if (value <= kPicMinZoom) {
    result.Zoom = kPicMinZoom;
    result.Clamped = true;
  }
  return result;
}

QString FormatZoom(double zoom) {
  return QString::asprintf("%.2f%%", zoom);
}

double EnlargedZoom(double zoom) {
  return zoom > 1000 ? kPicMaxZoom : zoom * 2;
}

double ReducedZoom(double zoom) {
  return zoom < 10 ? kPicMinZoom : zoom / 2;
}
