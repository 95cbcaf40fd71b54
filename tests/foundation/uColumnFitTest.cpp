// Fitted columns: the room they do not need goes to the stretch column, and a list scrolls
// sideways exactly as far as its columns reach past its edge, hidden columns counting for nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

#include "uColumnFit.h"

namespace {

TEST(FittedColumns, ScrollOnlyAsFarAsTheColumnsReach) {
  const struct {
    const char* name;
    int hidden;     // a hidden column (-1: none), hidden before the columns are fitted
    int listWidth;  // the list's width
    bool longRow;   // a row wider than the list
  } cases[] = {
      {"hidden last column", 5, 800, false},
      {"hidden middle column", 2, 800, false},
      {"no hidden column", -1, 800, false},
      {"hidden last column, columns wider than the list", 5, 300, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTreeWidget list;
    list.setRootIsDecorated(false);
    list.setHeaderLabels({QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("年级学科"),
                          QStringLiteral("所在学校"), QStringLiteral("状态"), QString()});
    if (c.hidden >= 0) list.setColumnHidden(c.hidden, true);
    auto* row = new QTreeWidgetItem(&list);
    row->setText(1, QStringLiteral("李老师"));
    row->setText(3,
                 c.longRow ? QStringLiteral("青山区实验中学").repeated(8) : QStringLiteral("青山区实验中学"));
    row->setText(4, QStringLiteral("同意"));
    FitColumns(&list, 3);
    list.resize(c.listWidth, 300);
    list.show();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    QHeaderView* h = list.header();
    int sum = 0;
    for (int col = 0; col < h->count(); ++col)
      if (!h->isSectionHidden(col)) sum += h->sectionSize(col);
    const int width = list.viewport()->width();
    EXPECT_EQ(h->length(), sum);
    if (c.longRow) {
      EXPECT_GT(sum, width);
      EXPECT_EQ(list.horizontalScrollBar()->maximum(), sum - width);
    } else {
      // The school takes the spare room: the columns end at the list's edge, with nothing to scroll.
      EXPECT_EQ(sum, width);
      EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0);
    }
  }
}

}  // namespace
