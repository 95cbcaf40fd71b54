// A program that downloads one file through the entry point and stands still inside its n-th
// progress report, so that a test can kill it there: what it leaves on disk is what a crash, a
// power loss or a kill at that moment leaves.
//   DownloadChild HOST PORT TICKET NAME FOLDER N [UID]
// N 0 never stands still. With UID (started as root) it runs as that user, the teacher of a
// shared folder in which root plays the other local user.
// Prints "held" when it stands still, "done" after 105, "failed: REASON" after a failure.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>

#include "TransEvents.h"
#include "uManager.h"

namespace {

class Window : public QObject {
 public:
  int stopAt = 0;
  int seen = 0;

 protected:
  bool event(QEvent* e) override {
    if (e->type() != WM_TRANSFER_PROGRESS) return QObject::event(e);
    const auto* p = static_cast<TTransferProgressEvent*>(e);
    if (p->progress == TTransferProgressEvent::Finished) {
      std::printf("done\n");
      std::fflush(stdout);
      QCoreApplication::exit(0);
    } else if (p->progress == TTransferProgressEvent::Failed) {
      std::printf("failed: %s\n", p->error.toUtf8().constData());
      std::fflush(stdout);
      QCoreApplication::exit(1);
    } else if (++seen == stopAt) {
      std::printf("held\n");
      std::fflush(stdout);
      for (;;) ::pause();
    }
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 8) {
    const uid_t uid = uid_t(std::atoi(argv[7]));
    if (::setgid(uid) != 0 || ::setuid(uid) != 0) return 3;
  }
  QCoreApplication app(argc, argv);
  const QStringList a = app.arguments();
  if (a.size() != 7 && a.size() != 8) return 2;
  Window w;
  w.stopAt = a[6].toInt();
  QString error, uid;
  if (!TransDownloadFile(a[3], a[4], a[5], a[1], a[2].toInt(), &w, &error, &uid)) {
    std::printf("failed: %s\n", error.toUtf8().constData());
    return 1;
  }
  return app.exec();
}
