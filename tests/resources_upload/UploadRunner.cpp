// A small program (not a test) that runs the upload task manager the way the main program does:
// over a local database file, signed in to a stand-in, its control timer on the real clock. The
// crash test starts it, kills it and starts it again on the same database. It reports on standard
// output, one line per event:
//   listed NAME STATUS PROGRESS   a task the window took up at its creation
//   waiting N                     requests on the add queue after the creation
//   added NAME TICKET             a request became a task
//   progress NAME PERCENT         a transfer report whose percentage differs from the last one
//   finished NAME                 the transfer reported its end (105)
//   done ID PAYLOAD               the completion event the window posted
//   box TEXT                      a message box (answered with its default)
//   idle                          nothing left to do; the program ends with code 0
//
// UploadRunner --keys FILE --http BASE --file-port PORT --db FOLDER --user NAME --target DIRID
//              [--queue PATH:NODE]... [--expect N]
// --expect: the number of completions after which, with nothing left listed or queued, it ends.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>

#include "CommonIntf.h"
#include "CommonIntf_Ruv.h"
#include "QovKeys.h"
#include "QuorinCryptUit.h"
#include "TransEvents.h"
#include "UApiIntf.h"
#include "UUploadMain.h"
#include "UnitFunctionsUi.h"
#include "ZCryptLoader.h"
#include "iniconfig.h"
#include "uDataModule.h"
#include "uVars.h"

namespace {

void Say(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

// What the manager hears from its transfers, seen before it acts on it.
class ProgressWatch : public QObject {
 public:
  explicit ProgressWatch(TFormUploadTask* manager) : manager_(manager) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != manager_ || e->type() != WM_TRANSFER_PROGRESS) return false;
    const auto* p = static_cast<TTransferProgressEvent*>(e);
    for (auto it = manager_->TaskThreadlist.cbegin(); it != manager_->TaskThreadlist.cend(); ++it) {
      if (it->SourceID.isEmpty() || it->SourceID != p->text) continue;
      if (p->progress == TTransferProgressEvent::Finished) {
        Say(QStringLiteral("finished ") + it.key());
      } else if (last_.value(it.key(), -2) != p->progress) {
        last_.insert(it.key(), p->progress);
        Say(QStringLiteral("progress %1 %2").arg(it.key()).arg(p->progress));
      }
      break;
    }
    return false;
  }

 private:
  TFormUploadTask* manager_;
  QHash<QString, int> last_;
};

// The window that queued the uploads.
class DoneCatcher : public QObject {
 public:
  int count = 0;

 protected:
  bool event(QEvent* e) override {
    if (e->type() != WM_TRANSFER_DONE) return QObject::event(e);
    const auto* d = static_cast<TTransferDoneEvent*>(e);
    ++count;
    Say(QStringLiteral("done %1 %2").arg(d->sourceId).arg(d->payload));
    return true;
  }
};

int Fail(const QString& why) {
  std::fprintf(stderr, "UploadRunner: %s\n", why.toUtf8().constData());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  for (const char* name : {"keys", "http", "file-port", "db", "user", "target", "queue", "expect"})
    parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
  parser.process(app);

  TQovKeys keys;
  QString error;
  if (!LoadKeyFile(parser.value("keys"), keys, error)) return Fail(error);
  SetQovKeys(keys);
  if (!zcrypt::LoadForProgram(&error)) return Fail(error);
  const QString base = parser.value("http");
  ResApiUrl = base + QStringLiteral("/TirvAPI/");
  ResUserUrl = base + QStringLiteral("/UserPortal/");
  ResFileUrl = base + QStringLiteral("/");
  RuvApiUrl = base + QStringLiteral("/RuvAPI/");
  UserPortalUrl = base + QStringLiteral("/UserPortal/");

  TDataModuleMain database(nullptr, false);
  database.AppDir = QDir(parser.value("db")).absolutePath() + QLatin1Char('/');
  if (!database.ConnectDataBase()) return Fail(QStringLiteral("the local database did not open"));
  DataModuleMain = &database;

  TIniOptions ini(QDir::tempPath() + QStringLiteral("/upload-runner-ini/"));
  ini.iSvrIP = QStringLiteral("127.0.0.1");
  ini.iSvrPort = parser.value("file-port").toInt();
  IniOptions = &ini;
  SingleSignOn = false;
  const QString user = parser.value("user");
  if (!ResApi.login(user, EncryptStr(keys.InitialPassword, keys.DefaultKey), error)) return Fail(error);
  CurLoginInfo.UserName = user;
  SetMsgBoxHook([](const TMsgBoxCall& call) {
    Say(QStringLiteral("box ") + QString(call.Text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return DefaultMsgBoxAnswer(call);
  });

  TFormUploadTask manager;
  ProgressWatch watch(&manager);
  manager.installEventFilter(&watch);
  DoneCatcher catcher;
  manager.CallHandle = &catcher;
  for (int r = 0; r < manager.gridUploading->rowCount(); ++r) {
    const QString key = manager.gridUploading->item(r, 6)->text();
    const TUploadTask t = manager.TaskThreadlist.value(key);
    Say(QStringLiteral("listed %1 %2 %3").arg(key).arg(int(t.Status)).arg(t.progress));
  }
  Say(QStringLiteral("waiting %1").arg(manager.GetAddUploadQueueCount()));

  const qint64 target = parser.value("target").toLongLong();
  for (const QString& queued : parser.values("queue")) {
    const qsizetype colon = queued.lastIndexOf(QLatin1Char(':'));
    TUpLoadSource request;
    request.UpLoadSourcePathName = queued.left(colon);
    request.TargetDir = target;
    manager.UploadFileResource(request, queued.mid(colon + 1).toLongLong());
  }

  // Reports each task that joins the page, and ends once everything expected is done.
  const int expect = parser.value("expect").toInt();
  QSet<QString> announced;
  for (auto it = manager.TaskThreadlist.cbegin(); it != manager.TaskThreadlist.cend(); ++it)
    announced.insert(it.key());
  QTimer watchTimer;
  QObject::connect(&watchTimer, &QTimer::timeout, [&] {
    for (auto it = manager.TaskThreadlist.cbegin(); it != manager.TaskThreadlist.cend(); ++it) {
      if (announced.contains(it.key())) continue;
      announced.insert(it.key());
      Say(QStringLiteral("added %1 %2").arg(it.key(), it->TaskID));
    }
    if (expect > 0 && catcher.count >= expect && manager.gridUploading->rowCount() == 0 &&
        manager.GetAddUploadQueueCount() == 0) {
      Say(QStringLiteral("idle"));
      QCoreApplication::quit();
    }
  });
  watchTimer.start(5);
  const int code = app.exec();
  ResApi.loginout();
  return code;
}
