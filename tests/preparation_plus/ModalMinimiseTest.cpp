// The task window over the main window, the upload manager beside it and the file dialog it opens,
// under a window manager and opened the way the program opens them: a minimise that the window
// manager brings to any of them takes the main window down with them, and a restore through any of
// them brings all of them back with the modal window in front, taking the keys; also after a web
// view on the folder page, whose first one must not make the task window's native window anew.
#include <QButtonGroup>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineView>
#include <algorithm>
#include <functional>

#include "PlusFixture.h"
#include "UUploadMain.h"
#include "UnitPreTaskInfoPlus.h"
#include "UnitPreTaskNew1.h"
#include "UnitResForms.h"
#include "X11Input.h"
#include "X11WindowManager.h"
#include "uDesktop.h"

namespace {

using namespace preptest;
using x11wm::Until;

enum class TWindow { Main, Task, Manager, FileDialog };

class ModalMinimiseTest : public plustest::PlusTest {
 protected:
  void SetUp() override {
    if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (ModalMinimiseOnX11)";
    PlusTest::SetUp();
    PrepareDesktop();
  }
  void TearDown() override {
    delete FormUploadTask.data();
    FormUploadTask.clear();
    PlusTest::TearDown();
  }
};

struct TSeen {
  bool settled = false;      // every window shown and the modal one active before the minimise
  bool allDown = false;      // every window iconified after it
  bool allBack = false;      // every window shown again after the restore
  bool modalActive = false;  // the modal window made active
  bool modalOnTop = false;   // stacked above the windows it blocks
  bool stillMaximised = false;
  bool tookTheKey = false;  // a key through the X server reached the modal window
};

// The main window as the program shows it, maximised; false when it never got there or the keyboard.
bool ShownMaximised(QMainWindow& main) {
  main.setWindowTitle(QStringLiteral("在线Orvanta"));
  main.showMaximized();
  return Until([&] { return main.isActiveWindow() && main.isMaximized(); });
}

// A bound on a hang only: when the windows never come back, the case fails and its modal windows
// close, so that its loops end.
class THangBound {
 public:
  THangBound() {
    FTimer.setSingleShot(true);
    QObject::connect(&FTimer, &QTimer::timeout, [] {
      ADD_FAILURE() << "the windows did not come back";
      while (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    FTimer.start(4 * 60 * 1000);
  }

 private:
  QTimer FTimer;
};

// Every window went down with the minimise and came back with the restore, the modal one in front
// with the keys.
void ExpectBackInFront(const TSeen& seen) {
  EXPECT_TRUE(seen.settled);
  EXPECT_TRUE(seen.allDown);
  EXPECT_TRUE(seen.allBack);
  EXPECT_TRUE(seen.modalActive);
  EXPECT_TRUE(seen.modalOnTop);
  EXPECT_TRUE(seen.tookTheKey);
}

// What a key through the X server does in a modal window: the key, and what shows that it came.
struct TKeyCheck {
  Qt::Key key;
  std::function<bool()> came;
};

// The minimise and the restore, run while the modal window's loop runs: target is minimised, back
// is activated as a task bar does, and modal is the window that must come back in front of the
// windows it blocks (blocked), among all the windows shown, and take the key.
void MinimiseAndRestore(QMainWindow* main, QList<QWidget*> all, QList<QWidget*> blocked, QWidget* modal,
                        QWidget* target, x11wm::TMinimise how, QWidget* back, const TKeyCheck& key,
                        TSeen& seen) {
  blocked << modal;
  const auto every = [&all](bool (*test)(QWidget*)) {
    return std::all_of(all.begin(), all.end(), [test](QWidget* w) { return test(w); });
  };
  seen.settled = Until([&] {
    return every(x11wm::Mapped) && x11wm::ActiveWindow() == modal->winId() && modal->isActiveWindow();
  });
  if (!seen.settled) return;
  x11wm::Minimise(target, how);
  seen.allDown = Until([&] { return every(x11wm::Iconic); });
  x11wm::Activate(back);
  seen.allBack = Until([&] { return every(x11wm::Mapped); });
  if (!seen.allDown || !seen.allBack) return;
  seen.modalActive =
      Until([&] { return x11wm::ActiveWindow() == modal->winId() && modal->isActiveWindow(); });
  seen.modalOnTop = Until([&] { return x11wm::Topmost(blocked) == modal; });
  seen.stillMaximised = main->isMaximized();
  TX11Input input;
  input.Key(modal, key.key);
  seen.tookTheKey = Until(key.came);
}

TEST_F(ModalMinimiseTest, TheMainWindowGoesDownWithTheModalWindowAndComesBackBehindIt) {
  const struct {
    const char* name;
    TWindow minimised;
    x11wm::TMinimise how;
    TWindow restored;
  } cases[] = {
      {"the task window through WM_CHANGE_STATE, back through the main window", TWindow::Task,
       x11wm::TMinimise::ChangeState, TWindow::Main},
      {"the task window through _NET_WM_STATE, back through itself", TWindow::Task,
       x11wm::TMinimise::NetWmState, TWindow::Task},
      {"the main window, back through the task window", TWindow::Main, x11wm::TMinimise::ChangeState,
       TWindow::Task},
      {"the upload manager beside the task window, back through the main window", TWindow::Manager,
       x11wm::TMinimise::NetWmState, TWindow::Main},
      {"the file dialog of the task window, back through the main window", TWindow::FileDialog,
       x11wm::TMinimise::ChangeState, TWindow::Main},
      {"the file dialog of the task window, back through itself", TWindow::FileDialog,
       x11wm::TMinimise::NetWmState, TWindow::FileDialog},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QMainWindow main;
    ASSERT_TRUE(ShownMaximised(main));
    TfrmPreTaskInfo* w = NewRunningInfo();
    TSeen seen;
    bool uploadUsable = true;
    QPointer<QWidget> fileDialog;
    // The task window's tree has the focus: a key down moves its selection. A file dialog closes
    // on Escape.
    QTreeWidgetItem* first = nullptr;
    const TKeyCheck down{Qt::Key_Down, [&] { return w->tv->currentItem() != first; }};
    const TKeyCheck escape{Qt::Key_Escape, [&] { return !fileDialog || !fileDialog->isVisible(); }};
    const auto pick = [&](TWindow which) -> QWidget* {
      switch (which) {
        case TWindow::Main:
          return &main;
        case TWindow::Task:
          return w;
        case TWindow::Manager:
          return FormUploadTask.data();
        case TWindow::FileDialog:
          return fileDialog.data();
      }
      return nullptr;
    };
    const THangBound bound;
    WhenReady([w] { return w->isVisible() && w->FormShown && frmPreTaskInfoPlus; },
              [&] {
                first = w->tv->currentItem();
                if (c.minimised == TWindow::Manager) {
                  frmPreTaskInfoPlus->btnUploadManager->click();
                  if (!FormUploadTask) return w->reject();
                  QWidget* manager = FormUploadTask.data();
                  // The manager takes the focus as it shows; the teacher goes back to the task window.
                  Until([&] { return x11wm::Mapped(manager) && manager->isActiveWindow(); });
                  x11wm::Activate(w);
                  MinimiseAndRestore(&main, {&main, w, manager}, {&main}, w, manager, c.how, pick(c.restored),
                                     down, seen);
                } else if (c.minimised == TWindow::FileDialog) {
                  uploadUsable = w->actLocalUpload->isEnabled();
                  if (!uploadUsable) return w->reject();
                  WhenReady([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); },
                            [&] {
                              fileDialog = QApplication::activeModalWidget();
                              MinimiseAndRestore(&main, {&main, w, fileDialog}, {&main, w}, fileDialog,
                                                 fileDialog, c.how, pick(c.restored), escape, seen);
                              // What Escape did not close goes now.
                              if (fileDialog && fileDialog->isVisible()) fileDialog->close();
                            });
                  w->actLocalUpload->trigger();
                  // The file dialog has closed: the task window ends its run.
                  w->reject();
                } else {
                  MinimiseAndRestore(&main, {&main, w}, {&main}, w, pick(c.minimised), c.how,
                                     pick(c.restored), down, seen);
                }
                if (w->isVisible()) w->reject();
              });
    w->exec();
    CloseInfo();
    delete FormUploadTask.data();
    FormUploadTask.clear();
    ASSERT_TRUE(uploadUsable) << "本地上传... is disabled";
    ExpectBackInFront(seen);
    EXPECT_TRUE(seen.stillMaximised);
  }
}

// Each opener of the task window, as the program opens it: a minimise of the task window takes the
// main window down with it and a restore through the main window brings both back, the task window
// in front with the keys. The new-task dialog hides behind the task window it opens, so the task
// window must not stay its window.
TEST_F(ModalMinimiseTest, TheTaskWindowOfEveryOpenerGoesDownWithTheMainWindow) {
  enum class TOpener { List, NewBlank, NewFromPackage };
  const struct {
    const char* name;
    TOpener opener;
  } cases[] = {
      {"the task list's window of a running task", TOpener::List},
      {"新建备课, then 创建", TOpener::NewBlank},
      {"新建备课 with 参考已有备课包, then 创建", TOpener::NewFromPackage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QMainWindow main;
    ASSERT_TRUE(ShownMaximised(main));
    TSeen seen;
    bool opened = false;
    const THangBound bound;
    WhenReady([] { return frmPreTaskInfo && frmPreTaskInfo->isVisible() && frmPreTaskInfo->FormShown; },
              [&] {
                TfrmPreTaskInfo* w = frmPreTaskInfo;
                opened = true;
                QTreeWidgetItem* first = w->tv->currentItem();
                const TKeyCheck down{Qt::Key_Down, [&] { return w->tv->currentItem() != first; }};
                MinimiseAndRestore(&main, {&main, w}, {&main}, w, w, x11wm::TMinimise::ChangeState, &main,
                                   down, seen);
                w->reject();
              });
    if (c.opener == TOpener::List) {
      NewRunningInfo()->exec();
    } else {
      // As the main window's action opens it: without an owner, modally.
      frmPreTaskNew1 = new TfrmPreTaskNew1;
      TfrmPreTaskNew1* d = frmPreTaskNew1;
      WhenReady(
          [d] { return d->isVisible() && d->isActiveWindow(); },
          [d, &c] {
            d->edtTaskName->setText(QStringLiteral("同窗任务"));
            d->SelectGradeSubject(d->rgGradeSubjectItems->buttons().first()->property("Value").toString());
            d->edtChapter->setText(QStringLiteral("1.3 有理数的加减法"));
            d->edtChapter->setProperty("Tag", 3101);
            if (c.opener == TOpener::NewFromPackage) {
              d->rbRefPackage->click();
              d->edtChoice->setText(QStringLiteral("数轴"));
              d->edtChoice->setProperty("Tag", 3003);
            }
            d->btnCreate->click();
            // A refusal gives the button back with no task window: the dialog ends then. (The
            // reference package's plan is copied first, on the file server.)
            QPointer<TfrmPreTaskNew1> dialog = d;
            WhenReady([dialog] { return !dialog || (dialog->btnCreate->isEnabled() && !frmPreTaskInfo); },
                      [dialog] {
                        if (dialog && dialog->isVisible()) dialog->reject();
                      });
          });
      d->exec();
      delete frmPreTaskNew1.data();
      frmPreTaskNew1.clear();
    }
    CloseInfo();
    ASSERT_TRUE(opened) << BoxTexts().join('|').toStdString();
    ExpectBackInFront(seen);
    EXPECT_TRUE(seen.stillMaximised);
  }
}

// A web link or a Flash movie previewed on the folder page, each the first web view of its task
// window, leaves the task window what it was: the same native window, maximised and modal to the
// window manager and to the toolkit; minimised, it goes down with the main window, and a restore
// through the main window brings it back in front with the keys.
TEST_F(ModalMinimiseTest, AWebPreviewLeavesTheTaskWindowWhatItWas) {
  const struct {
    const char* kind;
    std::function<void()> preview;
  } cases[] = {
      {"web link",
       [] { frmPreTaskInfoPlus->PreViewRefURL(906, QStringLiteral("链接"), "https://example.org/"); }},
      {"Flash", [] { frmPreTaskInfoPlus->PreViewSource(3010, QStringLiteral("动画演示.swf")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    QMainWindow main;
    ASSERT_TRUE(ShownMaximised(main));
    TfrmPreTaskInfo* w = NewRunningInfo();
    w->setWindowState(w->windowState() | Qt::WindowMaximized);
    TSeen seen;
    QTreeWidgetItem* first = nullptr;
    const TKeyCheck down{Qt::Key_Down, [&] { return w->tv->currentItem() != first; }};
    const THangBound bound;
    WId native = 0;
    bool same = false, modalState = false, maximised = false, stillModal = false;
    WhenReady([w] { return w->isVisible() && w->FormShown && frmPreTaskInfoPlus; },
              [&] {
                Until([&] { return w->isActiveWindow() && w->isMaximized(); });
                native = w->internalWinId();
                c.preview();
                Until([&] { return frmPreTaskInfoPlus->pgPreview->findChild<QWebEngineView*>() != nullptr; });
                QTest::qWait(500);
                same = w->internalWinId() == native;
                const QStringList state = x11wm::AtomNames(w->internalWinId(), "_NET_WM_STATE");
                modalState = state.contains(QStringLiteral("_NET_WM_STATE_MODAL"));
                maximised =
                    w->isMaximized() && state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"));
                stillModal = QApplication::activeModalWidget() == w;
                TX11Input input;
                EXPECT_TRUE(TabTo(input, w->tv)) << "Tab did not reach the tree";
                first = w->tv->currentItem();
                MinimiseAndRestore(&main, {&main, w}, {&main}, w, w, x11wm::TMinimise::ChangeState, &main,
                                   down, seen);
                if (w->isVisible()) w->reject();
              });
    w->exec();
    CloseInfo();
    EXPECT_TRUE(same) << "the task window was made anew";
    EXPECT_TRUE(modalState);
    EXPECT_TRUE(maximised);
    EXPECT_TRUE(stillModal);
    ExpectBackInFront(seen);
  }
}

TEST(ModalMinimiseOnX11, UnderOpenboxTheModalWindowsMinimiseAsOne) {
  x11wm::RunUnderWindowManager(QStringLiteral("ModalMinimiseTest.*"), QStringLiteral("3 tests"));
}

}  // namespace
