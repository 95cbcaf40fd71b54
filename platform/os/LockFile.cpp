#include "LockFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include "TempFolder.h"

namespace {
constexpr qint64 kUnwrittenLockSeconds = 10;
}  // namespace

TNamedGuard::TNamedGuard(const QString& name) : path_(LockPath(name)) {}

TNamedGuard::~TNamedGuard() {
  Release();
}

namespace {

// A folder that no other user can write: a real folder (not a link), the user's own, mode 0700.
// In any other folder someone else could plant a lock or a link under the guard's name and block
// every start for good.
bool IsPrivateFolder(const QString& path) {
  if (path.isEmpty() || !QDir::isAbsolutePath(path)) return false;
  struct stat st;
  if (lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 07777) == 0700;
}

}  // namespace

QString TNamedGuard::GuardFolder() {
  const QString runtime = QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR"));
  if (IsPrivateFolder(runtime)) return runtime;
  return QovTempRoot();
}

QString TNamedGuard::LockPath(const QString& name) {
  const QString folder = GuardFolder();
  if (folder.isEmpty() || name.isEmpty()) return QString();
  return folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}

bool TNamedGuard::TryAcquire() {
  if (held_) return true;
  if (path_.isEmpty()) return false;
  lock_ = std::make_unique<QLockFile>(path_);
  // Age never makes a lock stale: a program runs for hours. Only a lock whose process is gone is
  // taken over, which QLockFile checks by the process ID written into the file.
  lock_->setStaleLockTime(0);
  held_ = lock_->tryLock(0);
  if (!held_ && lock_->error() == QLockFile::LockFailedError) {
    // A process killed between making the file and writing its ID into it leaves a lock that names
    // no process; once it is older than any such write takes, nobody is writing it any more.
    qint64 pid = 0;
    QString host, app;
    const QFileInfo file(path_);
    if (!lock_->getLockInfo(&pid, &host, &app) && file.size() == 0 &&
        file.lastModified().secsTo(QDateTime::currentDateTime()) > kUnwrittenLockSeconds &&
        lock_->removeStaleLockFile())
      held_ = lock_->tryLock(0);
  }
  if (!held_) lock_.reset();
  return held_;
}

void TNamedGuard::Release() {
  if (lock_) lock_->unlock();
  lock_.reset();
  held_ = false;
}
