// The upload manager beside the modal task window, both as the program opens them: a minimise and
// restore of the task window keeps the manager in front of it, and a task window opened later
// takes a manager that is already shown.
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "PlusFixture.h"
#include "ShellTestSupport.h"
#include "UUploadMain.h"
#include "UnitResForms.h"

namespace {

using namespace preptest;

class UploadManagerFrontTest : public plustest::PlusTest {
 protected:
  void TearDown() override {
    delete FormUploadTask.data();
    FormUploadTask.clear();
    PlusTest::TearDown();
  }
  static bool Ready(TfrmPreTaskInfo* w) { return w->isVisible() && w->FormShown && frmPreTaskInfoPlus; }
  // In front of w and answering clicks that come through the window system, where a window that a
  // modal one blocks hears nothing.
  static bool InFrontAndUsable(TFormUploadTask* m, QWidget* w) {
    if (!m->isVisible() || m->isMinimized() || !m->windowHandle() ||
        m->windowHandle()->transientParent() != w->windowHandle())
      return false;
    QToolButton* other = m->btnUploaded->isChecked() ? m->btnUploading : m->btnUploaded;
    QTest::mouseClick(m->windowHandle(), Qt::LeftButton, {}, other->mapTo(m, other->rect().center()));
    return other->isChecked();
  }
};

TEST_F(UploadManagerFrontTest, AMinimiseAndRestoreOfTheTaskWindowKeepsTheManagerInFront) {
  QMainWindow main;
  main.setGeometry(60, 40, 1200, 760);
  main.show();
  TfrmPreTaskInfo* w = NewRunningInfo();
  bool before = false, minimised = false, after = false;
  WhenReady([w] { return Ready(w); },
            [&] {
              frmPreTaskInfoPlus->btnUploadManager->click();
              if (!FormUploadTask) return w->reject();
              before = InFrontAndUsable(FormUploadTask, w);
              w->showMinimized();
              QCoreApplication::processEvents();
              minimised = w->isMinimized();
              w->showNormal();
              // What the minimise and the restore queued has been handled.
              QCoreApplication::processEvents();
              QCoreApplication::processEvents();
              after = InFrontAndUsable(FormUploadTask, w);
              w->reject();
            });
  w->exec();
  ASSERT_TRUE(FormUploadTask);
  EXPECT_TRUE(before);
  EXPECT_TRUE(minimised);
  EXPECT_TRUE(after);
}

TEST_F(UploadManagerFrontTest, ATaskWindowOpenedLaterTakesTheShownManager) {
  QMainWindow main;
  main.setGeometry(60, 40, 1200, 760);
  main.show();
  TfrmPreTaskInfo* first = NewRunningInfo();
  WhenReady([first] { return Ready(first); },
            [first] {
              frmPreTaskInfoPlus->btnUploadManager->click();
              first->reject();
            });
  first->exec();
  CloseInfo();
  QPointer<TFormUploadTask> manager = FormUploadTask;
  ASSERT_TRUE(manager);
  ASSERT_TRUE(
      shelltest::WaitFor([&] { return manager->windowHandle()->transientParent() == main.windowHandle(); }));
  ASSERT_TRUE(manager->isVisible());

  // The second window opens with the manager still up; nobody presses "上传管理" in it.
  TfrmPreTaskInfo* second = NewRunningInfo();
  bool taken = false;
  WhenReady([second] { return Ready(second); },
            [&] {
              taken = shelltest::WaitFor([&] { return InFrontAndUsable(manager, second); });
              second->reject();
            });
  second->exec();
  EXPECT_TRUE(taken);
  EXPECT_EQ(FormUploadTask.data(), manager.data());
}

}  // namespace
