// Saves of a lesson plan against the real stand-in's file server when it reads slowly and answers
// few or none of an upload's heartbeats, with the transfer window's own watchdog: each lasts
// longer than thirty seconds and is never taken for stalled. A save the teacher was told timed out
// is over: the next press saves at once, nothing more is said of it, and a close the teacher
// confirmed saves the newest text and goes on.
#include <QBuffer>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include "LessonFixture.h"
#include "PrepFixture.h"
#include "TRvDocument.h"
#include "TRvEditor.h"
#include "UnitFileUploading.h"
#include "UnitPreTaskInfoLesson_core.h"
#include "UnitPreTaskInfoLesson_new.h"
#include "dmActionsAlpha.h"
#include "iniconfig.h"
#include "uEntity.h"
#include "uFileDialog.h"
#include "uManager.h"

namespace {

using preptest::S;
using shelltest::WaitFor;

const QString kSaved = QStringLiteral("教案保存成功！");
const QString kTimedOut = QStringLiteral("连接服务器超时！\r") + lessonplan::kSaveAdvice;

// The local save is offered and cancelled.
class LessonSaveLifeTest : public lessontest::LessonPlanTest {
 protected:
  void TearDown() override {
    boxes_->onBox = {};
    LessonPlanTest::TearDown();
  }
  TfrmPreTaskInfoLesson_new* OpenPlan(qint64 task) {
    TfrmPreTaskInfo* w = OpenInfo(task, TfrmPreTaskInfo::kStateRunning, sNormal);
    for (QTreeWidgetItemIterator it(w->tv); *it; ++it)
      if (NodeData(*it).ResourceKind == 10) w->SelectByID(NodeID(*it));
    EXPECT_TRUE(frmPreTaskInfoLesson_new && frmPreTaskInfoLesson_new->FormShown());
    // A stored plan is downloaded first.
    EXPECT_TRUE(WaitFor([] { return !frmFileUploading; }, 60000));
    return frmPreTaskInfoLesson_new;
  }
  // A picture of noise, which no compression shrinks: the plan grows by about `bytes`.
  static void AddPicture(TfrmPreTaskInfoLesson_new* e, int bytes) {
    const int side = int(std::sqrt(bytes / 3.0));
    QImage image(side, side, QImage::Format_RGB888);
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y) {
      uchar* line = image.scanLine(y);
      for (int x = 0; x < side * 3; ++x) line[x] = uchar(random.generate());
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    QTextCursor c(e->RichViewEdit1->document());
    c.movePosition(QTextCursor::End);
    QString error;
    ASSERT_TRUE(e->RichViewEdit1->RvDocument()->InsertPicture(c, png, &error)) << S(error);
  }
  QByteArray StoredBytes(qint64 resource) {
    QFile f(standin().DataFolder() + QStringLiteral("/files/res-") + QString::number(resource));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no stored file)");
  }
  QString StoredText(qint64 resource) {
    TRvDocument d;
    QString error;
    if (!d.LoadFromBytes(StoredBytes(resource), &error)) return QStringLiteral("(unreadable)");
    return d.Doc()->toPlainText();
  }
  // A watchdog of half a second, and transfers that wait no longer before their first block (an
  // upload's pump, a replacement's and a download's pause after their replies), so that a healthy
  // one moves well within it.
  static void ShortWatchdog() {
    TfrmFileUploading::DefaultTickMs = 50;
    TfrmFileUploading::DefaultStallLimitMs = 500;
    TransTimingsForTest().pumpStartMs = 20;
    TransTimingsForTest().updateInfoWaitMs = 20;
    TransTimingsForTest().downloadLoginWaitMs = 20;
  }
  static QByteArray Md5(const QByteArray& b) {
    return QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex();
  }
};

