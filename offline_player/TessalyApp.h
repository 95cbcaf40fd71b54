#pragma once
// The application object of Tessaly: whatever escapes an event handler is written to the day's log
// beside the program under "TessalyMainException", with no box, and the player goes on.
#include <QApplication>
#include <functional>

// Runs deliver; an exception that escapes it becomes one line of "logs/" + "yyyyMMdd.log" beside the
// program. False when one escaped.
bool TessalyDeliver(const std::function<bool()>& deliver);

class TTessalyApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override;
};
