#include "LockFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include "TempFolder.h"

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
  if (!held_) lock_.reset();
  return held_;
}

void TNamedGuard::Release() {
  if (lock_) lock_->unlock();
  lock_.reset();
  held_ = false;
}
