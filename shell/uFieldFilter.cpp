/*
 * Removes refused characters from a line edit after each edit by the user, then puts the caret
 * back and shows the message, if there is one.
 */
#include "uFieldFilter.h"

#include <QLineEdit>

#include "UnitFunctionsUi.h"

TFieldFilter::TFieldFilter(QLineEdit* edit, TAllowed allowed, QString message)
    : QObject(edit), edit_(edit), allowed_(std::move(allowed)), message_(std::move(message)) {
  connect(edit_, &QLineEdit::textEdited, this, &TFieldFilter::Edited);
}

TFieldFilter::TAllowed TFieldFilter::Digits() {
  return [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
}

TFieldFilter::TAllowed TFieldFilter::DigitsAnd(const QString& extra) {
  return [extra](QChar c) { return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || extra.contains(c); };
}

// The caret moves back by one for each character dropped before it: in 1a2b with the caret after
// 2, the text becomes 12 and the caret goes from 3 to 2.
void TFieldFilter::Edited(const QString& text) {
  QString kept;
  int cursor = edit_->cursorPosition();
  const int caret = cursor;
  for (int i = 0; i < text.size(); ++i) {
    if (allowed_(text.at(i)))
      kept += text.at(i);
    else if (i < caret)
      --cursor;
  }
  if (kept.size() == text.size()) return;
  // setText does not emit textEdited, so this does not call Edited again.
  edit_->setText(kept);
  edit_->setCursorPosition(qMax(0, cursor));
  if (!message_.isEmpty()) MsgInfo(message_);
}
