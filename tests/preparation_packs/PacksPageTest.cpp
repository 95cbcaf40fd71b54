// The package page against the stand-in as teacher01: the query each scope and filter sends,
// paging, the details and review history, deletion, sharing and withdrawing, a list fault, and
// the stand-in's own refusals.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "PacksFixture.h"
#include "UnitPreTask.h"
#include "X11Input.h"
#include "X11WindowManager.h"

namespace {

using namespace packstest;

class PacksPageTest : public PacksTest {};

TEST_F(PacksPageTest, OpensInTheLedScopeWithTheFirstPackageShown) {
  TfrmPrePacks* p = Page();
  EXPECT_TRUE(p->btnLed->isChecked());
  EXPECT_EQ(S(p->btnLed->text()), "  我负责的包  ");
  const qjson::Json sent = Body("Task/GetPacksList");
  const struct {
    const char* member;
    qint64 value;
  } members[] = {{"SelectType", 1},  {"teacherID", 101},
                 {"PackType", -1},   {"Subject", -1},
                 {"Grade", -1},      {"ClassTypes", 0},
                 {"Range", -1},      {"VerifyState", -1},
                 {"VerifyKind", -1}, {"FavoritesID", -1},
                 {"Chapters", -1},   {"PageSize", 20},
                 {"PageIndex", 1},   {"DeptID", CurUserInfo.Department.ID},
                 {"Pageviews", 0},   {"Collections", 0},
                 {"Comments", 0},    {"Score", 0},
                 {"IsChoiced", 0}};
  for (const auto& m : members) EXPECT_EQ(qjson::Int(sent, m.member), m.value) << m.member;
  EXPECT_EQ(S(qjson::Text(sent, "Key")), "");
  ASSERT_GT(p->trlPacks->topLevelItemCount(), 0);
  QTreeWidgetItem* first = p->SelectedRow();
  ASSERT_EQ(first, p->trlPacks->topLevelItem(0));
  EXPECT_EQ(SelectedPackageID, first->text(TfrmPrePacks::cID).toLongLong());
  EXPECT_EQ(CurPackage.ID, SelectedPackageID);
  EXPECT_EQ(p->edtName->text(), first->text(TfrmPrePacks::cName));
  EXPECT_TRUE(p->btnScore->isHidden());  // teacher01's own package
  EXPECT_TRUE(p->pager->isVisible());
  EXPECT_EQ(S(p->pager->lblPageCount->text()), "共1页，第");

  // A package seven steps into review: its last record fills the fields below the list.
  ASSERT_TRUE(Select(p, 3006));
  EXPECT_EQ(S(p->edtState->text()), "区县共享待审");
  // The page's lists carry each package's latest share change.
  ASSERT_GE(p->lvReviews->topLevelItemCount(), 1);
  QTreeWidgetItem* last = p->lvReviews->topLevelItem(p->lvReviews->topLevelItemCount() - 1);
  EXPECT_EQ(p->lvReviews->currentItem(), last);
  EXPECT_EQ(p->edtSubmitter->text(), last->text(1));
  EXPECT_FALSE(p->edtSubmitDept->text().isEmpty());
  EXPECT_EQ(S(p->lblScore->text()), "3.5");
  EXPECT_EQ(p->imgScore->property("Picture").toInt(), 7);
  // The reviewer column names the verify kind of the record's state value.
  EXPECT_EQ(last->text(5), VerifyKindNameByID(6));

  // The teachers tab loads the package's participants.
  p->pcPacksInfo->setCurrentIndex(1);
  ASSERT_EQ(p->lvTeachers->topLevelItemCount(), 1);
  EXPECT_EQ(S(p->lvTeachers->topLevelItem(0)->text(4)), S(MsgStateNameByID(2)));

  // A press on empty space clears the selection and the package the teach action would open.
  QTest::mouseClick(p->trlPacks->viewport(), Qt::LeftButton, {},
                    QPoint(20, p->trlPacks->viewport()->height() - 3));
  EXPECT_EQ(p->SelectedRow(), nullptr);
  EXPECT_EQ(SelectedPackageID, -1);
}

// Counts the show events a widget receives.
struct ShowCounter : QObject {
  int shows = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) ++shows;
    return false;
  }
};

