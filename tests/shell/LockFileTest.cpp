// The named guard: one holder at a time, and a lock left by a process that is gone is taken over.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSysInfo>

#include "LockFile.h"

namespace {

TEST(NamedGuard, SecondHolderIsRefusedUntilTheFirstReleases) {
  TNamedGuard first(QStringLiteral("Qov_GuardTest"));
  TNamedGuard second(QStringLiteral("Qov_GuardTest"));
  ASSERT_TRUE(first.TryAcquire());
  EXPECT_TRUE(QFile::exists(TNamedGuard::LockPath(QStringLiteral("Qov_GuardTest"))));
  EXPECT_FALSE(second.TryAcquire());
  first.Release();
  EXPECT_TRUE(second.TryAcquire());
}

TEST(NamedGuard, LockOfAnEndedProcessDoesNotBlock) {
  QProcess gone;
  gone.start(QStringLiteral("true"), {});
  ASSERT_TRUE(gone.waitForStarted(10000));
  const qint64 pid = gone.processId();
  ASSERT_TRUE(gone.waitForFinished(10000));
  const QString path = TNamedGuard::LockPath(QStringLiteral("Qov_GuardStale"));
  {
    // The lock file a process leaves behind when it ends without releasing it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(pid) + "\nTeaching\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  }
  TNamedGuard guard(QStringLiteral("Qov_GuardStale"));
  EXPECT_TRUE(guard.TryAcquire());
}

}  // namespace
