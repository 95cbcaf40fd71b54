// The upload queue survives a crash, end to end: a program running the upload manager over a real
// local database file is killed (SIGKILL) in the middle of a transfer, while the web side completes
// the upload, or with requests still on its add queue; the program started again on the same
// database takes up what it left, resumes from the server's offset and completes, and the stand-in
// ends with exactly one new resource per file, equal to it byte for byte.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <optional>

#include "QuorinCryptUit.h"
#include "StandinFixture.h"
#include "TestEnv.h"
#include "UApiIntf.h"
#include "UploadFixture.h"
#include "uDataModule.h"

namespace {

const QString kApi = QStringLiteral("/TirvAPI/RcManage/");

// One run of the upload program; its report lines are read as they come.
class Runner {
 public:
  Runner(const qovtest::Standin& s, qint64 target, const QStringList& queue, int expect) {
    QStringList args{"--keys",      s.KeyFile(),
                     "--http",      s.HttpBase(),
                     "--file-port", QString::number(s.FilePort()),
                     "--db",        DataModuleMain->AppDir,
                     "--user",      "teacher01",
                     "--target",    QString::number(target),
                     "--expect",    QString::number(expect)};
    for (const QString& q : queue) args << "--queue" << q;
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(QOV_UPLOAD_RUNNER), args);
  }
  ~Runner() {
    if (process_.state() != QProcess::NotRunning) Kill();
  }

  // Waits for a line matching the pattern (the bound only keeps a broken run from hanging);
  // its captures, or nothing when the program ended first.
  std::optional<QStringList> Await(const QString& pattern) {
    const QRegularExpression re(QLatin1Char('^') + pattern + QLatin1Char('$'));
    for (;;) {
      while (next_ < lines_.size()) {
        const auto m = re.match(lines_[next_++]);
        if (m.hasMatch()) return m.capturedTexts();
      }
      if (!ReadMore()) return std::nullopt;
    }
  }
  void Kill() {
    ::kill(pid_t(process_.processId()), SIGKILL);
    process_.waitForFinished(30000);
    ReadAll();
  }
  // Runs to its end; true when it ended by itself with code 0.
  bool Finish() {
    const bool ended = process_.waitForFinished(180000);
    ReadAll();
    return ended && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
  }
  const QStringList& Lines() const { return lines_; }
  QStringList Matching(const QString& pattern) const {
    const QRegularExpression re(QLatin1Char('^') + pattern + QLatin1Char('$'));
    return lines_.filter(re);
  }

 private:
  bool ReadMore() {
    if (process_.state() == QProcess::NotRunning) {
      ReadAll();
      return next_ < lines_.size();
    }
    if (!process_.canReadLine() && !process_.waitForReadyRead(180000)) {
      ReadAll();
      return next_ < lines_.size();
    }
    ReadAll();
    return true;
  }
  void ReadAll() {
    while (process_.canReadLine()) lines_ << QString::fromUtf8(process_.readLine()).trimmed();
  }

  QProcess process_;
  QStringList lines_;
  qsizetype next_ = 0;
};

class UploadCrashTest : public uploadtest::TeacherUploadTest {
 protected:
  void SetUp() override {
    TeacherUploadTest::SetUp();
    MakeWork("crash-" + QString::number(++serial_));
  }
  QString MakeFile(const QString& name, qint64 bytes) {
    QFile f(work_ + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 at = 0; at < bytes; at += block.size()) {
      for (int i = 0; i < block.size(); ++i) block[i] = char((at + i) * 7 + (at + i) / 251);
      f.write(block.constData(), qMin<qint64>(block.size(), bytes - at));
    }
    return f.fileName();
  }
  QStringList StoredResources() const {
    return QDir(standin().DataFolder() + "/files").entryList({"res-*"}, QDir::Files);
  }
  // The resources of the folder titled name: exactly one, holding the file's bytes.
  void ExpectOneResourceEqualTo(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    TMyResources found;
    QString e;
    ASSERT_TRUE(ResApi.QueryMyResource(folder_, name, found, e, false)) << e.toStdString();
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    QFile mine(path), held(standin().DataFolder() + "/files/res-" + QString::number(found[0].ID));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly)) << held.fileName().toStdString();
    EXPECT_EQ(held.size(), mine.size()) << name.toStdString();
    EXPECT_TRUE(held.readAll() == mine.readAll()) << name.toStdString();
  }
  // Waits until the stand-in has handled a request to the path whose body holds the text.
  bool AwaitRequest(const QString& path, const QString& holding) {
    for (int i = 0; i < 30000; ++i) {
      const qjson::Json last = standin().LastRequest(path);
      if (qjson::Text(last, "Plain").contains(holding)) return true;
      QTest::qWait(10);
    }
    return false;
  }

  static int serial_;
};
int UploadCrashTest::serial_ = 0;

constexpr qint64 kBig = 64ll << 20;