// Inside its window, as the main window holds it: a restore from minimised keeps the sort, the
// typed keyword, the list and the selection (nothing is asked again); a page that was hidden and is
// shown again starts over in "我负责的包".
TEST_F(PacksPageTest, ARestoreKeepsThePageAndShowingItAgainStartsOver) {
  struct Case {
    const char* name;
    bool restore;  // minimised and restored, else hidden and shown by the main window
  } const cases[] = {{"restored from minimised", true}, {"hidden and shown again", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(1400, 850);
    auto* layout = new QVBoxLayout(&window);
    frmPrePacks = new TfrmPrePacks(&window);
    layout->addWidget(frmPrePacks);
    window.show();
    TfrmPrePacks* p = frmPrePacks;
    ASSERT_TRUE(p->isVisible());
    p->sortBar->btnSort[0]->click();  // "浏览量"
    ASSERT_EQ(qjson::Int(Body("Task/GetPacksList"), "Pageviews"), 1);
    ASSERT_GT(p->trlPacks->topLevelItemCount(), 1);
    QTreeWidgetItem* row = p->trlPacks->topLevelItem(p->trlPacks->topLevelItemCount() - 1);
    p->trlPacks->setCurrentItem(row);
    const qint64 selected = SelectedPackageID;
    p->edtKey->setText(QStringLiteral("数轴"));
    ShowCounter counter;
    p->installEventFilter(&counter);
    if (c.restore) {
      window.showMinimized();
      window.showNormal();
    } else {
      p->hide();
      p->show();
    }
    p->removeEventFilter(&counter);
    ASSERT_TRUE(p->isVisible());
    EXPECT_EQ(counter.shows, 1);
    EXPECT_TRUE(p->btnLed->isChecked());
    if (c.restore) {
      EXPECT_EQ(qjson::Int(Body("Task/GetPacksList"), "Pageviews"), 1);
      EXPECT_EQ(p->sortBar->Sort.Pressed(), 0);
      EXPECT_EQ(S(p->edtKey->text()), "数轴");
      EXPECT_EQ(p->SelectedRow(), row);
      EXPECT_EQ(SelectedPackageID, selected);
    } else {
      EXPECT_EQ(qjson::Int(Body("Task/GetPacksList"), "Pageviews"), 0);
      EXPECT_EQ(p->sortBar->Sort.Pressed(), -1);
      EXPECT_TRUE(p->edtKey->text().isEmpty());
      EXPECT_EQ(p->SelectedRow(), p->trlPacks->topLevelItem(0));
    }
    delete frmPrePacks.data();
    frmPrePacks.clear();
  }
}

TEST_F(PacksPageTest, QueryMembersFollowTheFilters) {
  TfrmPrePacks* p = Page();
  const struct {
    QToolButton* TfrmPrePacks::*scope;
    const char *packType, *subject, *grade, *range, *key;
    QList<int> sorts;
    bool choiced;
    int selectType, packTypeId, subjectId, gradeId, rangeId;
    int views, collections, comments, score;
  } cases[] = {
      {&TfrmPrePacks::btnShared,
       "单元",
       "数学",
       "七年级",
       "区县共享",
       " 有理数 ",
       {},
       false,
       4,
       1,
       2,
       7,
       4,
       0,
       0,
       0,
       0},
      {&TfrmPrePacks::btnJoined,
       "全部",
       "全部",
       "全部",
       "未共享",
       "",
       {3, 3},
       true,
       2,
       -1,
       -1,
       -1,
       2,
       0,
       0,
       0,
       2},
      {&TfrmPrePacks::btnLed,
       "课时",
       "全部",
       "全部",
       "全部",
       "",
       {3, 3, 0},
       false,
       1,
       0,
       -1,
       -1,
       -1,
       1,
       0,
       0,
       0},
      {&TfrmPrePacks::btnLed, "全部", "全部", "全部", "全部", "", {1}, false, 1, -1, -1, -1, -1, 0, 1, 0, 0},
  };
  for (const auto& c : cases) {
    (p->*c.scope)->click();
    p->cbbPackType->setCurrentText(QString::fromUtf8(c.packType));
    p->cbbSubject->setCurrentText(QString::fromUtf8(c.subject));
    p->cbbGrade->setCurrentText(QString::fromUtf8(c.grade));
    p->cbbRange->setCurrentText(QString::fromUtf8(c.range));
    p->edtKey->setText(QString::fromUtf8(c.key));
    p->btnQuery->click();
    if (c.choiced) p->sortBar->chkChoiced->setChecked(true);
    for (int s : c.sorts) p->sortBar->btnSort[s]->click();
    const qjson::Json sent = Body("Task/GetPacksList");
    EXPECT_EQ(qjson::Int(sent, "SelectType"), c.selectType) << c.key;
    EXPECT_EQ(qjson::Int(sent, "PackType"), c.packTypeId) << c.packType;
    EXPECT_EQ(qjson::Int(sent, "Subject"), c.subjectId);
    EXPECT_EQ(qjson::Int(sent, "Grade"), c.gradeId);
    EXPECT_EQ(qjson::Int(sent, "Range"), c.rangeId) << c.range;
    EXPECT_EQ(qjson::Text(sent, "Key"), QString::fromUtf8(c.key).trimmed());
    EXPECT_EQ(qjson::Int(sent, "Pageviews"), c.views);
    EXPECT_EQ(qjson::Int(sent, "Collections"), c.collections);
    EXPECT_EQ(qjson::Int(sent, "Comments"), c.comments);
    EXPECT_EQ(qjson::Int(sent, "Score"), c.score);
    EXPECT_EQ(qjson::Int(sent, "IsChoiced"), c.choiced ? 1 : 0);
    EXPECT_EQ(qjson::Int(sent, "PageIndex"), 1);
  }
  // The system-shared scope offers an ordinary teacher only his own subjects and grades, and no
  // "未共享"; a scope switch clears every filter without a reload of its own.
  p->btnShared->click();
  QStringList subjects, grades, ranges;
  for (int i = 0; i < p->cbbSubject->count(); ++i) subjects << p->cbbSubject->itemText(i);
  for (int i = 0; i < p->cbbGrade->count(); ++i) grades << p->cbbGrade->itemText(i);
  for (int i = 0; i < p->cbbRange->count(); ++i) ranges << p->cbbRange->itemText(i);
  EXPECT_EQ(subjects, QStringList{"数学"});
  EXPECT_EQ(grades, (QStringList{"七年级", "八年级"}));
  EXPECT_FALSE(ranges.contains(QStringLiteral("未共享")));
  EXPECT_EQ(p->sortBar->Sort.Pressed(), -1);
  EXPECT_FALSE(p->sortBar->chkChoiced->isChecked());
  EXPECT_EQ(p->edtKey->text(), "");
}

TEST_F(PacksPageTest, RefusedKeywordsAreEmptiedAndSendNothing) {
  TfrmPrePacks* p = Page();
  p->edtKey->setText(QStringLiteral("数轴"));
  p->btnQuery->click();
  ASSERT_EQ(S(qjson::Text(Body("Task/GetPacksList"), "Key")), "数轴");
  for (const char* k : {"%", "a_b", "'", "/", ":", "“"}) {
    boxes_->calls.clear();
    p->edtKey->setText(QString::fromUtf8(k));
    p->btnQuery->click();
    EXPECT_EQ(BoxTexts(), QStringList{kKeywordRefused}) << k;
    EXPECT_EQ(p->edtKey->text(), "") << k;
    EXPECT_EQ(S(qjson::Text(Body("Task/GetPacksList"), "Key")), "数轴") << k;
  }
}

TEST_F(PacksPageTest, PagingAndGoingBeyondTheLastPage) {
  // Eleven more finished packages make teacher01's led list run over two pages.
  for (int i = 0; i < 11; ++i) ASSERT_GT(NewTask(QStringLiteral("翻页备课包%1").arg(i), true), 0);
  TfrmPrePacks* p = Page();
  EXPECT_EQ(S(p->pager->lblPageCount->text()), "共2页，第");
  EXPECT_EQ(p->trlPacks->topLevelItemCount(), 20);
  EXPECT_FALSE(p->pager->btnPrev->isEnabled());
  p->pager->btnNext->click();
  EXPECT_EQ(qjson::Int(Body("Task/GetPacksList"), "PageIndex"), 2);
  EXPECT_EQ(p->trlPacks->topLevelItemCount(), 1);
  EXPECT_EQ(S(p->trlPacks->topLevelItem(0)->text(0)), "1");
  EXPECT_FALSE(p->pager->btnNext->isEnabled());
  // The spinner holds its value inside the page count.
  p->pager->spnPage->setValue(9);
  EXPECT_EQ(p->pager->spnPage->value(), 2);
  p->pager->btnFirst->click();
  EXPECT_EQ(qjson::Int(Body("Task/GetPacksList"), "PageIndex"), 1);

  // An empty result: the notice, no details, and a navigator of no pages with nowhere to go.
  p->edtKey->setText(QStringLiteral("没有这样的备课包"));
  p->btnQuery->click();
  EXPECT_EQ(p->trlPacks->topLevelItemCount(), 0);
  EXPECT_TRUE(p->lblEmpty->isVisible());
  EXPECT_EQ(p->lblEmpty->text(), kNoRecords);
  EXPECT_EQ(p->edtName->text(), "");
  EXPECT_EQ(S(p->pager->lblPageCount->text()), "共0页，第");
  EXPECT_EQ(p->pager->spnPage->value(), 0);
  EXPECT_FALSE(p->pager->btnPrev->isEnabled());
  EXPECT_FALSE(p->pager->btnNext->isEnabled());
  EXPECT_FALSE(p->pager->btnLast->isEnabled());
  EXPECT_FALSE(p->pager->btnGo->isEnabled());
  boxes_->calls.clear();
  p->pager->btnGo->click();
  EXPECT_TRUE(BoxTexts().isEmpty());
  // Rows again: the navigator counts its pages and goes to the last one.
  p->edtKey->clear();
  p->btnQuery->click();
  EXPECT_EQ(S(p->pager->lblPageCount->text()), "共2页，第");
  EXPECT_EQ(p->pager->spnPage->value(), 1);
  ASSERT_TRUE(p->pager->btnLast->isEnabled());
  p->pager->btnLast->click();
  EXPECT_EQ(qjson::Int(Body("Task/GetPacksList"), "PageIndex"), 2);
}

TEST_F(PacksPageTest, DeletesAnUnsharedPackageAndRefusesAWaitingOne) {
  TfrmPrePacks* p = Page();
  p->edtKey->setText(QStringLiteral("有理数"));
  p->btnQuery->click();
  ASSERT_TRUE(Select(p, 3001));
  EXPECT_TRUE(p->btnDelete->isVisible());
  p->btnDeleteClick();
  EXPECT_TRUE(HasBox(
      QStringLiteral("确认要删除【有理数的乘法】备课包吗？\r\r被删除的备课包将不能恢复，请谨慎操作！")));
  EXPECT_TRUE(HasBox(QStringLiteral("备课包已删除！")));
  EXPECT_EQ(qjson::Int(Body("Task/DeleteTaskContent"), "ResourceKind"), 1);
  EXPECT_EQ(Row(p, 3001), nullptr);

  // 3002 waits for the school's review: no delete button, and the action itself refuses.
  ASSERT_TRUE(Select(p, 3002));
  EXPECT_TRUE(p->btnDelete->isHidden());
  EXPECT_EQ(S(p->btnShare->text()), "撤销共享请求");
  boxes_->calls.clear();
  p->btnDeleteClick();
  EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("只允许删除未共享且未等待共享审核的备课包！")});
  EXPECT_NE(Row(p, 3002), nullptr);
}

