/*
 * Draws one toast window and runs its life: SlideIn places and shows it, showing starts the close
 * timer, and the timer or a mouse press ends in CloseBox, which slides it down, hides it and emits
 * Closed. IsClose is the shared state that lets a second close request fall through. slide_ tracks
 * the running animation, so a new movement can stop the old one first.
 */
#include "UnitPromptBox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

#include "uDataModule.h"

QPointer<TForm_PromptBox> Form_PromptBox;

namespace {

// The build draws the background into the program's "Images"; a test run or a damaged program
// folder still gets a plain gradient rather than an empty box.
QPixmap PromptBoxBackground() {
  const QString dir =
      DataModuleMain ? DataModuleMain->AppDir : QCoreApplication::applicationDirPath() + QLatin1Char('/');
  QPixmap pic(dir + QStringLiteral("Images/PromptBox_Back.png"));
  if (!pic.isNull()) return pic;
  QPixmap fallback(kPromptBoxWidth, kPromptBoxHeight);
  QPainter p(&fallback);
  QLinearGradient g(0, 0, 0, kPromptBoxHeight);
  g.setColorAt(0, QColor(0xe3, 0xef, 0xfb));
  g.setColorAt(1, QColor(0xc4, 0xdc, 0xf4));
  p.fillRect(fallback.rect(), g);
  p.setPen(QColor(0x5a, 0x8c, 0xc8));
  // drawRect with a one-pixel pen covers one pixel more than the rectangle each way, so 188 x 100
  // gives an outline that just fits the 189 x 101 picture.
  p.drawRect(fallback.rect().adjusted(0, 0, -1, -1));
  return fallback;
}

}  // namespace

TForm_PromptBox::TForm_PromptBox(QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("Form_PromptBox"));
  setWindowTitle(kPromptBoxCaption);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(kPromptBoxWidth, kPromptBoxHeight);

  img_BackGroundImage = new QLabel(this);
  img_BackGroundImage->setObjectName(QStringLiteral("img_BackGroundImage"));
  img_BackGroundImage->setGeometry(rect());
  img_BackGroundImage->setScaledContents(true);
  img_BackGroundImage->setPixmap(PromptBoxBackground());

  lbl_Title = new QLabel(kPromptBoxCaption, this);
  lbl_Title->setObjectName(QStringLiteral("lbl_Title"));
  lbl_Title->setTextFormat(Qt::PlainText);
  lbl_Title->setGeometry(8, 6, kPromptBoxWidth - 16, 20);
  QFont bold = lbl_Title->font();
  bold.setBold(true);
  lbl_Title->setFont(bold);

  lbl_Text = new QLabel(this);
  lbl_Text->setObjectName(QStringLiteral("lbl_Text"));
  lbl_Text->setTextFormat(Qt::PlainText);
  lbl_Text->setGeometry(10, 32, 169, 59);
  lbl_Text->setAlignment(Qt::AlignCenter);
  lbl_Text->setWordWrap(true);

  // A click anywhere lands on the picture under the labels: the labels pass it through.
  lbl_Title->setAttribute(Qt::WA_TransparentForMouseEvents);
  lbl_Text->setAttribute(Qt::WA_TransparentForMouseEvents);
  img_BackGroundImage->installEventFilter(this);

  tmr_TimeOutClose = new QTimer(this);
  tmr_TimeOutClose->setObjectName(QStringLiteral("tmr_TimeOutClose"));
  tmr_TimeOutClose->setSingleShot(true);
  connect(tmr_TimeOutClose, &QTimer::timeout, this, &TForm_PromptBox::CloseBox);
}

void TForm_PromptBox::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Seconds are clamped to 0..86400 before the conversion: 86400 * 1000 = 86,400,000 ms still fits
  // an int. A negative or zero time closes the box as soon as the event loop runs the timer.
  if (!IsClose) tmr_TimeOutClose->start(int(qBound(qint64(0), TimeOutTime, qint64(86400)) * 1000));
}

bool TForm_PromptBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == img_BackGroundImage && event->type() == QEvent::MouseButtonPress) {
    CloseBox();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TForm_PromptBox::SlideIn(const QRect& rest) {
  placed_ = rest;
  // Must be false before show(), because showEvent starts the timer only for a box that is not
  // closing.
  IsClose = false;
  if (slide_) slide_->stop();
  // Starts one box height below the rest: a rest top of 939 with height 101 starts at 1040.
  move(rest.topLeft() + QPoint(0, rest.height()));
  show();
  auto* anim = new QPropertyAnimation(this, "pos", this);
  anim->setDuration(kPromptBoxSlideMs);
  anim->setStartValue(pos());
  anim->setEndValue(rest.topLeft());
  slide_ = anim;
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void TForm_PromptBox::CloseBox() {
  if (IsClose) return;
  IsClose = true;
  tmr_TimeOutClose->stop();
  if (slide_) slide_->stop();
  // A hidden box has nothing to slide, so Closed is emitted at once and no animation is made.
  if (!isVisible()) {
    emit Closed();
    return;
  }
  auto* anim = new QPropertyAnimation(this, "pos", this);
  anim->setDuration(kPromptBoxSlideMs);
  anim->setStartValue(pos());
  anim->setEndValue(pos() + QPoint(0, height()));
  connect(anim, &QPropertyAnimation::finished, this, [this] {
    hide();
    emit Closed();
  });
  slide_ = anim;
  // The animation deletes itself on stopping, and the QPointer slide_ then becomes null.
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}
