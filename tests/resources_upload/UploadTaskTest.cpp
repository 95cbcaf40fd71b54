// The upload task manager against the real stand-in, its file server and a real local database;
// the manager's clock is driven by the test, boxes are answered through the message layer's hook.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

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
#include "uManager.h"
#include "uShowText.h"

namespace {

using namespace uploadtask;
using uploadtest::Catcher;

TEST(UploadSpeed, ProgressReportsGiveSpeedAndRemainingTime) {
  struct Report {
    int progress;
    quint32 at;
    QString speed, remaining;
  };
  struct Case {
    const char* what;
    qint64 sizeKb;
    QList<Report> reports;
  };
  const QList<Case> cases = {
      {"four blocks in the window, then one 1,250 ms after the first",
       1000,
       {{1, 0, "0 KB/S", "..."},
        {2, 200, "0 KB/S", "..."},
        {3, 400, "0 KB/S", "..."},
        {4, 600, "0 KB/S", "..."},
        {5, 800, "0 KB/S", "..."},
        {50, 1250, "25.6 KB/S", "00:00:19"}}},
      {"nothing in the window gives no speed", 1000, {{1, 0, "0 KB/S", "..."}, {2, 1500, "0 KB/S", "..."}}},
      {"finished", 1000, {{1, 0, "0 KB/S", "..."}, {105, 300, "0 KB/S", "00:00:00"}}},
  };
  for (const auto& c : cases) {
    TUploadTask task;
    task.SourceID = "uid";
    task.FileSize = c.sizeKb;
    QHash<QString, UploadTime> samples;
    for (const auto& r : c.reports) {
      ApplyProgress(task, samples, r.progress, r.at);
      EXPECT_EQ(task.speed, r.speed) << c.what << " at " << r.at;
      EXPECT_EQ(task.lastTime, r.remaining) << c.what << " at " << r.at;
      EXPECT_EQ(task.LastTransTime, r.at) << c.what;
    }
    if (task.progress == 105) {
      EXPECT_FALSE(samples.contains("uid")) << c.what;
    }
  }
}

// A run that finishes before any sampling window has closed shows its average speed: what it sent
// of the file over the time since it started; one that was measured keeps its last speed.
TEST(UploadSpeed, ARunFinishedBeforeAnyWindowClosedShowsItsAverage) {
  struct Report {
    int progress;
    quint32 at;
  };
  struct Case {
    const char* what;
    qint64 sizeKb;
    TUploadRun run;
    QList<Report> reports;
    QString speed;
  } const cases[] = {
      {"64 KiB in half a second", 64, {1000, 0}, {{50, 1200}, {100, 1500}, {105, 1500}}, "128.0 KB/S"},
      {"only the finish reported", 64, {1000, 0}, {{105, 1250}}, "256.0 KB/S"},
      {"resumed at half of 100 KiB", 100, {0, 50}, {{60, 100}, {105, 250}}, "200.0 KB/S"},
      {"finished within the millisecond it started", 3, {500, 0}, {{105, 500}}, "3000.0 KB/S"},
      {"a window closed", 1000, {0, 0}, {{1, 0}, {2, 200}, {3, 1250}, {105, 1300}}, "6.4 KB/S"},
      {"an empty file", 0, {0, 0}, {{105, 300}}, "0 KB/S"},
  };
  for (const Case& c : cases) {
    TUploadTask task;
    task.SourceID = "uid";
    task.FileSize = c.sizeKb;
    task.speed = "0 KB/S";
    TUploadRun run = c.run;
    QHash<QString, UploadTime> samples;
    for (const Report& r : c.reports) ApplyProgress(task, samples, r.progress, r.at, &run);
    EXPECT_EQ(task.speed, c.speed) << c.what;
    EXPECT_EQ(task.lastTime, "00:00:00") << c.what;
  }
}

TEST(UploadSpeed, NamesAreCutToTheirColumn) {
  const QFontMetrics fm(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
  EXPECT_EQ(CutToWidth(fm, "a.doc", 500), "a.doc");
  const QString cut = CutToWidth(fm, QString(60, QChar(0x6587)) + ".doc", 100);
  EXPECT_TRUE(cut.endsWith("...")) << cut.toStdString();
  EXPECT_GE(fm.horizontalAdvance(cut), 100);
  EXPECT_LT(fm.horizontalAdvance(cut.chopped(4) + "..."), 100);
}

class UploadTaskTest : public uploadtest::UploadManagerTest {
 protected:
  void SetUp() override {
    UploadManagerTest::SetUp();
    MakeWork("up-" + QString::number(++serial_));
  }
  QString MakeFile(const QString& name, int bytes) {
    QByteArray data(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i) data[i] = char(i * 7 + i / 251);
    return WriteFile(name, data);
  }
  TUpLoadSource Request(const QString& path) {
    TUpLoadSource s;
    s.UpLoadSourcePathName = path;
    s.TargetDir = folder_;
    return s;
  }
  // A manager on the test's clock with its own timer stopped: the test runs the ticks.
  std::unique_ptr<TFormUploadTask> Manager() {
    auto m = std::make_unique<TFormUploadTask>();
    m->tmr_UploadControl->stop();
    m->Clock = [this] { return now_; };
    return m;
  }
  static void Tick(TFormUploadTask& m, int times = 1) {
    for (int i = 0; i < times; ++i) {
      m.ControlTick();
      m.tmr_UploadControl->stop();
    }
  }
  static qint64 CountRows(const QString& sql) {
    TQuery q;
    DataModuleMain->QuerySQL(q, sql);
    return q.Eof() ? -1 : q.Fields(0).AsLargeInt();
  }
  static int Working(const TFormUploadTask& m) {
    int n = 0;
    for (const auto& t : m.TaskThreadlist) n += t.Status == CommonIntf::WORKING;
    return n;
  }
  // Ticks with events until every listed task is complete and gone from the page; once all are
  // complete the clock moves on past the time a completed row stays.
  bool RunToEnd(TFormUploadTask& m) {
    for (int i = 0; i < 3000 && m.gridUploading->rowCount() > 0; ++i) {
      Tick(m);
      QTest::qWait(5);
      if (AllComplete(m)) now_ += kShowDoneMs;
    }
    return m.gridUploading->rowCount() == 0;
  }
  static bool AllComplete(const TFormUploadTask& m) {
    for (const auto& t : m.TaskThreadlist)
      if (t.Status != CommonIntf::COMPLETE) return false;
    return true;
  }

  static int serial_;
  quint32 now_ = 1000;
};
int UploadTaskTest::serial_ = 0;

// The table of requests and the texts that refuse them.
TEST_F(UploadTaskTest, RefusedRequestsShowTheirTextAndAddNothing) {
  auto m = Manager();
  const QString ok = MakeFile("first.doc", 1000);
  const QString longName = MakeFile(QString(247, QLatin1Char('a')) + ".txt", 10);  // 251 bytes
  const QString stored = MakeFile("stored.doc", 10);
  TUploadTask old;
  old.filename = "/elsewhere/stored.doc";
  old.TaskID = "t";
  ASSERT_TRUE(DataCache->DC_InsertUploadTask(old));

  m->UploadFileResource(Request(ok));
  Tick(*m);
  ASSERT_EQ(m->gridUploading->rowCount(), 1);
  boxes_.clear();
  struct Case {
    QString path, text;
  };
  const QList<Case> cases = {
      {work_ + "/missing.doc", work_ + "/missing.doc，所选择文件不存在。"},
      {longName, QFileInfo(longName).fileName() + "\n\r文件名不允许超过250个字符"},
      {ok, ok + " 已经在上传任务列表中"},
      {stored, stored + " 已经在任务列表中"},
  };
  for (const auto& c : cases) {
    boxes_.clear();
    m->UploadFileResource(Request(c.path));
    EXPECT_EQ(m->GetAddUploadQueueCount(), 1);
    Tick(*m);
    EXPECT_EQ(m->GetAddUploadQueueCount(), 0);
    EXPECT_EQ(boxes_, QStringList{c.text});
    EXPECT_EQ(m->gridUploading->rowCount(), 1) << c.text.toStdString();
  }
}

// The request tables come with the database; a request the database refuses to keep is told at
// once, and the upload still goes ahead in this run.
TEST_F(UploadTaskTest, ARequestTheDatabaseCannotKeepIsTold) {
  for (const char* table : {"UploadRequest", "UploadTaskTarget"})
    EXPECT_TRUE(DataModuleMain->TableExists(QString::fromLatin1(table))) << table;
  DataModuleMain->ExecuteSQL(
      "create trigger NoUploadRequest before insert on UploadRequest begin select raise(abort, 'disk full'); "
      "end",
      {});
  auto m = Manager();
  const QString path = MakeFile("kept.doc", 1000);
  boxes_.clear();
  m->UploadFileResource(Request(path));
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_TRUE(boxes_[0].startsWith(path + uploadtask::kRequestNotStored)) << boxes_[0].toStdString();
  EXPECT_TRUE(boxes_[0].contains("disk full")) << boxes_[0].toStdString();
  EXPECT_EQ(CountRows("select count(*) from UploadRequest"), 0);
  EXPECT_EQ(m->GetAddUploadQueueCount(), 1);
  DataModuleMain->ExecuteSQL("drop trigger NoUploadRequest", {});
  Tick(*m);
  EXPECT_EQ(m->gridUploading->rowCount(), 1);
}

TEST_F(UploadTaskTest, SixRequestsRunFiveAtOnceAndAllComplete) {
  auto m = Manager();
  Catcher catcher;
  m->CallHandle = &catcher;
  QStringList files;
  for (int i = 0; i < 6; ++i) {
    files << MakeFile(QString("file%1.doc").arg(i), 200 * 1024 + i);
    m->UploadFileResource(Request(files.last()), 7000 + i);
  }
  // One request per tick.
  Tick(*m);
  EXPECT_EQ(m->GetAddUploadQueueCount(), 5);
  Tick(*m, 6);
  EXPECT_EQ(m->GetAddUploadQueueCount(), 0);
  Tick(*m);
  ASSERT_EQ(m->gridUploading->rowCount(), 6);
  EXPECT_EQ(Working(*m), 5);
  m->gridUploading->selectRow(5);
  EXPECT_EQ(m->lblStatus->text(), "上传状态: 等待上传");
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('|').toStdString();

  // Every notice shown, also one that has closed again after its 3 s on a slow run.
  QStringList notices;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!m->PopMessage.Form_PromptBoxsLst) return;
    for (const auto& box : *m->PopMessage.Form_PromptBoxsLst)
      if (box && !notices.contains(box->lbl_Text->text())) notices << box->lbl_Text->text();
  });
  watch.start(5);
  ASSERT_TRUE(RunToEnd(*m)) << boxes_.join('|').toStdString();
  QTest::qWait(20);
  QCoreApplication::processEvents();
  watch.stop();
  QStringList expected;
  for (int i = 0; i < 6; ++i) expected << QString("%1/file%2.doc").arg(7000 + i).arg(i);
  QStringList got = catcher.payloads;
  got.sort();
  EXPECT_EQ(got, expected);
  TUploadTasks done;
  ASSERT_TRUE(DataCache->DC_QueryUploadTask(done, 3));
  EXPECT_EQ(done.size(), 6);
  // One notice per file, each naming its file.
  ASSERT_EQ(notices.size(), 6) << notices.join('|').toStdString();
  for (const QString& n : notices) EXPECT_TRUE(n.endsWith(QStringLiteral(" 上传完成！"))) << n.toStdString();
}

