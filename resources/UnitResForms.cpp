#include "UnitResForms.h"

QPointer<TForm_PromptBox> Form_PromptBox;
QPointer<TFormPicSource> FormPicSource;
QPointer<TFormUploadTask> FormUploadTask;

TForm_PromptBox::TForm_PromptBox(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName(QStringLiteral("Form_PromptBox"));
  setWindowTitle(QStringLiteral("提示"));
  IsClose = false;
}

TFormPicSource::TFormPicSource(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FormPicSource"));
  setWindowTitle(QStringLiteral("图片资源公用"));
}

TFormUploadTask::TFormUploadTask(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FormUploadTask"));
}
