#pragma once
// Display units of the rulers and dialogs, and what they mean for the document and the page.
#include <QPageLayout>
#include <QStringList>

#include "RvfModel.h"

enum class TRvUnit { Inch = 0, Cm, Mm, Picas, Pixels, Points };

// The texts of the units box, in the order of TRvUnit.
inline QStringList RvUnitNames() {
  return {QStringLiteral("inch"),  QStringLiteral("cm"),     QStringLiteral("mm"),
          QStringLiteral("picas"), QStringLiteral("pixels"), QStringLiteral("points")};
}
// Page margins are kept in millimetres for metric units and pixels, in inches otherwise.
inline bool RvMarginsInMm(TRvUnit u) {
  return u == TRvUnit::Cm || u == TRvUnit::Mm || u == TRvUnit::Pixels;
}
// The document counts in pixels when the display unit is pixels, in twips otherwise.
inline rvf::Units RvDocUnits(TRvUnit u) {
  return u == TRvUnit::Pixels ? rvf::uPixels : rvf::uTwips;
}
// Screen pixels (96 per inch) per display unit.
inline double RvPixelsPerUnit(TRvUnit u) {
  switch (u) {
    case TRvUnit::Inch:
      return 96.0;
    case TRvUnit::Cm:
      return 96.0 / 2.54;
    case TRvUnit::Mm:
      return 96.0 / 25.4;
    case TRvUnit::Picas:
      return 16.0;
    case TRvUnit::Pixels:
      return 1.0;
    case TRvUnit::Points:
      return 96.0 / 72.0;
  }
  return 1.0;
}

// Converts the stored page margins (millimetres, or hundredths of an inch) to another unit system.
rvf::Layout RvConvertMargins(const rvf::Layout& l, bool toMm);
QPageLayout RvPageLayout(const rvf::Layout& l);