// An upload quicker than a second's sampling: when it completes, its row shows the average speed of
// the whole upload, whole in its column, for a second of the manager's clock before it leaves the
// page; a fast one's speed is longer than the column was made for.
TEST_F(UploadTaskTest, AQuickUploadShowsItsAverageSpeedWholeForASecond) {
  struct Case {
    const char* what;
    int bytes;
    const char* fault;    // blocks wait a little at the file server: none answered during the start
    quint32 completesAt;  // the manager's clock when the upload completes (started at 1,000 ms)
    QString speed;
  } cases[] = {
      {"64 KiB in half a second", 64 * 1024, "slow:20", 1500, "128.0 KB/S"},
      {"3 MiB within the millisecond it started", 3 * 1024 * 1024, "", 1000, "3072000.0 KB/S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto m = Manager();
    now_ = 1000;
    struct SpeedAtDone : QObject {
      std::function<void()> seen;
      bool event(QEvent* e) override {
        if (e->type() != WM_TRANSFER_DONE) return QObject::event(e);
        seen();
        return true;
      }
    } done;
    const QString name = QStringLiteral("quick%1.doc").arg(c.bytes);
    auto row = [&] {
      for (int r = 0; r < m->gridUploading->rowCount(); ++r)
        if (m->gridUploading->item(r, 6)->text() == name) return r;
      return -1;
    };
    QString shown;
    bool whole = false;
    done.seen = [&] {
      const int r = row();
      if (r < 0) return;
      shown = m->gridUploading->item(r, 3)->text();
      // What the cell's text has of room, as the view draws it.
      const int margin = 2 * (m->gridUploading->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr,
                                                                     m->gridUploading) +
                              1);
      const QFontMetrics fm(m->gridUploading->font());
      whole = fm.horizontalAdvance(shown) <= m->gridUploading->columnWidth(3) - margin;
    };
    m->CallHandle = &done;
    const QString path = MakeFile(name, c.bytes);
    ASSERT_TRUE(standin().SetFileFault(c.fault));
    m->UploadFileResource(Request(path), 12);
    Tick(*m);  // added
    Tick(*m);  // started at 1,000 ms
    ASSERT_EQ(Working(*m), 1) << boxes_.join('|').toStdString();
    now_ = c.completesAt;
    for (int i = 0; i < 3000 && shown.isEmpty(); ++i) {
      Tick(*m);
      QTest::qWait(5);
    }
    standin().SetFileFault("");
    EXPECT_EQ(shown, c.speed);
    EXPECT_TRUE(whole) << m->gridUploading->columnWidth(3);
    // Still there a moment short of the second, its speed unchanged.
    now_ = c.completesAt + kShowDoneMs - 1;
    Tick(*m, 3);
    ASSERT_GE(row(), 0);
    EXPECT_EQ(m->gridUploading->item(row(), 3)->text(), c.speed);
    now_ = c.completesAt + kShowDoneMs;
    Tick(*m, 3);
    EXPECT_EQ(row(), -1);
  }
}

