#include "uFieldFilter.h"

#include <QLineEdit>

#include "UnitFunctionsUi.h"

TFieldFilter::TFieldFilter(QLineEdit* edit, TAllowed allowed, QString message)
    : QObject(edit), edit_(edit), allowed_(std::move(allowed)), message_(std::move(message)), last_(edit->text()) {
  connect(edit_, &QLineEdit::textEdited, this, &TFieldFilter::Edited);
  // Text set by the program (filling from the record) is taken as it is.
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!edit_->isModified()) last_ = t;
  });
}

TFieldFilter::TAllowed TFieldFilter::Digits() {
  return [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
}

TFieldFilter::TAllowed TFieldFilter::DigitsAnd(const QString& extra) {
  return [extra](QChar c) { return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || extra.contains(c); };
}

void TFieldFilter::Edited(const QString& text) {
  bool ok = true;
  for (QChar c : text)
    if (!allowed_(c)) {
      ok = false;
      break;
    }
  if (ok) {
    last_ = text;
    return;
  }
  const int cursor = qMax(0, edit_->cursorPosition() - int(text.size() - last_.size()));
  edit_->setText(last_);
  edit_->setCursorPosition(qMin(cursor, int(last_.size())));
  if (!message_.isEmpty()) MsgInfo(message_);
}
