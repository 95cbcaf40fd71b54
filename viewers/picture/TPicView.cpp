/*
 * Shows one picture in a scroll area, scaled by a zoom percentage, with drag scrolling, wheel zoom
 * and a round loupe at the mouse. The picture, the zoom, the viewport size and the scroll bar
 * values together fix where the picture lies: PictureRect derives its place from them and
 * paintEvent draws from that. A change of picture, zoom or viewport size therefore has to be
 * followed by UpdateRanges. The fits and the wheel go through SetZoom, which holds the limits.
 */
#include "TPicView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

#include "PicDocument.h"

namespace {
// Diameter in viewport pixels, the same at every zoom.
constexpr int kLoupeSize = 160;
// Multiplies the current zoom, so at 150% the loupe shows the picture at 300%.
constexpr double kLoupeFactor = 2.0;
}  // namespace

TPicView::TPicView(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("img"));
  setFrameShape(QFrame::NoFrame);
  // Without tracking, moves arrive only while a button is held, and the loupe and MouseMoved need
  // them at other times too.
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(true);
  viewport()->setBackgroundRole(QPalette::Dark);
}

// The zoom goes back to 100, so a caller that wants a fit must ask for it afterwards.
void TPicView::SetPicture(const QImage& picture) {
  FPicture = picture;
  FZoom = 100;
  UpdateRanges();
  viewport()->update();
}

void TPicView::Clear() {
  SetPicture(QImage());
}

QSizeF TPicView::ScaledSize() const {
  return QSizeF(FPicture.size()) * (FZoom / 100.0);
}

// Each maximum is the part of the scaled picture that does not fit: 1000 pixels at 150% in a 600
// pixel viewport give 1500 - 600 = 900. A picture that fits gives 0.
void TPicView::UpdateRanges() {
  const QSizeF scaled = ScaledSize();
  const QSize port = viewport()->size();
  // Rounded, not ceiled: a fit computed in floating point must not leave a one-pixel scroll range.
  horizontalScrollBar()->setRange(0, qMax(0, int(std::floor(scaled.width() + 0.5)) - port.width()));
  verticalScrollBar()->setRange(0, qMax(0, int(std::floor(scaled.height() + 0.5)) - port.height()));
  horizontalScrollBar()->setPageStep(port.width());
  verticalScrollBar()->setPageStep(port.height());
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
}

void TPicView::SetZoom(double zoom) {
  zoom = qBound(kPicMinZoom, zoom, kPicMaxZoom);
  const QSize port = viewport()->size();
  const QSizeF before = ScaledSize();
  // The picture point at the centre of the view, as a fraction of the picture.
  const double fx =
      before.width() > 0 ? (horizontalScrollBar()->value() + port.width() / 2.0) / before.width() : 0.5;
  const double fy =
      before.height() > 0 ? (verticalScrollBar()->value() + port.height() / 2.0) / before.height() : 0.5;
  // The fractions above must be taken with the old zoom and the old bar values, because
  // UpdateRanges may cut those values to the new range.
  FZoom = zoom;
  UpdateRanges();
  const QSizeF after = ScaledSize();
  // setValue clamps to the range, so the new ranges have to be in place by now. Example: width
  // 1000 at 100%, port 400, bar at 300 gives fx = 500 / 1000 = 0.5; at 200% the bar goes to 0.5 *
  // 2000 - 200 = 800.
  horizontalScrollBar()->setValue(int(fx * after.width() - port.width() / 2.0));
  verticalScrollBar()->setValue(int(fy * after.height() - port.height() / 2.0));
  viewport()->update();
}

void TPicView::FitWhole() {
  if (!HasPicture()) return;
  const QSize port = viewport()->size();
  // The smaller ratio lets both sides fit: 1600x900 in 800x600 gives 50 and 66.7, so 50. SetZoom
  // still applies its limits, so a picture that would need 4% is shown at 5% and keeps a scroll
  // range.
  SetZoom(qMin(port.width() * 100.0 / FPicture.width(), port.height() * 100.0 / FPicture.height()));
}

void TPicView::FitWidth() {
  if (!HasPicture()) return;
  SetZoom(viewport()->width() * 100.0 / FPicture.width());
}

void TPicView::FitHeight() {
  if (!HasPicture()) return;
  SetZoom(viewport()->height() * 100.0 / FPicture.height());
}

void TPicView::Rotate(int quarterTurns) {
  if (!HasPicture() || quarterTurns % 4 == 0) return;
  // The turned image replaces the stored one, and an odd number of turns swaps width and height,
  // so the ranges are computed again. The zoom is kept.
  FPicture = FPicture.transformed(QTransform().rotate(90.0 * quarterTurns));
  UpdateRanges();
  viewport()->update();
}