TEST_F(UploadTaskTest, AStalledTransferStopsAndContinuesFromTheServersOffset) {
  auto m = Manager();
  Catcher done;
  m->CallHandle = &done;
  const QString path = MakeFile("stall.doc", 2 * 1024 * 1024 + 333);
  // The file server drops the connection after some blocks: the transfer goes silent.
  ASSERT_TRUE(standin().SetFileFault("drop-after:40"));
  m->UploadFileResource(Request(path), 42);
  Tick(*m);  // added
  Tick(*m);  // started
  ASSERT_EQ(Working(*m), 1) << boxes_.join('|').toStdString();
  m->gridUploading->selectRow(0);
  for (int i = 0; i < 500 && m->TaskThreadlist.begin()->progress == 0; ++i) {
    Tick(*m);
    QTest::qWait(5);
  }
  // Progress counts what the server has read, so the drop leaves it short of the whole file.
  const int reached = m->TaskThreadlist.begin()->progress;
  EXPECT_GT(reached, 0);
  EXPECT_LT(reached, 100);
  // Ten seconds and a bit with no report.
  now_ += kStallMs + 1;
  Tick(*m);
  EXPECT_EQ(m->lblStatus->text(), "上传状态: 暂停上传");
  Tick(*m);
  EXPECT_EQ(m->TaskThreadlist.begin()->Status, CommonIntf::STOP);
  TUploadTasks stored;
  DataCache->DC_QueryUploadTask(stored, 0);
  ASSERT_EQ(stored.size(), 1);
  EXPECT_EQ(stored[0].Status, CommonIntf::STOP);

  ASSERT_TRUE(standin().SetFileFault(""));
  Tick(*m);  // the buttons follow the new status
  ASSERT_TRUE(m->btnContinue->isEnabled());
  m->btnContinue->click();
  ASSERT_TRUE(RunToEnd(*m)) << boxes_.join('|').toStdString() << " status "
                            << m->TaskThreadlist.begin()->Status << " progress "
                            << m->TaskThreadlist.begin()->progress;
  QTest::qWait(20);
  ASSERT_EQ(done.ids.size(), 1);
  EXPECT_EQ(done.payloads, QStringList{"42/stall.doc"});
  QFile mine(path), held(standin().DataFolder() + "/files/res-" + QString::number(done.ids[0]));
  ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
  ASSERT_TRUE(held.open(QIODevice::ReadOnly)) << held.fileName().toStdString();
  EXPECT_TRUE(mine.readAll() == held.readAll());
}

