// The program block of Tessaly: the single-instance guard, the program-wide settings of its boxes
// and viewers, the rich-text actions and the window. No key file, no database, no cipher library
// and no server: a package file is all it needs.
#include <QApplication>

#include "LockFile.h"
#include "TRvEditor.h"
#include "TempFolder.h"
#include "TessalyApp.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "UnitMain.h"
#include "ViewerStartup.h"
#include "dmActionsAlpha.h"
#include "uDesktop.h"
#include "uOfficeReader.h"
#include "uProgramTitle.h"
#include "uVars.h"

int main(int argc, char** argv) {
  PrepareViewersBeforeApplication();
  TTessalyApplication app(argc, argv);
  PrepareDesktop();
  // A temporary folder planted by someone else is refused, with the words the main program uses;
  // the guard would otherwise fall back to it and tell of a player that is not running.
  if (QovTempRoot().isEmpty()) {
    MsgBoxError(TempFolderRefusedText(), tessaly::kErrorCaption);
    return 1;
  }
  TNamedGuard guard(tessaly::kPlayerGuard);
  if (!guard.TryAcquire()) {
    MsgBoxInfo(tessaly::kPlayerRunning, kMsgCaption);
    return 0;
  }
  AppPath = QCoreApplication::applicationDirPath() + QLatin1Char('/');
  TransAppPath = AppPath;
  SetProgramTitle(tessaly::kPlayerCaption);
  // The player's error boxes say "错误"; its Office viewer offers the slide show of presentations.
  SetErrorBoxCaption(tessaly::kErrorCaption);
  TOfficeReader::SlideBarForPresentations = true;

  auto* actions = new TrvActionsResource(&app);
  actions->setObjectName(QStringLiteral("rvActionsResource"));
  auto* window = new tessaly::TfrmTeaching(QCoreApplication::arguments().mid(1));
  frmTeaching = window;
  int code = 0;
  if (!window->QuitRequested) {
    QObject::connect(window, &QDialog::finished, &app, &QCoreApplication::quit);
    window->show();
    code = app.exec();
  } else {
    code = 1;
  }
  delete window;
  delete actions;
  return code;
}
