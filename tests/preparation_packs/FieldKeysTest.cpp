// Enter and Tab in the fields of the package and task dialogs, keys through the X server under a
// window manager: a running export or download ignores Enter on every road into the run, and a
// field with a use of its own for Enter does that instead of the dialog's default.
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>
#include <functional>
#include <memory>

#include "PacksFixture.h"
#include "UnitPreListParts.h"
#include "UnitPrePacksSelect.h"
#include "UnitPreSelectChapters.h"
#include "UnitPreSelectTeacher.h"
#include "UnitPreTaskHosts.h"
#include "UnitPreTaskInfoBase_New.h"
#include "UnitPreTaskNew1.h"
#include "UnitPreTaskSplitURL.h"
#include "UnitPreTempLesson.h"
#include "UnitPreTempPacks.h"
#include "X11Input.h"
#include "X11WindowManager.h"
#include "uDownloadFile.h"
#include "uExportPacks.h"

namespace {

using namespace packstest;

class FieldKeysTest : public PacksTest {
 protected:
  TX11Input input;
  bool Active(QWidget* w) {
    return w && w->isVisible() && x11wm::Mapped(w) && w->isActiveWindow() && input.HasKeyboard(w);
  }
  template <typename T>
  static T* Modal() {
    return qobject_cast<T*>(QApplication::activeModalWidget());
  }
  // Opens the detail window of the package selected on p as "查看" does; once it has the keyboard,
  // inDetail prepares what the run's window meets, and the detail window starts its download or its
  // export. Returns when the detail window has closed.
  void RunFromDetail(TfrmPrePacks* p, bool download, const std::function<void(TfrmPreTaskInfo*)>& inDetail) {
    WhenReady([this] { return Active(frmPreTaskInfo) && x11wm::Placed(frmPreTaskInfo); },
              [download, inDetail] {
                TfrmPreTaskInfo* detail = frmPreTaskInfo;
                inDetail(detail);
                if (download)
                  TfrmDownloadFile::Execute(CurTaskInfo, detail);
                else
                  detail->btnExportPacks->click();
              });
    p->btnView->click();
  }
};

// Notes when an Escape reaches a window, whoever takes it.
class TEscapeSeen : public QObject {
 public:
  TEscapeSeen() { qApp->installEventFilter(this); }
  bool seen = false;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) seen = true;
    return false;
  }
};

// Notes when an event of one type reaches one object (before the object answers it).
class TEventSeen : public QObject {
 public:
  TEventSeen(QObject* target, QEvent::Type type) : target_(target), type_(type) {
    qApp->installEventFilter(this);
  }
  bool seen = false;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == target_ && e->type() == type_) seen = true;
    return false;
  }

 private:
  QObject* target_;
  QEvent::Type type_;
};

enum class TRoad { Click, Return, Space };