// A completion the server refuses, or one whose reply names no new resource ("bare": the work done,
// the reply without "Attributes"), stops the task: nothing is posted with resource ID 0.
TEST_F(UploadTaskTest, ARefusedCompletionStopsTheTaskAtFullProgress) {
  for (const char* fault : {"envelope", "bare"}) {
    SCOPED_TRACE(fault);
    boxes_.clear();
    Catcher early;
    auto m = Manager();
    m->CallHandle = &early;
    const QString path = MakeFile(QStringLiteral("refused-%1.doc").arg(QLatin1String(fault)), 20 * 1024);
    m->UploadFileResource(Request(path));
    ASSERT_TRUE(standin().SetFault("/TirvAPI/RcManage/CompleteUploadResource", fault));
    for (int i = 0; i < 2000 && boxes_.isEmpty(); ++i) {
      Tick(*m);
      QTest::qWait(5);
    }
    ASSERT_EQ(boxes_.size(), 1);
    if (QLatin1String(fault) == QLatin1String("bare")) EXPECT_EQ(boxes_[0], UApiIntf::kNoNewResourceMessage);
    QTest::qWait(20);
    EXPECT_TRUE(early.ids.isEmpty());
    ASSERT_EQ(m->gridUploading->rowCount(), 1);
    EXPECT_EQ(m->TaskThreadlist.begin()->Status, CommonIntf::STOP);
    EXPECT_EQ(m->TaskThreadlist.begin()->progress, 100);
    standin().ClearFaults();

    // The server had made the resource before its answer failed: continuing renews the ticket, the
    // transfer ends at once and the completion gives that resource back instead of a second one.
    Catcher done;
    m->CallHandle = &done;
    Tick(*m);  // the buttons follow the status
    m->gridUploading->selectRow(0);
    ASSERT_TRUE(m->btnContinue->isEnabled());
    m->btnContinue->click();
    ASSERT_TRUE(RunToEnd(*m)) << boxes_.join('|').toStdString();
    QTest::qWait(20);
    ASSERT_EQ(done.ids.size(), 1);
    TMyResources found;
    QString e;
    ASSERT_TRUE(ResApi.QueryMyResource(folder_, QFileInfo(path).fileName(), found, e, false))
        << e.toStdString();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].ID, done.ids[0]);
    EXPECT_GT(done.ids[0], 0);
  }
}

