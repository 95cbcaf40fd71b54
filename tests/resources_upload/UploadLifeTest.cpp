// The upload manager on its own clock and timer, against the real stand-in's file server that
// reads slowly and answers its heartbeats otherwise than one per block: each upload lasts longer
// than three stall periods. An upload whose server reads on is never paused, however few of its
// heartbeats are answered; one whose server takes no bytes at all is paused by the stall rule.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include "QuorinCryptUit.h"
#include "StandinFixture.h"
#include "TestEnv.h"
#include "TransEvents.h"
#include "UApiIntf.h"
#include "UUploadMain.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "UploadFixture.h"
#include "iniconfig.h"
#include "uDataCache.h"
#include "uDataModule.h"
#include "uEntity.h"

namespace {

using namespace uploadtask;
using uploadtest::Catcher;

class UploadLifeTest : public uploadtest::UploadManagerTest {
 protected:
  void SetUp() override {
    UploadManagerTest::SetUp();
    MakeWork("life");
  }
  void TearDown() override {
    standin().SetFileFault("");
    UploadManagerTest::TearDown();
  }
  QByteArray MakeFile(const QString& name, int bytes) {
    QByteArray data(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i) data[i] = char(i * 13 + i / 4093);
    WriteFile(name, data);
    return data;
  }
};

QByteArray Md5(const QByteArray& b) {
  return QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex();
}

// The file server pauses 200 ms after each block it reads and takes the next one from the kernel
// only then, so 180 blocks take more than 30 s. The manager runs as in the program: its own clock
// and its own control timer.
TEST_F(UploadLifeTest, AnUploadWhoseServerReadsOnIsNeverPausedWhateverItAnswers) {
  struct Row {
    const char* name;
    const char* fault;
    bool flows;  // the server takes the bytes
  } const rows[] = {
      {"no heartbeat answered", "heartbeat-none:200", true},
      {"every fourth heartbeat answered", "heartbeat-every:4:200", true},
      {"every heartbeat answered", "slow:200", true},
      {"a server that takes no bytes", "take-none", false},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    boxes_.clear();
    const QString name = QString("life%1.bin").arg(++n);
    const QByteArray bytes = MakeFile(name, 180 * 8192 + 777);
    ASSERT_TRUE(standin().SetFileFault(row.fault));
    auto m = std::make_unique<TFormUploadTask>();
    Catcher done;
    m->CallHandle = &done;
    TUpLoadSource request;
    request.UpLoadSourcePathName = work_ + "/" + name;
    request.TargetDir = folder_;
    m->UploadFileResource(request, 7);
    QElapsedTimer clock;
    clock.start();
    bool paused = false, started = false;
    qint64 pausedAt = -1;
    // Bounded only against a hang: the upload takes its time.
    while (clock.elapsed() < 180000) {
      QTest::qWait(50);
      for (const auto& t : m->TaskThreadlist) {
        started = started || t.Status == CommonIntf::WORKING;
        if (t.Status == CommonIntf::STOP && !paused) {
          paused = true;
          pausedAt = clock.elapsed();
        }
      }
      if (paused || !done.ids.isEmpty()) break;
    }
    const qint64 took = clock.elapsed();
    ASSERT_TRUE(started) << boxes_.join('|').toStdString();
    if (row.flows) {
      EXPECT_FALSE(paused) << "paused after " << pausedAt << " ms";
      ASSERT_EQ(done.ids.size(), 1) << boxes_.join('|').toStdString();
      // The row is meaningful only when it outlived three stall periods.
      EXPECT_GT(took, 3 * qint64(kStallMs));
      QFile held(standin().DataFolder() + "/files/res-" + QString::number(done.ids[0]));
      ASSERT_TRUE(held.open(QIODevice::ReadOnly)) << held.fileName().toStdString();
      EXPECT_EQ(Md5(held.readAll()), Md5(bytes));
    } else {
      EXPECT_TRUE(paused);
      EXPECT_TRUE(done.ids.isEmpty());
      // Paused by the stall rule once its bytes stood still, not by the session's own silence.
      EXPECT_GE(pausedAt, qint64(kStallMs));
      EXPECT_LT(pausedAt, qint64(TransTimings().idleMs));
    }
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('|').toStdString();
    ASSERT_TRUE(standin().SetFileFault(""));
    m.reset();
  }
}

}  // namespace
