#include "UnitPreForms.h"

#include <QPushButton>
#include <QVBoxLayout>

QPointer<TrvActionsResource> rvActionsResource;

namespace {

void Titled(QDialog* d, const char* name, const QString& caption) {
  d->setObjectName(QLatin1String(name));
  d->setWindowTitle(caption);
  d->resize(640, 480);
}

}  // namespace

TfrmPreTaskNew1::TfrmPreTaskNew1(QWidget* parent) : QDialog(parent) {
  Titled(this, "frmPreTaskNew1", QStringLiteral("新建备课任务"));
}