// The stand-in pauses 200 ms after each block it reads, so a plan of 1.6 MB takes more than 30 s;
// the watchdog keeps its 3 s. A first save hears from its server only what its heartbeats are
// answered, a replacement nothing at all: the bytes the server takes are their sign of life.
TEST_F(LessonSaveLifeTest, ALongSaveWhoseServerReadsOnIsNeverTakenForStalled) {
  struct Row {
    const char* name;
    bool stored;  // a replacement of the stored plan, else a first save
    const char* fault;
  } const rows[] = {
      {"first save, no heartbeat answered", false, "heartbeat-none:200"},
      {"first save, every fourth heartbeat answered", false, "heartbeat-every:4:200"},
      {"first save, every heartbeat answered", false, "slow:200"},
      {"replacement, a server that answers nothing while it reads", true, "heartbeat-none:200"},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const qint64 task = row.stored ? 1001 : preptest::TemplateTask(QStringLiteral("长保存%1").arg(++n));
    TfrmPreTaskInfoLesson_new* e = OpenPlan(task);
    ASSERT_TRUE(e);
    AddPicture(e, 1600 * 1000);
    Type(e, QStringLiteral("长教案%1").arg(n));
    const QByteArray written = e->RichViewEdit1->RvDocument()->SaveToBytes();
    ASSERT_GT(written.size(), 180 * 8192);
    boxes_->calls.clear();
    dialogs_.clear();
    ASSERT_TRUE(standin().SetFileFault(QString::fromLatin1(row.fault)));
    QElapsedTimer clock;
    clock.start();
    e->btnSaveToServer->click();
    ASSERT_TRUE(frmFileUploading) << S(BoxTexts().join("|"));
    // Bounded only against a hang.
    ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }, 180000));
    const qint64 took = clock.elapsed();
    standin().SetFileFault(QString());
    EXPECT_EQ(BoxTexts(), QStringList{kSaved});
    EXPECT_TRUE(dialogs_.isEmpty());
    // The row is meaningful only when it outlived ten watchdog periods.
    EXPECT_GT(took, 30000);
    EXPECT_FALSE(e->DocumentModified());
    EXPECT_EQ(Md5(StoredBytes(e->Node.SOURCEID)), Md5(written));
    CloseInfo();
  }
}

// A server that takes no bytes: the watchdog tells the teacher once, offers the local save, and the
// save is over then and there; the next press saves at once and stores the newest text, and nothing
// more is said of the first save.
TEST_F(LessonSaveLifeTest, ASaveToldTimedOutIsOverAndTheNextPressSavesAtOnce) {
  ShortWatchdog();
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "replacement" : "first save");
    const qint64 task = stored ? 1001 : preptest::TemplateTask(QStringLiteral("超时后保存"));
    TfrmPreTaskInfoLesson_new* e = OpenPlan(task);
    ASSERT_TRUE(e);
    const QString first = stored ? QStringLiteral("替换甲") : QStringLiteral("首存甲");
    const QString second = stored ? QStringLiteral("替换乙") : QStringLiteral("首存乙");
    Type(e, first);
    boxes_->calls.clear();
    dialogs_.clear();
    ASSERT_TRUE(standin().SetFileFault(QStringLiteral("take-none")));
    e->btnSaveToServer->click();
    const QByteArray key = TThreadManager::JobKey(e->sTaskId, e->sFilename);
    ASSERT_TRUE(TThreadManager::Instance().HasJob(key));
    ASSERT_TRUE(WaitFor([&] { return !BoxTexts().isEmpty() && !e->LocalSaveOffered(); }));
    EXPECT_EQ(BoxTexts(), QStringList{kTimedOut});
    EXPECT_EQ(dialogs_, QStringList{QStringLiteral("保存文档到磁盘")});
    // Over: its job is gone, no save of the plan may complete, the button answers.
    EXPECT_FALSE(TThreadManager::Instance().HasJob(key));
    EXPECT_FALSE(PlanSaveUnderWay(e->Node.ID));
    EXPECT_TRUE(e->DocumentModified());
    EXPECT_TRUE(e->btnSaveToServer->isEnabled());

    standin().SetFileFault(QString());
    Type(e, second);
    boxes_->calls.clear();
    e->btnSaveToServer->click();
    ASSERT_TRUE(frmFileUploading) << S(BoxTexts().join("|"));
    ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }, 60000));
    EXPECT_EQ(BoxTexts(), QStringList{kSaved}) << S(BoxTexts().join("|"));
    EXPECT_FALSE(e->DocumentModified());
    const QString held = StoredText(e->Node.SOURCEID);
    EXPECT_TRUE(held.contains(first) && held.contains(second)) << S(held);
    // The transfer client's own silence bound would have failed the first job by now had it run
    // on; nothing more comes of it.
    EXPECT_EQ(dialogs_, QStringList{QStringLiteral("保存文档到磁盘")});
    CloseInfo();
  }
}

