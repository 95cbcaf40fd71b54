// Rows become nodes: parents before children in query order, levels and pictures, and rows that
// no top node reaches (a loop, a node its own parent) neither hang nor show twice.
#include <gtest/gtest.h>

#include "UnitDBTree.h"

namespace {

// Flattens the forest depth first, with one dot per level before the text, so a single list checks
// order, nesting and Level together. Roots and Children hold indexes into nodes, not row keys. The
// walk keeps no record of visited nodes, so a child list that led back to its parent would recurse
// without end.
QStringList Shape(const QList<TTreeNode>& nodes, const QList<int>& roots) {
  QStringList out;
  // A std::function, because the lambda has to call itself by name.
  std::function<void(int)> walk = [&](int i) {
    out << QString(nodes[i].Level, QLatin1Char('.')) + nodes[i].Text;
    for (int c : nodes[i].Children) walk(c);
  };
  for (int r : roots) walk(r);
  return out;
}

TEST(DBTreeTest, RowsBecomeNodesUnderTheirParentsInQueryOrder) {
  struct Case {
    const char* name;
    QList<TTreeRow> rows;
    QStringList shape;
  };
  // Each row is key, parent key, text. In the first case "b1x" names 5, 5 names 2 and 2 names 0,
  // which is no row, so it comes out at level 2 as "..b1x".
  const Case cases[] = {
      {"children listed before their parent",
       {{5, 2, "b1"}, {2, 0, "b"}, {1, 0, "a"}, {6, 2, "b2"}, {7, 5, "b1x"}},
       {"b", ".b1", "..b1x", ".b2", "a"}},
      {"a parent that is no row makes a top node",
       {{3, 99, "orphan"}, {4, 3, "child"}},
       {"orphan", ".child"}},
      {"a loop is never reached", {{1, 0, "top"}, {2, 3, "x"}, {3, 2, "y"}}, {"top"}},
      {"a node that is its own parent is a top node", {{8, 8, "self"}}, {"self"}},
      {"a repeated key shows once", {{1, 0, "first"}, {1, 0, "again"}}, {"first"}},
      {"the book root of the chapter tree",
       {{0, -1, "book"}, {10, 0, "ch1"}, {11, 10, "s1"}},
       {"book", ".ch1", "..s1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QList<int> roots;
    const QList<TTreeNode> nodes = BuildTreeNodes(c.rows, roots);
    EXPECT_EQ(Shape(nodes, roots), c.shape);
  }
}

TEST(DBTreeTest, PicturesFollowTheLevelUpToThree) {
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {9, 3}};
  for (const auto& [level, picture] : cases) EXPECT_EQ(TreeNodePicture(level), picture) << level;

  TDBTreeView view;
  // One chain five deep: key 5 lands at level 4, where the picture is capped at 3, and key 3 at
  // level 2 has picture 2.
  view.LoadRows({{1, 0, "l0"}, {2, 1, "l1"}, {3, 2, "l2"}, {4, 3, "l3"}, {5, 4, "l4"}});
  EXPECT_EQ(view.NodeCount(), 5);
  ASSERT_TRUE(view.Locate(5));
  QTreeWidgetItem* deep = view.Selected();
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(TDBTreeView::KeyOf(deep), 5);
  EXPECT_EQ(TDBTreeView::LevelOf(deep), 4);
  EXPECT_EQ(deep->data(0, TDBTreeView::PictureRole).toInt(), 3);
  EXPECT_EQ(view.ItemByKey(3)->data(0, TDBTreeView::PictureRole).toInt(), 2);
  EXPECT_TRUE(view.ItemByKey(1)->isExpanded());  // opened to show the located node
  EXPECT_FALSE(view.Locate(42));
}

}  // namespace
