#include "UnitPreForms.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TrvActionsResource> rvActionsResource;
QPointer<TfrmPreTask> frmPreTask;
QPointer<TfrmPrePacks> frmPrePacks;
QPointer<TfrmPreTaskInfo> frmPreTaskInfo;

namespace {

QPushButton* QueryButton(QWidget* page) {
  auto* b = new QPushButton(QStringLiteral("查询"), page);
  b->setObjectName(QStringLiteral("btnQuery"));
  auto* l = new QVBoxLayout(page);
  l->addWidget(b, 0, Qt::AlignLeft | Qt::AlignTop);
  return b;
}

void Titled(QDialog* d, const char* name, const QString& caption) {
  d->setObjectName(QLatin1String(name));
  d->setWindowTitle(caption);
  d->resize(640, 480);
}

}  // namespace

TrvActionsResource::TrvActionsResource(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("rvActionsResource"));
}

TfrmPreTask::TfrmPreTask(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPreTask"));
  btnQuery = QueryButton(this);
}

TfrmPrePacks::TfrmPrePacks(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPrePacks"));
  btnQuery = QueryButton(this);
}

TfrmPreTaskNew1::TfrmPreTaskNew1(QWidget* parent) : QDialog(parent) {
  Titled(this, "frmPreTaskNew1", QStringLiteral("新建备课任务"));
}

TfrmPreTempPacks::TfrmPreTempPacks(QWidget* parent) : QDialog(parent) {
  Titled(this, "frmPreTempPacks", QStringLiteral("备课包模板管理"));
}

TfrmPreTaskInfo::TfrmPreTaskInfo(QWidget* parent) : QDialog(parent) {
  Titled(this, "frmPreTaskInfo", QStringLiteral("备课任务详情"));
  auto* l = new QVBoxLayout(this);
  lblTaskState = new QLabel(this);
  lblTaskState->setObjectName(QStringLiteral("lblTaskState"));
  btnExportPacks = new QPushButton(QStringLiteral("导出备课包"), this);
  btnExportPacks->setObjectName(QStringLiteral("btnExportPacks"));
  btnLoadPacks = new QPushButton(QStringLiteral("下载备课包"), this);
  btnLoadPacks->setObjectName(QStringLiteral("btnLoadPacks"));
  btnAddFavorite = new QPushButton(QStringLiteral("收藏备课包"), this);
  btnAddFavorite->setObjectName(QStringLiteral("btnAddFavorite"));
  btnAddFavorite->hide();
  for (QWidget* w : {static_cast<QWidget*>(lblTaskState), static_cast<QWidget*>(btnExportPacks),
                     static_cast<QWidget*>(btnLoadPacks), static_cast<QWidget*>(btnAddFavorite)})
    l->addWidget(w);
  l->addStretch();
}

void TfrmPreTaskInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  setWindowTitle(lblTaskState->text() == kStateFinished ? QStringLiteral("备课包详情")
                                                        : QStringLiteral("备课任务详情"));
}