TEST_F(PacksPageTest, SharesAtTheStartingScopeAndWithdraws) {
  TfrmPrePacks* p = Page();
  p->edtKey->setText(QStringLiteral("绝对值"));
  p->btnQuery->click();
  ASSERT_TRUE(Select(p, 3004));
  ASSERT_EQ(S(p->btnShare->text()), "共享");
  QString range, caption;
  InDialog<QDialog>([&](QDialog* d) {
    caption = d->windowTitle();
    range = d->findChild<QLineEdit*>("edtShareRange")->text();
    d->findChild<QPlainTextEdit*>("mmoDesc")->setPlainText(QStringLiteral("请审核"));
    d->findChild<QPushButton*>("btnOK")->click();
  });
  p->btnShare->click();
  EXPECT_EQ(S(caption), "共享备课包");
  EXPECT_EQ(S(range), "区县共享");
  EXPECT_TRUE(HasBox(QStringLiteral("共享请求已提交，请等待审核员审核！")));
  qjson::Json sent = Body("Shared/CreateSharedPackageList");
  EXPECT_EQ(qjson::Int(sent, "SharedScope"), 4);
  EXPECT_EQ(qjson::Int(sent, "VerifyKind"), 7);
  EXPECT_EQ(qjson::Int(sent, "VerifyState"), 6);
  EXPECT_EQ(S(qjson::Text(sent, "SubmitDesc")), "请审核");

  // After the query the package waits at the county, still unshared: the button withdraws.
  ASSERT_TRUE(Select(p, 3004));
  EXPECT_EQ(S(p->edtState->text()), "区县共享待审");
  EXPECT_EQ(S(p->edtScope->text()), "未共享");
  ASSERT_EQ(S(p->btnShare->text()), "撤销共享请求");
  EXPECT_TRUE(p->btnDelete->isHidden());
  InDialog<QDialog>([&](QDialog* d) {
    caption = d->windowTitle();
    range = d->findChild<QLineEdit*>("edtShareRange")->text();
    d->findChild<QPushButton*>("btnOK")->click();
  });
  p->btnShare->click();
  EXPECT_EQ(S(caption), "撤销共享请求");
  EXPECT_EQ(S(range), "撤销共享请求");
  EXPECT_TRUE(HasBox(QStringLiteral("共享请求已撤销！")));
  sent = Body("Shared/CancelSharedPackageList");
  EXPECT_EQ(qjson::Int(sent, "VerifyKind"), 3);
  EXPECT_EQ(qjson::Int(sent, "SharedScope"), 0);
  EXPECT_EQ(qjson::Int(sent, "VerifyState"), 0);
  const qjson::Json subjects = qjson::Member(sent, "SubjectIDList");
  EXPECT_TRUE(subjects.is_null() || subjects.empty());
  ASSERT_TRUE(Select(p, 3004));
  EXPECT_EQ(S(p->btnShare->text()), "共享");
  EXPECT_TRUE(p->btnDelete->isVisible());
}