// A run whose first file the file server refuses stands still with "取消" on its button and the
// keyboard on it, after its failure box. Two Returns there stop nothing: the question that stops a
// run comes only from the Escape pressed after them (keys arrive in order), and its answer closes
// the window with no package written.
TEST_F(FieldKeysTest, EnterNeverStopsARunningExportOrDownload) {
  if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (FieldKeysOnX11)";
  ASSERT_TRUE(input.ThroughServer());
  const TExportHome home(QStringLiteral("run-keys"), standin().FilePort());
  ASSERT_TRUE(home.Valid());
  const QString target = home.Target;
  ASSERT_TRUE(standin().SetFileFault(QStringLiteral("refuse")));
  const auto restore = qScopeGuard([this] { standin().SetFileFault(QString()); });
  TfrmPrePacks* p = Page();
  ASSERT_TRUE(Select(p, 3004));
  const struct {
    const char* name;
    bool download;
    TRoad road;
  } cases[] = {{"export, a click", false, TRoad::Click},  {"export, Return", false, TRoad::Return},
               {"export, Space", false, TRoad::Space},    {"download, a click", true, TRoad::Click},
               {"download, Return", true, TRoad::Return}, {"download, Space", true, TRoad::Space}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(target);
    const QString question =
        c.download ? QStringLiteral("确认取消下载吗？") : QStringLiteral("确认取消导出备课包吗？");
    TEscapeSeen escape;
    int failures = 0, questions = 0, questionsBeforeEscape = 0;
    bool runningAtQuestion = false, closed = false;
    boxes_->calls.clear();
    boxes_->onBox = [&](const TMsgBoxCall& call) {
      if (call.Text != question) {
        ++failures;
        return;
      }
      ++questions;
      if (!escape.seen) ++questionsBeforeEscape;
      auto* w = Modal<TPackFetchWindow>();
      runningAtQuestion = w && w->btn_Export->text() == TPackFetchWindow::kCancelCaption;
    };
    RunFromDetail(p, c.download, [&](TfrmPreTaskInfo* detail) {
      // A bound on a hang: whatever still stands goes.
      QTimer::singleShot(60000, detail, [detail] {
        if (auto* left = Modal<TPackFetchWindow>()) left->done(0);
        detail->reject();
      });
      WhenReady(
          [&] {
            auto* w = Modal<TPackFetchWindow>();
            return w && Active(w) && x11wm::Placed(w);
          },
          [&, detail] {
            auto* w = Modal<TPackFetchWindow>();
            if (auto* d = qobject_cast<TfrmDownloadFile*>(w)) {
              d->edt_SavePath->setText(home.Path());
              d->ToggleAll();
            }
            // A click takes the keyboard to the button by itself; the keys reach it by Tab.
            if (c.road != TRoad::Click) {
              EXPECT_TRUE(TabTo(input, w->btn_Export)) << "Tab did not reach 导出";
            }
            if (c.road == TRoad::Click) input.Click(w->btn_Export, w->btn_Export->rect().center());
            if (c.road == TRoad::Return) input.Key(w->btn_Export, Qt::Key_Return);
            if (c.road == TRoad::Space) input.Key(w->btn_Export, Qt::Key_Space);
            // The refused file has said so, the run stands still, the keyboard is back on its
            // button.
            WhenReady(
                [&, w] {
                  return failures > 0 && Modal<TPackFetchWindow>() == w && Active(w) &&
                         QApplication::focusWidget() == w->btn_Export;
                },
                [&, w, detail] {
                  input.Key(w, Qt::Key_Return);
                  input.Key(w, Qt::Key_Return);
                  input.Key(w, Qt::Key_Escape);
                  WhenReady([&] { return !Modal<TPackFetchWindow>(); },
                            [&, detail] {
                              closed = true;
                              detail->reject();
                            });
                });
          });
    });
    boxes_->onBox = {};
    EXPECT_GT(failures, 0);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(questionsBeforeEscape, 0);
    EXPECT_TRUE(runningAtQuestion);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(QFile::exists(target));
  }
}

