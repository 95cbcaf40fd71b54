// The lesson-preparation windows as a teacher sees them, with the demo data of the stand-in and the
// desktop's translations and pictures as the program loads them: no column, caption or label shows
// cut text, every tool of the lesson-plan editor is a visible picture on a 1366-pixel screen, and the
// dialogs show only the title-bar buttons they should. The same cases run once more on the X11
// platform, on an X server of the test's own.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

#include "LayoutCheck.h"
#include "PrepFixture.h"
#include "PrivateXvfb.h"
#include "UUploadMain.h"
#include "UnitPrePacks.h"
#include "UnitPrePacksSelect.h"
#include "UnitPreSelectChapters.h"
#include "UnitPreSelectTeacher.h"
#include "UnitPreTask.h"
#include "UnitPreTaskInfo.h"
#include "UnitPreTaskInfoBase_New.h"
#include "UnitPreTaskInfoLesson_new.h"
#include "UnitPreTaskInfoPlus.h"
#include "UnitPreTaskNew1.h"
#include "UnitPreTempLesson.h"
#include "UnitPreTempPacks.h"
#include "UnitResForms.h"
#include "UnitSpace.h"
#include "dmActionsAlpha.h"
#include "uDesktop.h"

#if QOV_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

using preptest::S;

std::string Lines(const QStringList& lines) {
  return lines.join(QLatin1Char('\n')).toStdString();
}

// The columns of a list reach the right edge or the list scrolls sideways to them.
QStringList ReachFaults(QAbstractItemView* view) {
  QHeaderView* header = nullptr;
  if (auto* t = qobject_cast<QTreeView*>(view)) header = t->header();
  if (auto* t = qobject_cast<QTableView*>(view)) header = t->horizontalHeader();
  if (!header) return {};
  const int beyond = header->length() - view->viewport()->width();
  if (beyond > 0 && (view->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ||
                     view->horizontalScrollBar()->maximum() < beyond))
    return {QStringLiteral("%1: %2 pixels of columns past the edge cannot be reached")
                .arg(view->objectName())
                .arg(beyond)};
  // Nor does it scroll further than its columns reach.
  if (view->horizontalScrollBar()->maximum() > qMax(0, beyond))
    return {QStringLiteral("%1: scrolls %2 pixels sideways for columns %3 pixels past the edge")
                .arg(view->objectName())
                .arg(view->horizontalScrollBar()->maximum())
                .arg(qMax(0, beyond))};
  return {};
}

// Selects the package page's row of a package.
void SelectPackage(qint64 id) {
  QTreeWidget* list = frmPrePacks->trlPacks;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->text(TfrmPrePacks::cID).toLongLong() == id)
      list->setCurrentItem(list->topLevelItem(i));
  QApplication::processEvents();
}

// The window a top-level window belongs to, as the window system was told: on X11 what its
// WM_TRANSIENT_FOR names (what a window manager keeps it in front of), elsewhere Qt's own record.
WId OwnerToTheWindowSystem(QWidget* w) {
#if QOV_HAVE_XCB
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (QGuiApplication::platformName() == QStringLiteral("xcb") && x11 && x11->connection()) {
    xcb_connection_t* c = x11->connection();
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, xcb_window_t(w->winId()), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    WId owner = 0;
    if (reply && xcb_get_property_value_length(reply) >= 4)
      owner = *static_cast<const quint32*>(xcb_get_property_value(reply));
    free(reply);
    return owner;
  }
#endif
  const QWindow* owner = w->windowHandle() ? w->windowHandle()->transientParent() : nullptr;
  return owner ? owner->winId() : 0;
}

// The atoms of a window's property of atoms, by name, as the window system holds them; empty off X11.
QStringList AtomsOf(QWidget* w, const char* property) {
  QStringList names;
#if QOV_HAVE_XCB
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (QGuiApplication::platformName() != QStringLiteral("xcb") || !x11 || !x11->connection()) return names;
  xcb_connection_t* c = x11->connection();
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(property)), property), nullptr);
  if (!atom) return names;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, xcb_window_t(w->winId()), atom->atom, XCB_ATOM_ATOM, 0, 64), nullptr);
  free(atom);
  if (!reply) return names;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
  for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
    xcb_get_atom_name_reply_t* name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr);
    if (!name) continue;
    names << QString::fromLatin1(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name));
    free(name);
  }
  free(reply);
