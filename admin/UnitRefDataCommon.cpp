#include "UnitRefDataCommon.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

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

namespace {

// Enter on a button that has the keyboard presses it. The buttons are no auto-default ones, so that
// Enter in a field keeps the field's own meaning (the next field), and without this a button a
// user reached by the keyboard would take Space alone.
class TEnterPresses : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button || (key != Qt::Key_Return && key != Qt::Key_Enter)) return false;
    button->click();
    return true;
  }
};

}  // namespace

QPushButton* RefDataButton(QWidget* owner, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, owner);
  b->setObjectName(QLatin1String(name));
  b->setAutoDefault(false);
  b->installEventFilter(new TEnterPresses(b));
  return b;
}
