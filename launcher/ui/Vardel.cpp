// Vardel: the program a teacher starts. It checks its settings and guards, picks the servers (or
// takes them from a portal's start-up parameter), brings the installation up to date and starts
// the main program.
#include <QApplication>
#include <QDir>

#include "QovCommandLine.h"
#include "QovHandOver.h"
#include "VardelMain.h"
#include "uDesktop.h"
#include "uLauncherWindows.h"

int main(int argc, char** argv) {
  // A portal's start-up parameter carries a sign-on: it leaves the process's command line, which
  // every local user can read, before anything else happens; the program goes on with its copy.
  TCommandLine commandLine(argc, argv);
  // The front hands the portal's parameter down in the environment instead, and passes on the
  // arguments after it; taken before any thread runs, and gone from the environment before the
  // launcher starts the main program (which gets it handed down anew).
  const QString handed = TakeSecretEnvironment(kHandedParamVariable);
  QApplication app(commandLine.Argc(), commandLine.Argv());
  QStringList arguments = QCoreApplication::arguments().mid(1);
  if (!handed.isEmpty()) arguments.prepend(handed);
  PrepareDesktop();
  QApplication::setQuitOnLastWindowClosed(false);
  const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
  vardel::TWidgetUi ui;
  vardel::TLauncher launcher(ui, folder, QCoreApplication::applicationFilePath());
  return launcher.Run(arguments);
}