void TPicView::SetMouseScrolling(bool on) {
  FMouseScrolling = on;
  viewport()->setCursor(on ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void TPicView::SetMagnifier(bool on) {
  FMagnifier = on;
  viewport()->update();
}

bool TPicView::ShowsScrollBars() const {
  return horizontalScrollBar()->maximum() > 0 || verticalScrollBar()->maximum() > 0;
}

QRectF TPicView::PictureRect() const {
  const QSizeF scaled = ScaledSize();
  const QSize port = viewport()->size();
  // A picture smaller than the view is centred in it.
  const double x =
      scaled.width() < port.width() ? (port.width() - scaled.width()) / 2 : -horizontalScrollBar()->value();
  const double y =
      scaled.height() < port.height() ? (port.height() - scaled.height()) / 2 : -verticalScrollBar()->value();
  return QRectF(QPointF(x, y), scaled);
}

void TPicView::paintEvent(QPaintEvent*) {
  if (!HasPicture()) return;
  QPainter painter(viewport());
  const QRectF target = PictureRect();
  const QRectF visible = target.intersected(QRectF(viewport()->rect()));
  if (visible.isEmpty()) return;
  // Only the visible part of the picture is scaled, whatever the zoom.
  const double scale = FZoom / 100.0;
  // Maps the visible rectangle back to picture pixels. At 200% with target.left() at -300 and a
  // 400 pixel wide viewport, the source starts at 150 and is 200 wide.
  const QRectF source((visible.left() - target.left()) / scale, (visible.top() - target.top()) / scale,
                      visible.width() / scale, visible.height() / scale);
  // Smoothing applies only when shrinking; enlarged pixels keep their hard edges.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, FZoom < 100);
  painter.drawImage(visible, FPicture, source);
  if (FMagnifier && target.contains(FMousePos)) {
    const QRectF loupe(FMousePos.x() - kLoupeSize / 2.0, FMousePos.y() - kLoupeSize / 2.0, kLoupeSize,
                       kLoupeSize);
    const double loupeScale = scale * kLoupeFactor;
    // The picture point under the mouse. The loupe's source is centred on it and spans kLoupeSize
    // / loupeScale picture pixels, which is 80 at 100%.
    const QPointF centre((FMousePos.x() - target.left()) / scale, (FMousePos.y() - target.top()) / scale);
    const QRectF loupeSource(centre.x() - kLoupeSize / 2.0 / loupeScale,
                             centre.y() - kLoupeSize / 2.0 / loupeScale, kLoupeSize / loupeScale,
                             kLoupeSize / loupeScale);
    painter.save();
    QPainterPath clip;
    clip.addEllipse(loupe);
    painter.setClipPath(clip);
    // Stays visible where the loupe reaches past the edge of the picture.
    painter.fillRect(loupe, palette().dark());
    painter.drawImage(loupe, FPicture, loupeSource);
    // Drops the round clip before the outline is drawn, as it would cut off the outer half of the
    // pen.
    painter.restore();
    painter.setPen(QPen(Qt::black, 2));
    painter.drawEllipse(loupe);
  }
}

void TPicView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateRanges();
}

// The position lives in the bars and is read again when painting, so a repaint is enough and the
// deltas are not needed.
void TPicView::scrollContentsBy(int, int) {
  viewport()->update();
}

void TPicView::mousePressEvent(QMouseEvent* event) {
  if (FMouseScrolling && event->button() == Qt::LeftButton) {
    FDragging = true;
    FDragFrom = event->position().toPoint();
    viewport()->setCursor(Qt::ClosedHandCursor);
  }
}

void TPicView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (FDragging) {
    const QPoint delta = pos - FDragFrom;
    // The start point moves along with the mouse, so each delta covers just the step since the
    // last event. It is subtracted below: a drag of 10 to the right lowers the bar by 10 and the
    // picture follows the hand.
    FDragFrom = pos;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
  }
  FMousePos = pos;
  if (FMagnifier) viewport()->update();
  emit MouseMoved();
}

void TPicView::mouseReleaseEvent(QMouseEvent* event) {
  // Tests FDragging and not the mode, so a drag still ends if the mode was switched off meanwhile.
  if (event->button() == Qt::LeftButton && FDragging) {
    FDragging = false;
    viewport()->setCursor(FMouseScrolling ? Qt::OpenHandCursor : Qt::ArrowCursor);
  }
}

void TPicView::wheelEvent(QWheelEvent* event) {
  if (!HasPicture()) return;
  // One wheel notch is 120. The division drops the remainder, and smaller deltas are not summed up
  // over events. One notch down takes 100 to 125, one notch up takes it to 80.
  const int steps = event->angleDelta().y() / 120;
  if (steps == 0) return;
  // Turning the wheel towards the user (down) enlarges.
  SetZoom(FZoom * std::pow(kWheelStep, -steps));
  event->accept();
  // Sends the zoom after clamping, not the one asked for.
  emit WheelZoomed(FZoom);
}

bool TPicView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Leave) {
    FMousePos = QPoint(-1, -1);
    if (FMagnifier) viewport()->update();
    emit MouseLeft();
  }
  return QAbstractScrollArea::viewportEvent(event);
}
