#pragma once
// Accounts whose security answers were just checked right. A password reset without a sign-in
// needs such a check for that account, a few minutes old at most, and uses it up. The check of the
// answers records it; the reset takes it.
#include <QDateTime>
#include <QHash>
#include <mutex>

namespace standin {

inline constexpr int kAnswerCheckSeconds = 300;

struct TAnswerChecks {
  std::mutex mutex;
  QHash<qint64, QDateTime> at;
};

inline TAnswerChecks& AnswerChecks() {
  static TAnswerChecks checks;
  return checks;
}

inline void RecordAnswerCheck(qint64 userId) {
  std::lock_guard lock(AnswerChecks().mutex);
  AnswerChecks().at.insert(userId, QDateTime::currentDateTimeUtc());
}

// True (and the check used up) when the account's answers were checked right moments ago.
inline bool TakeAnswerCheck(qint64 userId) {
  std::lock_guard lock(AnswerChecks().mutex);
  const QDateTime at = AnswerChecks().at.take(userId);
  return at.isValid() && at.secsTo(QDateTime::currentDateTimeUtc()) <= kAnswerCheckSeconds;
}

}  // namespace standin
