// The pages with a check list beside a details pane, docked in a main window as the main window
// docks them, under a window manager: a click through the X server on the box of row 2 while row 1
// is current ticks row 2, makes it current and shows its details; a key that moves the current row
// shows the details of the row it reaches.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <array>
#include <functional>
#include <memory>

#include "AdminFixture.h"
#include "UnitFunctionsUi.h"
#include "UnitPreAudit.h"
#include "UnitPreAuditPackge.h"
#include "UnitUserManager.h"
#include "X11Input.h"
#include "X11WindowManager.h"

namespace {

using namespace admintest;
using x11wm::Until;

std::string S(const QString& s) {
  return s.toStdString();
}

// Where a click lands on the check box of a row, in the list's viewport.
QPoint BoxOf(QTreeWidget* list, QTreeWidgetItem* item) {
  const QModelIndex index = list->indexFromItem(item, 0);
  QStyleOptionViewItem opt;
  opt.initFrom(list->viewport());
  opt.rect = list->visualRect(index);
  opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  opt.text = index.data().toString();
  opt.checkState = item->checkState(0);
  return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list).center();
}

// Where a click lands on the text of a row (its second column).
QPoint TextOf(QTreeWidget* list, QTreeWidgetItem* item) {
  return list->visualRect(list->indexFromItem(item, 2)).center();
}

// A page docked as the main window docks it: into its page area, filling it, once the window is
// on screen with the keyboard; null when the window never got there.
std::unique_ptr<QMainWindow> Docked(const std::function<QWidget*()>& open) {
  auto main = std::make_unique<QMainWindow>();
  main->resize(1280, 860);
  auto* area = new QWidget;
  main->setCentralWidget(area);
  main->show();
  if (!Until([&] { return x11wm::Mapped(main.get()) && main->isActiveWindow(); })) return nullptr;
  QWidget* page = open();
  page->setParent(area);
  page->setWindowFlags(Qt::Widget);
  page->setGeometry(area->rect());
  page->show();
  return main;
}

class CheckListDetailsTest : public ReviewTest {
 protected:
  void SetUp() override {
    if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (CheckListDetailsOnX11)";
    ReviewTest::SetUp();
  }
  void TearDown() override {
    delete frmUserManager.data();
    delete frmPreAuditMain.data();
    ReviewTest::TearDown();
  }
  // The page docked as the main window docks it, for account signed in.
  std::unique_ptr<QMainWindow> DockedAs(const char* account, const std::function<QWidget*()>& open) {
    As(QString::fromLatin1(account));
    return Docked(open);
  }
};

// The first three rows of a list once it shows them, each unticked: where each case starts; null
// rows when the list never showed three.
std::array<QTreeWidgetItem*, 3> ThreeUnticked(QTreeWidget* list) {
  if (!Until([&] { return list->topLevelItemCount() >= 3 && list->isVisible(); })) return {};
  std::array<QTreeWidgetItem*, 3> rows = {list->topLevelItem(0), list->topLevelItem(1),
                                          list->topLevelItem(2)};
  for (QTreeWidgetItem* r : rows) r->setCheckState(0, Qt::Unchecked);
  return rows;
}

// The review window on its list of packages waiting for review, as its button opens it.
QWidget* ToBeReviewed() {
  frmPreAuditMain = new TfrmPreAuditMain;
  frmPreAuditMain->btnPreAudit->click();
  return frmPreAuditMain.data();
}

// The review window on its list of packages already reviewed.
QWidget* Reviewed() {
  frmPreAuditMain = new TfrmPreAuditMain;
  frmPreAuditMain->btnPreAuditPackge->click();
  return frmPreAuditMain.data();
}

