/*
 * Paints a grid of cells, highlights the block from the top left to the pointer, and reports its
 * size when the mouse button is released.
 */
#include "TRvTableSizeGrid.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kCell = 18;
constexpr int kCaption = 18;
}  // namespace

TRvTableSizeGrid::TRvTableSizeGrid(QWidget* parent, int maxRows, int maxCols)
    : QWidget(parent), maxRows_(maxRows), maxCols_(maxCols) {
  setObjectName(QStringLiteral("TableSizeGrid"));
  setMouseTracking(true);
}

QSize TRvTableSizeGrid::sizeHint() const {
  return {maxCols_ * kCell + 2, maxRows_ * kCell + kCaption + 2};
}

void TRvTableSizeGrid::SetHover(int rows, int cols) {
  // Clamped, so a pointer outside the grid still gives a size between 1 by 1 and the maximum.
  rows_ = qBound(1, rows, maxRows_);
  cols_ = qBound(1, cols, maxCols_);
  update();
}

void TRvTableSizeGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  for (int r = 0; r < maxRows_; ++r)
    for (int c = 0; c < maxCols_; ++c) {
      const QRect cell(1 + c * kCell, 1 + r * kCell, kCell - 2, kCell - 2);
      p.fillRect(cell, r < rows_ && c < cols_ ? palette().color(QPalette::Highlight)
                                              : palette().color(QPalette::Button));
      p.setPen(palette().color(QPalette::Mid));
      p.drawRect(cell);
    }
  p.setPen(palette().color(QPalette::Text));
  p.drawText(QRect(0, maxRows_ * kCell, width(), kCaption), Qt::AlignCenter,
             QStringLiteral("%1 × %2").arg(rows_).arg(cols_));
}

void TRvTableSizeGrid::mouseMoveEvent(QMouseEvent* e) {
  // Pixels to counts: at x 40, y 20 the divisions give 2 and 1, so 3 columns and 2 rows.
  SetHover(int(e->position().y()) / kCell + 1, int(e->position().x()) / kCell + 1);
}

void TRvTableSizeGrid::mouseReleaseEvent(QMouseEvent* e) {
  // Takes the release position first, so the size sent matches it.
  mouseMoveEvent(e);
  emit SizeChosen(rows_, cols_);
}
