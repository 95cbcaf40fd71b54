// Enter and Tab in the fields of the package and task dialogs, keys through the X server under a
// window manager: a running export or download ignores Enter on every road into the run, and a
// field with a use of its own for Enter does that instead of the dialog's default.
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include "PacksFixture.h"
#include "TestEnv.h"
#include "UnitPreListParts.h"
#include "UnitPrePacksSelect.h"
#include "UnitPreSelectChapters.h"
#include "UnitPreSelectTeacher.h"
#include "UnitPreTaskHosts.h"
#include "UnitPreTaskInfoBase_New.h"
#include "UnitPreTaskSplitURL.h"
#include "X11Input.h"
#include "X11WindowManager.h"
#include "iniconfig.h"
#include "uDownloadFile.h"
#include "uExportPacks.h"
#include "uFileDialog.h"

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

enum class TRoad { Click, Return, Space };

// A run whose first file the file server refuses stands still with "取消" on its button and the
// keyboard on it, after its failure box. Two Returns there stop nothing: the question that stops a
// run comes only from the Escape pressed after them (keys arrive in order), and its answer closes
// the window with no package written.
TEST_F(FieldKeysTest, EnterNeverStopsARunningExportOrDownload) {
  if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (FieldKeysOnX11)";
  ASSERT_TRUE(input.ThroughServer());
  QTemporaryDir home(qovtest::EnvRoot() + QStringLiteral("/run-keys-XXXXXX"));
  ASSERT_TRUE(home.isValid());
  TIniOptions options(home.path() + QLatin1Char('/'));
  options.iSvrIP = QStringLiteral("127.0.0.1");
  options.iSvrPort = standin().FilePort();
  IniOptions = &options;
  const QString target = home.filePath(QStringLiteral("导出.QovPacks"));
  SetFileDialogHook([&](const TFileDialogCall&) { return target; });
  ASSERT_TRUE(standin().SetFileFault(QStringLiteral("refuse")));
  const auto restore = qScopeGuard([this] {
    SetFileDialogHook({});
    IniOptions = nullptr;
    standin().SetFileFault(QString());
  });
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
    WhenReady([&] { return Active(frmPreTaskInfo) && x11wm::Placed(frmPreTaskInfo); },
              [&] {
                TfrmPreTaskInfo* detail = frmPreTaskInfo;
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
                        d->edt_SavePath->setText(home.path());
                        d->ToggleAll();
                      }
                      w->btn_Export->setFocus();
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
                if (c.download)
                  TfrmDownloadFile::Execute(CurTaskInfo, detail);
                else
                  detail->btnExportPacks->click();
              });
    p->btnView->click();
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
          d->pager->spnPage->setFocus();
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
          d->cbbSelectType->setFocus();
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

  // The task window's base page, and the teacher picker and link dialog it opens.
  {
    SCOPED_TRACE(
        "备课任务详情: 任务名称 and 授课班级, then 邀请老师参与备课's list, then 新建互联网资源引用");
    bool typedName = false, typedClass = false, ticked = false, tabbed = false;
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
          for (auto [box, typed] : {std::pair{b->edtName, &typedName}, std::pair{b->edtClass, &typedClass}}) {
            box->setFocus();
            box->end(false);
            const QString before = box->text();
            input.Key(w, Qt::Key_Return);
            // A letter after Enter lands in the box only when no picker took the keyboard.
            input.Type(w, QStringLiteral("x"));
            *typed = x11wm::Until([&] { return box->text() == before + QStringLiteral("x"); }, 10000) &&
                     !Modal<TfrmPreSelectChapters>();
            if (auto* picker = Modal<TfrmPreSelectChapters>()) picker->reject();
          }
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
                d->lvUser->setFocus();
                input.Key(d, Qt::Key_Return);
                // A search again would fill the list anew, unticked.
                ticked = x11wm::Until(
                             [&] {
                               return d->lvUser->topLevelItemCount() > 0 &&
                                      d->lvUser->topLevelItem(0)->checkState(0) == Qt::Checked;
                             },
                             10000) &&
                         d->isVisible();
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
                d->mmoRefURL->setFocus();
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
    EXPECT_TRUE(tabbed);
    EXPECT_EQ(S(address), "a");
    EXPECT_EQ(S(comment), "b");
  }
}

TEST(FieldKeysOnX11, UnderAWindowManager) {
  x11wm::RunUnderWindowManager(QStringLiteral("FieldKeysTest.*"), QStringLiteral("2 tests"));
}

}  // namespace