// Each field with a use of its own for Enter or Tab, in the dialog that holds it, opened as the
// program opens it: the key does what the field is for and the dialog's default stays unpressed.
TEST_F(FieldKeysTest, EnterAndTabInAFieldDoWhatTheFieldIsFor) {
  if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (FieldKeysOnX11)";
  ASSERT_TRUE(input.ThroughServer());
  // A row the search fills anew: the marker is gone once the list was loaded again.
  const auto mark = [](QTreeWidget* list) {
    if (list->topLevelItemCount() > 0) list->topLevelItem(0)->setText(1, QStringLiteral("marker"));
  };
  const auto reloaded = [](QTreeWidget* list) {
    return list->topLevelItemCount() == 0 || list->topLevelItem(0)->text(1) != QStringLiteral("marker");
  };

  {
    SCOPED_TRACE("备课包查询: page box, then filter list");
    bool paged = false, filtered = false;
    WhenReady(
        [&] {
          auto* d = Modal<TfrmPrePacksSelect>();
          return d && Active(d) && d->trlPacks->topLevelItemCount() > 0 && d->pager->isVisible();
        },
        [&] {
          auto* d = Modal<TfrmPrePacksSelect>();
          d->trlPacks->setCurrentItem(d->trlPacks->topLevelItem(0));
          mark(d->trlPacks);
          EXPECT_TRUE(ClickInto(input, d->pager->spnPage, QPoint(6, d->pager->spnPage->height() / 2)));
          d->pager->spnPage->selectAll();
          input.Type(d, QStringLiteral("1"));
          input.Key(d, Qt::Key_Return);
          paged =
              x11wm::Until([&] { return reloaded(d->trlPacks) && d->isVisible() && !Modal<QMessageBox>(); },
                           10000) &&
              d->isVisible();
          if (!d->isVisible()) return;
          x11wm::Until([&] { return d->pager->isVisible(); }, 10000);
          d->trlPacks->setCurrentItem(d->trlPacks->topLevelItem(0));
          mark(d->trlPacks);
          EXPECT_TRUE(TabTo(input, d->cbbSelectType)) << "Tab did not reach the filter list";
          input.Key(d, Qt::Key_Down);
          input.Key(d, Qt::Key_Return);
          filtered = x11wm::Until([&] { return reloaded(d->trlPacks) && !Modal<QMessageBox>(); }, 10000) &&
                     d->isVisible();
          if (auto* box = Modal<QMessageBox>()) box->done(0);
          if (d->isVisible()) d->reject();
        });
    TPackSearchPick pick;
    PickWithPackageSearch(nullptr, pick);
    EXPECT_TRUE(paged);
    EXPECT_TRUE(filtered);
  }

  // Enter in a box of a window without a default, then a letter: the letter lands in the box only
  // when neither the chapter picker nor a box took the keyboard.
  const auto enterStaysInBox = [&](QWidget* w, QLineEdit* box) {
    const qsizetype boxes = boxes_->calls.size();
    EXPECT_TRUE(ClickInto(input, box, QPoint(box->width() - 6, box->height() / 2)))
        << box->objectName().toStdString();
    box->end(false);
    const QString before = box->text();
    input.Key(w, Qt::Key_Return);
    input.Type(w, QStringLiteral("x"));
    const bool typed = x11wm::Until([&] { return box->text() == before + QStringLiteral("x"); }, 10000) &&
                       !Modal<TfrmPreSelectChapters>() && boxes_->calls.size() == boxes;
    if (auto* picker = Modal<TfrmPreSelectChapters>()) picker->reject();
    return typed;
  };

  {
    SCOPED_TRACE("新建备课任务: 任务名称 and 授课班级");
    bool typedName = false, typedClass = false;
    auto* d = new TfrmPreTaskNew1;
    // A chapter picker that took Enter goes again after a while (a bound on a hang).
    auto* bound = new QTimer(d);
    QObject::connect(bound, &QTimer::timeout, [] {
      if (auto* picker = Modal<TfrmPreSelectChapters>()) picker->reject();
    });
    bound->start(12000);
    WhenReady([&] { return Active(d) && x11wm::Placed(d); },
              [&] {
                typedName = enterStaysInBox(d, d->edtTaskName);
                typedClass = enterStaysInBox(d, d->edtClass);
                d->reject();
              });
    d->exec();
    delete d;
    EXPECT_TRUE(typedName);
    EXPECT_TRUE(typedClass);
  }

  // The task window's base page, and the teacher picker and link dialog it opens.
  {
    SCOPED_TRACE(
        "备课任务详情: 任务名称 and 授课班级, then 邀请老师参与备课's list, then 新建互联网资源引用");
    bool typedName = false, typedClass = false, ticked = false, tabbed = false, searched = true;
    QStringList kept;
    QString address, comment;
    TfrmPreTaskInfo* w = preptest::NewTaskWindow(1001);
    WhenReady(
        [&] { return Active(w) && frmPreTaskInfoBase_New && frmPreTaskInfoBase_New->edtName->isVisible(); },
        [&] {
          TfrmPreTaskInfoBase_New* b = frmPreTaskInfoBase_New;
          // A chapter picker that took Enter goes again after a while (a bound on a hang).
          auto* bound = new QTimer(w);
          QObject::connect(bound, &QTimer::timeout, [] {
            if (auto* picker = Modal<TfrmPreSelectChapters>()) picker->reject();
          });
          bound->start(12000);
          for (auto [box, typed] : {std::pair{b->edtName, &typedName}, std::pair{b->edtClass, &typedClass}})
            *typed = enterStaysInBox(w, box);
          b->pgBase->setCurrentIndex(1);
          WhenReady(
              [&] {
                auto* d = Modal<TfrmPreSelectTeacher>();
                return d && Active(d) && d->lvUser->topLevelItemCount() > 0;
              },
              [&] {
                auto* d = Modal<TfrmPreSelectTeacher>();
                QTreeWidgetItem* row = d->lvUser->topLevelItem(0);
                d->lvUser->setCurrentItem(row);
                EXPECT_TRUE(TabTo(input, d->lvUser)) << "Tab did not reach the teacher list";
                input.Key(d, Qt::Key_Return);
                // A search again would fill the list anew, unticked.
                ticked = x11wm::Until(
                             [&] {
                               return d->lvUser->topLevelItemCount() > 0 &&
                                      d->lvUser->topLevelItem(0)->checkState(0) == Qt::Checked;
                             },
                             10000) &&
                         d->isVisible();
                // The organisation listed chosen again, by Enter in the tree or a click on it, over
                // the whole list and over a name-search result: the ticks stay, and a click changes
                // nothing at all.
                for (const bool named : {false, true}) {
                  if (d->lvUser->topLevelItemCount() == 0) break;
                  if (named) {
                    mark(d->lvUser);
                    // The first letter of a name: some names hold characters the filter refuses.
                    d->edtFilter->setText(d->lvUser->topLevelItem(0)->text(2).left(1));
                    EXPECT_TRUE(ClickInto(input, d->edtFilter, d->edtFilter->rect().center()));
                    input.Key(d, Qt::Key_Return);
                    searched =
                        searched &&
                        x11wm::Until([&] { return reloaded(d->lvUser) && !Modal<QMessageBox>(); }, 10000) &&
                        d->lvUser->topLevelItemCount() > 0;
                    if (d->lvUser->topLevelItemCount() == 0) break;
                  }
                  for (const bool byClick : {false, true}) {
                    QTreeWidgetItem* row = d->lvUser->topLevelItem(0);
                    row->setCheckState(0, Qt::Checked);
                    mark(d->lvUser);
                    EXPECT_TRUE(TabTo(input, d->tvDept)) << "Tab did not reach the organisation tree";
                    // The key or the click has been answered once the tree saw it.
                    TEventSeen seen(byClick ? static_cast<QObject*>(d->tvDept->viewport()) : d->tvDept,
                                    byClick ? QEvent::MouseButtonRelease : QEvent::KeyPress);
                    // The two clicks land apart, so that they never make a double click.
                    if (byClick)
                      input.Click(d->tvDept->viewport(),
                                  d->tvDept->visualItemRect(d->tvDept->currentItem()).center() +
                                      QPoint(named ? 15 : -15, 0));
                    else
                      input.Key(d, Qt::Key_Return);
                    x11wm::Until([&] { return seen.seen; }, 10000);
                    const bool stays = d->lvUser->topLevelItemCount() > 0 &&
                                       d->lvUser->topLevelItem(0)->checkState(0) == Qt::Checked &&
                                       !reloaded(d->lvUser);
                    kept << QStringLiteral("%1 %2: %3")
                                .arg(named ? QStringLiteral("name search") : QStringLiteral("whole list"),
                                     byClick ? QStringLiteral("click") : QStringLiteral("Enter"),
                                     stays ? QStringLiteral("kept") : QStringLiteral("dropped"));
                  }
                }
                d->reject();
              });
          b->btnInvite->click();
          if (!w->tv->currentItem() && w->tv->topLevelItemCount() > 0)
            w->tv->setCurrentItem(w->tv->topLevelItem(0));
          WhenReady(
              [&] {
                auto* d = Modal<TfrmPreTaskSplitURL>();
                return d && Active(d);
              },
              [&] {
                auto* d = Modal<TfrmPreTaskSplitURL>();
                EXPECT_TRUE(ClickInto(input, d->mmoRefURL, d->mmoRefURL->rect().center()));
                input.Type(d, QStringLiteral("a"));
                input.Key(d, Qt::Key_Tab);
                input.Type(d, QStringLiteral("b"));
                tabbed = x11wm::Until(
                    [&] { return d->mmoPreparingComm->toPlainText() == QStringLiteral("b"); }, 10000);
                address = d->mmoRefURL->toPlainText();
                comment = d->mmoPreparingComm->toPlainText();
                d->reject();
              });
          w->actLink->trigger();
          w->reject();
        });
    w->exec();
    delete frmPreTaskInfo.data();
    EXPECT_TRUE(typedName);
    EXPECT_TRUE(typedClass);
    EXPECT_TRUE(ticked);
    EXPECT_TRUE(searched);
    EXPECT_EQ(
        S(kept.join(QLatin1Char('\n'))),
        "whole list Enter: kept\nwhole list click: kept\nname search Enter: kept\nname search click: kept");
    EXPECT_TRUE(tabbed);
    EXPECT_EQ(S(address), "a");
    EXPECT_EQ(S(comment), "b");
  }
}

