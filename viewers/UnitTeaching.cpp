#include "UnitTeaching.h"

QPointer<TfrmTeaching> frmTeaching;

TfrmTeaching::TfrmTeaching(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmTeaching"));
  setWindowTitle(QStringLiteral("备课包授课"));
  resize(1024, 700);
}

bool TfrmTeaching::GetTaskContent(qint64 /*taskID*/, qint64 /*UserID*/) {
  return false;
}
