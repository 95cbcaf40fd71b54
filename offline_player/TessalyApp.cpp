#include "TessalyApp.h"

#include <exception>

#include "UnitMain.h"
#include "uVars.h"

bool TTessalyApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    WriteLog(tessaly::kPlayerLogTag, QString::fromLocal8Bit(e.what()));
  } catch (...) {
    WriteLog(tessaly::kPlayerLogTag, QStringLiteral("unknown exception"));
  }
  return false;
}
