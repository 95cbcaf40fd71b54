#pragma once
// The named single-instance guard of the programs: a lock file named after the guard ("Qov_Ruv"
// -> "Qov_Ruv.lock") in the user's private runtime folder. The process that takes it holds it until it
// ends; a lock left behind by a process that is gone does not block the next start.
#include <QString>
#include <memory>

class QLockFile;

class TNamedGuard {
 public:
  explicit TNamedGuard(const QString& name);
  ~TNamedGuard();
  TNamedGuard(const TNamedGuard&) = delete;
  TNamedGuard& operator=(const TNamedGuard&) = delete;

  // True when this process now holds the guard (or already held it); false when another running
  // process holds it or the lock file cannot be written.
  bool TryAcquire();
  bool Held() const { return held_; }
  void Release();

  // $XDG_RUNTIME_DIR when it is the user's own folder with mode 0700, else the private temporary
  // folder; "" when neither is usable.
  static QString GuardFolder();
  // The full path of the lock file of a guard name ("" when there is no folder).
  static QString LockPath(const QString& name);

 private:
  QString path_;
  std::unique_ptr<QLockFile> lock_;
  bool held_ = false;
};