TEST_F(CheckListDetailsTest, AClickOnARowsBoxShowsThatRowsDetails) {
  struct TPage {
    const char* name;
    const char* account;
    std::function<QWidget*()> open;      // the page, as its opener builds it
    std::function<QTreeWidget*()> list;  // its check list
    int keyColumn;                       // the row's column the details show
    std::function<QString()> shown;      // what the details show of it
  };
  const std::vector<TPage> pages = {
      {"用户管理: 用户详情", "school01", [] { return frmUserManager = new TfrmUserManager; },
       [] { return frmUserManager->lvUser; }, 3, [] { return frmUserManager->edtUserName->text(); }},
      {"待审备课包: 审核信息", "school01", ToBeReviewed, [] { return frmPreAudit->lvPacks; }, 2,
       [] { return frmPreAudit->edtName->text(); }},
      {"已审备课包: 审核信息", "school01", Reviewed, [] { return frmPreAuditPackge->lvPacks; }, 2,
       [] { return frmPreAuditPackge->edtName->text(); }},
  };
  ASSERT_TRUE(AddPackages(2, 2, 111));
  TX11Input input;
  ASSERT_TRUE(input.ThroughServer());
  for (const TPage& p : pages) {
    SCOPED_TRACE(p.name);
    const std::unique_ptr<QMainWindow> main = DockedAs(p.account, p.open);
    ASSERT_TRUE(main);
    QTreeWidget* list = p.list();
    const auto [first, second, third] = ThreeUnticked(list);
    ASSERT_TRUE(first && second && third);
    // Row 1 current by a click on its text.
    input.Click(list->viewport(), TextOf(list, first));
    ASSERT_TRUE(Until([&] { return list->currentItem() == first && first->checkState(0) == Qt::Checked; }));
    EXPECT_EQ(p.shown(), first->text(p.keyColumn));
    // Row 2's box.
    input.Click(list->viewport(), BoxOf(list, second));
    ASSERT_TRUE(Until([&] { return second->checkState(0) == Qt::Checked; }));
    EXPECT_EQ(list->currentItem(), second);
    EXPECT_TRUE(second->isSelected());
    EXPECT_EQ(p.shown(), second->text(p.keyColumn));
    // A key down moves to row 3, and its details follow.
    input.Key(list, Qt::Key_Down);
    ASSERT_TRUE(Until([&] { return list->currentItem() == third; }));
    EXPECT_EQ(p.shown(), third->text(p.keyColumn));
  }
}

