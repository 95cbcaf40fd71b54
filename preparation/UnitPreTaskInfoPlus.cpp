#include "UnitPreTaskInfoPlus.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

QPointer<TfrmPreTaskInfoPlus> frmPreTaskInfoPlus;

TfrmPreTaskInfoPlus::TfrmPreTaskInfoPlus(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPreTaskInfoPlus"));
  setWindowTitle(QStringLiteral("引用资源"));
  auto* l = new QVBoxLayout(this);
  pgPreview = new QTabWidget(this);
  pgPreview->setObjectName(QStringLiteral("pgPreview"));
  auto* list = new QWidget;
  auto* bar = new QHBoxLayout(list);
  btnAdd = new QPushButton(QStringLiteral("增加"), list);
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  btnPreview = new QPushButton(QStringLiteral("预览"), list);
  btnPreview->setObjectName(QStringLiteral("btnPreview"));
  btnUpLevel = new QPushButton(QStringLiteral("返回上层文件夹"), list);
  btnUpLevel->setObjectName(QStringLiteral("btnUpLevel"));
  btnUpLevel->setEnabled(false);
  for (QPushButton* b : {btnAdd, btnPreview, btnUpLevel}) bar->addWidget(b);
  bar->addStretch();
  actLocalUpload = new QAction(QStringLiteral("本地上传..."), this);
  actLocalUpload->setObjectName(QStringLiteral("actLocalUpload"));
  actLocalUpload->setEnabled(false);
  pgPreview->addTab(list, QStringLiteral("资源列表"));
  l->addWidget(pgPreview);
}

void TfrmPreTaskInfoPlus::LoadPlus(qint64 ParentPlusID, qint64 OnlyID) {
  LoadedParentID = ParentPlusID;
  LoadedOnlyID = OnlyID;
}

void TfrmPreTaskInfoPlus::GetTalkInfo() {
  ++TalkLoads;
}

void TfrmPreTaskInfoPlus::PreViewSource(qint64, const QString&) {}

void TfrmPreTaskInfoPlus::PreViewRefURL(qint64, const QString&, const QString&) {}

bool TfrmPreTaskInfoPlus::ClosePreviewTabs() {
  while (pgPreview->count() > 1) delete pgPreview->widget(pgPreview->count() - 1);
  return true;
}
