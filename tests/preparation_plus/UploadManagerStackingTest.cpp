// The upload manager beside the modal task window under a window manager (openbox), both opened as
// the program opens them and driven through the X server: it stays in front of the task window
// through its boxes, a minimise and restore, and the clicks and activations that make the window
// manager raise the task window, comes back only when asked, and stands behind the task window's
// own dialogs and boxes (a file dialog, the cite dialog) while they are up, yet still in front of the
// task window beside them. The stacking and the active window are read from the X server.
#include <QFileDialog>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <optional>

#include "PlusFixture.h"
#include "UApiIntf.h"
#include "UUploadMain.h"
#include "UnitFunctionsUi.h"
#include "UnitResForms.h"
#include "X11Input.h"
#include "X11WindowManager.h"
#include "uDesktop.h"

namespace {

using namespace preptest;
using x11wm::Until;

// What a person waits for a window to come or go.
constexpr int kPersonMs = 2000;

class UploadManagerStackingTest : public plustest::PlusTest {
 protected:
  void SetUp() override {
    if (!x11wm::UnderWindowManager())
      GTEST_SKIP() << "runs under a window manager (UploadManagerStackingOnX11)";
    PlusTest::SetUp();
    PrepareDesktop();
    // The catalogue a sign-in stores: the library of the cite dialog lists its media types.
    QString error;
    ASSERT_TRUE(ResApi.QueryAllCatalog(error)) << error.toStdString();
  }
  void TearDown() override {
    delete FormUploadTask.data();
    FormUploadTask.clear();
    PlusTest::TearDown();
  }
};

bool Active(QWidget* w) {
  return w && x11wm::ActiveWindow() == w->winId() && w->isActiveWindow();
}

// The modal window that shows now, once the window manager has made it active.
QWidget* ActiveModal() {
  QWidget* modal = QApplication::activeModalWidget();
  return modal && x11wm::Mapped(modal) && Active(modal) ? modal : nullptr;
}

// What the window manager offers to do with w.
bool OffersMaximise(QWidget* w) {
  const QStringList offered = x11wm::AtomNames(w->winId(), "_NET_WM_ALLOWED_ACTIONS");
  return offered.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_HORZ")) ||
         offered.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_VERT"));
}

enum class TStep {
  Box,
  BoxAfterClose,
  RestoreThenFileDialog,
  ClickIntoTree,
  // The task window already has the keyboard when the window manager raises it again.
  ClickTreeWhileActive,
  ClickTitleWhileActive,
  ActivateWhileActive,
  CiteDialog,
  // A box raised while the teacher works in the manager.
  BoxOfManager,
};

// The presses of the mouse that came from the window system into one widget.
class TPresses : public QObject {
 public:
  explicit TPresses(QWidget* w) : w_(w) { w->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // The second press of a double click comes as the double click alone.
    if (watched == w_ && e->spontaneous() &&
        (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick))
      ++count;
    return false;
  }

 private:
  QWidget* w_;
};

// The times the window system showed again a part of w that another window had covered.
class TExposures : public QObject {
 public:
  explicit TExposures(QWidget* w) : w_(w->windowHandle()) { qApp->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == w_ && e->spontaneous() && (e->type() == QEvent::Expose || e->type() == QEvent::Paint))
      ++count;
    return false;
  }

 private:
  QWindow* w_;
};

// A point of w, in its own coordinates, that no part of the window other (its frame included)
// covers on screen: a click there reaches w, not other; later picks the one so many after the first.
std::optional<QPoint> UncoveredPoint(QWidget* w, QWidget* other, int later = 0) {
  const QRect covered = other->frameGeometry().adjusted(-8, -8, 8, 8);
  for (int y = 1; y < 8; ++y)
    for (int x = 1; x < 8; ++x) {
      const QPoint at(w->width() * x / 8, w->height() * y / 8);
      if (!covered.contains(w->mapToGlobal(at)) && later-- == 0) return at;
    }
  return std::nullopt;
}

struct TSeen {
  bool managerUp = false;       // mapped in front of the task window once asked for
  bool stepDone = false;        // the step ran to its end
  bool dialogInFront = false;   // the dialog or box in front of the manager and active
  bool besideDialog = false;    // the manager in front of the task window while the dialog is up
  bool dialogTookKey = false;   // Escape or Enter through the X server ended it
  bool managerInFront = false;  // in front of the task window afterwards
  bool managerHidden = false;   // a closed manager stays closed
  bool maximiseOffered = true;  // the window manager offers a maximise of the manager
};