TEST_F(PacksPageTest, AListFaultLeavesThePageUsable) {
  TfrmPrePacks* p = Page();
  ASSERT_GT(p->trlPacks->topLevelItemCount(), 0);
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/Task/GetPacksList"), QStringLiteral("envelope")));
  boxes_->calls.clear();
  p->btnQuery->click();
  EXPECT_EQ(BoxTexts(),
            QStringList{QStringLiteral("获取备课包列表失败！\r\r错误信息：测试故障：服务器处理失败。")});
  EXPECT_EQ(p->trlPacks->topLevelItemCount(), 0);
  EXPECT_FALSE(p->pager->isVisible());
  EXPECT_TRUE(p->btnQuery->isEnabled());
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(p->sortBar->btnSort[i]->isEnabled());
  ASSERT_TRUE(standin().ClearFaults());
  p->btnQuery->click();
  EXPECT_GT(p->trlPacks->topLevelItemCount(), 0);
  // A garbled reply is a failure too, never a crash.
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/Task/GetPacksList"), QStringLiteral("garbage")));
  boxes_->calls.clear();
  p->btnQuery->click();
  ASSERT_EQ(BoxTexts().size(), 1);
  EXPECT_TRUE(BoxTexts().first().startsWith(kPacksListFailed));
}

TEST_F(PacksPageTest, TheStandinRefusesForgedRequests) {
  QString error;
  rTask shared;
  shared.ID = 3003;  // teacher01's own, shared at the school
  shared.ResourceKind = 1;
  EXPECT_FALSE(RuvApi.DeleteTaskContent(shared, error));
  EXPECT_EQ(S(error), "只允许删除未共享且未等待共享审核的备课包。");
  double score = 0;
  error.clear();
  EXPECT_FALSE(RuvApi.PublishResourceGrading(3003, CurUserInfo.ID, 4, score, error));
  EXPECT_EQ(S(error), "不能给自己的备课包评分。");
  rFavorites top;
  top.FavoriteID = 1;
  top.FavoriteName = QStringLiteral("改名");
  top.TeacherID = CurUserInfo.ID;
  error.clear();
  EXPECT_FALSE(RuvApi.UpdateFavorites(top, error));
  EXPECT_EQ(S(error), "顶层收藏夹不允许修改！");
  error.clear();
  EXPECT_FALSE(RuvApi.DeleteFavoritesByID(1, error));
  EXPECT_EQ(S(error), "顶层收藏夹不允许删除！");
  // A first request from another level than the starting scope.
  rSharedNew wrong = BuildShareRecord(false, 3005, QStringLiteral("数学"), QStringLiteral("七年级"),
                                      QStringLiteral("校共享"), QString());
  error.clear();
  EXPECT_FALSE(RuvApi.CreateSharedPackageList(wrong, error));
  EXPECT_EQ(S(error), "共享申请须从备课包的起始共享范围开始。");
}

