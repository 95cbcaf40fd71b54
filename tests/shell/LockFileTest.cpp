// The named guard: one holder at a time, and a lock left by a process that is gone is taken over.
#include <gtest/gtest.h>

#include <QDateTime>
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

TEST(NamedGuard, AnUnwrittenLockBlocksOnlyWhileItMayStillBeWritten) {
  // A process killed between making the lock file and writing its ID leaves it empty.
  struct Case {
    const char* name;
    int ageSeconds;
    bool taken;
  } cases[] = {{"Qov_GuardEmptyOld", 3600, true}, {"Qov_GuardEmptyNew", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = TNamedGuard::LockPath(QString::fromLatin1(c.name));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-c.ageSeconds),
                              QFileDevice::FileModificationTime));
    f.close();
    TNamedGuard guard(QString::fromLatin1(c.name));
    EXPECT_EQ(guard.TryAcquire(), c.taken);
    guard.Release();
    QFile::remove(path);
  }
}

}  // namespace