TEST_F(UploadManagerStackingTest, TheManagerStaysInFrontOfTheTaskWindowAndBehindItsDialogs) {
  // The boxes show as the teacher sees them.
  SetMsgBoxHook(nullptr);
  const struct {
    const char* name;
    TStep step;
  } cases[] = {
      {"a box of the task window, answered with Enter", TStep::Box},
      {"a box of the task window after the teacher closed the manager", TStep::BoxAfterClose},
      {"a minimise and a restore, then the file dialog of 本地上传...", TStep::RestoreThenFileDialog},
      {"a click into the tree of the task window while the manager has the keyboard", TStep::ClickIntoTree},
      {"a click into the tree of the task window while it has the keyboard", TStep::ClickTreeWhileActive},
      {"a click on the title bar of the task window while it has the keyboard", TStep::ClickTitleWhileActive},
      {"the task bar activates the task window while it has the keyboard", TStep::ActivateWhileActive},
      {"the cite dialog of the task window, closed with Escape", TStep::CiteDialog},
      {"a box while the manager has the keyboard, answered with Enter", TStep::BoxOfManager},
  };
  TX11Input input;
  ASSERT_TRUE(input.ThroughServer());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("在线Orvanta"));
    main.showMaximized();
    ASSERT_TRUE(Until([&] { return main.isActiveWindow() && main.isMaximized(); }));
    TfrmPreTaskInfo* w = NewRunningInfo();
    TSeen seen;
    // A bound on a hang: from then on every modal window goes as it comes, also one that a loop
    // running inside another modal window shows later.
    QTimer bound, closer;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] {
      ADD_FAILURE() << "a window did not come or go";
      closer.start(50);
    });
    QObject::connect(&closer, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    bound.start(90 * 1000);
    // The dialog (or box) that the step opens: in front of the manager and active, then ended by
    // key through the X server.
    const auto inFrontThenKey = [&](QWidget* manager, Qt::Key key, const char* title) {
      QWidget* dialog = nullptr;
      seen.dialogInFront = Until([&] {
                             dialog = ActiveModal();
                             return dialog && dialog->windowTitle() == QString::fromUtf8(title);
                           }) &&
                           Until(
                               [&] {
                                 return x11wm::Topmost({w, manager, dialog}) == dialog;
                               },
                               kPersonMs);
      if (!dialog) {
        ADD_FAILURE() << "no dialog " << title << " active: "
                      << (QApplication::activeModalWidget()
                              ? QApplication::activeModalWidget()->windowTitle().toStdString()
                              : std::string("none"));
        return;
      }
      // And it stays there once what its showing queued has run (the manager follows modal windows
      // of other windows).
      QCoreApplication::processEvents();
      QCoreApplication::processEvents();
      // The teacher still sees the manager beside the dialog: the task window stays behind it.
      if (c.step == TStep::BoxAfterClose) {
        seen.besideDialog = true;
      } else {
        seen.besideDialog = Until(
            [&] { return x11wm::Mapped(manager) && x11wm::Topmost({w, manager}) == manager; }, kPersonMs);
        if (!seen.besideDialog) {
          QStringList order;
          for (WId id : x11wm::Stacking())
            order << (id == w->winId()         ? QStringLiteral("task")
                      : id == manager->winId() ? QStringLiteral("manager")
                      : id == dialog->winId()  ? QStringLiteral("dialog")
                      : id == main.winId()     ? QStringLiteral("main")
                                               : QString::number(id, 16));
          ADD_FAILURE() << "the task window covers the manager while " << title
                        << " is up; stacking from the bottom: " << order.join(' ').toStdString();
        }
      }
      seen.dialogInFront =
          seen.dialogInFront && x11wm::Topmost({w, manager, dialog}) == dialog && Active(dialog);
      QPointer<QWidget> gone = dialog;
      input.Key(dialog, key);
      seen.dialogTookKey = Until([&] { return !gone || !gone->isVisible(); }, kPersonMs);
      if (gone && gone->isVisible()) gone->close();
    };
    // The teacher asks for the manager once the task window is on screen and his.
    WhenReady(
        [w] { return w->isVisible() && w->FormShown && frmPreTaskInfoPlus && x11wm::Mapped(w) && Active(w); },
        [&] {
          frmPreTaskInfoPlus->btnUploadManager->click();
          QPointer<QWidget> manager = FormUploadTask.data();
          if (!manager) return w->reject();
          const bool mapped = Until([&] { return x11wm::Mapped(manager); });
          const bool front = Until([&] { return x11wm::Topmost({w, manager}) == manager; }, kPersonMs);
          seen.managerUp = mapped && front;
          if (!seen.managerUp) {
            QStringList st;
            for (WId id : x11wm::Stacking()) st << QString::number(id, 16);
            ADD_FAILURE()
                << "mapped " << mapped << " front " << front << " active " << Active(manager) << " parent "
                << (manager->windowHandle()->transientParent() == w->windowHandle()) << " stacking "
                << st.join(' ').toStdString() << " manager "
                << QString::number(manager->winId(), 16).toStdString() << " task "
                << QString::number(w->winId(), 16).toStdString() << " main "
                << QString::number(main.winId(), 16).toStdString() << " types "
                << x11wm::AtomNames(manager->winId(), "_NET_WM_WINDOW_TYPE").join(',').toStdString()
                << " actions "
                << x11wm::AtomNames(manager->winId(), "_NET_WM_ALLOWED_ACTIONS").join(',').toStdString()
                << " state " << x11wm::AtomNames(manager->winId(), "_NET_WM_STATE").join(',').toStdString()
                << " taskstate " << x11wm::AtomNames(w->winId(), "_NET_WM_STATE").join(',').toStdString()
                << " trans " << x11wm::Values(manager->winId(), "WM_TRANSIENT_FOR").value(0);
            return w->reject();
          }
          QWidget* tree = w->tv->viewport();
          TPresses presses(tree);
          // Each click lands on a spot of its own: two on one spot would make a double click.
          int clicks = 0;
          // The teacher worked in the manager and clicks back into the task window, where the
          // manager does not cover it; the window manager gives the task window the keyboard,
          // and the manager is in front of it again.
          const auto clickIntoTree = [&] {
            x11wm::Activate(manager);
            if (!Until([&] { return Active(manager); })) {
              ADD_FAILURE() << "manager not active";
              return false;
            }
            // A window just restored may still be placed by the window manager: a click that
            // reached nothing is tried again elsewhere, as a person clicks again.
            bool took = false;
            const int before = presses.count;
            for (int attempt = 0; attempt < 3 && !took; ++attempt) {
              const std::optional<QPoint> at = UncoveredPoint(tree, manager, clicks++);
              if (!at) {
                ADD_FAILURE() << "the manager covers the whole tree";
                return false;
              }
              input.Click(tree, *at);
              took = Until([&] { return presses.count > before && Active(w); }, 3000);
            }
            if (!took) {
              ADD_FAILURE() << "the click did not give the task window the keyboard: presses "
                            << presses.count - before << ", active " << Active(w) << " / manager "
                            << Active(manager);
              return false;
            }
            if (!Until([&] { return x11wm::Topmost({w, manager}) == manager; }, kPersonMs)) {
              ADD_FAILURE() << "the manager is behind the task window after the click";
              return false;
            }
            return true;
          };
          switch (c.step) {
            case TStep::ClickIntoTree:
              // No dialog comes.
              seen.stepDone = clickIntoTree();
              seen.dialogInFront = seen.dialogTookKey = seen.besideDialog = true;
              break;
            case TStep::ClickTreeWhileActive:
            case TStep::ClickTitleWhileActive:
            case TStep::ActivateWhileActive: {
              if (!clickIntoTree()) {
                ADD_FAILURE() << "the task window did not get the keyboard with the manager in front";
                break;
              }
              // The window manager raises a window that already has the keyboard on each press
              // and each activation; the task window then shows again what the manager covered.
              TExposures shown(w);
              const int before = presses.count;
              if (c.step == TStep::ClickTreeWhileActive) {
                const std::optional<QPoint> at = UncoveredPoint(tree, manager, clicks++);
                if (!at) {
                  ADD_FAILURE() << "the manager covers the tree";
                  break;
                }
                input.Click(tree, *at);
                seen.stepDone = Until([&] { return presses.count > before && shown.count > 0 && Active(w); });
              } else {
                if (c.step == TStep::ClickTitleWhileActive) {
                  // The middle of the title bar, left of its buttons.
                  const int title = w->geometry().top() - w->frameGeometry().top();
                  input.Click(w, QPoint(w->width() / 4, -title / 2));
                } else {
                  x11wm::Activate(w);
                }
                seen.stepDone = Until([&] { return shown.count > 0 && Active(w); });
              }
              seen.dialogInFront = seen.dialogTookKey = seen.besideDialog = true;
              break;
            }
            case TStep::BoxOfManager:
              // The box stands in front of the manager, and the manager has the keyboard
              // again once it is answered.
              x11wm::Activate(manager);
              if (!Until([&] { return Active(manager); })) {
                ADD_FAILURE() << "manager not active";
                break;
              }
              QTimer::singleShot(0, w, [&] { inFrontThenKey(manager, Qt::Key_Return, "提示"); });
              MsgInfo(QStringLiteral("请先选择要删除的任务！"));
              seen.stepDone = Until([&] { return Active(manager); }, kPersonMs);
              break;
            case TStep::CiteDialog:
              // The teacher goes back to the task window and cites from the library.
              if (!clickIntoTree()) {
                ADD_FAILURE() << "the task window did not get the keyboard with the manager in front";
                break;
              }
              QTimer::singleShot(0, w, [&] { inFrontThenKey(manager, Qt::Key_Escape, "资源库引用"); });
              frmPreTaskInfoPlus->actCite->trigger();
              seen.stepDone = Until([&] { return Active(w); });
              break;
            case TStep::Box:
            case TStep::BoxAfterClose:
              // The teacher works in the task window when its box comes (a box raised while
              // the manager has the keyboard is the manager's, a row of its own).
              if (c.step == TStep::BoxAfterClose) {
                manager->close();
                Until([&] { return !x11wm::Mapped(manager); }, kPersonMs);
                x11wm::Activate(w);
                if (!Until([&] { return Active(w); })) {
                  ADD_FAILURE() << "task window not active";
                  break;
                }
              } else if (!clickIntoTree()) {
                break;
              }
              QTimer::singleShot(0, w, [&] { inFrontThenKey(manager, Qt::Key_Return, "提示"); });
              MsgInfo(QStringLiteral("教案保存成功！"));
              seen.stepDone = Until([&] { return Active(w); });
              break;
            case TStep::RestoreThenFileDialog:
              // The teacher goes back to the task window and minimises it.
              if (!clickIntoTree()) break;
              x11wm::Minimise(w, x11wm::TMinimise::ChangeState);
              if (!Until([&] { return x11wm::Iconic(w) && x11wm::Iconic(manager); })) {
                ADD_FAILURE() << "not minimised";
                break;
              }
              x11wm::Activate(&main);
              if (!Until([&] { return x11wm::Mapped(w) && x11wm::Mapped(manager); })) {
                ADD_FAILURE() << "not restored";
                break;
              }
              // The restore leaves the keyboard where the window manager puts it; the teacher
              // works on in the task window.
              if (!Active(w) && !clickIntoTree()) break;
              QTimer::singleShot(0, w, [&] { inFrontThenKey(manager, Qt::Key_Escape, "选择上传文件"); });
              w->actLocalUpload->trigger();
              seen.stepDone = Until([&] { return Active(w); });
              break;
          }
          // A window the step left up goes now.
          for (int i = 0; i < 5; ++i)
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != w) modal->close();
          // Whatever the step queued has run.
          QCoreApplication::processEvents();
          QCoreApplication::processEvents();
          if (c.step == TStep::BoxAfterClose)
            seen.managerHidden = !manager->isVisible() && !x11wm::Mapped(manager);
          else
            seen.managerInFront = Until(
                                      [&] {
                                        return x11wm::Topmost({w, manager}) == manager;
                                      },
                                      kPersonMs) &&
                                  x11wm::Mapped(manager);
          seen.maximiseOffered = OffersMaximise(manager);
          w->reject();
        });
    w->exec();
    CloseInfo();
    delete FormUploadTask.data();
    FormUploadTask.clear();
    EXPECT_TRUE(seen.managerUp);
    EXPECT_TRUE(seen.stepDone);
    EXPECT_TRUE(seen.dialogInFront);
    EXPECT_TRUE(seen.dialogTookKey);
    if (c.step == TStep::BoxAfterClose) {
      EXPECT_TRUE(seen.managerHidden);
    } else {
      EXPECT_TRUE(seen.managerInFront);
      EXPECT_TRUE(seen.besideDialog);
    }
    EXPECT_FALSE(seen.maximiseOffered);
  }
}

TEST(UploadManagerStackingOnX11, UnderOpenboxTheManagerKeepsItsPlace) {
  x11wm::RunUnderWindowManager(QStringLiteral("UploadManagerStackingTest.*"), QStringLiteral("1 test"));
}

}  // namespace
