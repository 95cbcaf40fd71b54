#include "UnitRefDataCommon.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>

#include "uFieldKeys.h"

void PlaceRefDataDialog(QDialog* dialog, bool maximiseBox) {
  Qt::WindowFlags flags =
      Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (maximiseBox) flags |= Qt::WindowMaximizeButtonHint;
  dialog->setWindowFlags(flags);
  const QWidget* opener =
      dialog->parentWidget() ? dialog->parentWidget()->window() : QApplication::activeWindow();
  QRect area;
  if (opener && opener != dialog)
    area = opener->frameGeometry();
  else if (const QScreen* screen = QGuiApplication::primaryScreen())
    area = screen->availableGeometry();
  if (area.isValid()) {
    QRect r = dialog->frameGeometry();
    r.moveCenter(area.center());
    dialog->move(r.topLeft());
  }
}

int RunRefDataDialog(QDialog* dialog) {
  if (RefDataDialogHook) {
    bool ended = false;
    const auto c = QObject::connect(dialog, &QDialog::finished, dialog, [&ended] { ended = true; });
    RefDataDialogHook(dialog);
    QObject::disconnect(c);
    if (ended) return dialog->result();
  }
  return dialog->exec();
}

QPushButton* RefDataButton(QWidget* owner, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, owner);
  b->setObjectName(QLatin1String(name));
  // No auto-default button: Enter in a field keeps the field's own meaning (the next field, the
  // dialog's default). Enter on the button that has the keyboard presses it, as Space does.
  b->setAutoDefault(false);
  fieldkeys::SetEnterUse(b, [b] { b->click(); });
  return b;
}
