// The program block of Teaching: the single-instance guard, the configuration, the forms in their
// fixed order, the modal sign-in, the message loop, and one shutdown whichever road ends it.
#include <QApplication>
#include <exception>

#include "CommonIntf.h"
#include "LockFile.h"
#include "QovCommandLine.h"
#include "QovKeys.h"
#include "QovTransport.h"
#include "TempFolder.h"
#include "UBaseData.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "UnitPreForms.h"
#include "UnitPreTaskInfoLesson_new.h"
#include "UnitResForms.h"
#include "ViewerStartup.h"
#include "ZCryptLoader.h"
#include "iniconfig.h"
#include "uDataCacheUi.h"
#include "uDataModule.h"
#include "uDesktop.h"
#include "uLogin.h"
#include "uProgramTitle.h"
#include "uShellGlobals.h"
#include "uSite.h"
#include "uStartupParam.h"
#include "uVars.h"
#include "unitMain.h"

namespace {

// Whatever escapes an event handler is written to the day's log instead of ending the process.
class TTeachingApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      WriteLog(QStringLiteral("MainException"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
      WriteLog(QStringLiteral("MainException"), QStringLiteral("unknown exception"));
    }
    return false;
  }
};

template <class T>
void Free(QPointer<T>& p) {
  T* w = p.data();
  p.clear();
  delete w;
}

// The road without a sign-in: the forms go in the order they came, and the main window's
// destruction (the shutdown) empties the work folder and frees the portal. The configuration is
// not saved again.
int EndWithoutSignIn() {
  Free(frmLogin);
  Free(frmMain);
  Free(Form_PromptBox);
  Free(rvActionsResource);
  delete DataModuleMain;
  DataModuleMain = nullptr;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The start-up parameter carries the portal's sign-on: it leaves the process's command line,
  // which every local user can read, as the first step; the program goes on with its copy.
  TCommandLine commandLine(argc, argv);
  // The launcher, and the program's front, hand the parameter down in the environment; taken before
  // any thread runs, and gone from it before this program starts anything of its own.
  const QString handed = TakeSecretEnvironment(uStartupParam::kHandedParamVariable);
  PrepareViewersBeforeApplication();
  TTeachingApplication app(commandLine.Argc(), commandLine.Argv());
  PrepareDesktop();
  QStringList arguments = QCoreApplication::arguments().mid(1);
  if (!handed.isEmpty()) arguments = QStringList{handed};
  // A temporary folder planted by someone else is refused, and the user is told so rather than
  // that the program already runs.
  if (QovTempRoot().isEmpty()) {
    MsgBoxError(TempFolderRefusedText(), kMsgCaption);
    return 1;
  }
  TNamedGuard guard(QStringLiteral("Qov_Ruv"));
  if (!guard.TryAcquire()) {
    ShowAlreadyRunning();
    return 0;
  }

  AppDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
  AppPath = AppDir;
  TransAppPath = AppDir;
  QString error;
  if (!LoadProgramKeys(error) || !zcrypt::LoadForProgram(&error)) {
    MsgError(error);
    return 1;
  }

  IniOptions = new TIniOptions(AppDir);
  SetProgramTitle(IniOptions->iAppTitle);
  QApplication::setQuitOnLastWindowClosed(false);
  ShellTerminate = [] { QCoreApplication::exit(0); };

  InstallDataModuleMessages();
  // The lesson-preparation side reports its download and loader failures through this box; it
  // has no widgets of its own.
  SetRuvErrorBox([](const QString& text) { MsgError(text); });
  DataModuleMain = new TDataModuleMain(&app);
  rvActionsResource = new TrvActionsResource(&app);
  rvActionsResource->setObjectName(QStringLiteral("rvActionsResource"));
  ConfigureLessonActions(rvActionsResource);
  // The portal is the first window: it stays hidden until a sign-in succeeds.
  frmSite = new TfrmSite;
  frmMain = new TfrmMain(arguments);
  if (!frmMain->StartupOk()) return EndWithoutSignIn();
  Form_PromptBox = new TForm_PromptBox;

  frmLogin = new TfrmLogin;
  if (!frmLogin->ImagesOk()) return EndWithoutSignIn();
  frmLogin->exec();
  if (!CurLoginInfo.loginFlag) return EndWithoutSignIn();
  frmLogin->hide();
  FormPicSource = new TFormPicSource;

  const int code = app.exec();
  Free(frmMain);
  Free(FormPicSource);
  Free(Form_PromptBox);
  Free(frmLogin);
  Free(rvActionsResource);
  delete DataModuleMain;
  DataModuleMain = nullptr;
  return code;
}
