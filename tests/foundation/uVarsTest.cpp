/*
 * Checks the daily logs as bytes on disk, the delay that keeps handling events, and the start
 * values of some records. The log tests steer the writers through the globals AppPath and
 * TransAppPath, which the fixture points at an emptied folder and clears afterwards. WriteLog goes
 * by AppPath and WriteTransferLog by TransAppPath, each into a "logs" folder below it, and the
 * tests then read the file back whole.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include "AnsiCodec.h"
#include "CommonIntf.h"
#include "TestEnv.h"
#include "uVars.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DailyLogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path ends in a slash, and the tests append "logs/" to it directly. The folder is removed
    // first so that lines from an earlier test cannot count in this one.
    folder_ = qovtest::EnvRoot() + QStringLiteral("/prog/");
    QDir(folder_).removeRecursively();
    QDir().mkpath(folder_);
    AppPath = folder_;
    TransAppPath = folder_;
  }
  void TearDown() override {
    AppPath.clear();
    TransAppPath.clear();
  }
  QString Today() const { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }
  QString folder_;
};

TEST_F(DailyLogs, LinesAndFileNames) {
  const struct {
    void (*write)(const QString&, const QString&);
    QString file;
    QString tag;
    QString text;
    QByteArray tail;
  } cases[] = {
      {WriteLog, Today() + ".log", QStringLiteral("DC_UpdateUserInfo"), QStringLiteral("update x"),
       "====DC_UpdateUserInfo:update x\r\n"},
      {WriteLog, Today() + ".log", QString(), QStringLiteral("no tag"), "====:no tag\r\n"},
      {WriteTransferLog, "Teaching_" + Today() + ".log", QStringLiteral("Send"), QStringLiteral("超时"),
       "====Send:\xB3\xAC\xCA\xB1\r\n"},  // code page 936 bytes
  };
  // The stamp has 23 characters: 10 for the date, a space, 8 for the time, a point and 3 for the
  // milliseconds. The "====" must therefore start at index 23.
  const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}$"));
  for (const auto& c : cases) {
    const QString path = folder_ + "logs/" + c.file;
    // The first two cases write to the same file; without the removal the second would find two
    // line ends instead of one.
    QFile::remove(path);
    c.write(c.tag, c.text);
    const QByteArray content = ReadAll(path);
    ASSERT_TRUE(content.endsWith(c.tail)) << c.file.toStdString() << ": " << content.constData();
    EXPECT_EQ(content.count("\r\n"), 1);
    const QString time = QString::fromLatin1(content.left(23));
    EXPECT_TRUE(stamp.match(time).hasMatch()) << time.toStdString();
    EXPECT_EQ(content.indexOf("===="), 23);
  }
}

TEST_F(DailyLogs, ProgramFolderWithoutTrailingSlash) {
  AppPath = folder_.chopped(1);
  WriteLog(QStringLiteral("t"), QStringLiteral("x"));
  EXPECT_TRUE(ReadAll(folder_ + "logs/" + Today() + ".log").endsWith("====t:x\r\n"));
}

TEST_F(DailyLogs, AppendsAndKeepsEarlierLines) {
  WriteLog(QStringLiteral("a"), QStringLiteral("1"));
  WriteLog(QStringLiteral("b"), QStringLiteral("2\r\n3"));
  // A line break inside the text is written as it stands, so one call can fill two lines of the
  // file.
  const QByteArray content = ReadAll(folder_ + "logs/" + Today() + ".log");
  EXPECT_TRUE(content.contains("====a:1\r\n"));
  EXPECT_TRUE(content.contains("====b:2\r\n3\r\n"));
}

TEST_F(DailyLogs, UnwritablePlacesAreSilent) {
  // A program folder that does not exist: the log folder is created one level only.
  AppPath = qovtest::EnvRoot() + QStringLiteral("/no/such/folder/");
  WriteLog(QStringLiteral("x"), QStringLiteral("y"));
  EXPECT_FALSE(QDir(AppPath).exists());
  // "logs" taken by a plain file.
  TransAppPath = folder_;
  QFile blocker(folder_ + "logs");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  WriteTransferLog(QStringLiteral("x"), QStringLiteral("y"));
  EXPECT_TRUE(QFileInfo(folder_ + "logs").isFile());
}

TEST_F(DailyLogs, ThreadsKeepLinesWhole) {
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  // Long enough that lines mixed by two threads would show: each line must still end in all 300
  // characters.
  const QString payload(300, QLatin1Char('x'));
  QList<QThread*> threads;
  for (int t = 0; t < kThreads; ++t)
    threads << QThread::create([t, &payload] {
      for (int i = 0; i < kLines; ++i) WriteTransferLog(QStringLiteral("T%1").arg(t), payload);
    });
  for (QThread* th : threads) th->start();
  for (QThread* th : threads) {
    th->wait();
    delete th;
  }
  // Splitting at the line feed leaves the carriage return on each line and an empty piece after
  // the last one, which the loop skips. What remains must be 4 * 200 = 800 lines.
  const QList<QByteArray> lines = ReadAll(folder_ + "logs/Teaching_" + Today() + ".log").split('\n');
  int whole = 0;
  for (const QByteArray& l : lines) {
    if (l.isEmpty()) continue;
    EXPECT_TRUE(l.endsWith(payload.toLatin1() + '\r')) << l.left(40).constData();
    ++whole;
  }
  EXPECT_EQ(whole, kThreads * kLines);
}

TEST(DelayWithMessages, WaitsAtLeastTheTimeAndHandlesEvents) {
  for (quint32 ms : {0u, 1u, 30u}) {
    bool handled = false;
    QTimer::singleShot(0, [&handled] { handled = true; });
    QElapsedTimer t;
    t.start();
    DelayWithMessages(ms);
    EXPECT_GE(t.elapsed(), static_cast<qint64>(ms));
    // A delay of 0 need not handle events, so only the longer ones are held to it.
    if (ms > 0) {
      EXPECT_TRUE(handled) << ms;
    }
    // After a delay of 0 the timer may still be pending, and its lambda refers to this round's
    // handled; it has to run before that variable goes out of scope.
    QCoreApplication::processEvents();
  }
}

// SystemSet and CurLoginInfo are globals, so this also relies on no earlier test in the same
// process having changed them. The casts pin the numbers of the enumerators.
TEST(Records, StartEmpty) {
  EXPECT_EQ(TDirInfo{}.DirID, -1);
  EXPECT_FALSE(SystemSet.beginupafteropen);
  EXPECT_FALSE(CurLoginInfo.loginFlag);
  EXPECT_EQ(TUploadTask{}.Status, CommonIntf::WORKING);
  EXPECT_EQ(static_cast<int>(uVars::TRANSFINISH), 3);
  EXPECT_EQ(static_cast<int>(CommonIntf::COMPLETE), 3);
  EXPECT_EQ(static_cast<int>(uVars::COPYFILE), 3);
}

}  // namespace
