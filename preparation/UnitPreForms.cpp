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
  l->addWidget(b, 0, Qt::AlignLeft | Qt::AlignTop);
  return b;
}

}  // namespace

TfrmPrePacks::TfrmPrePacks(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPrePacks"));
  btnQuery = QueryButton(this);
}
