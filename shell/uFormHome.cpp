#include "uFormHome.h"

QPointer<TfrmFormHome> frmFormHome;

TfrmFormHome::TfrmFormHome(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmFormHome"));
}

void TfrmFormHome::RefreshHomePage() {}

void TfrmFormHome::FormResize() {}