TEST_F(UploadTaskTest, DestructionStopsTheTransfersAndStoresThem) {
  auto m = Manager();
  const QString path = MakeFile("big.doc", 8 * 1024 * 1024);
  m->UploadFileResource(Request(path));
  Tick(*m, 2);
  ASSERT_EQ(Working(*m), 1);
  m.reset();
  QTest::qWait(50);
  TUploadTasks stored;
  DataCache->DC_QueryUploadTask(stored, 0);
  ASSERT_EQ(stored.size(), 1);
  EXPECT_EQ(stored[0].Status, CommonIntf::STOP);
}

// A window that ends without its clean-up, as a crash leaves it: the table holds a running task
// and a request not yet taken. The next window resumes the task from the server's offset and adds
// the request; the server ends with each file once, byte for byte.
TEST_F(UploadTaskTest, WhatACrashLeftIsResumedAndAddedByTheNextWindow) {
  const QString first = MakeFile("crash1.doc", 3 * 1024 * 1024 + 17);
  const QString second = MakeFile("crash2.doc", 100 * 1024 + 3);
  auto crashed = Manager();
  ASSERT_TRUE(standin().SetFileFault("drop-after:60"));
  crashed->UploadFileResource(Request(first), 11);
  crashed->UploadFileResource(Request(second), 12);
  Tick(*crashed);  // the first becomes a task; the second waits in the add queue
  crashed->gAddUploadQueue.clear();
  crashed->tmr_UploadControl->stop();
  crashed->StartNextTask();
  ASSERT_EQ(Working(*crashed), 1);
  for (int i = 0; i < 500 && crashed->TaskThreadlist.begin()->progress == 0; ++i) QTest::qWait(5);
  const TUploadTask running = *crashed->TaskThreadlist.begin();
  // The crash: no stop, no storing; the transfer's connection is gone with the process.
  TransStopUpload(running.TaskID, "crash1.doc", work_);
  crashed->TaskThreadlist.clear();
  crashed.reset();
  ASSERT_TRUE(standin().SetFileFault(""));

  Catcher done;
  auto next = Manager();
  next->CallHandle = &done;
  ASSERT_EQ(next->gridUploading->rowCount(), 1);
  next->gridUploading->selectRow(0);
  EXPECT_EQ(next->lblStatus->text(), "上传状态: 等待上传");
  EXPECT_EQ(next->TaskThreadlist.begin()->DirID, folder_);
  EXPECT_EQ(next->GetAddUploadQueueCount(), 1);
  ASSERT_TRUE(RunToEnd(*next)) << boxes_.join('|').toStdString();
  for (int i = 0; i < 200 && done.ids.size() < 2; ++i) {
    Tick(*next);
    QTest::qWait(5);
  }
  ASSERT_EQ(done.ids.size(), 2) << boxes_.join('|').toStdString();
  QStringList payloads = done.payloads;
  payloads.sort();
  EXPECT_EQ(payloads, (QStringList{"11/crash1.doc", "12/crash2.doc"}));
  for (int i = 0; i < 2; ++i) {
    QFile mine(done.payloads[i].endsWith("crash1.doc") ? first : second);
    QFile held(standin().DataFolder() + "/files/res-" + QString::number(done.ids[i]));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    EXPECT_TRUE(mine.readAll() == held.readAll()) << i;
  }
  EXPECT_EQ(CountRows("select count(*) from UploadRequest"), 0);
}

// Another teacher's running upload on the same computer is left as it is.
TEST_F(UploadTaskTest, ANewWindowTouchesOnlyTheSignedInTeachersTasks) {
  DataModuleMain->ExecuteSQL(
      "insert into UploadTask (UserName, TaskID, filename, Status) values ('teacher02', 'other', '/x/a.doc', "
      "0)");
  DataModuleMain->ExecuteSQL(
      "insert into UploadTask (UserName, TaskID, filename, Status) values ('teacher01', 'mine', '/x/b.doc', "
      "0)");
  auto m = Manager();
  EXPECT_EQ(CountRows("select Status from UploadTask where TaskID='other'"), 0);
  EXPECT_EQ(CountRows("select Status from UploadTask where TaskID='mine'"), 1);
  m->TaskThreadlist.clear();
}

