#pragma once
// Pictures of the picture viewer: reading a file by its content, within a memory bound, and the
// zoom rules of the zoom box.
#include <QImage>
#include <QString>

inline constexpr double kPicMinZoom = 5;
inline constexpr double kPicMaxZoom = 2000;
// A picture whose pixels would need more than this is refused before it is decoded.
inline constexpr int kPicAllocationLimitMiB = 256;

// The picture of the file, its format decided by the content: the largest image of an icon or cursor
// file, the first frame of an animation. A null image when the file does not decode or is too large.
QImage LoadPicture(const QString& fileName);

struct TZoomText {
  double Zoom = 100;
  bool Clamped = false;  // the value was cut to 5 or 2000: the box shows it with FormatZoom
};

// The first run of digits with at most one decimal point (a second point or any other character
// ends it); no number gives 100; 2000 or more gives 2000 and 5 or less gives 5.
TZoomText ParseZoomText(const QString& text);

// "%.2f%%"
QString FormatZoom(double zoom);

// The two zoom buttons: "放大" doubles (2000 above 1000), "缩小" halves (5 below 10).
double EnlargedZoom(double zoom);
double ReducedZoom(double zoom);
