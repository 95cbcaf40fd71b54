// The lesson-plan editor as a teacher meets it on a desktop: the task window run modally under a
// window manager (openbox) on an X server of the test's own, text typed and undone through the X
// server while a save travels to the real stand-in, whose file server is slowed. What the stand-in
// stores is read back; what was changed after the saved copy was written stays to be saved, a plan
// has one save at a time, and the stored file always opens.

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include "LessonFixture.h"
#include "PrepFixture.h"
#include "PrivateXvfb.h"
#include "TRvDocument.h"
#include "TRvEditor.h"
#include "UnitFileUploading.h"
#include "UnitPreTaskInfoLesson_new.h"
#include "X11Input.h"
#include "dmActionsAlpha.h"
#include "iniconfig.h"
#include "uEntity.h"
#include "uFileDialog.h"

namespace {

using preptest::S;
using preptest::WhenReady;
using shelltest::WaitFor;

const QString kSaved = QStringLiteral("教案保存成功！");
const QString kCloseQuestion = QStringLiteral("是否保存对教案的修改？");
const QString kTimedOut = QStringLiteral("连接服务器超时！\r") + lessonplan::kSaveAdvice;
// Long enough for the teacher's clicks and keys while the stand-in holds the plan's one block.
const QString kSlowServer = QStringLiteral("slow:8000");
constexpr int kTransferWaitMs = 90000;

class LessonTypingTest : public lessontest::LessonPlanTest {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb") ||
        !qEnvironmentVariableIsSet("QOV_TEST_WINDOW_MANAGER"))
      GTEST_SKIP() << "runs on the X server of LessonOnX11, under its window manager";
    LessonPlanTest::SetUp();
  }
  // The local save goes to a file of the test's folder.
  QString LocalSaveAnswer() override { return work_.filePath(QStringLiteral("本地教案.rvf")); }

  // The watchdog that tells the teacher of a silent save after half a second, or none at all. An
  // upload's pump starts at once, so that its first block is at the server (and the server's pause
  // under way) well before the watchdog speaks.
  static void Watchdog(bool on) {
    TfrmFileUploading::DefaultTickMs = 50;
    TfrmFileUploading::DefaultStallLimitMs = on ? 500 : 10 * 60 * 1000;
    TransTimingsForTest().pumpStartMs = 20;
  }
  // The task window as its opener runs it, modally; act runs in its loop once the plan is in the
  // editor, and the window is closed after it through the window manager (the close question, if
  // one comes, answered by close).
  void InPlan(qint64 task, QMessageBox::StandardButton close,
              const std::function<void(TfrmPreTaskInfoLesson_new*)>& act) {
    TfrmPreTaskInfo* w = preptest::NewTaskWindow(task);
    bool ran = false;
    WhenReady([w] { return w->FormShown && QApplication::activeModalWidget() == w; },
              [&, w] {
                ran = true;
                const auto closeWindow = qScopeGuard([&, w] {
                  boxes_->answers = {{close, {}}};
                  if (!w->isVisible()) return;
                  if (WaitFor([w] { return w->isActiveWindow(); })) input_.Chord(w, Qt::Key_Alt, Qt::Key_F4);
                  if (!WaitFor([w] { return !w->isVisible(); })) {
                    ADD_FAILURE() << "the window manager's close did not reach the task window";
                    w->QDialog::reject();
                  }
                });
                for (QTreeWidgetItemIterator it(w->tv); *it; ++it)
                  if (NodeData(*it).ResourceKind == 10) w->SelectByID(NodeID(*it));
                ASSERT_TRUE(frmPreTaskInfoLesson_new);
                ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }));
                act(frmPreTaskInfoLesson_new);
              });
    w->exec();
    EXPECT_TRUE(ran);
    // As the openers do: the window and its pages go after the modal run.
    delete frmPreTaskInfo.data();
    frmPreTaskInfo.clear();
  }
  // A click into the editor's page below its text, and the keys typed there. Keys that a window
  // manager still handing its focus over lets fall are typed again, as a person would.
  void TypeInto(TfrmPreTaskInfoLesson_new* e, const QString& text) {
    QWidget* page = e->RichViewEdit1->viewport();
    const auto typed = [e, text] { return e->RichViewEdit1->toPlainText().contains(text); };
    for (int attempt = 0; attempt < 3 && !typed(); ++attempt) {
      input_.Click(page, QPoint(page->width() / 2, page->height() - 8));
      ASSERT_TRUE(WaitFor([e] { return e->RichViewEdit1->hasFocus() && e->window()->isActiveWindow(); }));
      input_.Type(e->RichViewEdit1, text);
      WaitFor(typed, 5000);
    }
    ASSERT_TRUE(typed()) << S(e->RichViewEdit1->toPlainText());
  }
  // Undone with Ctrl+Z in the editor's page until text is gone, as a person presses it again
  // when one press does not take it all.
  void UndoInto(TfrmPreTaskInfoLesson_new* e, const QString& text) {
    QWidget* page = e->RichViewEdit1->viewport();
    const auto undone = [e, text] { return !e->RichViewEdit1->toPlainText().contains(text); };
    for (int attempt = 0; attempt < 6 && !undone(); ++attempt) {
      input_.Click(page, QPoint(page->width() / 2, page->height() - 8));
      ASSERT_TRUE(WaitFor([e] { return e->RichViewEdit1->hasFocus() && e->window()->isActiveWindow(); }));
      input_.Chord(e->RichViewEdit1, Qt::Key_Control, Qt::Key_Z);
      WaitFor(undone, 3000);
    }
    ASSERT_TRUE(undone()) << S(e->RichViewEdit1->toPlainText());
  }
  void PressSave(TfrmPreTaskInfoLesson_new* e) {
    QToolButton* b = e->btnSaveToServer;
    ASSERT_TRUE(b->isEnabled());
    // The button's own part, left of its drop-down arrow.
    input_.Click(b, QPoint(b->width() / 3, b->height() / 2));
  }
  static bool SaveRunning() { return frmFileUploading && !frmFileUploading->Finished(); }
  // The stand-in's file server holds the first block of the transfer of a ticket (its partial file:
  // an upload's is named after the ticket, a replacement's after the ticket's MD5).
  bool ServerHoldsABlock(const QString& ticket) {
    const QDir files(standin().DataFolder() + QStringLiteral("/files"));
    const QString md5 =
        QString::fromLatin1(QCryptographicHash::hash(ticket.toUtf8(), QCryptographicHash::Md5).toHex());
    for (const QFileInfo& f : files.entryInfoList({QStringLiteral("*.part")}, QDir::Files))
      if (f.size() > 0 && (f.fileName().contains(ticket) || f.fileName().contains(md5))) return true;
    return false;
  }
  // The resource the stand-in's plan node of the task names.
  static qint64 StoredPlanSource(qint64 task) {
    rTaskInfo info;
    QString error;
    EXPECT_TRUE(RuvApi.GetTaskContent(task, CurUserInfo.ID, info, error)) << S(error);
    for (const rTask& r : info.ResourceList)
      if (r.ResourceKind == 10) return r.SOURCEID;
    return 0;
  }
  // The text of the plan the stand-in holds as the resource.
  QString Stored(qint64 resource) {
    QFile f(standin().DataFolder() + QStringLiteral("/files/res-") + QString::number(resource));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("(no stored file)");
    TRvDocument d;
    QString error;
    if (!d.LoadFromBytes(f.readAll(), &error)) return QStringLiteral("(unreadable: ") + error + ')';
    return d.Doc()->toPlainText();
  }

  TX11Input input_;
};