// Deleted tasks go to the trash with their time and come back with the status they had.
TEST_F(UploadTaskTest, TrashRestoreAndClear) {
  auto m = Manager();
  const QString done = MakeFile("done.doc", 10 * 1024);
  const QString paused = MakeFile("paused.doc", 10 * 1024);
  m->UploadFileResource(Request(done));
  Tick(*m);
  ASSERT_TRUE(RunToEnd(*m));
  // A waiting task, deleted from the uploading page before it starts.
  m->UploadFileResource(Request(paused));
  Tick(*m);
  ASSERT_EQ(m->TaskThreadlist.value("paused.doc").Status, CommonIntf::WAITING);
  m->gridUploading->selectRow(0);
  m->btnDelete->click();
  Tick(*m);
  EXPECT_EQ(m->gridUploading->rowCount(), 0);
  EXPECT_EQ(boxes_, QStringList{"确定删除1个任务？"});

  m->btnUploaded->click();
  ASSERT_EQ(m->gridUploaded->rowCount(), 1);
  EXPECT_EQ(m->gridUploaded->text(0, 0), "done.doc");
  m->gridUploaded->selectRow(0);
  m->btnUploadedDelete->click();
  EXPECT_EQ(m->gridUploaded->rowCount(), 0);

  m->btnTrash->click();
  ASSERT_EQ(m->gridTrash->rowCount(), 2);
  QStringList states;
  for (int r = 0; r < 2; ++r) states << m->gridTrash->text(r, 0) + ":" + m->gridTrash->text(r, 3);
  states.sort();
  EXPECT_EQ(states, (QStringList{"done.doc:已上传", "paused.doc:未上传"}));
  EXPECT_FALSE(m->gridTrash->text(0, 2).startsWith("1899"));

  boxes_.clear();
  m->btnRestore->click();
  EXPECT_EQ(boxes_, QStringList{"请选择要还原的任务！"});
  m->gridTrash->selectAll();
  m->btnRestore->click();
  EXPECT_EQ(m->gridTrash->rowCount(), 0);
  ASSERT_EQ(m->gridUploading->rowCount(), 1);
  EXPECT_EQ(m->TaskThreadlist.value("paused.doc").Status, CommonIntf::WAITING);
  m->btnUploaded->click();
  EXPECT_EQ(m->gridUploaded->rowCount(), 1);

  // Cleared from the completed page, then from the trash for good.
  m->btnUploadedClear->click();
  m->btnTrash->click();
  EXPECT_EQ(m->gridTrash->rowCount(), 1);
  m->btnTrashClear->click();
  EXPECT_EQ(m->gridTrash->rowCount(), 0);
  EXPECT_EQ(CountRows("select count(*) from UploadTask where filename like '%done.doc'"), 0);
  // Every question of the manager carries the application's title.
  QStringList questions;
  for (const QString& box : asked_)
    if (box.startsWith(QStringLiteral("确定"))) questions << box;
  EXPECT_EQ(questions, (QStringList{"确定删除1个任务？@在线Orvanta", "确定删除任务？@在线Orvanta",
                                    "确定还原任务？@在线Orvanta", "确定清空任务？@在线Orvanta",
                                    "确定清空任务？@在线Orvanta"}));
  m->TaskThreadlist.clear();
}

// A row selected on "已上传" or "垃圾箱" fills the details panel as a row of the uploading page
// does, the folder following "文件路径:"; without a selection the panel is empty.
TEST_F(UploadTaskTest, TheDetailsPanelDescribesTheSelectedRowOfEachHistoryPage) {
  auto m = Manager();
  const QString done = MakeFile("hist-done.doc", 10 * 1024);
  const QString binned = MakeFile("hist-bin.doc", 3 * 1024 + 5);
  m->UploadFileResource(Request(done));
  Tick(*m);
  ASSERT_TRUE(RunToEnd(*m)) << boxes_.join('|').toStdString();
  m->UploadFileResource(Request(binned));
  Tick(*m);
  m->gridUploading->selectRow(0);
  m->btnDelete->click();
  Tick(*m);
  ASSERT_EQ(m->gridUploading->rowCount(), 0);

  struct Case {
    QToolButton* page;
    THistoryGrid* grid;
    QString path, status;
    bool completed;
  } const cases[] = {
      {m->btnUploaded, m->gridUploaded, done, "上传状态: 已上传完成", true},
      {m->btnTrash, m->gridTrash, binned, "上传状态: 等待上传", false},
  };
  const QList<QLabel*> labels = {m->lblName,   m->lblSize,     m->lblStatus,
                                 m->lblCreate, m->lblComplete, m->lblPath};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    c.page->click();
    for (QLabel* l : labels) EXPECT_TRUE(l->isHidden() && l->text().isEmpty()) << l->text().toStdString();
    const QString name = QFileInfo(c.path).fileName();
    int row = -1;
    for (int r = 0; r < c.grid->rowCount(); ++r)
      if (c.grid->text(r, 0) == name) row = r;
    ASSERT_GE(row, 0);
    c.grid->selectRow(row);
    for (QLabel* l : labels) EXPECT_FALSE(l->isHidden());
    EXPECT_EQ(m->lblName->text(), "文件名称:" + name);
    EXPECT_EQ(m->lblSize->text(), "文件大小:" + QString::number(GetFileSizeKB(c.path)) + "KB");
    EXPECT_EQ(m->lblStatus->text(), c.status);
    EXPECT_TRUE(m->lblCreate->text().startsWith("创建时间:20")) << m->lblCreate->text().toStdString();
    EXPECT_EQ(m->lblComplete->text().startsWith("完成时间:20"), c.completed)
        << m->lblComplete->text().toStdString();
    if (!c.completed) {
      EXPECT_EQ(m->lblComplete->text(), "完成时间: --");
    }
    EXPECT_EQ(m->lblPath->text(), "文件路径:" + QFileInfo(c.path).absolutePath());
    // A control tick keeps what the panel shows.
    Tick(*m);
    EXPECT_EQ(m->lblName->text(), "文件名称:" + name);
    c.grid->clearSelection();
    for (QLabel* l : labels) EXPECT_TRUE(l->isHidden() && l->text().isEmpty());
  }
  m->TaskThreadlist.clear();
}

