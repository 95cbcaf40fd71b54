// Rating, commenting and viewing a package from the page, and the package search dialog.
#include <QMessageBox>
#include <QMouseEvent>

#include "PacksFixture.h"
#include "UScore.h"
#include "UnitComment.h"
#include "UnitPrePacksSelect.h"
#include "UnitPreTaskHosts.h"
#include "X11Input.h"
#include "X11WindowManager.h"
#include "uExportPacks.h"

namespace {

using namespace packstest;

class PacksDialogsTest : public PacksTest {};

TEST_F(PacksDialogsTest, RatesOnceCommentsAndCountsAView) {
  TfrmPrePacks* p = Page();
  p->btnShared->click();
  ASSERT_TRUE(Select(p, 3015));  // teacher02's
  ASSERT_TRUE(p->btnScore->isVisible());
  QString label;
  InDialog<TFormScore>([&](TFormScore* f) {
    EXPECT_EQ(S(f->lblLevel->text()), "很差");
    QMouseEvent move(QEvent::MouseMove, QPointF(97, 10), f->imgStrip->mapToGlobal(QPointF(97, 10)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f->imgStrip, &move);
    label = f->lblLevel->text();
    f->btnOK->click();
  });
  p->btnScore->click();
  EXPECT_EQ(S(label), "力荐");
  EXPECT_EQ(qjson::Int(Body("Task/PublishPackageGrading"), "Grade"), 5);
  EXPECT_EQ(S(p->lblScore->text()), "5.0");  // the first score given
  EXPECT_EQ(S(Row(p, 3015)->text(TfrmPrePacks::cScore)), "5.0");
  EXPECT_EQ(p->imgScore->property("Picture").toInt(), 10);
  InDialog<TFormScore>([](TFormScore* f) {
    f->SetLevelAt(30);
    f->btnOK->click();
  });
  boxes_->calls.clear();
  p->btnScore->click();
  EXPECT_EQ(BoxTexts(), QStringList{"不允许重复评分！"});
  EXPECT_EQ(S(p->lblScore->text()), "5.0");

  // Comments: a blank one is refused and the dialog stays; a real one is selected after the reload.
  p->pcPacksInfo->setCurrentIndex(2);
  const int comments = p->edtComments->text().toInt();
  const int rows = p->lvComments->topLevelItemCount();
  boxes_->calls.clear();
  InDialog<TfrmComment>([](TfrmComment* d) {
    d->mmoContent->setPlainText(QStringLiteral("   "));
    d->btnSave->click();
    EXPECT_TRUE(d->isVisible());
    d->mmoContent->setPlainText(QStringLiteral("层次清楚，可以直接用于课堂。"));
    d->btnSave->click();
  });
  p->btnPublish->click();
  EXPECT_EQ(BoxTexts(), QStringList{"请输入“评论内容”！"});
  ASSERT_EQ(p->lvComments->topLevelItemCount(), rows + 1);
  ASSERT_NE(p->lvComments->currentItem(), nullptr);
  EXPECT_EQ(S(p->lvComments->currentItem()->text(6)), "层次清楚，可以直接用于课堂。");
  EXPECT_EQ(S(p->memCommentDetail->toPlainText()), "层次清楚，可以直接用于课堂。");
  EXPECT_EQ(p->edtComments->text().toInt(), comments + 1);
  EXPECT_EQ(qjson::Int(Body("Introspection/CreateIntrospection"), "PackageID"), 3015);

  // "  查看  " opens the package for browsing; closing it counts the view.
  const int views = p->edtPageviews->text().toInt();
  bool browsing = false;
  WhenReady([] { return frmPreTaskInfo && frmPreTaskInfo->isVisible(); },
            [&] {
              browsing = frmPreTaskInfo->OptState == sBrowse && frmPreTaskInfo->CurrentTaskID == 3015 &&
                         frmPreTaskInfo->btnExportPacks->isVisibleTo(frmPreTaskInfo) &&
                         !frmPreTaskInfo->btnLoadPacks->isVisibleTo(frmPreTaskInfo) &&
                         frmPreTaskInfo->ShareScopeID == 4;
              frmPreTaskInfo->reject();
            });
  p->btnView->click();
  EXPECT_TRUE(browsing);
  EXPECT_GT(p->edtPageviews->text().toInt(), views);
  EXPECT_EQ(Row(p, 3015)->text(TfrmPrePacks::cPageviews), p->edtPageviews->text());
}

TEST_F(PacksDialogsTest, TheSearchDialogSearchesAtOnceAndInsistsOnAChoice) {
  TfrmPrePacksSelect d;
  d.OptState = sSelect;
  d.SelectPackType = QStringLiteral("课时");
  d.SelectSubjectName = QStringLiteral("数学");
  d.SelectGradeName = QStringLiteral("七年级");
  d.SelectLessonType = QStringLiteral("没有这种课程类型");
  d.SelectChapterID = 3101;
  d.SelectChapterName = QStringLiteral("正数和负数");
  d.show();
  qjson::Json sent = Body("Task/GetPacksList");
  EXPECT_EQ(qjson::Int(sent, "SelectType"), 1);
  EXPECT_EQ(qjson::Int(sent, "PackType"), 0);
  EXPECT_EQ(qjson::Int(sent, "Subject"), 2);
  EXPECT_EQ(qjson::Int(sent, "Grade"), 7);
  EXPECT_EQ(qjson::Int(sent, "Chapters"), 3101);
  EXPECT_EQ(qjson::Int(sent, "PageIndex"), 1);
  EXPECT_EQ(d.cbb_LessonType->currentIndex(), -1);
  EXPECT_TRUE(d.pager->isVisible());

  // Backspace empties the chapter, which is then not sent.
  d.edtChapters->setFocus();
  QTest::keyClick(d.edtChapters, Qt::Key_Backspace);
  EXPECT_EQ(d.edtChapters->text(), "");
  d.cbbSubject->setCurrentText(QStringLiteral("全部"));
  d.cbbGrade->setCurrentText(QStringLiteral("全部"));
  d.cbbPackType->setCurrentText(QStringLiteral("全部"));
  d.cbb_LessonType->setCurrentText(QStringLiteral("全部"));
  d.btnQuery->click();
  sent = Body("Task/GetPacksList");
  EXPECT_EQ(qjson::Int(sent, "Chapters"), -1);
  EXPECT_EQ(qjson::Int(sent, "ClassTypes"), 0);
  ASSERT_GT(d.trlPacks->topLevelItemCount(), 0);

  // "..." needs a subject and a grade.
  boxes_->calls.clear();
  d.btnChapters->click();
  EXPECT_EQ(BoxTexts(), QStringList{"请先选择一个学科、年级，然后再选择教材章节！"});

  // "确定" without a choice keeps the dialog open and forgets the preset package.
  d.SelectPackID = 77;
  d.SelectPackName = QStringLiteral("旧的");
  d.trlPacks->clearSelection();
  boxes_->calls.clear();
  d.btnOK->click();
  EXPECT_EQ(BoxTexts(), QStringList{"请选择备课包！"});
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.SelectPackID, 0);
  EXPECT_EQ(d.SelectPackName, "");
  QTreeWidgetItem* first = d.trlPacks->topLevelItem(0);
  d.trlPacks->setCurrentItem(first);
  d.btnOK->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.SelectPackID, first->text(1).toLongLong());
  EXPECT_EQ(d.SelectPackName, first->text(2));

