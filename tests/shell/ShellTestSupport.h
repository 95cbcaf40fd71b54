#pragma once
// Helpers of the shell's tests: a private copy of the program folder, the message boxes answered
// and recorded through the message-box layer, and waiting on the event loop for a condition.
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <functional>

#include "QovKeys.h"
#include "UnitFunctionsUi.h"

namespace shelltest {

// A fresh folder under the test root holding the program folder's parts that Teaching needs:
// the program, LibAV, Images, the key file and the database file. Ends with "/".
QString CopyProgramFolder(bool withProgram);

// The keys of the build's program folder (its database file is keyed with them).
TQovKeys ProgramKeys();

// The environment of a Teaching run without a person: the offscreen platform, and every message
// box written to boxLog (and given its default answer).
QProcessEnvironment UnattendedEnvironment(const QString& boxLog);
// The lines of such a log, "caption TAB text" each.
QStringList ReadBoxLog(const QString& boxLog);

// Records every box; each answer is taken from the front of the queue, else the default answer.
class TBoxes {
 public:
  TBoxes();
  ~TBoxes();
  QList<TMsgBoxCall> calls;
  QList<TMsgBoxAnswer> answers;
  // Runs while a box is up, before it is answered (to act inside a modal loop, for example).
  std::function<void(const TMsgBoxCall&)> onBox;
  QStringList Texts() const;
};

// Pumps events until pred() holds or maxMs passed; the result of pred().
bool WaitFor(const std::function<bool()>& pred, int maxMs = 20000);

}  // namespace shelltest
