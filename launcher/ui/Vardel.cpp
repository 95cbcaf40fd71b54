// Vardel: the program a teacher starts. It checks its settings and guards, picks the servers (or
// takes them from a portal's start-up parameter), brings the installation up to date and starts
// the main program.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>

#include "QovCommandLine.h"
#include "QovHandOver.h"
#include "UnitFunctionsUi.h"
#include "VardelMain.h"
#include "uDesktop.h"
#include "uFormInfo.h"
#include "uMorvaneUpdateFrm.h"
#include "uProgramTitle.h"

namespace {

class TWidgetUi : public vardel::TLauncherUi {
 public:
  void ShowBox(vardel::TBox kind, const QString& text, const QString& caption) override {
    switch (kind) {
      case vardel::TBox::Warning:
        MsgBoxWarning(text, caption);
        break;
      case vardel::TBox::Error:
        MsgBoxError(text, caption);
        break;
      default:
        MsgBoxInfo(text, caption);
        break;
    }
  }
  void ShowStartWindow(const QString& programFolder, const QString& title) override {
    folder_ = programFolder;
    title_ = title;
    SetProgramTitle(title);
    form_ = new vardel::TFormInfo(programFolder, title);
    form_->setAttribute(Qt::WA_DeleteOnClose);
    form_->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  void SetStage(const QString& text) override {
    if (form_) form_->lbl_Info->setText(text);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  void CloseStartWindow() override {
    if (form_) form_->close();
  }
  void ShowUpdateDialog(vardel::TLauncher& launcher) override {
    vardel::ShowUpdateDialog(launcher, folder_, title_);
  }

 private:
  QPointer<vardel::TFormInfo> form_;
  QString folder_, title_;
};

}  // namespace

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
  TWidgetUi ui;
  vardel::TLauncher launcher(ui, folder, QCoreApplication::applicationFilePath());
  return launcher.Run(arguments);
}
