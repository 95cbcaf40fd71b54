/*
 * Builds two plain windows: a package page that holds nothing but a query button, and an empty
 * titled dialog for a new task.
 */
#include "UnitPreForms.h"

#include <QPushButton>
#include <QVBoxLayout>

QPointer<TrvActionsResource> rvActionsResource;
QPointer<TfrmPrePacks> frmPrePacks;

namespace {

QPushButton* QueryButton(QWidget* page) {
  auto* b = new QPushButton(QStringLiteral("查询"), page);
  b->setObjectName(QStringLiteral("btnQuery"));
  auto* l = new QVBoxLayout(page);
  // The alignment keeps the button at its own size in the corner; without it the layout would
  // stretch it across the page.
  l->addWidget(b, 0, Qt::AlignLeft | Qt::AlignTop);
  return b;
}

void Titled(QDialog* d, const char* name, const QString& caption) {
  d->setObjectName(QLatin1String(name));
  d->setWindowTitle(caption);
  d->resize(640, 480);
}

}  // namespace

TfrmPrePacks::TfrmPrePacks(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPrePacks"));
  btnQuery = QueryButton(this);
}

TfrmPreTaskNew1::TfrmPreTaskNew1(QWidget* parent) : QDialog(parent) {
  Titled(this, "frmPreTaskNew1", QStringLiteral("新建备课任务"));
}
