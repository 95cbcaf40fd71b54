// The lesson-plan editor as a teacher meets it on a desktop: the task window run modally under a
// window manager (openbox) on an X server of the test's own, text typed through the X server while
// a save travels to the real stand-in, whose file server is slowed. What the stand-in stores is
// read back; what was typed after the saved copy was written stays to be saved, and a press of
// save never drops the save still under way.

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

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
// Long enough for the teacher's clicks and keys while the stand-in holds the plan's one block.
const QString kSlowServer = QStringLiteral("slow:8000");
constexpr int kTransferWaitMs = 90000;

class LessonTypingTest : public preptest::PrepTest {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb") ||
        !qEnvironmentVariableIsSet("QOV_TEST_WINDOW_MANAGER"))
      GTEST_SKIP() << "runs on the X server of LessonOnX11, under its window manager";
    PrepTest::SetUp();
    if (!IniOptions) IniOptions = new TIniOptions(work_.path() + QLatin1Char('/'));
    IniOptions->iSvrIP = QStringLiteral("127.0.0.1");
    IniOptions->iSvrPort = standin().FilePort();
    actions_ = new TrvActionsResource;
    ConfigureLessonActions(actions_);
    // The local save goes to a file of the test's folder.
    SetFileDialogHook([this](const TFileDialogCall& c) {
      dialogs_ << c.Caption;
      return work_.filePath(QStringLiteral("本地教案.rvf"));
    });
  }
  void TearDown() override {
    if (!actions_) return;
    TfrmFileUploading::DefaultTickMs = 1000;
    TfrmFileUploading::DefaultStallLimitMs = 3000;
    standin().SetFileFault(QString());
    delete frmFileUploading.data();
    PrepTest::TearDown();
    SetFileDialogHook({});
    delete actions_;
  }

  // The watchdog that tells the teacher of a silent save after half a second, or none at all.
  static void Watchdog(bool on) {
    TfrmFileUploading::DefaultTickMs = 50;
    TfrmFileUploading::DefaultStallLimitMs = on ? 500 : 10 * 60 * 1000;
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
  void PressSave(TfrmPreTaskInfoLesson_new* e) {
    QToolButton* b = e->btnSaveToServer;
    ASSERT_TRUE(b->isEnabled());
    // The button's own part, left of its drop-down arrow.
    input_.Click(b, QPoint(b->width() / 3, b->height() / 2));
  }
  static bool SaveRunning() { return frmFileUploading && !frmFileUploading->Finished(); }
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
  QTemporaryDir work_;
  TrvActionsResource* actions_ = nullptr;
  QStringList dialogs_;
};

// Typed while the save runs: the stored plan holds what was there when the save was pressed, the
// rest stays modified and the close question comes. The stored plan replaced, and a plan never
// saved uploaded.
TEST_F(LessonTypingTest, WhatIsTypedWhileTheSaveRunsStaysToBeSaved) {
  struct Case {
    const char* name;
    bool stored;  // task 1001's stored plan, else a plan never saved
  } const cases[] = {{"the stored plan", true}, {"a plan never saved", false}};
  Watchdog(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const qint64 task = c.stored ? 1001 : preptest::TemplateTask(QStringLiteral("输入中保存"));
    qint64 resource = 0;
    bool typedDuringSave = false;
    InPlan(task, QMessageBox::No, [&](TfrmPreTaskInfoLesson_new* e) {
      TypeInto(e, QStringLiteral("B1"));
      ASSERT_TRUE(standin().SetFileFault(kSlowServer));
      boxes_->calls.clear();
      PressSave(e);
      ASSERT_TRUE(WaitFor([] { return SaveRunning() && !frmFileUploading->UploadTasks.isEmpty(); }));
      TypeInto(e, QStringLiteral("DURING"));
      typedDuringSave = SaveRunning();
      ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }, kTransferWaitMs));
      standin().SetFileFault(QString());
      EXPECT_EQ(BoxTexts(), QStringList{kSaved});
      EXPECT_TRUE(e->DocumentModified());
      resource = e->Node.SOURCEID;
      boxes_->calls.clear();
    });
    EXPECT_TRUE(typedDuringSave) << "the keys came after the save had ended";
    EXPECT_EQ(BoxTexts().value(0), kCloseQuestion) << S(BoxTexts().join("|"));
    ASSERT_GT(resource, 0);
    const QString stored = Stored(resource);
    EXPECT_TRUE(stored.contains(QStringLiteral("B1"))) << S(stored);
    EXPECT_FALSE(stored.contains(QStringLiteral("DURING"))) << S(stored);
  }
}

