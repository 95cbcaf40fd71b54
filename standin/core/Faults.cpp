/*
 * Keeps faults by request path under one mutex, counts calls for those aimed at a single call, and
 * holds delayed replies until time runs out or shutdown wakes them.
 */
#include "Faults.h"

#include <chrono>

namespace standin {

void TFaults::Set(const QString& path, const TFault& fault) {
  std::lock_guard lock(mutex_);
  faults_.insert(path, fault);
  // Counting restarts, so onCall is relative to this Set.
  calls_.remove(path);
}

void TFaults::Clear(const QString& path) {
  std::lock_guard lock(mutex_);
  faults_.remove(path);
  calls_.remove(path);
}

void TFaults::ClearAll() {
  std::lock_guard lock(mutex_);
  faults_.clear();
  calls_.clear();
}

TFault TFaults::Get(const QString& path) const {
  std::lock_guard lock(mutex_);
  return faults_.value(path);
}

TFault TFaults::ForCall(const QString& path) {
  std::lock_guard lock(mutex_);
  const auto it = faults_.constFind(path);
  if (it == faults_.constEnd()) return TFault();
  if (it->onCall <= 0) return *it;
  // With onCall 3, calls one and two get a default TFault, the third gets the fault, and later
  // ones the default again.
  return ++calls_[path] == it->onCall ? *it : TFault();
}

bool TFaults::Sleep(int ms) {
  std::unique_lock lock(mutex_);
  // False means shutdown cut the wait short; the mutex is released while waiting.
  return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

void TFaults::Shutdown() {
  {
    // Setting the flag under the mutex keeps a sleeper from missing the wake-up between its check
    // and its wait.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
}

}  // namespace standin
