#include "LockFile.h"

#include <QDateTime>
#include <QDir>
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

QString TNamedGuard::GuardFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty()) {
    const QFileInfo fi(runtime);
    if (fi.isDir() && fi.isWritable()) return QDir(runtime).absolutePath();
  }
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