// On the review lists a key that moves the current row keeps the details tab the user chose, and
// what it shows follows the row; a click on a row goes back to "审核信息".
TEST_F(CheckListDetailsTest, DownKeepsTheDetailsTabTheUserChose) {
  struct TPage {
    const char* name;
    std::function<QWidget*()> open;
    std::function<TAuditListPage*()> page;
  };
  const std::vector<TPage> pages = {
      {"待审备课包", ToBeReviewed, [] { return frmPreAudit.data(); }},
      {"已审备课包", Reviewed, [] { return frmPreAuditPackge.data(); }},
  };
  ASSERT_TRUE(AddPackages(2, 2, 111));
  TX11Input input;
  ASSERT_TRUE(input.ThroughServer());
  for (const TPage& p : pages) {
    SCOPED_TRACE(p.name);
    const std::unique_ptr<QMainWindow> main = DockedAs("school01", p.open);
    ASSERT_TRUE(main);
    TAuditListPage* page = p.page();
    QTreeWidget* list = page->lvPacks;
    const auto [first, second, third] = ThreeUnticked(list);
    ASSERT_TRUE(first && second && third);
    input.Click(list->viewport(), TextOf(list, first));
    ASSERT_TRUE(Until([&] { return list->currentItem() == first; }));
    // The teacher reads the comments of the row.
    QTabBar* tabs = page->pcPacksInfo->tabBar();
    const int comments = page->pcPacksInfo->indexOf(page->tabComments);
    ASSERT_EQ(S(tabs->tabText(comments)), "评论");
    input.Click(tabs, tabs->tabRect(comments).center());
    ASSERT_TRUE(Until([&] { return page->pcPacksInfo->currentWidget() == page->tabComments; }));
    // A click on a tab leaves the keyboard in the list.
    ASSERT_EQ(QApplication::focusWidget(), list);
    input.Key(list, Qt::Key_Down);
    ASSERT_TRUE(Until([&] { return list->currentItem() == second; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->pcPacksInfo->currentWidget(), page->tabComments)
        << "the details went to " << S(page->pcPacksInfo->tabText(page->pcPacksInfo->currentIndex()));
    // Its own tab shows the row the key reached.
    input.Click(tabs, tabs->tabRect(page->pcPacksInfo->indexOf(page->tabAudit)).center());
    ASSERT_TRUE(Until([&] { return page->pcPacksInfo->currentWidget() == page->tabAudit; }));
    EXPECT_EQ(page->edtName->text(), second->text(2));
    // A click on a row goes back to "审核信息", from any tab.
    input.Click(tabs, tabs->tabRect(comments).center());
    ASSERT_TRUE(Until([&] { return page->pcPacksInfo->currentWidget() == page->tabComments; }));
    input.Click(list->viewport(), TextOf(list, third));
    ASSERT_TRUE(Until([&] { return list->currentItem() == third; }));
    EXPECT_TRUE(Until([&] { return page->pcPacksInfo->currentWidget() == page->tabAudit; }));
    EXPECT_EQ(page->edtName->text(), third->text(2));
  }
}

// The filters of both review lists stand each with its label just before its box, at the width the
// main window gives the page.
TEST_F(CheckListDetailsTest, TheFilterLabelsStandBesideTheirBoxes) {
  const struct {
    const char* name;
    std::function<QWidget*()> open;
    std::function<TAuditListPage*()> page;
    QStringList captions;
  } pages[] = {
      {"待审备课包",
       ToBeReviewed,
       [] { return frmPreAudit.data(); },
       {QStringLiteral("备课类型"), QStringLiteral("课程类型"), QStringLiteral("审核范围")}},
      {"已审备课包",
       Reviewed,
       [] { return frmPreAuditPackge.data(); },
       {QStringLiteral("备课类型"), QStringLiteral("课程类型"), QStringLiteral("审核范围"),
        QStringLiteral("共享范围"), QStringLiteral("当前状态"), QStringLiteral("审核操作")}},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(p.name);
    const std::unique_ptr<QMainWindow> main = DockedAs("school01", p.open);
    ASSERT_TRUE(main);
    TAuditListPage* page = p.page();
    ASSERT_TRUE(Until([&] { return page->isVisible() && page->cboPackType->width() > 0; }));
    for (const QString& caption : p.captions) {
      SCOPED_TRACE(S(caption));
      QLabel* label = nullptr;
      // The filter's label, not the details' field of the same name: the highest on the page.
      for (QLabel* l : page->findChildren<QLabel*>())
        if (l->text() == caption && l->isVisible() &&
            (!label || l->mapTo(page, QPoint(0, 0)).y() < label->mapTo(page, QPoint(0, 0)).y()))
          label = l;
      ASSERT_TRUE(label);
      // The box right after the label in its row.
      QWidget* box = nullptr;
      // Where its text ends: a label wider than its text shows the text at its left.
      const int end =
          label->alignment() & Qt::AlignRight
              ? label->contentsRect().right()
              : label->contentsRect().left() + label->fontMetrics().horizontalAdvance(label->text());
      const QPoint right = label->mapTo(page, QPoint(end, label->height() / 2));
      for (QComboBox* c : page->findChildren<QComboBox*>()) {
        const QPoint at = c->mapTo(page, QPoint(0, c->height() / 2));
        if (c->isVisible() && at.x() >= right.x() && qAbs(at.y() - right.y()) < c->height() &&
            (!box || at.x() < box->mapTo(page, QPoint(0, 0)).x()))
          box = c;
      }
      ASSERT_TRUE(box);
      const int gap = box->mapTo(page, QPoint(0, 0)).x() - right.x();
      EXPECT_LE(gap, 16) << "the label stands " << gap << " px before its box";
    }
  }
}

// Enter in a page's keyword box searches as its "查询" does: a word that names nothing empties the
// list or says so.
TEST_F(CheckListDetailsTest, EnterInAKeywordBoxSearches) {
  struct TPage {
    const char* name;
    std::function<QWidget*()> open;
    std::function<QLineEdit*()> box;
    std::function<QTreeWidget*()> list;
  };
  const std::vector<TPage> pages = {
      {"用户管理 教师姓名", [] { return frmUserManager = new TfrmUserManager; },
       [] { return frmUserManager->edtSearch; }, [] { return frmUserManager->lvUser; }},
      {"待审备课包 关键字", ToBeReviewed, [] { return frmPreAudit->edtKey; },
       [] { return frmPreAudit->lvPacks; }},
      {"已审备课包 关键字", Reviewed, [] { return frmPreAuditPackge->edtKey; },
       [] { return frmPreAuditPackge->lvPacks; }},
  };
  ASSERT_TRUE(AddPackages(2, 2, 112));
  QStringList boxes;
  SetMsgBoxHook([&](const TMsgBoxCall& call) {
    boxes << call.Text;
    return DefaultMsgBoxAnswer(call);
  });
  TX11Input input;
  ASSERT_TRUE(input.ThroughServer());
  for (const TPage& p : pages) {
    SCOPED_TRACE(p.name);
    boxes.clear();
    const std::unique_ptr<QMainWindow> main = DockedAs("school01", p.open);
    ASSERT_TRUE(main);
    QTreeWidget* list = p.list();
    ASSERT_TRUE(Until([&] { return list->topLevelItemCount() > 0 && list->isVisible(); }));
    QLineEdit* box = p.box();
    input.Click(box, box->rect().center());
    ASSERT_TRUE(Until([&] { return QApplication::focusWidget() == box; }));
    input.Type(box, QStringLiteral("xyz"));
    ASSERT_TRUE(Until([&] { return box->text() == QStringLiteral("xyz"); }));
    input.Key(box, Qt::Key_Return);
    EXPECT_TRUE(Until([&] { return list->topLevelItemCount() == 0 || !boxes.isEmpty(); }, 5000))
        << list->topLevelItemCount() << " rows";
  }
  SetMsgBoxHook({});
}

TEST(CheckListDetailsOnX11, UnderOpenboxABoxClickShowsItsRow) {
  x11wm::RunUnderWindowManager(QStringLiteral("CheckListDetailsTest.*"), QStringLiteral("4 tests"));
}

}  // namespace