// The save falls silent past the watchdog, the teacher takes the offered local save and types on;
// the job finishes after all: the stored plan lacks what was typed after the local save, which
// stays to be saved.
TEST_F(LessonTypingTest, WhatIsTypedAfterTheLocalSaveOfAStalledSaveStaysToBeSaved) {
  Watchdog(true);
  bool typedDuringSave = false;
  InPlan(1001, QMessageBox::No, [&](TfrmPreTaskInfoLesson_new* e) {
    TypeInto(e, QStringLiteral("B2"));
    ASSERT_TRUE(standin().SetFileFault(kSlowServer));
    boxes_->calls.clear();
    PressSave(e);
    ASSERT_TRUE(WaitFor([] { return !frmFileUploading || frmFileUploading->TimedOutOnce(); }));
    ASSERT_TRUE(WaitFor([&] { return !dialogs_.isEmpty() && !e->LocalSaveOffered(); }));
    EXPECT_FALSE(e->DocumentModified()) << "the local save keeps the plan";
    TypeInto(e, QStringLiteral("MORE"));
    typedDuringSave = SaveRunning();
    ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }, kTransferWaitMs));
    standin().SetFileFault(QString());
    EXPECT_EQ(BoxTexts(), (QStringList{QStringLiteral("连接服务器超时！\r") + lessonplan::kSaveAdvice, kSaved}));
    EXPECT_TRUE(e->DocumentModified());
    boxes_->calls.clear();
  });
  EXPECT_TRUE(typedDuringSave) << "the keys came after the save had ended";
  EXPECT_EQ(BoxTexts().value(0), kCloseQuestion) << S(BoxTexts().join("|"));
  const QString stored = Stored(5001);
  EXPECT_TRUE(stored.contains(QStringLiteral("B2"))) << S(stored);
  EXPECT_FALSE(stored.contains(QStringLiteral("MORE"))) << S(stored);
}

// After the watchdog's notice and the local save, save is pressed again: nothing new is to be
// sent, so the save under way is kept, the press answers with the transfer window's hint, and
// the job completes the replacement on the server.
TEST_F(LessonTypingTest, ASecondPressAfterTheLocalSaveKeepsTheStalledSave) {
  Watchdog(true);
  const QString completion = QStringLiteral("/TirvAPI/RcManage/CompleteUpdateResource");
  const qjson::Json before = standin().LastRequest(completion);
  bool pressedDuringSave = false;
  InPlan(1001, QMessageBox::No, [&](TfrmPreTaskInfoLesson_new* e) {
    TypeInto(e, QStringLiteral("C3"));
    ASSERT_TRUE(standin().SetFileFault(kSlowServer));
    boxes_->calls.clear();
    PressSave(e);
    ASSERT_TRUE(WaitFor([] { return !frmFileUploading || frmFileUploading->TimedOutOnce(); }));
    ASSERT_TRUE(WaitFor([&] { return !dialogs_.isEmpty() && !e->LocalSaveOffered(); }));
    ASSERT_FALSE(e->DocumentModified());
    QPointer<TfrmFileUploading> stalled = frmFileUploading.data();
    boxes_->calls.clear();
    PressSave(e);
    ASSERT_TRUE(WaitFor([this] { return !BoxTexts().isEmpty(); }));
    pressedDuringSave = stalled && SaveRunning();
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("正在更新教案，请稍候...")});
    EXPECT_EQ(frmFileUploading, stalled);
    ASSERT_TRUE(WaitFor([] { return !frmFileUploading; }, kTransferWaitMs));
    standin().SetFileFault(QString());
    EXPECT_EQ(BoxTexts().mid(1), QStringList{kSaved});
    EXPECT_FALSE(e->DocumentModified());
    boxes_->calls.clear();
  });
  EXPECT_TRUE(pressedDuringSave) << "the second press came after the save had ended";
  EXPECT_NE(standin().LastRequest(completion), before) << "the replacement was never completed";
  EXPECT_FALSE(BoxTexts().contains(kCloseQuestion));
  const QString stored = Stored(5001);
  EXPECT_TRUE(stored.contains(QStringLiteral("C3"))) << S(stored);
}

// The cases above as a child run of this program on an X server of its own with openbox beside it.
TEST(LessonOnX11, TypingWhileSavesRunUnderAWindowManager) {
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) GTEST_SKIP() << "already on X11";
  if (!TPrivateXvfb().Installed()) GTEST_SKIP() << "Xvfb is not installed";
  TChildRun run;
  QString why;
  ASSERT_TRUE(RunThisProgramUnderOpenbox(QStringLiteral("LessonTypingTest.*"), &run, &why)) << S(why);
  const QString tail = run.output.right(8000);
  ASSERT_TRUE(run.finished) << S(tail);
  ASSERT_FALSE(run.crashed) << S(tail);
  EXPECT_EQ(run.exitCode, 0) << S(tail);
  EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 3 tests"))) << S(tail);
}

}  // namespace