  // The system-shared type offers no "未共享".
  d.cbbSelectType->setCurrentText(QStringLiteral("系统共享"));
  EXPECT_EQ(d.cbbRange->findText(QStringLiteral("未共享")), -1);
}

TEST_F(PacksDialogsTest, AFailedSearchLeavesOnlyClosing) {
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/Task/GetPacksList"), QStringLiteral("envelope")));
  TfrmPrePacksSelect d;
  d.show();
  EXPECT_EQ(BoxTexts(),
            QStringList{QStringLiteral("获取备课包列表失败！\r\r错误信息：测试故障：服务器处理失败。")});
  EXPECT_FALSE(d.btnQuery->isEnabled());
  EXPECT_FALSE(d.sortBar->btnSort[0]->isEnabled());
  EXPECT_FALSE(d.pager->isVisible());
  EXPECT_TRUE(d.btnCancel->isEnabled());
  d.btnCancel->click();
  EXPECT_EQ(d.result(), QDialog::Rejected);
}

// The search dialog as the new task opens it, keys through the X server: what is typed goes into
// the keyword and Enter there searches, keeping the dialog; a package clicked in the list and Enter
// take that package, as a double click does.
TEST_F(PacksDialogsTest, EnterInTheSearchDialogSearchesFromTheKeywordAndPicksFromTheList) {
  if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (PacksDialogKeysOnX11)";
  TX11Input input;
  QString sentKey, expected;
  bool stayed = false, closed = false;
  const auto dialog = [] { return qobject_cast<TfrmPrePacksSelect*>(QApplication::activeModalWidget()); };
  WhenReady(
      [&] {
        TfrmPrePacksSelect* d = dialog();
        return d && d->isActiveWindow() && input.HasKeyboard(d) && d->trlPacks->topLevelItemCount() > 0;
      },
      [&] {
        TfrmPrePacksSelect* d = dialog();
        input.Type(d, QStringLiteral("abc"));
        x11wm::Until([&] { return d->edtKey->text() == QStringLiteral("abc"); }, 5000);
        input.Key(d, Qt::Key_Return);
        x11wm::Until([&] { return qjson::Text(Body("Task/GetPacksList"), "Key") == QStringLiteral("abc"); },
                     5000);
        sentKey = qjson::Text(Body("Task/GetPacksList"), "Key");
        stayed = d->isVisible();
        // The list of every package again, for the pick.
        d->edtKey->clear();
        d->btnQuery->click();
        if (d->trlPacks->topLevelItemCount() == 0) return d->reject();
        QTreeWidgetItem* row = d->trlPacks->topLevelItem(0);
        expected = row->text(1);
        input.Click(d->trlPacks->viewport(), d->trlPacks->visualItemRect(row).center());
        x11wm::Until(
            [&] { return d->trlPacks->currentItem() == row && QApplication::focusWidget() == d->trlPacks; },
            5000);
        input.Key(d, Qt::Key_Return);
        closed = x11wm::Until([&] { return !d->isVisible(); }, 5000);
        if (!closed) d->reject();
      });
  TPackSearchPick pick;
  const bool picked = PickWithPackageSearch(nullptr, pick);
  EXPECT_EQ(S(sentKey), "abc");
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(picked);
  EXPECT_EQ(QString::number(pick.PackageID), expected);
}

