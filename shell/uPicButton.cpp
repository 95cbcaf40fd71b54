/*
 * Paints a button from two pictures, chosen by the mouse or by a forced index. Each state change
 * only calls update(); the later paintEvent asks PictureIndex() what to draw.
 */
#include "uPicButton.h"

#include <QPainter>

TPicButton::TPicButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void TPicButton::SetPictures(const QPixmap& normal, const QPixmap& hot) {
  pictures_[0] = normal;
  pictures_[1] = hot;
  update();
}

void TPicButton::SetPictureIndex(int index) {
  // A negative index hands the choice back to the mouse. Others must be 0 or 1, as paintEvent
  // indexes a two-element array with it.
  forced_ = index;
  update();
}

int TPicButton::PictureIndex() const {
  if (forced_ >= 0) return forced_;
  return hover_ ? 1 : 0;
}

QSize TPicButton::sizeHint() const {
  return pictures_[0].isNull() ? QSize(16, 16) : pictures_[0].size();
}

void TPicButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPixmap& pic = pictures_[PictureIndex()];
  if (!pic.isNull()) {
    // Drawing into rect() stretches the picture to the widget's size.
    p.drawPixmap(rect(), pic);
  } else if (!text().isEmpty()) {
    p.drawText(rect(), Qt::AlignCenter, text());
  }
}

void TPicButton::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TPicButton::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}
