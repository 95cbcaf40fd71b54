/*
 * Builds a small fixed-size dialog with a painted logo, a product title, a build time and a rights
 * notice. The constructor lays everything out with default texts. The values that depend on the
 * running program, the configured title and the build time, are filled in by showEvent, so they
 * are read afresh at each show.
 */
#include "UnitAbout.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "UnitFunctions.h"
#include "UnitRefDataCommon.h"
#include "iniconfig.h"
#include "uShowText.h"

// A QPointer turns null by itself when the dialog is deleted, so it can be tested before use.
QPointer<TfrmAbout> frmAbout;

namespace {

// The product's picture, drawn rather than shipped: an open book on the suite's blue.
QPixmap AboutPicture(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, size);
  g.setColorAt(0, QColor(0x4a, 0x9b, 0xe8));
  g.setColorAt(1, QColor(0x1f, 0x5f, 0xb0));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
  p.setBrush(Qt::white);
  // Size 72 gives m 12, top 21.6, bottom 54 and mid 36, so the pages reach from x 12 to x 60.
  const qreal m = size / 6.0, top = size * 0.3, bottom = size * 0.75, mid = size / 2.0;
  // The sign mirrors one outline about mid. The pages meet at the top of the spine, but end 2
  // pixels either side of it below, which leaves a thin blue wedge between them.
  for (const int side : {-1, 1}) {
    QPainterPath page;
    page.moveTo(mid, top + m / 3);
    page.quadTo(mid + side * (mid - m) / 2, top - m / 3, mid + side * (mid - m), top);
    page.lineTo(mid + side * (mid - m), bottom);
    page.quadTo(mid + side * (mid - m) / 2, bottom - m / 2, mid + side * 2, bottom + m / 4);
    page.closeSubpath();
    p.drawPath(page);
  }
  return pm;
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("关于"));
  auto* l = new QGridLayout(this);
  imgLogo = new QLabel(this);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  imgLogo->setPixmap(AboutPicture(72));
  l->addWidget(imgLogo, 0, 0, 3, 1, Qt::AlignTop);
  lbl_Product = new QLabel(about_text::kDefaultProduct, this);
  lbl_Product->setObjectName(QStringLiteral("lbl_Product"));
  lbl_Product->setTextFormat(Qt::PlainText);
  QFont big = lbl_Product->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  lbl_Product->setFont(big);
  lbl_PEtime = new QLabel(this);
  lbl_PEtime->setObjectName(QStringLiteral("lbl_PEtime"));
  lbl_PEtime->setTextFormat(Qt::PlainText);
  lblRights = new QLabel(about_text::kRights, this);
  lblRights->setObjectName(QStringLiteral("lblRights"));
  lblRights->setTextFormat(Qt::PlainText);
  lblRights->setWordWrap(true);
  l->addWidget(lbl_Product, 0, 1);
  l->addWidget(lbl_PEtime, 1, 1);
  l->addWidget(lblRights, 2, 1);
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  ok->setObjectName(QStringLiteral("btnOK"));
  l->addWidget(ok, 3, 1, Qt::AlignRight);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  setFixedSize(420, 200);
  PlaceRefDataDialog(this, false);
  // The system menu only, as the settings window beside it.
  KeepCloseBoxOnly(this);
}

// An empty title or a missing IniOptions keeps the label's present text, and lbl_PEtime is left
// alone when GetExeBuildTime fails.
void TfrmAbout::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The title is a setting: shown as plain text, whatever it holds.
  if (IniOptions && !IniOptions->iAppTitle.isEmpty()) lbl_Product->setText(IniOptions->iAppTitle);
  QString built;
  if (GetExeBuildTime(built)) lbl_PEtime->setText(built);
}