// A long name or a deep folder selected in the shown manager is fitted to the details panel:
// the window keeps its size, can still be narrowed, and the labels hold the whole texts as tips.
TEST_F(UploadTaskTest, ALongNameOrFolderSelectedDoesNotWidenTheWindow) {
  const QString longName = QString(76, QChar(0x8BFE)) + ".doc";  // 80 characters
  QString deep = "/home/teacher";
  for (int i = 0; i < 12; ++i) deep += QString("/第%1单元的课件资料").arg(i);
  struct Case {
    const char* what;
    QString folder, name;
  };
  const Case cases[] = {{"long name", "/home/teacher", longName}, {"deep folder", deep, "短.doc"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto m = Manager();
    TUploadTask t;
    t.TaskID = "fit";
    t.filename = c.folder + "/" + c.name;
    t.FileSize = 12;
    t.Status = CommonIntf::WAITING;
    t.CreateTime = "2026-12-17 04:00:00";
    m->AddTask(t);
    m->ShowInFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m.get()));
    const int width = m->width();
    EXPECT_EQ(width, 866);
    m->gridUploading->selectRow(0);
    QCoreApplication::processEvents();
    Tick(*m);
    QCoreApplication::processEvents();
    EXPECT_EQ(m->width(), width);
    for (QLabel* l : {m->lblName, m->lblPath}) {
      EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width()) << l->text().toStdString();
      EXPECT_LE(l->x() + l->width(), m->width());
    }
    EXPECT_EQ(PlainToolTip(m->lblName), "文件名称:" + c.name);
    EXPECT_EQ(PlainToolTip(m->lblPath), "文件路径: " + c.folder);
    EXPECT_TRUE(m->lblName->text().startsWith("文件名称:"));
    EXPECT_EQ(m->lblName->text().endsWith("..."), c.name == longName) << m->lblName->text().toStdString();
    EXPECT_EQ(m->lblPath->text() != "文件路径: " + c.folder, c.folder == deep);
    // A window of a single border keeps its one size, the row still selected.
    m->resize(700, m->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(m->width(), width);
    EXPECT_LE(m->lblName->fontMetrics().horizontalAdvance(m->lblName->text()), m->lblName->width());
    m->TaskThreadlist.clear();
  }
}

// What one upload's progress reports claimed, against the bytes the file server held then.
struct ServerOffsetWatch : QObject {
  ServerOffsetWatch(const QString& stored, qint64 size) : stored_(stored), size_(size) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != WM_TRANSFER_PROGRESS) return false;
    const int p = static_cast<TTransferProgressEvent*>(e)->progress;
    if (p < 0 || p > 100) return false;
    // The server writes its blocks in runs of 64 KiB; the run under way is not in the file yet.
    const QFileInfo part(stored_ + ".part");
    const qint64 held = part.exists() ? part.size() : QFileInfo(stored_).size();
    if (p * size_ / 100 > held + 72 * 1024) ahead << QString("%1% with %2 bytes held").arg(p).arg(held);
    if (reports.isEmpty() || reports.last() != p) reports << p;
    return false;
  }
  QString stored_;
  qint64 size_;
  QStringList ahead;
  QList<int> reports;
};

