// The named guard: one holder at a time, and a lock left by a process that is gone is taken over.
#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>

#include "LockFile.h"
#include "TempFolder.h"
#include "TestEnv.h"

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

// A runtime folder that others may write, or that is not the user's own, is not used: a lock that
// someone planted there under the guard's name blocks nothing. The user's own folder with mode 0700
// is used.
TEST(NamedGuard, OnlyAPrivateRuntimeFolderHoldsTheLock) {
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  const QString base = qovtest::EnvRoot() + QStringLiteral("/guard-folders/");
  ASSERT_TRUE(QDir().mkpath(base));
  const QString own = base + QStringLiteral("own");
  ASSERT_TRUE(QDir().mkpath(own));
  ASSERT_EQ(chmod(QFile::encodeName(own).constData(), 0700), 0);
  struct Case {
    const char* name;
    mode_t mode;
    bool link;     // the folder is a link to the user's own private folder
    bool foreign;  // the folder belongs to another user
    bool used;
  } cases[] = {
      {"own_0700", 0700, false, false, true},           {"shared_1777", 01777, false, false, false},
      {"shared_0777", 0777, false, false, false},       {"group_0770", 0770, false, false, false},
      {"readable_0755", 0755, false, false, false},     {"link_to_own", 0700, true, false, false},
      {"another_users_0700", 0700, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = base + QLatin1String(c.name);
    if (c.link) {
      ASSERT_EQ(symlink(QFile::encodeName(own).constData(), QFile::encodeName(folder).constData()), 0);
    } else {
      ASSERT_TRUE(QDir().mkpath(folder));
      ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), c.mode), 0);
    }
    // Someone else's lock under the guard's name, just made, as a start that is still writing it.
    const QString planted = folder + QStringLiteral("/Qov_GuardPlanted.lock");
    if (!c.used) {
      QFile f(planted);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    if (c.foreign) {
      if (getuid() != 0) {
        std::printf("LockFileTest: row \"%s\" left out: only root can give a folder to another user\n",
                    c.name);
        continue;
      }
      ASSERT_EQ(chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    }
    qputenv("XDG_RUNTIME_DIR", folder.toUtf8());
    const QString expected = c.used ? folder : QovTempRoot();
    EXPECT_EQ(TNamedGuard::GuardFolder(), expected);
    TNamedGuard guard(QStringLiteral("Qov_GuardPlanted"));
    EXPECT_TRUE(guard.TryAcquire());
    EXPECT_TRUE(QFile::exists(expected + QStringLiteral("/Qov_GuardPlanted.lock")));
    // The planted lock is left as it was.
    if (!c.used) EXPECT_TRUE(QFile::exists(planted));
    guard.Release();
    QFile::remove(planted);
  }
  qputenv("XDG_RUNTIME_DIR", saved);
}

}  // namespace
