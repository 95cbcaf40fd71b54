#pragma once
// Character filters of the account dialogs' edit boxes. They judge the text after every edit, so
// that a paste, a drop or an input method cannot bring in what a key press may not: refused
// characters are dropped and the box's message is shown (none for a silent filter).
#include <QObject>
#include <QString>
#include <functional>

class QLineEdit;

class TFieldFilter : public QObject {
  Q_OBJECT
 public:
  using TAllowed = std::function<bool(QChar)>;
  TFieldFilter(QLineEdit* edit, TAllowed allowed, QString message);

  static TAllowed Digits();
  static TAllowed DigitsAnd(const QString& extra);

 private:
  void Edited(const QString& text);

  QLineEdit* edit_;
  TAllowed allowed_;
  QString message_;
};
