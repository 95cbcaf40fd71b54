#include "UnitAdminForms.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "iniconfig.h"

QPointer<TfrmCourseType> frmCourseType;
QPointer<TfrmSystemConfig> frmSystemConfig;
QPointer<TfrmCatalog> frmCatalog;
QPointer<TfrmBooks> frmBooks;
QPointer<TfrmAbout> frmAbout;

namespace {

void Titled(QDialog* d, const char* name, const QString& caption) {
  d->setObjectName(QLatin1String(name));
  d->setWindowTitle(caption);
  d->resize(640, 480);
}

}  // namespace

TfrmCourseType::TfrmCourseType(QWidget* parent) : QDialog(parent) {
  Titled(this, "frmCourseType", QStringLiteral("课程类型"));
}

TfrmSystemConfig::TfrmSystemConfig(QWidget* parent) : QDialog(parent) {
  Titled(this, "frmSystemConfig", QStringLiteral("系统设置"));
}

TfrmCatalog::TfrmCatalog(QWidget* parent) : QDialog(parent) {
  Titled(this, "frmCatalog", QStringLiteral("编目"));
}

TfrmBooks::TfrmBooks(QWidget* parent) : QDialog(parent) {
  Titled(this, "frmBooks", QStringLiteral("教材章节"));
}

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  Titled(this, "frmAbout", QStringLiteral("关于"));
  auto* l = new QVBoxLayout(this);
  lbl_Product = new QLabel(this);
  lbl_Product->setObjectName(QStringLiteral("lbl_Product"));
  lbl_PEtime = new QLabel(this);
  lbl_PEtime->setObjectName(QStringLiteral("lbl_PEtime"));
  l->addWidget(lbl_Product);
  l->addWidget(lbl_PEtime);
  l->addStretch();
}

void TfrmAbout::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (IniOptions) lbl_Product->setText(IniOptions->iAppTitle);
  QString built;
  if (GetExeBuildTime(built)) lbl_PEtime->setText(built);
}