#else
  Q_UNUSED(w);
  Q_UNUSED(property);
#endif
  return names;
}

class PreparationLookTest : public preptest::PrepTest {
 protected:
  static void SetUpTestSuite() {
    PrepTest::SetUpTestSuite();
    // As every program does right after its application object.
    PrepareDesktop();
  }
  void SetUp() override {
    PrepTest::SetUp();
    actions_ = new TrvActionsResource;
    ConfigureLessonActions(actions_);
  }
  void TearDown() override {
    delete frmPrePacks.data();
    frmPrePacks.clear();
    PrepTest::TearDown();
    delete actions_;
  }
  TrvActionsResource* actions_ = nullptr;
};

// Every tool of the editor's bars (main, formatting, table, cell borders, sections) is on screen
// as a picture from the desktop's theme, inside the task window as wide as a 1366-pixel screen.
TEST_F(PreparationLookTest, EveryToolOfTheLessonPlanEditorIsAVisiblePictureAt1366Pixels) {
  TfrmPreTaskInfo* w = OpenInfo(1001, TfrmPreTaskInfo::kStateRunning, sNormal);
  // As wide as a 1366-pixel screen (the X server of the X11 run is wider).
  const QRect screen = w->screen()->availableGeometry();
  ASSERT_GE(screen.width(), 1366);
  w->setGeometry(screen.x(), screen.y(), 1366, qMin(740, screen.height()));
  for (QTreeWidgetItemIterator it(w->tv); *it; ++it)
    if (NodeData(*it).ResourceKind == 10) {
      w->SelectByID(NodeID(*it));
      break;
    }
  ASSERT_TRUE(frmPreTaskInfoLesson_new && frmPreTaskInfoLesson_new->isVisible());
  QApplication::processEvents();
  TfrmPreTaskInfoLesson_new* e = frmPreTaskInfoLesson_new;
  // The window spans the screen, but for the window manager's frame.
  ASSERT_GE(w->width(), 1366 - 16);
  // The section bar carries captions and a box by design; the platform's bars are all pictures.
  for (QToolBar* bar : {e->ToolBarMain, e->ToolBarFormatting, e->ToolBarTable, e->ToolBarCellBorders})
    EXPECT_EQ(Lines(shelltest::ToolBarFaults(bar, true)), "") << S(bar->objectName());
  EXPECT_EQ(Lines(shelltest::ToolBarFaults(e->ToolBarMY, false)), "");
  EXPECT_FALSE(e->btnSaveToServer->icon().isNull());
  // The bars lie within the editor.
  for (QToolBar* bar : {e->ToolBarMain, e->ToolBarFormatting})
    EXPECT_LE(bar->mapTo(e, QPoint(bar->width(), 0)).x(), e->width()) << S(bar->objectName());
}