// A close confirmed with "是(Y)" while a save stalls: the stalled save is told once and ends, the
// teacher chooses the local save or not, and the close goes on; no second save starts by itself,
// whether the server stays silent or answers again. A save that completes while the question is up
// leaves nothing to save: the close goes on without "没有做任何修改，无需保存！".
TEST_F(LessonSaveLifeTest, AConfirmedCloseGoesOnAfterOneNoticeOrWithTheNewestTextStored) {
  ShortWatchdog();
  struct Row {
    const char* name;
    const char* fault;
    bool completesDuringQuestion, serverAnswersAgain;
  } const rows[] = {
      {"during a stall, the server answers again", "take-none", false, true},
      {"during a stall, the server stays silent", "take-none", false, false},
      {"a save completing while the question is up", "slow:300", true, true},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const qint64 task = preptest::TemplateTask(QStringLiteral("关闭保存%1").arg(++n));
    TfrmPreTaskInfoLesson_new* e = OpenPlan(task);
    ASSERT_TRUE(e);
    const QString saved = QStringLiteral("关%1甲").arg(n), during = QStringLiteral("关%1乙").arg(n);
    Type(e, saved);
    boxes_->calls.clear();
    dialogs_.clear();
    if (row.completesDuringQuestion) TfrmFileUploading::DefaultStallLimitMs = 60000;
    ASSERT_TRUE(standin().SetFileFault(QString::fromLatin1(row.fault)));
    e->btnSaveToServer->click();
    ASSERT_TRUE(frmFileUploading);
    if (!row.completesDuringQuestion) Type(e, during);
    // The teacher answers the question; a stalled save's notice clears the server's fault.
    boxes_->onBox = [&](const TMsgBoxCall& call) {
      if (call.Text == kTimedOut && row.serverAnswersAgain) standin().SetFileFault(QString());
      if (row.completesDuringQuestion && call.Text == QStringLiteral("是否保存对教案的修改？")) {
        standin().SetFileFault(QString());
        WaitFor([] { return !frmFileUploading; }, 60000);
      }
    };
    boxes_->answers = {{QMessageBox::Yes, {}}};
    // As the window manager's close reaches the window.
    frmPreTaskInfo->done(QDialog::Rejected);
    const bool closes = !frmPreTaskInfo->isVisible();
    boxes_->onBox = {};
    EXPECT_TRUE(closes) << S(BoxTexts().join("|"));
    const QStringList texts = BoxTexts();
    EXPECT_EQ(texts.count(kTimedOut), row.completesDuringQuestion ? 0 : 1) << S(texts.join("|"));
    EXPECT_FALSE(texts.contains(QStringLiteral("没有做任何修改，无需保存！"))) << S(texts.join("|"));
    EXPECT_FALSE(texts.contains(QStringLiteral("正在上传教案，请稍候..."))) << S(texts.join("|"));
    EXPECT_EQ(texts.count(QStringLiteral("是否保存对教案的修改？")), 1) << S(texts.join("|"));
    EXPECT_FALSE(frmFileUploading);
    if (row.completesDuringQuestion) {
      EXPECT_TRUE(texts.contains(kSaved)) << S(texts.join("|"));
      EXPECT_TRUE(dialogs_.isEmpty()) << S(dialogs_.join("|"));
      ASSERT_TRUE(frmPreTaskInfoLesson_new);
      EXPECT_FALSE(e->DocumentModified());
      const QString held = StoredText(e->Node.SOURCEID);
      EXPECT_TRUE(held.contains(saved)) << S(held);
    } else {
      // Told once, the local save offered once (and cancelled): nothing more comes of that save,
      // and no save of the close's own follows it.
      EXPECT_FALSE(texts.contains(kSaved)) << S(texts.join("|"));
      EXPECT_EQ(dialogs_, QStringList{QStringLiteral("保存文档到磁盘")});
    }
    standin().SetFileFault(QString());
    TfrmFileUploading::DefaultStallLimitMs = 500;
    CloseInfo();
  }
}

}  // namespace
