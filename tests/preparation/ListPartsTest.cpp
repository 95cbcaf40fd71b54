// What the task page and the package page build alike, driven through both real pages against the
// stand-in: the navigator of their pages (no pages, one page, the first and the last of two) and the
// side pane that folds to its strip.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <functional>

#include "PrepFixture.h"
#include "UnitPrePacks.h"

namespace {

using namespace preptest;

// One of the two pages as the main window docks it, with what a test needs to drive it.
struct Page {
  const char* name;
  std::function<QWidget*()> open;  // creates and shows the page; its first query runs
  std::function<void(const QString& keyword)> query;
  std::function<QTreeWidget*()> list;
  const char* listPath;  // the request that loads a page of the list
  QString prefix;        // the names of the tasks or packages made for the navigator
};

class ListPartsTest : public PrepTest {
 protected:
  void TearDown() override {
    delete frmPrePacks.data();
    frmPrePacks.clear();
    PrepTest::TearDown();
  }
  QList<Page> Pages() {
    return {
        {"task page",
         [] {
           frmPreTask = new TfrmPreTask;
           frmPreTask->resize(1300, 800);
           frmPreTask->show();
           return static_cast<QWidget*>(frmPreTask.data());
         },
         [](const QString& keyword) {
           frmPreTask->edtKeyword->setText(keyword);
           frmPreTask->btnQuery->click();
         },
         [] { return frmPreTask->tlTask; }, "Task/GetTaskList", QStringLiteral("翻页任务")},
        {"package page",
         [] {
           frmPrePacks = new TfrmPrePacks;
           frmPrePacks->resize(1400, 850);
           frmPrePacks->show();
           return static_cast<QWidget*>(frmPrePacks.data());
         },
         [](const QString& keyword) {
           frmPrePacks->edtKey->setText(keyword);
           frmPrePacks->btnQuery->click();
         },
         [] { return frmPrePacks->trlPacks; }, "Task/GetPacksList", QStringLiteral("翻页备课包")},
    };
  }
  void Close() {
    delete frmPreTask.data();
    frmPreTask.clear();
    delete frmPrePacks.data();
    frmPrePacks.clear();
  }
};

TEST_F(ListPartsTest, BothPagesNavigateTheirPagesAlike) {
  // 21 running tasks and 21 finished packages: two pages each; the names ending in 1 and 1x are 11,
  // one page; a name no one has, no page at all.
  const QList<Page> pages = Pages();
  for (int i = 0; i < 21; ++i) {
    ASSERT_GT(NewTask(pages[0].prefix + QString::number(i)), 0);
    ASSERT_GT(NewTask(pages[1].prefix + QString::number(i), true), 0);
  }
  struct Case {
    const char* what;
    const char* keyword;  // after the page's own name prefix
    const char* press;    // a navigator button pressed after the query, or ""
    int rows, lastPageRows;
    int pageCount, pageIndex;
    int spinValue, spinMin, spinMax;
    bool prev, next, lastAndGo;
  };
  const Case cases[] = {
      {"no pages: 0 of 0 and nothing to go to", "没有这样的名称", "", 0, 0, 0, 0, 0, 0, 0, false, false,
       false},
      {"one page", "1", "", 11, 11, 1, 1, 1, 1, 1, false, false, true},
      {"the first of two", "", "", 20, 1, 2, 1, 1, 1, 2, false, true, true},
      {"the last of two", "", "btnLast", 1, 1, 2, 2, 2, 1, 2, true, false, true},
      {"back from the last", "", "btnLast btnPrev", 20, 1, 2, 1, 1, 1, 2, false, true, true},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    QWidget* w = page.open();
    auto* pager = w->findChild<TListPager*>(QStringLiteral("pnlPager"));
    ASSERT_TRUE(pager);
    const auto rows = [&page] { return page.list()->topLevelItemCount(); };
    const auto sentPage = [&page, this] {
      return qjson::Int(Sent(QStringLiteral("/RuvAPI/") + QLatin1String(page.listPath)), "PageIndex");
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      page.query(page.prefix + QString::fromUtf8(c.keyword));
      for (const QString& name : QString::fromLatin1(c.press).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        pager->findChild<QPushButton*>(name)->click();
      EXPECT_EQ(rows(), c.rows);
      EXPECT_EQ(sentPage(), c.pageIndex == 0 ? 1 : c.pageIndex);
      EXPECT_TRUE(pager->isVisible());
      EXPECT_TRUE(pager->isEnabled());
      EXPECT_EQ(S(pager->lblPageCount->text()), S(QStringLiteral("共%1页，第").arg(c.pageCount)));
      EXPECT_EQ(pager->spnPage->value(), c.spinValue);
      EXPECT_EQ(pager->spnPage->minimum(), c.spinMin);
      EXPECT_EQ(pager->spnPage->maximum(), c.spinMax);
      EXPECT_TRUE(pager->btnFirst->isEnabled());
      EXPECT_EQ(pager->btnPrev->isEnabled(), c.prev);
      EXPECT_EQ(pager->btnNext->isEnabled(), c.next);
      EXPECT_EQ(pager->btnLast->isEnabled(), c.lastAndGo);
      EXPECT_EQ(pager->btnGo->isEnabled(), c.lastAndGo);
      // The spinner pushed past the count holds the last page, and "转到" loads that one; with no
      // pages it stays at 0 and there is nothing to go to.
      boxes_->calls.clear();
      pager->spnPage->setValue(c.pageCount + 1);
      EXPECT_EQ(pager->spnPage->value(), c.spinMax);
      pager->btnGo->click();
      EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
      EXPECT_EQ(rows(), c.lastPageRows);
      if (c.lastAndGo) {
        EXPECT_EQ(sentPage(), c.pageCount);
      }
    }
    Close();
  }
}

TEST_F(ListPartsTest, TheSidePaneFoldsToItsStripAndOpensAgain) {
  for (const Page& page : Pages()) {
    SCOPED_TRACE(page.name);
    QWidget* w = page.open();
    auto* toggle = w->findChild<QToolButton*>(QStringLiteral("btnInfoToggle"));
    auto* pane = w->findChild<QWidget*>(QStringLiteral("pnlInfo"));
    ASSERT_TRUE(toggle && pane);
    ASSERT_TRUE(pane->isVisible());
    const int listWidth = page.list()->width();
    toggle->click();
    QApplication::processEvents();
    EXPECT_FALSE(pane->isVisible());
    EXPECT_TRUE(toggle->isVisible());
    EXPECT_EQ(toggle->width(), 9);
    // The list takes the room the pane gave up.
    EXPECT_GT(page.list()->width(), listWidth);
    toggle->click();
    QApplication::processEvents();
    EXPECT_TRUE(pane->isVisible());
    Close();
  }
}

}  // namespace