// The lists of the package page, the task page, the task window's participants, the pickers, the
// templates and the upload manager show their captions and the demo rows whole.
TEST_F(PreparationLookTest, ListsShowTheirCaptionsAndDemoRowsWhole) {
  struct Case {
    const char* window;
    std::function<QList<QAbstractItemView*>()> open;
    std::function<void()> close;
  };
  std::unique_ptr<TfrmPrePacksSelect> search;
  std::unique_ptr<TfrmPreTempLesson> lessonTemplates;
  std::unique_ptr<TfrmPreTempPacks> packTemplates;
  std::unique_ptr<TFormUploadTask> uploads;
  const Case cases[] = {
      {"package list",
       [] {
         frmPrePacks = new TfrmPrePacks;
         frmPrePacks->resize(1366, 740);
         frmPrePacks->show();
         return QList<QAbstractItemView*>{frmPrePacks->trlPacks};
       },
       [] {}},
      {"package participants",
       [] {
         SelectPackage(3006);
         frmPrePacks->pcPacksInfo->setCurrentIndex(1);
         return QList<QAbstractItemView*>{frmPrePacks->lvTeachers};
       },
       [] {}},
      {"package comments",
       [] {
         frmPrePacks->pcPacksInfo->setCurrentIndex(2);
         // The first package with comments.
         QTreeWidget* list = frmPrePacks->trlPacks;
         for (int i = 0; i < list->topLevelItemCount() && frmPrePacks->lvComments->topLevelItemCount() == 0;
              ++i) {
           list->setCurrentItem(list->topLevelItem(i));
           QApplication::processEvents();
         }
         return QList<QAbstractItemView*>{frmPrePacks->lvComments};
       },
       [] {}},
      {"package reviews",
       [] {
         SelectPackage(3006);
         frmPrePacks->pcPacksInfo->setCurrentIndex(3);
         return QList<QAbstractItemView*>{frmPrePacks->lvReviews};
       },
       [] {
         delete frmPrePacks.data();
         frmPrePacks.clear();
       }},
      {"package search",
       [&] {
         search = std::make_unique<TfrmPrePacksSelect>();
         search->OptState = sSelect;
         search->resize(1024, 640);
         search->show();
         return QList<QAbstractItemView*>{search->trlPacks};
       },
       [&] { search.reset(); }},
      {"task page",
       [] {
         frmPreTask = new TfrmPreTask;
         frmPreTask->resize(1366, 740);
         frmPreTask->show();
         return QList<QAbstractItemView*>{frmPreTask->tlTask};
       },
       [] {
         delete frmPreTask.data();
         frmPreTask.clear();
       }},
      {"task participants",
       [this] {
         OpenInfo(1001, TfrmPreTaskInfo::kStateRunning, sNormal)->resize(1366, 740);
         QApplication::processEvents();
         return QList<QAbstractItemView*>{frmPreTaskInfoBase_New->lvTeacher};
       },
       [this] { CloseInfo(); }},
      {"teacher picker",
       [] {
         CurTaskInfo.TaskID = 1001;
         frmPreSelectTeacher = new TfrmPreSelectTeacher;
         frmPreSelectTeacher->show();
         return QList<QAbstractItemView*>{frmPreSelectTeacher->lvUser};
       },
       [] {
         delete frmPreSelectTeacher.data();
         frmPreSelectTeacher.clear();
       }},
      {"lesson-plan templates",
       [&] {
         lessonTemplates = std::make_unique<TfrmPreTempLesson>();
         lessonTemplates->show();
         return QList<QAbstractItemView*>{lessonTemplates->lvTempLesson};
       },
       [&] { lessonTemplates.reset(); }},
      {"package templates",
       [&] {
         packTemplates = std::make_unique<TfrmPreTempPacks>();
         packTemplates->show();
         // A template with its lesson-plan template fills the structure's "教案模板" column.
         QTreeWidget* tree = packTemplates->vst1;
         for (int i = 0; i < tree->topLevelItemCount(); ++i) {
           // As the teacher picks it: a click on its row.
           QTreeWidgetItem* row = tree->topLevelItem(i);
           const QPoint at = tree->visualItemRect(row).center();
           for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
             QMouseEvent e(type, QPointF(at), tree->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                           type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(tree->viewport(), &e);
           }
           QApplication::processEvents();
           bool named = false;
           for (int r = 0; r < packTemplates->lvStructure->topLevelItemCount(); ++r)
             named = named || !packTemplates->lvStructure->topLevelItem(r)->text(3).isEmpty();
           if (named) break;
         }
         return QList<QAbstractItemView*>{packTemplates->lvStructure};
       },
       [&] { packTemplates.reset(); }},
      {"upload manager history",
       [&] {
         uploads = std::make_unique<TFormUploadTask>();
         uploads->tmr_UploadControl->stop();
         TUploadTask done;
         done.filename = QStringLiteral("/tmp/第一章 有理数 课件.pptx");
         done.FileSize = 1000;
         done.Status = CommonIntf::COMPLETE;
         done.CompleteTime = QStringLiteral("2026-12-16 09:30:15");
         done.DeleteTime = done.CompleteTime;
         uploads->show();
         for (QToolButton* page : {uploads->btnUploaded, uploads->btnTrash}) {
           page->click();
           QApplication::processEvents();
         }
         // The history of this session, after the pages loaded theirs.
         uploads->gridUploaded->Show({done});
         uploads->gridTrash->Show({done});
         QList<QAbstractItemView*> views;
         views << uploads->gridUploaded << uploads->gridTrash;
         return views;
       },
       [&] { uploads.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    const QList<QAbstractItemView*> views = c.open();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    for (QAbstractItemView* v : views) {
      ASSERT_NE(v, nullptr);
      ASSERT_GT(v->model()->rowCount(), 0) << S(v->objectName()) << ": no demo rows to look at";
      v->window()->show();
      QApplication::processEvents();
      // Each list as it is shown: the hidden tab pages of a window are shown one at a time.
      QWidget* page = v;
      while (page->parentWidget() && !qobject_cast<QStackedWidget*>(page->parentWidget()))
        page = page->parentWidget();
      if (auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget())) stack->setCurrentWidget(page);
      for (int i = 0; i < 3; ++i) QApplication::processEvents();
      EXPECT_EQ(Lines(shelltest::ColumnFaults(v)), "") << S(v->objectName());
      EXPECT_EQ(Lines(ReachFaults(v)), "");
    }
    c.close();
  }
}

// The task page's name column takes the room the short columns leave.
TEST_F(PreparationLookTest, TaskNamesTakeTheRoomTheShortColumnsLeave) {
  frmPreTask = new TfrmPreTask;
  frmPreTask->resize(1366, 740);
  frmPreTask->show();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  QTreeWidget* list = frmPreTask->tlTask;
  ASSERT_GT(list->topLevelItemCount(), 0);
  int widest = -1, total = 0;
  for (int c = 0; c < list->columnCount(); ++c) {
    if (list->isColumnHidden(c)) continue;
    total += list->columnWidth(c);
    if (widest < 0 || list->columnWidth(c) > list->columnWidth(widest)) widest = c;
  }
  EXPECT_EQ(S(list->headerItem()->text(widest)), "任务名称");
  EXPECT_EQ(total, list->viewport()->width());
}

// The teacher picker as the base page opens it: its search list shows every column whole without
// scrolling sideways, the login names too, and the name takes what room is left.
TEST_F(PreparationLookTest, TeacherPickerShowsEveryColumnOfItsSearchListWhole) {
  CurTaskInfo.TaskID = 1001;
  std::unique_ptr<TfrmPreSelectTeacher> d(new TfrmPreSelectTeacher);
  QStringList faults;
  int rows = 0;
  preptest::WhenReady([&] { return QApplication::activeModalWidget() == d.get() && d->isVisible(); },
                      [&] {
                        QTreeWidget* l = d->lvUser;
                        rows = l->topLevelItemCount();
                        const int room = l->viewport()->width();
                        const QFontMetrics metrics(l->font());
                        int used = 0;
                        for (int c = 0; c < l->columnCount(); ++c) {
                          if (l->isColumnHidden(c)) continue;
                          const QString caption = l->headerItem()->text(c);
                          const int left = l->columnViewportPosition(c), width = l->columnWidth(c);
                          used += width;
                          if (left < 0 || left + width > room)
                            faults << QStringLiteral("%1: %2 of %3 pixels in sight")
                                          .arg(caption)
                                          .arg(qMax(0, qMin(left + width, room) - qMax(left, 0)))
                                          .arg(width);
                          for (int r = 0; r < rows; ++r) {
                            const QString text = l->topLevelItem(r)->text(c);
                            if (!text.isEmpty() && metrics.horizontalAdvance(text) > width)
                              faults << QStringLiteral("%1: \"%2\" cut").arg(caption, text);
                          }
                        }
                        if (l->horizontalScrollBar()->maximum() > 0)
                          faults << QStringLiteral("scrolls sideways");
                        if (used != room)
                          faults << QStringLiteral("columns use %1 of %2 pixels").arg(used).arg(room);
                        d->reject();
                      });
  d->exec();
  EXPECT_GT(rows, 0);
  EXPECT_EQ(Lines(faults), "");
}

// The dialogs that offer only a close box, as their openers show them: modally.
TEST_F(PreparationLookTest, DialogsOfferOnlyTheirCloseBox) {
  struct Case {
    const char* caption;
    std::function<QDialog*()> make;
  };
  const Case cases[] = {
      {"新建备课任务", [] { return new TfrmPreTaskNew1; }},
      {"章节选择", [] { return new TfrmPreSelectChapters; }},
      {"邀请老师参与备课",
       [] {
         CurTaskInfo.TaskID = 1001;
         return new TfrmPreSelectTeacher;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    std::unique_ptr<QDialog> d(c.make());
    Qt::WindowFlags seen;
    bool fixed = false;
    QString title;
    QStringList faults, kinds, offered;
    const bool managed = qEnvironmentVariableIsSet("QOV_TEST_WINDOW_MANAGER");
    preptest::WhenReady([&] { return QApplication::activeModalWidget() == d.get() && d->isVisible(); },
                        [&] {
                          seen = d->windowHandle()->flags();
                          fixed = d->minimumSize() == d->maximumSize();
                          title = d->windowTitle();
                          faults = shelltest::LayoutFaults(d.get());
                          kinds = AtomsOf(d.get(), "_NET_WM_WINDOW_TYPE");
                          // What the window manager offers, once it has taken the window on.
                          if (managed)
                            shelltest::WaitFor([&] {
                              return !(offered = AtomsOf(d.get(), "_NET_WM_ALLOWED_ACTIONS")).isEmpty();
                            });
                          d->reject();
                        });
    d->exec();
    EXPECT_EQ(S(title), c.caption);
    EXPECT_TRUE(seen.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(seen.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(seen.testFlag(Qt::WindowMaximizeButtonHint));
    // Window managers that ignore the hints still offer no maximise box for a window of one size.
    EXPECT_TRUE(fixed);
    EXPECT_EQ(Lines(faults), "");
    // On X11 the window system learns a kind of window that window managers neither minimise nor
    // maximise, and a window manager offers neither.
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
      EXPECT_EQ(S(kinds.value(0)), "_NET_WM_WINDOW_TYPE_TOOLBAR") << Lines(kinds);
    }
    if (managed) {
      EXPECT_TRUE(offered.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) << Lines(offered);
      for (const char* action :
           {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
        EXPECT_FALSE(offered.contains(QLatin1String(action))) << action;
    }
  }
}

// "上传管理" in the task window, which its opener runs modally: the window system learns that the
// manager is the task window's, so that a window manager keeps it in front of that window, and
// learns it again when the task window has gone and the main window is the one it stands before.
TEST_F(PreparationLookTest, TheUploadManagerBelongsToTheModalTaskWindowForTheWindowSystem) {
  QMainWindow main;
  main.setGeometry(60, 40, 1000, 700);
  main.show();
  TfrmPreTaskInfo* w = preptest::NewTaskWindow(1001);
  QPointer<TFormUploadTask> manager;
  WId taskWindow = 0, ownerWhileModal = 0;
  preptest::WhenReady([w] { return w->isVisible() && w->FormShown && frmPreTaskInfoPlus; },
                      [&] {
                        frmPreTaskInfoPlus->btnUploadManager->click();
                        manager = FormUploadTask;
                        if (manager) ownerWhileModal = OwnerToTheWindowSystem(manager);
                        taskWindow = w->winId();
                        w->reject();
                      });
  w->exec();
  ASSERT_TRUE(manager);
  EXPECT_NE(taskWindow, WId(0));
  EXPECT_EQ(ownerWhileModal, taskWindow);
  EXPECT_TRUE(manager->isVisible());
  EXPECT_TRUE(shelltest::WaitFor([&] { return OwnerToTheWindowSystem(manager) == main.winId(); }))
      << OwnerToTheWindowSystem(manager) << " " << main.winId();
  EXPECT_TRUE(manager->isVisible());
  delete FormUploadTask.data();
  FormUploadTask.clear();
}

// "上传管理" opened from the modal task window has a single border: its close and minimise boxes
// and no maximise box, at its one size; a window manager offers no maximise either.
TEST_F(PreparationLookTest, TheUploadManagerHasASingleBorder) {
  QMainWindow main;
  main.setGeometry(60, 40, 1000, 700);
  main.show();
  TfrmPreTaskInfo* w = preptest::NewTaskWindow(1001);
  const bool managed = qEnvironmentVariableIsSet("QOV_TEST_WINDOW_MANAGER");
  Qt::WindowFlags seen;
  QSize minimum, maximum, size;
  QStringList offered;
  preptest::WhenReady([w] { return w->isVisible() && w->FormShown && frmPreTaskInfoPlus; },
                      [&] {
                        frmPreTaskInfoPlus->btnUploadManager->click();
                        if (QWidget* m = FormUploadTask) {
                          seen = m->windowHandle()->flags();
                          minimum = m->minimumSize();
                          maximum = m->maximumSize();
                          size = m->size();
                          // What the window manager offers, once it has taken the window on.
                          if (managed)
                            shelltest::WaitFor([&] {
                              return !(offered = AtomsOf(m, "_NET_WM_ALLOWED_ACTIONS")).isEmpty();
                            });
                        }
                        w->reject();
                      });
  w->exec();
  ASSERT_TRUE(FormUploadTask);
  EXPECT_TRUE(seen.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(seen.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(seen.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(size, QSize(866, 454));
  EXPECT_EQ(minimum, size);
  EXPECT_EQ(maximum, size);
  if (managed) {
    EXPECT_TRUE(offered.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) << Lines(offered);
    for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
      EXPECT_FALSE(offered.contains(QLatin1String(action))) << action;
  }
  delete FormUploadTask.data();
  FormUploadTask.clear();
}

// Runs the cases of filter on the X11 platform of a private X server as a child, so that the
// child's platform is X11 from its start; with windowManager, openbox manages the server's windows.
void RunOnX11(const QString& filter, bool windowManager) {
  TPrivateXvfb x;
  if (!x.Installed()) GTEST_SKIP() << "Xvfb is not installed";
  const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
  if (windowManager && openbox.isEmpty()) GTEST_SKIP() << "openbox is not installed";
  ASSERT_TRUE(x.Start()) << S(x.Failure());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("DISPLAY"), x.Display());
  QProcess manager;
  if (windowManager) {
    manager.setProcessEnvironment(env);
    manager.start(openbox, {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(manager.waitForStarted());
    env.insert(QStringLiteral("QOV_TEST_WINDOW_MANAGER"), QStringLiteral("openbox"));
  }
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // A group of its own: a crashed child leaves its stand-in behind, which goes with the group.
  child.setChildProcessModifier([] { setpgid(0, 0); });
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
  ASSERT_TRUE(child.waitForStarted());
  const pid_t group = pid_t(child.processId());
  const bool finished = child.waitForFinished(5 * 60 * 1000);
  const QString output = QString::fromLocal8Bit(child.readAll());
  if (group > 0) ::kill(-group, SIGTERM);
  if (windowManager) {
    manager.terminate();
    if (!manager.waitForFinished(10000)) manager.kill();
  }
  ASSERT_TRUE(finished) << S(output);
  ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << S(output);
  EXPECT_EQ(child.exitCode(), 0) << S(output);
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ]"))) << S(output);
  EXPECT_FALSE(output.contains(QStringLiteral("[  FAILED  ]"))) << S(output);
}

// The same cases on the X11 platform.
TEST(PreparationLookOnX11, ListsToolsAndDialogsAsOnTheOffscreenPlatform) {
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) GTEST_SKIP() << "already on X11";
  RunOnX11(QStringLiteral("PreparationLookTest.*"), false);
}

// The close-box dialogs once more with a window manager (openbox, which offers minimise and
// maximise on every ordinary dialog): it offers the close box alone.
TEST(PreparationLookOnX11, DialogsUnderAWindowManagerOfferOnlyTheirCloseBox) {
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) GTEST_SKIP() << "already on X11";
  RunOnX11(QStringLiteral("PreparationLookTest.DialogsOfferOnlyTheirCloseBox"), true);
}

// The upload manager under the window manager: a single border, nothing to maximise.
TEST(PreparationLookOnX11, TheUploadManagerUnderAWindowManagerCannotBeMaximised) {
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) GTEST_SKIP() << "already on X11";
  RunOnX11(QStringLiteral("PreparationLookTest.TheUploadManagerHasASingleBorder"), true);
}

}  // namespace
