/*
 * Draws a strip of five stars and runs the small dialog in which a teacher rates a package. Mouse
 * moves over the strip reach the dialog through an event filter, which turns the position into a
 * level and redraws label and stars. Pressing OK sends the level for PackageID, which must be set
 * by then. The dialog is accepted only if the server returns a score that is not negative, and
 * SourceScore then holds it.
 */
#include "UScore.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "CommonIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitFunctionsUi.h"
#include "UnitPrePacksQuery.h"

namespace {

// Ten points, 36 degrees apart, alternate between the outer radius and 0.45 of it. The first lies
// at -90 degrees, which is straight up because y grows downwards; with r = 9.5 the inner points
// lie 4.275 from the centre.
QPainterPath Star(QPointF centre, double r) {
  QPainterPath p;
  for (int i = 0; i < 10; ++i) {
    const double a = -M_PI / 2 + i * M_PI / 5;
    const double rr = i % 2 ? r * 0.45 : r;
    const QPointF pt(centre.x() + rr * std::cos(a), centre.y() + rr * std::sin(a));
    if (i == 0)
      p.moveTo(pt);
    else
      p.lineTo(pt);
  }
  p.closeSubpath();
  return p;
}

}  // namespace

// The argument counts half stars and is limited to 0 to 10. Each star has a cell 24 pixels wide,
// so five of them fill the 120 pixels.
QPixmap StarStrip(int halves) {
  halves = std::clamp(halves, 0, 10);
  QPixmap pm(120, 20);
  pm.fill(Qt::transparent);
  QPainter g(&pm);
  g.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 5; ++i) {
    const QPainterPath star = Star(QPointF(12 + 24 * i, 10.5), 9.5);
    g.fillPath(star, QColor(0xdd, 0xdd, 0xdd));
    // With halves = 7 the first three stars get 2, the fourth gets 7 - 6 = 1 and the last is
    // limited to 0.
    const int filled = std::clamp(halves - 2 * i, 0, 2);
    if (filled > 0) {
      g.save();
      // Half a cell is 12 pixels, which ends exactly at the star's centre. Restoring the painter
      // afterwards keeps this clip from cutting the outline and the next star.
      g.setClipRect(QRectF(24 * i, 0, filled == 2 ? 24 : 12, 20));
      g.fillPath(star, QColor(0xf5, 0xa6, 0x23));
      g.restore();
    }
    g.setPen(QColor(0xc0, 0x80, 0x10));
    g.drawPath(star);
  }
  return pm;
}

TFormScore::TFormScore(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormScore"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  // Without a title bar of its own the popup is still named where the window manager lists
  // windows (the switcher), by what the teacher pressed to open it, not by the program's name.
  setWindowTitle(QStringLiteral("我要评分"));
  setWindowOpacity(240.0 / 255.0);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(8, 8, 8, 8);
  auto* top = new QHBoxLayout;
  imgStrip = new QLabel(this);
  imgStrip->setObjectName(QStringLiteral("imgStrip"));
  imgStrip->setFixedSize(120, 20);
  // Without tracking, a label receives move events only while a button is held, and hovering would
  // not change the level.
  imgStrip->setMouseTracking(true);
  imgStrip->installEventFilter(this);
  imgStrip->setPixmap(StarStrip(0));
  lblLevel = new QLabel(ScoreLevelText(0), this);
  lblLevel->setObjectName(QStringLiteral("lblLevel"));
  top->addWidget(imgStrip);
  top->addWidget(lblLevel);
  root->addLayout(top);
  auto* buttons = new QHBoxLayout;
  btnOK = new QPushButton(QStringLiteral("确定"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  root->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &TFormScore::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFormScore::eventFilter(QObject* watched, QEvent* event) {
  if (watched == imgStrip && event->type() == QEvent::MouseMove)
    SetLevelAt(int(static_cast<QMouseEvent*>(event)->position().x()));
  return QDialog::eventFilter(watched, event);
}

void TFormScore::SetLevelAt(int x) {
  idx = ScoreLevelAt(x);
  lblLevel->setText(ScoreLevelText(idx));
  // The strip counts halves, so the whole level is doubled: level 4 gives 8 halves, or four full
  // stars.
  imgStrip->setPixmap(StarStrip(2 * idx));
}

void TFormScore::PlaceAt(const QPoint& p) {
  // The size must be settled first, since the checks below use width() and height(). A popup 150
  // wide at x = 1800 with a right edge of 1919 would reach 1950, so it opens to the left, at 1650.
  adjustSize();
  const QScreen* screen = QGuiApplication::screenAt(p);
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
  const int x = p.x() + width() > area.right() ? p.x() - width() : p.x();
  const int y = p.y() + height() > area.bottom() ? p.y() - height() : p.y();
  move(x, y);
}

void TFormScore::btnOKClick() {
  QString error;
  double score = 0;
  if (!RuvApi.PublishResourceGrading(PackageID, CurUserInfo.ID, idx, score, error)) {
    MsgError(QStringLiteral("评分失败！") + kRuvErrorSeparator + error);
    // A failed request closes the dialog as rejected and leaves SourceScore untouched.
    reject();
    return;
  }
  SourceScore = score;
  // A repeated rating arrives as a successful call with a negative score. SourceScore is already
  // negative by then, so callers should go by the dialog's result.
  if (SourceScore < 0) {
    MsgInfo(QStringLiteral("不允许重复评分！"));
    reject();
    return;
  }
  accept();
}
