// The upload manager beside the modal task window under a window manager (openbox), both opened as
// the program opens them and driven through the X server: it stays in front of the task window
// through its boxes and a minimise and restore, comes back only when asked, and stands behind the
// task window's own dialogs and boxes while they are up. The stacking and the active window are
// read from the X server.
#include <QFileDialog>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <optional>

#include "PlusFixture.h"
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
    if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (UploadManagerStackingOnX11)";
    PlusTest::SetUp();
    PrepareDesktop();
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

enum class TStep { Box, BoxAfterClose, RestoreThenFileDialog, ClickIntoTree };

// The presses of the mouse that came from the window system into one widget.
class TPresses : public QObject {
 public:
  explicit TPresses(QWidget* w) : w_(w) { w->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == w_ && e->type() == QEvent::MouseButtonPress && e->spontaneous()) ++count;
    return false;
  }

 private:
  QWidget* w_;
};

// A point of w, in its own coordinates, that no part of the window other (its frame included)
// covers on screen: a click there reaches w, not other.
std::optional<QPoint> UncoveredPoint(QWidget* w, QWidget* other) {
  const QRect covered = other->frameGeometry().adjusted(-8, -8, 8, 8);
  for (int y = 1; y < 8; ++y)
    for (int x = 1; x < 8; ++x) {
      const QPoint at(w->width() * x / 8, w->height() * y / 8);
      if (!covered.contains(w->mapToGlobal(at))) return at;
    }
  return std::nullopt;
}

struct TSeen {
  bool managerUp = false;        // mapped in front of the task window once asked for
  bool stepDone = false;         // the step ran to its end
  bool dialogInFront = false;    // the dialog or box in front of the manager and active
  bool dialogTookKey = false;    // Escape or Enter through the X server ended it
  bool managerInFront = false;   // in front of the task window afterwards
  bool managerHidden = false;    // a closed manager stays closed
  bool maximiseOffered = true;   // the window manager offers a maximise of the manager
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
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] {
      ADD_FAILURE() << "a window did not come or go";
      while (QWidget* modal = QApplication::activeModalWidget()) modal->close();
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
                           Until([&] { return x11wm::Topmost({w, manager, dialog}) == dialog; }, kPersonMs);
      if (!dialog) {
        ADD_FAILURE() << "no dialog " << title << " active: "
                      << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->windowTitle().toStdString()
                                                            : std::string("none"));
        return;
      }
      QPointer<QWidget> gone = dialog;
      input.Key(dialog, key);
      seen.dialogTookKey = Until([&] { return !gone || !gone->isVisible(); }, kPersonMs);
      if (gone && gone->isVisible()) gone->close();
    };
    // The teacher asks for the manager once the task window is on screen and his.
    WhenReady([w] { return w->isVisible() && w->FormShown && frmPreTaskInfoPlus && x11wm::Mapped(w) && Active(w); },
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
                  ADD_FAILURE() << "mapped " << mapped << " front " << front << " active " << Active(manager)
                                << " parent " << (manager->windowHandle()->transientParent() == w->windowHandle())
                                << " stacking " << st.join(' ').toStdString() << " manager "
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
                switch (c.step) {
                  case TStep::ClickIntoTree: {
                    // The teacher worked in the manager and clicks back into the task window.
                    x11wm::Activate(manager);
                    if (!Until([&] { return Active(manager); })) {
                      ADD_FAILURE() << "manager not active";
                      break;
                    }
                    QWidget* tree = w->tv->viewport();
                    const std::optional<QPoint> at = UncoveredPoint(tree, manager);
                    if (!at) {
                      ADD_FAILURE() << "the manager covers the whole tree";
                      break;
                    }
                    TPresses presses(tree);
                    input.Click(tree, *at);
                    // The click reached the tree and the window manager gave the task window the
                    // keyboard; no dialog comes.
                    seen.stepDone = Until([&] { return presses.count > 0 && Active(w); });
                    seen.dialogInFront = seen.dialogTookKey = true;
                    break;
                  }
                  case TStep::Box:
                  case TStep::BoxAfterClose:
                    if (c.step == TStep::BoxAfterClose) {
                      manager->close();
                      Until([&] { return !x11wm::Mapped(manager); }, kPersonMs);
                    }
                    x11wm::Activate(w);
                    Until([&] { return Active(w); });
                    QTimer::singleShot(0, w, [&] { inFrontThenKey(manager, Qt::Key_Return, "提示"); });
                    MsgInfo(QStringLiteral("教案保存成功！"));
                    seen.stepDone = Until([&] { return Active(w); });
                    break;
                  case TStep::RestoreThenFileDialog:
                    // The teacher goes back to the task window and minimises it.
                    x11wm::Activate(w);
                    Until([&] { return Active(w); });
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
                    if (!Active(w)) x11wm::Activate(w);
                    if (!Until([&] { return Active(w); })) {
                      ADD_FAILURE() << "task window not active";
                      break;
                    }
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
                  seen.managerInFront =
                      Until([&] { return x11wm::Topmost({w, manager}) == manager; }, kPersonMs) &&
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
    if (c.step == TStep::BoxAfterClose)
      EXPECT_TRUE(seen.managerHidden);
    else
      EXPECT_TRUE(seen.managerInFront);
    EXPECT_FALSE(seen.maximiseOffered);
  }
}

TEST(UploadManagerStackingOnX11, UnderOpenboxTheManagerKeepsItsPlace) {
  x11wm::RunUnderWindowManager(QStringLiteral("UploadManagerStackingTest.*"), QStringLiteral("1 test"));
}

}  // namespace
