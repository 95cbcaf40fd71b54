/*
 * Paints a measuring scale aligned with an editor's text column and turns mouse drags on its
 * markers into paragraph margins. Origin and Right translate the text edges into ruler
 * coordinates, and painting, hit testing and dragging share them, so that a marker is grabbed
 * where it is drawn. A press stores the grabbed marker in drag_, moves edit the paragraph format
 * through the document, and the release clears drag_. Cursor moves and horizontal scrolling in the
 * editor trigger a repaint.
 */
#include "TRvRuler.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include "TRvEditor.h"

TRvRuler::TRvRuler(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("RVRuler1"));
  setFixedHeight(22);
}

void TRvRuler::SetEditor(TRvEditor* e) {
  if (editor_) disconnect(editor_, nullptr, this, nullptr);
  editor_ = e;
  if (e) {
    connect(e, &QTextEdit::cursorPositionChanged, this, qOverload<>(&QWidget::update));
    connect(e->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
  }
  update();
}

void TRvRuler::SetUnit(TRvUnit u) {
  unit_ = u;
  update();
}

double TRvRuler::Origin() const {
  if (!editor_) return 0;
  // The ruler is no ancestor of the editor: both map through their common window.
  QWidget* top = window();
  if (editor_->window() != top) return 0;
  const QPoint vp = editor_->viewport()->mapTo(top, QPoint(0, 0)) - mapTo(top, QPoint(0, 0));
  // Scrolling right moves the text left, so the scroll value is subtracted: a viewport 30 pixels
  // right of the ruler's edge, a margin of 4 and a scroll of 10 put the origin at 24.
  return vp.x() + editor_->document()->documentMargin() - editor_->horizontalScrollBar()->value();
}

double TRvRuler::Right() const {
  if (!editor_) return width();
  return Origin() + editor_->viewport()->width() - 2 * editor_->document()->documentMargin();
}

void TRvRuler::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  const double o = Origin(), r = Right();
  p.fillRect(QRectF(o, 3, r - o, height() - 6), palette().color(QPalette::Base));
  p.setPen(palette().color(QPalette::ButtonText));
  const double step = RvPixelsPerUnit(unit_);
  const int minor = unit_ == TRvUnit::Pixels ? 10 : unit_ == TRvUnit::Points ? 12 : 1;
  // Distance between ticks: five units for millimetres, a quarter of a unit for inches, 12 for
  // points, 10 for pixels.
  const double px = step * (unit_ == TRvUnit::Mm ? 5 : minor) / (unit_ == TRvUnit::Inch ? 4 : 1);
  QFont f = font();
  f.setPointSize(7);
  p.setFont(f);
  int n = 0;
  for (double x = o; x <= r; x += px, ++n) {
    const bool major = unit_ == TRvUnit::Inch ? n % 4 == 0 : unit_ == TRvUnit::Mm ? n % 2 == 0 : true;
    p.drawLine(QPointF(x, height() - 4), QPointF(x, height() - (major ? 9 : 6)));
    if (major && n > 0 && x + 12 < r) p.drawText(QPointF(x - 3, 11), QString::number(qRound((x - o) / step)));
  }
  if (!editor_) return;
  const QTextBlockFormat bf = editor_->textCursor().blockFormat();
  auto marker = [&](double x, bool top) {
    QPolygonF tri;
    if (top)
      tri << QPointF(x - 4, 3) << QPointF(x + 4, 3) << QPointF(x, 8);
    else
      tri << QPointF(x - 4, height() - 1) << QPointF(x + 4, height() - 1) << QPointF(x, height() - 6);
    p.setBrush(palette().color(QPalette::Mid));
    p.drawPolygon(tri);
  };
  marker(o + bf.leftMargin(), false);
  marker(o + bf.leftMargin() + bf.textIndent(), true);
  marker(r - bf.rightMargin(), false);
}

void TRvRuler::mousePressEvent(QMouseEvent* e) {
  if (!editor_ || editor_->IsReadOnlyMode()) return;
  const QTextBlockFormat bf = editor_->textCursor().blockFormat();
  const double x = e->position().x(), o = Origin();
  const bool top = e->position().y() < height() / 2.0;
  // When both indents coincide, the upper half takes the first-line marker and the lower half the
  // left one.
  if (top && qAbs(x - (o + bf.leftMargin() + bf.textIndent())) < 6)
    drag_ = 2;
  else if (qAbs(x - (o + bf.leftMargin())) < 6)
    drag_ = 1;
  else if (qAbs(x - (Right() - bf.rightMargin())) < 6)
    drag_ = 3;
}

void TRvRuler::mouseMoveEvent(QMouseEvent* e) {
  if (!drag_ || !editor_) return;
  const double x = e->position().x(), o = Origin(), r = Right();
  QTextCursor c = editor_->textCursor();
  editor_->RvDocument()->ChangeBlockFormat(c, [&](QTextBlockFormat& f) {
    if (drag_ == 1) f.setLeftMargin(qBound(0.0, x - o, r - o - 20));
    // The indent counts from the left margin: with a margin of 40 and the pointer 10 from the
    // origin it becomes -30, and it cannot go past the origin.
    if (drag_ == 2) f.setTextIndent(qBound(-f.leftMargin(), x - o - f.leftMargin(), r - o));
    if (drag_ == 3) f.setRightMargin(qBound(0.0, r - x, r - o - 20));
  });
  update();
}

void TRvRuler::mouseReleaseEvent(QMouseEvent*) {
  drag_ = 0;
}
