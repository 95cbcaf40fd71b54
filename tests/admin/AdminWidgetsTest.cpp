// The shared pieces of the review and user pages: check marks by click, the "all" box, byte-limited
// boxes, and the page box.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "UnitAdminWidgets.h"
#include "UnitAuditRules.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"

namespace {

// Drives the shared page widgets with mouse clicks and text changes and checks what the user would
// see. The fixture shows a two-column list of checkable rows and ties it to an "all" box through
// TCheckList; its helpers give viewport points on a row's text or check box. The other tests put
// byte limits on text boxes, and give a page bar replies and typed numbers while recording its
// Load calls.
struct TCheckFixture {
  QWidget page;
  QTreeWidget* list = new QTreeWidget(&page);
  QCheckBox* all = new QCheckBox(&page);
  TCheckFixture(int rows) {
    list->setColumnCount(2);
    for (int i = 0; i < rows; ++i) {
      auto* item = new QTreeWidgetItem(list, {QString(), QStringLiteral("第%1行的文字").arg(i)});
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(0, Qt::Unchecked);
    }
    new TCheckList(list, all);
    page.resize(400, 300);
    list->resize(400, 300);
    page.show();
  }
  // The centre of the row plus 120 pixels lies to the right of the check box in column 0, so the
  // click hits the row and not the mark.
  QPoint Text(int row) { return list->visualItemRect(list->topLevelItem(row)).center() + QPoint(120, 0); }
  // Asks the style where it draws the check box instead of assuming pixels. HasCheckIndicator is
  // needed because the style lays out a box only for items that say they have one.
  QPoint Box(int row) {
    QStyleOptionViewItem opt;
    opt.initFrom(list);
    opt.rect = list->visualRect(list->model()->index(row, 0));
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list).center();
  }
  Qt::CheckState State(int row) { return list->topLevelItem(row)->checkState(0); }
};

TEST(AdminWidgetsTest, OneClickOnTextOrBoxTogglesOnce) {
  TCheckFixture f(3);
  QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.Text(1));
  EXPECT_EQ(f.State(1), Qt::Checked);
  EXPECT_EQ(f.list->currentItem(), f.list->topLevelItem(1));
  EXPECT_TRUE(f.list->topLevelItem(1)->isSelected());
  QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.Text(1));
  EXPECT_EQ(f.State(1), Qt::Unchecked);
  EXPECT_FALSE(f.list->topLevelItem(1)->isSelected());
  // Qt itself toggles a checkable item when its box is clicked. A second toggle from handling the
  // row click would bring the mark back to unchecked.
  QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.Box(2));
  EXPECT_EQ(f.State(2), Qt::Checked);
  EXPECT_TRUE(f.list->topLevelItem(2)->isSelected());
  QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.Box(2));
  EXPECT_EQ(f.State(2), Qt::Unchecked);
}

TEST(AdminWidgetsTest, AllBoxChecksEveryRowAndFollowsThem) {
  TCheckFixture f(2);
  f.all->click();
  EXPECT_EQ(f.State(0), Qt::Checked);
  EXPECT_EQ(f.State(1), Qt::Checked);
  // One unchecked row is enough to clear the "all" box, and checking that row again sets it
  // without a click on the box.
  QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.Text(0));
  EXPECT_EQ(f.State(0), Qt::Unchecked);
  EXPECT_FALSE(f.all->isChecked());
  QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.Text(0));
  EXPECT_TRUE(f.all->isChecked());
  // On an empty list the box does nothing and stays unchecked.
  TCheckFixture empty(0);
  empty.all->click();
  EXPECT_FALSE(empty.all->isChecked());
}

TEST(AdminWidgetsTest, BoxesAreCutToTheirBytesWithoutSplittingACharacter) {
  // A Chinese character counts 2 bytes here, so 50 bytes hold 25. After the letter a, 24 of them
  // reach 1 + 48 = 49 and one more would reach 51, so the text ends at 49 bytes.
  const struct {
    const char* what;
    QString pasted;
    int max;
    QString kept;
  } cases[] = {
      {"60 ASCII to 50", QString(60, QLatin1Char('a')), 50, QString(50, QLatin1Char('a'))},
      {"a double-byte character that would be split is dropped",
       QStringLiteral("a") + QString(30, QChar(0x4E2D)), 50,
       QStringLiteral("a") + QString(24, QChar(0x4E2D))},
      {"30 Chinese characters to 25", QString(30, QChar(0x4E2D)), 50, QString(25, QChar(0x4E2D))},
      {"short text stays", QStringLiteral("好的"), 50, QStringLiteral("好的")},
  };
  for (const auto& c : cases) {
    QPlainTextEdit memo;
    LimitAnsiBytes(&memo, c.max);
    memo.setPlainText(c.pasted);
    EXPECT_EQ(memo.toPlainText(), c.kept) << c.what;
    if (c.kept != c.pasted) {
      EXPECT_EQ(memo.textCursor().position(), c.kept.size()) << c.what;
    }
    QLineEdit box;
    LimitAnsiBytes(&box, c.max);
    box.insert(c.pasted);
    EXPECT_EQ(box.text(), c.kept) << c.what;
    if (c.kept != c.pasted) {
      EXPECT_EQ(box.cursorPosition(), c.kept.size()) << c.what;
    }
  }
}

TEST(AdminWidgetsTest, PageBoxIsClampedAndEmptyRepliesCountOnePage) {
  TPageBar bar;
  QList<int> loads;
  bar.Load = [&](int page) { loads << page; };
  bar.SetReply(2, 3);
  EXPECT_EQ(bar.lblPageCount->text(), QStringLiteral("共3页，第"));
  // Numbers are pulled into 1 to 3. Text that is no number, or is too large to convert, brings
  // back 2, the page set by both the reply and the row before.
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"9", "3"}, {"0", "1"}, {"-4", "1"}, {"2", "2"}, {"abc", "2"}, {"99999999999999999999", "2"}};
  for (const auto& c : cases) {
    bar.edtPageIndex->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(bar.edtPageIndex->text(), QString::fromLatin1(c.shown)) << c.typed;
  }
  bar.SetReply(1, 0);
  EXPECT_EQ(bar.lblPageCount->text(), QStringLiteral("共1页，第"));
  bar.btnEndPage->click();
  // Setting the text loads nothing; the single load comes from the end button, whose last page is
  // 1 after a reply of 0 pages.
  EXPECT_EQ(loads, QList<int>{1});
}

}  // namespace