TEST(PacksDialogKeysOnX11, EnterInTheSearchDialogUnderAWindowManager) {
  x11wm::RunUnderWindowManager(
      QStringLiteral("PacksDialogsTest.EnterInTheSearchDialogSearchesFromTheKeywordAndPicksFromTheList"),
      QStringLiteral("1 test"));
}

bool ExportWindowShows() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (qobject_cast<TfrmExportPacks*>(top) && top->isVisible()) return true;
  return false;
}

// The export of a package runs from its detail window to the end: its last box ("是否打开所在目录
// 查看？") answered either way, the export window closes by itself and the detail window it was
// opened from has the keyboard again, within what a person waits. Clicks and keys go through the
// X server under a window manager; every box is a real one.
TEST_F(PacksDialogsTest, AfterTheExportsLastBoxTheDetailWindowHasTheKeyboard) {
  if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (PackExportKeysOnX11)";
  TX11Input input;
  ASSERT_TRUE(input.ThroughServer());
  const TExportHome home(QStringLiteral("export-keys"), standin().FilePort());
  ASSERT_TRUE(home.Valid());
  const QString target = home.Target;
  boxes_.reset();
  TfrmPrePacks* p = Page();
  ASSERT_TRUE(Select(p, 3004));
  const struct {
    const char* answer;
    Qt::Key key;
  } cases[] = {{"Enter: open the folder", Qt::Key_Return}, {"Escape: leave it", Qt::Key_Escape}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    QFile::remove(target);
    const auto active = [&input](QWidget* w) {
      return w && w->isVisible() && x11wm::Mapped(w) && w->isActiveWindow() && input.HasKeyboard(w);
    };
    bool exported = false, asked = false, back = false;
    QString where;
    // The detail window up: its export button; the export window up: its export button; the last
    // box up: the answer; the export window gone: the keyboard, then the detail window closes.
    WhenReady([&] { return active(frmPreTaskInfo) && x11wm::Placed(frmPreTaskInfo); },
              [&] {
                QWidget* detail = frmPreTaskInfo;
                input.Click(frmPreTaskInfo->btnExportPacks, frmPreTaskInfo->btnExportPacks->rect().center());
                WhenReady(
                    [&] {
                      auto* w = qobject_cast<TfrmExportPacks*>(QApplication::activeModalWidget());
                      return w && active(w) && x11wm::Placed(w);
                    },
                    [&, detail] {
                      auto* w = qobject_cast<TfrmExportPacks*>(QApplication::activeModalWidget());
                      input.Click(w->btn_Export, w->btn_Export->rect().center());
                      WhenReady(
                          [&] {
                            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                            return box && box->text() == TfrmExportPacks::kOpenQuestion && active(box);
                          },
                          [&, detail] {
                            asked = true;
                            input.Key(QApplication::activeModalWidget(), c.key);
                            WhenReady(
                                [] { return !ExportWindowShows(); },
                                [&, detail] {
                                  exported = QFile::exists(target);
                                  back = x11wm::Until([&] { return active(detail); }, 2000);
                                  QWidget* f = QApplication::focusWidget();
                                  where = QString::fromLatin1(f ? f->metaObject()->className() : "nothing") +
                                          QStringLiteral(" in ") +
                                          (QApplication::activeWindow()
                                               ? QString::fromLatin1(
                                                     QApplication::activeWindow()->metaObject()->className())
                                               : QStringLiteral("no window"));
                                  frmPreTaskInfo->reject();
                                });
                          });
                    });
              });
    p->btnView->click();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(exported);
    EXPECT_TRUE(back) << where.toStdString();
  }
}

// The case above on a private X server with openbox.
TEST(PackExportKeysOnX11, TheDetailWindowHasTheKeyboardAfterTheExport) {
  x11wm::RunUnderWindowManager(
      QStringLiteral("PacksDialogsTest.AfterTheExportsLastBoxTheDetailWindowHasTheKeyboard"),
      QStringLiteral("1 test"));
}

}  // namespace