// The share and withdraw dialog opens where the teacher writes: its note ("说明"), not the range
// it only shows. Typed through the X server under a window manager.
TEST_F(PacksPageTest, TheShareDialogStartsInItsNote) {
  if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (PacksKeysOnX11)";
  TX11Input input;
  TfrmPrePacks* p = Page();
  p->edtKey->clear();
  p->btnQuery->click();
  const struct {
    const char* action;
    qint64 package;
  } cases[] = {{"共享", 3004}, {"撤销共享请求", 3002}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    ASSERT_TRUE(Select(p, c.package));
    ASSERT_EQ(S(p->btnShare->text()), c.action);
    QString range, typed, rangeAfter;
    bool seen = false;
    WhenReady(
        [&] {
          auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
          return d && d->isActiveWindow() && input.HasKeyboard(d);
        },
        [&] {
          auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
          seen = true;
          auto* note = d->findChild<QPlainTextEdit*>("mmoDesc");
          auto* scope = d->findChild<QLineEdit*>("edtShareRange");
          range = scope->text();
          input.Type(d, QStringLiteral("ok"));
          x11wm::Until([&] { return note->toPlainText() == QStringLiteral("ok"); }, 2000);
          typed = note->toPlainText();
          rangeAfter = scope->text();
          d->reject();
        });
    p->btnShare->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(S(typed), "ok");
    EXPECT_EQ(S(rangeAfter), S(range));
  }
}

