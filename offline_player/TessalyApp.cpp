/*
 * Wraps Qt's event delivery so that a handler's exception is logged instead of unwinding the event
 * loop.
 */
#include "TessalyApp.h"

#include <exception>

#include "UnitMain.h"
#include "uVars.h"

bool TessalyDeliver(const std::function<bool()>& deliver) {
  try {
    return deliver();
  } catch (const std::exception& e) {
    WriteLog(tessaly::kPlayerLogTag, QString::fromLocal8Bit(e.what()));
  } catch (...) {
    WriteLog(tessaly::kPlayerLogTag, QStringLiteral("unknown exception"));
  }
  // Reached only after a catch, so notify reports that event as unhandled.
  return false;
}

bool TTessalyApplication::notify(QObject* receiver, QEvent* event) {
  return TessalyDeliver([&] { return QApplication::notify(receiver, event); });
}