// Every road a save of a plan can take, through the real windows under a window manager, keys
// through the X server, the stand-in's file server slowed: a plan never saved and a stored plan;
// a fast save, a slow one, one that outlives its watchdog (and is over then) and is pressed again,
// one whose window is closed and opened again before it ends, and one that outlives its watchdog
// before a close confirmed with "是(Y)"; text typed or undone while each runs or after it was told
// over. After each road the stand-in's file is read back and the plan opened again: the newest
// text that was saved, a file that opens, and the close question wherever something was left
// unsaved.
enum class TRoad { Fast, Slow, StalledPressedAgain, SlowReopened, StalledCloseConfirmed };
enum class TAct { Type, Undo };

TEST_F(LessonTypingTest, NoRoadOfASaveLosesAnEditOrStoresAMixedFile) {
  struct Road {
    const char* name;
    TRoad road;
    QString fault;
    bool watchdog;
  } const roads[] = {
      {"fast", TRoad::Fast, QString(), false},
      {"slow", TRoad::Slow, kSlowServer, false},
      {"stalled, local save, pressed again", TRoad::StalledPressedAgain, kSlowServer, true},
      // Long enough for the close, the reopening and the keys while the closed window's save runs.
      {"slow, closed, opened again, saved", TRoad::SlowReopened, QStringLiteral("slow:30000"), false},
      {"stalled, close confirmed", TRoad::StalledCloseConfirmed, kSlowServer, true},
  };
  int n = 0;
  for (const bool stored : {false, true})
    for (const Road& road : roads)
      for (const TAct act : {TAct::Type, TAct::Undo}) {
        ++n;
        const QString row = QStringLiteral("%1 / %2 / %3")
                                .arg(stored ? QStringLiteral("stored plan") : QStringLiteral("new plan"),
                                     QLatin1String(road.name),
                                     act == TAct::Type ? QStringLiteral("typing") : QStringLiteral("undo"));
        SCOPED_TRACE(row.toStdString());
        const QString saved = QStringLiteral("Q%1S").arg(n), during = QStringLiteral("Q%1T").arg(n),
                      reopened = QStringLiteral("Q%1R").arg(n);
        const qint64 task = stored ? 1001 : preptest::TemplateTask(QStringLiteral("保存路线%1").arg(n));
        const bool stalled = road.watchdog;
        Watchdog(false);
        const QString hint =
            stored ? QStringLiteral("正在更新教案，请稍候...") : QStringLiteral("正在上传教案，请稍候...");
        qint64 resource = 0;
        bool duringSave = false, heldBack = false;
        // What the stand-in should hold at the end, and what it must not.
        QStringList want, never;
        // A save told it timed out is over: what the plan holds then is saved by the next save.
        if (road.road == TRoad::SlowReopened) {
          want = {reopened};
        } else if (stalled) {
          want = act == TAct::Type ? QStringList{saved, during} : QStringList{};
          never = act == TAct::Undo ? QStringList{saved} : QStringList{};
        } else {
          want = {saved};
          never = {during};
        }
        // Something is unsaved when the window closes unless a newer save ended before.
        const bool unsavedAtClose = road.road != TRoad::StalledPressedAgain;
        const bool confirmClose = road.road == TRoad::StalledCloseConfirmed;

        boxes_->calls.clear();
        dialogs_.clear();
        InPlan(task, confirmClose ? QMessageBox::Yes : QMessageBox::No, [&](TfrmPreTaskInfoLesson_new* e) {
          TypeInto(e, saved);
          ASSERT_TRUE(standin().SetFileFault(road.fault));
          Watchdog(stalled);
          boxes_->calls.clear();
          PressSave(e);
          if (road.road == TRoad::Fast) {
            ASSERT_TRUE(WaitFor([this] { return SaveRunning() || BoxTexts().contains(kSaved); }));
          } else {
            ASSERT_TRUE(WaitFor([] { return SaveRunning() && !frmFileUploading->UploadTasks.isEmpty(); }));
          }
          QPointer<TfrmFileUploading> first = frmFileUploading.data();
          if (stalled) {
            // Told it timed out, the save is over: its box goes, and one notice and the local save.
            ASSERT_TRUE(WaitFor([&] { return !first; }));
            ASSERT_TRUE(WaitFor([&] { return !dialogs_.isEmpty() && !e->LocalSaveOffered(); }));
            EXPECT_EQ(BoxTexts().count(kTimedOut), 1) << S(BoxTexts().join("|"));
            EXPECT_FALSE(e->DocumentModified()) << "the local save keeps the plan";
          }
          if (act == TAct::Type)
            TypeInto(e, during);
          else
            UndoInto(e, saved);
          duringSave = road.road == TRoad::Fast || (first && !first->Finished());
          if (stalled) {
            // Later transfers run at once, and a healthy one is not taken for stalled.
            standin().SetFileFault(QString());
            Watchdog(false);
          }
          EXPECT_TRUE(e->DocumentModified()) << "what was changed during the save reads as saved";
          if (road.road == TRoad::StalledPressedAgain) {
            // The save told over holds nothing back: the press saves at once.
            boxes_->calls.clear();
            PressSave(e);
            ASSERT_TRUE(
                WaitFor([this] { return !BoxTexts().isEmpty() && !frmFileUploading; }, kTransferWaitMs));
            EXPECT_EQ(BoxTexts(), QStringList{kSaved});
            EXPECT_FALSE(e->DocumentModified());
          }
          if (road.road == TRoad::SlowReopened) {
            // The stand-in pauses once it holds the first block: from then on the switch may go.
            ASSERT_TRUE(WaitFor([this, e] { return ServerHoldsABlock(e->sTaskId); }, kTransferWaitMs));
            heldBack = first && !first->Finished();
            // The session already pausing goes on pausing; the reopened plan's download runs at once.
            standin().SetFileFault(QString());
            return;  // closed with the save still under way
          }
          if (confirmClose) {
            boxes_->calls.clear();
            return;  // the close saves what the plan holds
          }
          ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }, kTransferWaitMs));
          standin().SetFileFault(QString());
          EXPECT_TRUE(BoxTexts().contains(kSaved)) << S(BoxTexts().join("|"));
          if (!stalled) {
            EXPECT_TRUE(e->DocumentModified()) << "the save's end marked a changed plan saved";
          }
          resource = e->Node.SOURCEID;
          boxes_->calls.clear();
        });
        if (!stalled) {
          EXPECT_TRUE(duringSave) << "the change came after the save had ended";
        }
        if (road.road == TRoad::SlowReopened) {
          EXPECT_TRUE(heldBack) << "the slow save had ended before its window closed";
        }
        EXPECT_EQ(BoxTexts().contains(kCloseQuestion), unsavedAtClose) << S(BoxTexts().join("|"));
        if (confirmClose) {
          // The confirmed close saved the plan and went on: the window is gone.
          EXPECT_TRUE(BoxTexts().contains(kSaved)) << S(BoxTexts().join("|"));
          EXPECT_EQ(BoxTexts().count(kTimedOut), 0) << S(BoxTexts().join("|"));
          resource = StoredPlanSource(task);
        }

        if (road.road == TRoad::SlowReopened) {
          // Opened again while the save of the closed window runs on: a save waits for it.
          boxes_->calls.clear();
          InPlan(task, QMessageBox::No, [&](TfrmPreTaskInfoLesson_new* e) {
            const qint64 plan = e->Node.ID;
            TypeInto(e, reopened);
            const bool running = PlanSaveUnderWay(plan) != nullptr;
            // The reopened plan says that its earlier save still runs: that save's box is up.
            EXPECT_TRUE(running && PlanSaveUnderWay(plan)->isVisible());
            boxes_->calls.clear();
            PressSave(e);
            ASSERT_TRUE(WaitFor([this] { return !BoxTexts().isEmpty(); }));
            EXPECT_TRUE(running) << "the closed window's save had ended before the press";
            EXPECT_EQ(BoxTexts().value(0), running ? hint : kSaved);
            ASSERT_TRUE(WaitFor([plan] { return !PlanSaveUnderWay(plan); }, kTransferWaitMs));
            boxes_->calls.clear();
            PressSave(e);
            ASSERT_TRUE(
                WaitFor([this] { return !BoxTexts().isEmpty() && !frmFileUploading; }, kTransferWaitMs));
            EXPECT_EQ(BoxTexts(), QStringList{kSaved});
            EXPECT_FALSE(e->DocumentModified());
            resource = e->Node.SOURCEID;
            boxes_->calls.clear();
          });
          EXPECT_FALSE(BoxTexts().contains(kCloseQuestion)) << S(BoxTexts().join("|"));
        }

        ASSERT_GT(resource, 0);
        const QString held = Stored(resource);
        for (const QString& w : want) EXPECT_TRUE(held.contains(w)) << S(w) << " not in " << S(held);
        for (const QString& w : never) EXPECT_FALSE(held.contains(w)) << S(w) << " in " << S(held);
        // Opened again, the plan is the stored one, readable, with nothing to save.
        boxes_->calls.clear();
        InPlan(task, QMessageBox::No, [&](TfrmPreTaskInfoLesson_new* e) {
          EXPECT_FALSE(e->LoadFailed) << S(BoxTexts().join("|"));
          const QString shown = e->RichViewEdit1->toPlainText();
          for (const QString& w : want) EXPECT_TRUE(shown.contains(w)) << S(w) << " not in " << S(shown);
          for (const QString& w : never) EXPECT_FALSE(shown.contains(w)) << S(w) << " in " << S(shown);
          EXPECT_FALSE(e->DocumentModified());
          boxes_->calls.clear();
        });
        EXPECT_FALSE(BoxTexts().contains(kCloseQuestion));
        if (HasFailure()) return;
      }
}

// The cases above as a child run of this program on an X server of its own with openbox beside it.
TEST(LessonOnX11, TypingWhileSavesRunUnderAWindowManager) {
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) GTEST_SKIP() << "already on X11";
  if (!TPrivateXvfb().Installed()) GTEST_SKIP() << "Xvfb is not installed";
  TChildRun run;
  QString why;
  ASSERT_TRUE(RunThisProgramUnderOpenbox(QStringLiteral("LessonTypingTest.*"), &run, &why, 25 * 60 * 1000))
      << S(why);
  const QString tail = run.output.right(8000);
  ASSERT_TRUE(run.finished) << S(tail);
  ASSERT_FALSE(run.crashed) << S(tail);
  EXPECT_EQ(run.exitCode, 0) << S(tail);
  EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << S(tail);
}

}  // namespace