// The case above on a private X server with openbox.
TEST(PacksKeysOnX11, TheShareDialogUnderAWindowManager) {
  x11wm::RunUnderWindowManager(QStringLiteral("PacksPageTest.TheShareDialogStartsInItsNote"),
                               QStringLiteral("1 test"));
}

// Enter in the keyword box of a list page searches with what was typed, as "查询" does: the box is
// clicked, the keyword typed and Enter pressed through the X server.
TEST_F(PacksPageTest, EnterInAKeywordBoxSearches) {
  if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (PacksKeysOnX11)";
  TX11Input input;
  const struct {
    const char* page;
    std::function<QWidget*()> open;
    std::function<QLineEdit*()> box;
    const char* route;
    const char* member;
  } cases[] = {
      {"备课包页", [this]() -> QWidget* { return Page(); }, [] { return frmPrePacks->edtKey; },
       "Task/GetPacksList", "Key"},
      {"备课任务页",
       []() -> QWidget* {
         frmPreTask = new TfrmPreTask;
         frmPreTask->resize(1400, 850);
         frmPreTask->show();
         return frmPreTask;
       },
       [] { return frmPreTask->edtKeyword; }, "Task/GetTaskList", "PreparingName"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    QWidget* page = c.open();
    ASSERT_TRUE(x11wm::Until([&] { return x11wm::Mapped(page) && page->isActiveWindow(); }, 5000));
    QLineEdit* box = c.box();
    input.Click(box, box->rect().center());
    ASSERT_TRUE(x11wm::Until([&] { return QApplication::focusWidget() == box; }, 5000));
    input.Type(box, QStringLiteral("abc"));
    ASSERT_TRUE(x11wm::Until([&] { return box->text() == QStringLiteral("abc"); }, 5000));
    EXPECT_NE(S(qjson::Text(Body(c.route), c.member)), "abc");
    input.Key(box, Qt::Key_Return);
    EXPECT_TRUE(x11wm::Until([&] { return qjson::Text(Body(c.route), c.member) == QStringLiteral("abc"); }, 5000))
        << S(qjson::Text(Body(c.route), c.member));
    delete page;
  }
  frmPreTask.clear();
}

TEST(PacksKeysOnX11, EnterInAKeywordBoxUnderAWindowManager) {
  x11wm::RunUnderWindowManager(QStringLiteral("PacksPageTest.EnterInAKeywordBoxSearches"), QStringLiteral("1 test"));
}

}  // namespace
