// Exports a package of the stand-in to a package file through the main program's own export window,
// with no person at the screen: the demo script's way to a real package for the offline player.
//   QovExportDemoPack --http PORT --file PORT --account ACCOUNT --package ID --out FILE.QovPacks
// The key file is the one beside the programs (build/bin); the window runs on whatever platform Qt
// is given (offscreen is enough). Exit code 0 once the file is written.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "CommonIntf.h"
#include "CommonIntf_Ruv.h"
#include "QovKeys.h"
#include "QovTransport.h"
#include "QuorinCryptUit.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UnitFunctionsUi.h"
#include "ZCryptLoader.h"
#include "iniconfig.h"
#include "uExportPacks.h"
#include "uFileDialog.h"
#include "uManager.h"
#include "uVars.h"

namespace {

int Fail(const QString& text) {
  std::fprintf(stderr, "QovExportDemoPack: %s\n", text.toLocal8Bit().constData());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  for (const char* name : {"http", "file", "account", "package", "out", "bin"})
    parser.addOption(QCommandLineOption(QLatin1String(name), QString(), QStringLiteral("value")));
  parser.process(app);
  const QString bin = parser.value(QStringLiteral("bin"));
  const QString out = QFileInfo(parser.value(QStringLiteral("out"))).absoluteFilePath();
  const qint64 package = parser.value(QStringLiteral("package")).toLongLong();
  if (bin.isEmpty() || out.isEmpty() || package <= 0) return Fail(QStringLiteral("missing arguments"));

  // The programs' folder: its key file and its cipher library.
  AppPath = QDir(bin).absolutePath() + QLatin1Char('/');
  TransAppPath = AppPath;
  TQovKeys keys;
  QString error;
  if (!LoadKeyFile(AppPath + QStringLiteral("Qov_Keys.ini"), keys, error)) return Fail(error);
  SetQovKeys(keys);
  if (!zcrypt::Load(AppPath + QStringLiteral("LibAV"), &error)) return Fail(error);
  const QString base = QStringLiteral("http://127.0.0.1:") + parser.value(QStringLiteral("http"));
  ResApiUrl = base + QStringLiteral("/TirvAPI/");
  ResUserUrl = base + QStringLiteral("/UserPortal/");
  ResFileUrl = base + QStringLiteral("/");
  RuvApiUrl = base + QStringLiteral("/RuvAPI/");
  UserPortalUrl = base + QStringLiteral("/UserPortal/");
  SingleSignOn = false;
  if (!ResApi.login(parser.value(QStringLiteral("account")),
                    EncryptStr(keys.InitialPassword, keys.DefaultKey), error))
    return Fail(QStringLiteral("sign-in refused: ") + error);

  QTemporaryDir home;
  TIniOptions ini(home.path() + QLatin1Char('/'));
  IniOptions = &ini;
  IniOptions->iSvrIP = QStringLiteral("127.0.0.1");
  IniOptions->iSvrPort = parser.value(QStringLiteral("file")).toInt();

  rTaskInfo task;
  if (!RuvApi.GetTaskContent(package, 0, task, error)) return Fail(QStringLiteral("no package: ") + error);
  task.TaskID = package;
  if (!task.TaskList.isEmpty()) task.TaskName = task.TaskList.first().PreparingName;

  // The export window's dialog names the file; its boxes are read here, and "open the folder?"
  // is declined.
  QStringList errors;
  SetFileDialogHook([&](const TFileDialogCall&) { return out; });
  SetMsgBoxHook([&](const TMsgBoxCall& call) {
    if (call.Kind == TMsgBoxKind::Error || call.Kind == TMsgBoxKind::Info) errors << call.Text;
    TMsgBoxAnswer a;
    a.Button = call.Kind == TMsgBoxKind::OkCancel ? QMessageBox::Cancel : QMessageBox::Ok;
    return a;
  });
  QFile::remove(out);
  int code = 1;
  {
    TfrmExportPacks w;
    w.CurrentTaskID = task.TaskID;
    w.CurrentTaskName = task.TaskName;
    w.Task = task;
    w.show();
    w.btn_Export->click();
    QElapsedTimer t;
    t.start();
    while (w.isVisible() && errors.isEmpty() && t.elapsed() < 300000) {
      QEventLoop loop;
      QTimer::singleShot(20, &loop, &QEventLoop::quit);
      loop.exec();
    }
    if (!errors.isEmpty())
      Fail(errors.join(QLatin1Char(' ')));
    else if (!QFileInfo(out).isFile())
      Fail(QStringLiteral("the export did not finish"));
    else
      code = 0;
  }
  TThreadManager::Instance().ReleaseAll();
  ResApi.loginout();
  IniOptions = nullptr;
  if (code == 0) std::printf("%s\n", out.toLocal8Bit().constData());
  return code;
}
