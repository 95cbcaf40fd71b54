/*
 * Passes errors and notices to the foundation's message boxes under one shared caption.
 */
#include "UDialog.h"

#include "UnitFunctionsUi.h"

const TQovDialog QovDialog;

void TQovDialog::ShowError(const QString& text) const {
  MsgBoxError(text, kMsgCaption);
}

void TQovDialog::ShowInfo(const QString& text) const {
  MsgBoxInfo(text, kMsgCaption);
}