TEST_F(UploadCrashTest, AKillMidwayResumesFromTheServersOffset) {
  const QString path = MakeFile("midway.bin", kBig);
  const QStringList before = StoredResources();
  ASSERT_TRUE(standin().SetFileFault("slow:1"));
  QString ticket;
  {
    Runner first(standin(), folder_, {path + ":31"}, 1);
    const auto added = first.Await("added midway.bin (\\S+)");
    ASSERT_TRUE(added) << first.Lines().join('\n').toStdString();
    ticket = (*added)[1];
    ASSERT_TRUE(first.Await("progress midway.bin (2[5-9]|[3-9]\\d)"))
        << first.Lines().join('\n').toStdString();
    first.Kill();
    EXPECT_TRUE(first.Matching("box .*").isEmpty()) << first.Lines().join('\n').toStdString();
  }
  ASSERT_TRUE(standin().SetFileFault(""));
  const qint64 held = QFileInfo(standin().DataFolder() + "/files/upload-" + ticket + ".part").size();
  ASSERT_GT(held, 0);
  ASSERT_LT(held, kBig);

  Runner next(standin(), folder_, {}, 1);
  ASSERT_TRUE(next.Await("listed midway.bin 1 \\d+")) << next.Lines().join('\n').toStdString();
  // The rest may go in one run whose reports come after its end: then the finish alone shows.
  const auto resumed = next.Await("(progress|finished) midway.bin ?(\\d*)");
  ASSERT_TRUE(resumed) << next.Lines().join('\n').toStdString();
  if ((*resumed)[1] == QLatin1String("progress")) EXPECT_GE((*resumed)[2].toLongLong(), held * 100 / kBig);
  ASSERT_TRUE(next.Finish()) << next.Lines().join('\n').toStdString();
  const QStringList done = next.Matching("done \\d+ .*");
  ASSERT_EQ(done.size(), 1);
  EXPECT_TRUE(done[0].endsWith(" 31/midway.bin")) << done[0].toStdString();
  EXPECT_TRUE(next.Matching("box .*").isEmpty()) << next.Lines().join('\n').toStdString();
  EXPECT_EQ(StoredResources().size(), before.size() + 1);
  ExpectOneResourceEqualTo(path);
}

// The last block is in and the web side has made the resource, but the program dies before it
// hears so: the next run renews, its transfer ends at once, and completing gives the same resource.
TEST_F(UploadCrashTest, AKillWhileTheUploadIsCompletedMakesItOnce) {
  const QString path = MakeFile("completing.bin", kBig);
  const QStringList before = StoredResources();
  ASSERT_TRUE(standin().SetFault(kApi + "CompleteUploadResource", "delay", 60000));
  {
    Runner first(standin(), folder_, {path + ":32"}, 1);
    const auto added = first.Await("added completing.bin (\\S+)");
    ASSERT_TRUE(added) << first.Lines().join('\n').toStdString();
    ASSERT_TRUE(first.Await("finished completing.bin")) << first.Lines().join('\n').toStdString();
    ASSERT_TRUE(AwaitRequest(kApi + "CompleteUploadResource", (*added)[1]));
    first.Kill();
  }
  ASSERT_TRUE(standin().ClearFaults());
  EXPECT_EQ(StoredResources().size(), before.size() + 1);

  Runner next(standin(), folder_, {}, 1);
  ASSERT_TRUE(next.Await("listed completing.bin 1 \\d+")) << next.Lines().join('\n').toStdString();
  ASSERT_TRUE(next.Finish()) << next.Lines().join('\n').toStdString();
  ASSERT_EQ(next.Matching("done \\d+ 32/completing.bin").size(), 1) << next.Lines().join('\n').toStdString();
  EXPECT_TRUE(next.Matching("progress .*").isEmpty()) << "no block went again";
  EXPECT_TRUE(next.Matching("box .*").isEmpty()) << next.Lines().join('\n').toStdString();
  EXPECT_EQ(StoredResources().size(), before.size() + 1);
  ExpectOneResourceEqualTo(path);
}

// Requests the program had not yet turned into tasks are kept and added by the next run.
TEST_F(UploadCrashTest, RequestsStillOnTheAddQueueAreAddedByTheNextRun) {
  const QString big = MakeFile("queued-big.bin", kBig);
  const QString second = MakeFile("queued-second.bin", 300 * 1024);
  const QString third = MakeFile("queued-third.bin", 500 * 1024 + 9);
  const QStringList before = StoredResources();
  ASSERT_TRUE(standin().SetFileFault("slow:1"));
  // The second request's ticket is issued, but its answer never comes: the program is held there.
  ASSERT_TRUE(standin().SetFault(kApi + "PreUploadResource", "delay", 60000, 2));
  {
    Runner first(standin(), folder_, {big + ":41", second + ":42", third + ":43"}, 3);
    ASSERT_TRUE(first.Await("added queued-big.bin \\S+")) << first.Lines().join('\n').toStdString();
    ASSERT_TRUE(AwaitRequest(kApi + "PreUploadResource", "\"size\":300,"));
    first.Kill();
  }
  ASSERT_TRUE(standin().ClearFaults());

  Runner next(standin(), folder_, {}, 3);
  ASSERT_TRUE(next.Await("listed queued-big.bin 1 \\d+")) << next.Lines().join('\n').toStdString();
  ASSERT_TRUE(next.Await("waiting 2")) << next.Lines().join('\n').toStdString();
  ASSERT_TRUE(next.Finish()) << next.Lines().join('\n').toStdString();
  QStringList payloads;
  for (const QString& line : next.Matching("done \\d+ .*")) payloads << line.section(' ', 2);
  payloads.sort();
  EXPECT_EQ(payloads, (QStringList{"41/queued-big.bin", "42/queued-second.bin", "43/queued-third.bin"}));
  EXPECT_TRUE(next.Matching("box .*").isEmpty()) << next.Lines().join('\n').toStdString();
  EXPECT_EQ(StoredResources().size(), before.size() + 3);
  for (const QString& path : {big, second, third}) ExpectOneResourceEqualTo(path);
}

}  // namespace
