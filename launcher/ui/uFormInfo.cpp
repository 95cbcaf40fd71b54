/*
 * Builds the borderless start window, places its two captions on the first show and lets a timer
 * change the dots every half second. Stage texts are written straight into lbl_Info from outside,
 * so the window has to be shown before the first of them: the placing measures whatever text the
 * label holds then.
 */
#include "uFormInfo.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace vardel {
namespace {
const QString kDesignInfo = QStringLiteral("    提示    ");
const QString kDots[] = {QStringLiteral("    \u00b7\u00b7    "),
                         QStringLiteral("    \u00b7\u00b7\u00b7\u00b7    "),
                         QStringLiteral("    \u00b7\u00b7\u00b7\u00b7\u00b7\u00b7    ")};
}  // namespace

TFormInfo::TFormInfo(const QString& programFolder, const QString& title) {
  setObjectName(QStringLiteral("FormInfo"));
  setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
  setWindowTitle(title);
  setFixedSize(491, 300);
  // Created before the captions, so that they are stacked above the picture; if the file is
  // missing, the label just stays empty.
  imgInfo = new QLabel(this);
  imgInfo->setObjectName(QStringLiteral("imgInfo"));
  imgInfo->setGeometry(0, 0, 491, 300);
  imgInfo->setScaledContents(true);
  const QString picture = programFolder + QStringLiteral("Images/InfoBackImg.png");
  if (QFileInfo::exists(picture)) imgInfo->setPixmap(QPixmap(picture));
  for (QLabel** l : {&lbl_Info, &lbl_loading}) {
    *l = new QLabel(this);
    (*l)->setTextFormat(Qt::PlainText);
    (*l)->setStyleSheet(QStringLiteral("color: #1d3d66; background: transparent;"));
  }
  lbl_Info->setObjectName(QStringLiteral("lbl_Info"));
  lbl_Info->setText(kDesignInfo);
  lbl_loading->setObjectName(QStringLiteral("lbl_loading"));
  lbl_loading->setText(kDots[2]);
  tmr1 = new QTimer(this);
  tmr1->setInterval(500);
  connect(tmr1, &QTimer::timeout, this, [this] { tmr1Timer(); });
  tmr1->start();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TFormInfo::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (placed_) return;
  placed_ = true;
  // Placed once from the design captions; later stage texts keep this place.
  const QFontMetrics info(lbl_Info->font());
  const QFontMetrics dots(lbl_loading->font());
  const int captionWidth = info.horizontalAdvance(lbl_Info->text());
  const int left = (width() - (captionWidth + dots.horizontalAdvance(kDots[2]))) / 2;
  lbl_Info->move(left, 100);
  // Reaches to the window's right edge, which gives a stage text longer than the design caption
  // room to show.
  lbl_Info->resize(width() - left, info.height() + 4);
  lbl_loading->move(left + captionWidth + info.horizontalAdvance(QStringLiteral("     ")), 100);
  lbl_loading->resize(dots.horizontalAdvance(kDots[2]) + 8, dots.height() + 4);
}

void TFormInfo::tmr1Timer() {
  // The constructor shows six dots and dots_ starts at 0, so the ticks continue with two, four,
  // six and round again.
  lbl_loading->setText(kDots[dots_]);
  dots_ = (dots_ + 1) % 3;
}

}  // namespace vardel
