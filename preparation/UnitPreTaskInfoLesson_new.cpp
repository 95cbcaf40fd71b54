#include "UnitPreTaskInfoLesson_new.h"

#include <QPushButton>
#include <QVBoxLayout>

QPointer<TfrmPreTaskInfoLesson_new> frmPreTaskInfoLesson_new;

TfrmPreTaskInfoLesson_new::TfrmPreTaskInfoLesson_new(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPreTaskInfoLesson_new"));
  setWindowTitle(QStringLiteral("教案信息"));
  auto* l = new QVBoxLayout(this);
  btnSaveToServer = new QPushButton(QStringLiteral("保存文档到服务器"), this);
  btnSaveToServer->setObjectName(QStringLiteral("btnSaveToServer"));
  l->addWidget(btnSaveToServer, 0, Qt::AlignLeft | Qt::AlignTop);
  l->addStretch();
}
