#include "uSite.h"

QPointer<TfrmSite> frmSite;

TfrmSite::TfrmSite(QWidget* parent) : QWidget(parent) { setWindowTitle(QStringLiteral("门户")); }

TfrmSite::~TfrmSite() = default;
