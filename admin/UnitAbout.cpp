#include "UnitAbout.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "UnitFunctions.h"
#include "UnitRefDataCommon.h"
#include "iniconfig.h"

QPointer<TfrmAbout> frmAbout;

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("关于"));
  auto* l = new QGridLayout(this);
  imgLogo = new QLabel(this);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  const QIcon icon =
      qApp->windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon) : qApp->windowIcon();
  imgLogo->setPixmap(icon.pixmap(64, 64));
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
}

void TfrmAbout::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The title is a setting: shown as plain text, whatever it holds.
  if (IniOptions && !IniOptions->iAppTitle.isEmpty()) lbl_Product->setText(IniOptions->iAppTitle);
  QString built;
  if (GetExeBuildTime(built)) lbl_PEtime->setText(built);
}