// On a slow file server the progress counts what the server has read, not what the connection
// took: it climbs step by step, the stall rule (on the manager's own clock) leaves the upload
// alone, and the upload completes.
TEST_F(UploadTaskTest, OnASlowServerTheProgressFollowsTheServersOffsetAndTheUploadCompletes) {
  auto m = std::make_unique<TFormUploadTask>();
  m->tmr_UploadControl->stop();
  Catcher done;
  m->CallHandle = &done;
  const qint64 size = 512 * 1024 + 77;
  const QString path = MakeFile("slow.doc", int(size));
  ASSERT_TRUE(standin().SetFileFault("slow:40"));
  m->UploadFileResource(Request(path), 9);
  Tick(*m);  // added
  ASSERT_EQ(m->TaskThreadlist.size(), 1) << boxes_.join('|').toStdString();
  ServerOffsetWatch watch(standin().DataFolder() + "/files/upload-" + m->TaskThreadlist.begin()->TaskID,
                          size);
  m->installEventFilter(&watch);
  bool paused = false;
  for (int i = 0; i < 6000 && m->gridUploading->rowCount() > 0; ++i) {
    Tick(*m);
    for (const auto& t : m->TaskThreadlist) paused = paused || t.Status == CommonIntf::STOP;
    QTest::qWait(5);
  }
  m->removeEventFilter(&watch);
  ASSERT_TRUE(standin().SetFileFault(""));
  EXPECT_TRUE(watch.ahead.isEmpty()) << watch.ahead.join(" | ").toStdString();
  EXPECT_FALSE(paused);
  EXPECT_GE(watch.reports.size(), 4) << watch.reports.size();
  EXPECT_EQ(m->gridUploading->rowCount(), 0) << boxes_.join('|').toStdString();
  QTest::qWait(20);
  ASSERT_EQ(done.ids.size(), 1);
  EXPECT_EQ(done.payloads, QStringList{"9/slow.doc"});
  QFile mine(path), held(standin().DataFolder() + "/files/res-" + QString::number(done.ids[0]));
  ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
  ASSERT_TRUE(held.open(QIODevice::ReadOnly)) << held.fileName().toStdString();
  EXPECT_TRUE(mine.readAll() == held.readAll());
}

// Uploads far slower than one run of blocks per stall period, on the manager's clock: the clock
// moves on three seconds each time the file server has stored another block, so that a transfer
// counted run by run would look stalled after four blocks. Counted block by block it completes and
// reaches the window that queued it. A server that goes quiet is still paused by the stall rule,
// at the blocks it answered for.
TEST_F(UploadTaskTest, AnUploadSlowerThanARunPerStallCompletesAndAQuietOneIsPaused) {
  struct Case {
    const char* fault;
    bool completes;
    int blocksAnswered;  // before the server goes quiet
  };
  const Case cases[] = {{"slow:30", true, 0}, {"stall-after:3", false, 2}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    auto m = Manager();
    Catcher done;
    m->CallHandle = &done;
    const qint64 size = 12 * 8192 + 1000;
    const QString name = QString("crawl%1.doc").arg(++n);
    const QString path = MakeFile(name, int(size));
    ASSERT_TRUE(standin().SetFileFault(c.fault));
    m->UploadFileResource(Request(path), 11);
    Tick(*m);  // added
    ASSERT_EQ(m->TaskThreadlist.size(), 1) << boxes_.join('|').toStdString();
    const QString part =
        standin().DataFolder() + "/files/upload-" + m->TaskThreadlist.begin()->TaskID + ".part";
    auto task = [&] { return *m->TaskThreadlist.begin(); };
    bool paused = false;
    qint64 seen = 0;
    if (c.completes) {
      for (int i = 0; i < 4000 && m->gridUploading->rowCount() > 0; ++i) {
        const qint64 held = QFileInfo(part).exists() ? QFileInfo(part).size() : 0;
        if (held > seen) {
          seen = held;
          now_ += 3000;
        }
        Tick(*m);
        for (const auto& t : m->TaskThreadlist) paused = paused || t.Status == CommonIntf::STOP;
        QTest::qWait(5);
        if (AllComplete(*m)) now_ += kShowDoneMs;
      }
      EXPECT_FALSE(paused);
      EXPECT_EQ(m->gridUploading->rowCount(), 0) << boxes_.join('|').toStdString();
      QTest::qWait(20);
      ASSERT_EQ(done.ids.size(), 1);
      EXPECT_EQ(done.payloads, QStringList{"11/" + name});
      QFile mine(path), held(standin().DataFolder() + "/files/res-" + QString::number(done.ids[0]));
      ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
      ASSERT_TRUE(held.open(QIODevice::ReadOnly)) << held.fileName().toStdString();
      EXPECT_TRUE(mine.readAll() == held.readAll());
    } else {
      const int answered = int(c.blocksAnswered * 8192 * 100 / size);
      for (int i = 0; i < 2000 && task().progress < answered; ++i) {
        Tick(*m);
        QTest::qWait(5);
      }
      EXPECT_EQ(task().progress, answered);
      EXPECT_EQ(task().Status, CommonIntf::WORKING);
      now_ += kStallMs + 1;
      Tick(*m, 2);
      EXPECT_EQ(task().Status, CommonIntf::STOP);
      EXPECT_EQ(task().progress, answered);
      EXPECT_TRUE(done.ids.isEmpty());
    }
    ASSERT_TRUE(standin().SetFileFault(""));
    m.reset();
  }
}

}  // namespace