// Tab from the resource list of the export and the download goes on to the next control, and Tab
// after Tab goes round every control of the window in order: the list never keeps Tab for its cells.
TEST_F(FieldKeysTest, TabLeavesTheResourceListAndReachesEveryButton) {
  if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (FieldKeysOnX11)";
  ASSERT_TRUE(input.ThroughServer());
  TfrmPrePacks* p = Page();
  ASSERT_TRUE(Select(p, 3004));
  const struct {
    const char* name;
    bool download;
    const char* round;
  } cases[] = {{"导出备课包", false, "AdvGrid_downloading btn_Export AdvGrid_downloading"},
               {"下载备课包资源", true,
                "AdvGrid_downloading btn_Export edt_SavePath btnSavePath AdvGrid_downloading"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList round;
    RunFromDetail(p, c.download, [&](TfrmPreTaskInfo* detail) {
      WhenReady(
          [&] {
            auto* w = Modal<TPackFetchWindow>();
            return w && Active(w) && x11wm::Placed(w) && w->AdvGrid_downloading->rowCount() > 0;
          },
          [&, detail] {
            auto* w = Modal<TPackFetchWindow>();
            EXPECT_TRUE(TabTo(input, w->AdvGrid_downloading)) << "Tab did not reach the file list";
            w->AdvGrid_downloading->setCurrentCell(0, 1);
            round << QApplication::focusWidget()->objectName();
            // Each Tab answered before the next: the focus moves once per key.
            for (int i = 0; i < 6 && (round.size() < 2 || round.last() != round.first()); ++i) {
              QWidget* before = QApplication::focusWidget();
              input.Key(w, Qt::Key_Tab);
              x11wm::Until([&] { return QApplication::focusWidget() != before; }, 3000);
              QWidget* now = QApplication::focusWidget();
              if (now == before) break;
              round << (now ? now->objectName() : QStringLiteral("-"));
            }
            w->done(0);
            detail->reject();
          });
    });
    EXPECT_EQ(S(round.join(QLatin1Char(' '))), c.round);
  }
}

// The template managers, opened to manage (not to pick) as the main window's menu opens them, have
// no default; their buttons are no auto-default ones, so Enter on the focused "关闭" pressed nothing.
// It presses the button under the keyboard, as Space does.
TEST_F(FieldKeysTest, EnterOnAFocusedButtonOfTheTemplateManagersPressesIt) {
  if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (FieldKeysOnX11)";
  ASSERT_TRUE(input.ThroughServer());
  const struct {
    const char* caption;
    std::function<QDialog*()> make;
    std::function<QPushButton*(QDialog*)> close;
  } cases[] = {
      {"备课模板管理", [] { return new TfrmPreTempLesson; },
       [](QDialog* d) { return static_cast<TfrmPreTempLesson*>(d)->btnClose; }},
      {"备课包模板管理", [] { return new TfrmPreTempPacks; },
       [](QDialog* d) { return static_cast<TfrmPreTempPacks*>(d)->btnClose; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    std::unique_ptr<QDialog> d(c.make());
    QDialog* dialog = d.get();
    bool reached = false, closed = false;
    WhenReady([&] { return Modal<QDialog>() == dialog && Active(dialog); },
              [&] {
                QPushButton* close = c.close(dialog);
                reached = TabTo(input, close);
                input.Key(dialog, Qt::Key_Return);
                closed = x11wm::Until([&] { return !dialog->isVisible(); }, 10000);
                if (dialog->isVisible()) dialog->reject();
              });
    dialog->exec();
    EXPECT_TRUE(reached);
    EXPECT_TRUE(closed) << "Enter on the focused 关闭 pressed nothing";
  }
}

TEST(FieldKeysOnX11, UnderAWindowManager) {
  x11wm::RunUnderWindowManager(QStringLiteral("FieldKeysTest.*"), QStringLiteral("4 tests"));
}

}  // namespace
