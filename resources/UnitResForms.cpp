#include "UnitResForms.h"

QPointer<TFormPicSource> FormPicSource;
QPointer<TFormUploadTask> FormUploadTask;

TFormPicSource::TFormPicSource(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FormPicSource"));
  setWindowTitle(QStringLiteral("图片资源公用"));
}
