// The tree builders: order of siblings, pictures by kind, damaged parent links (a record that is
// its own parent, loops of several records, repeated IDs) and the two pickers' root rules.
#include <gtest/gtest.h>

#include "CommonIntf.h"
#include "UnitPreTrees.h"

namespace {

// Feeds small hand-made record lists to the three tree builders and compares the result with an
// expected string. For content trees Shape writes each placement with its parent's ID. The
// department and chapter tests write ID and depth instead. Each test also checks the loop count,
// because records caught in a loop drop out of the placements and would otherwise vanish without a
// trace. Node makes one record; an empty name becomes "n" plus the ID, so record 4 is called "n4".
rTask Node(qint64 id, qint64 parent, int kind, int seq = 1, const QString& name = QString()) {
  rTask t;
  t.ID = id;
  t.ParentID = parent;
  t.ResourceKind = kind;
  t.LevelSeq = seq;
  t.PreparingName = name.isEmpty() ? QStringLiteral("n%1").arg(id) : name;
  return t;
}

// "id(parent id)" per placement in pre-order, and the loop count.
std::string Shape(const lTask& flat, int* loops = nullptr) {
  TTreePlaces places;
  int l = 0;
  BuildContentTree(flat, places, l);
  if (loops) *loops = l;
  std::string out;
  for (const TTreePlace& p : places) {
    if (!out.empty()) out += ' ';
    // p.record is an index into flat, but p.parent is an index into places, so the parent's ID
    // takes two lookups. A root has a negative parent and prints "-".
    out += std::to_string(flat[p.record].ID) + "(" +
           (p.parent < 0 ? std::string("-") : std::to_string(flat[places[p.parent].record].ID)) + ")";
  }
  return out;
}

TEST(ContentTree, ListOrderAndLoops) {
  rTaskInfo info;
  info.TaskList = {Node(1, 0, 1)};
  // LevelSeq asks for the folder first; the list order keeps resource, folder, link.
  info.ResourceList = {Node(4, 1, 40, 3, "a.pdf"), Node(5, 2, 10, 1)};
  info.PreparingList = {Node(2, 1, 2, 1)};
  info.ReferencesList = {Node(3, 1, 50, 2)};
  const lTask flat = ContentFlatList(info);
  ASSERT_EQ(flat.size(), 5);
  EXPECT_EQ(flat[1].ID, 4);
  EXPECT_EQ(flat[3].ID, 2);
  // -1 can't be a real count, so the 0 checked below must have been stored by Shape.
  int loops = -1;
  EXPECT_EQ(Shape(flat, &loops), "1(-) 4(1) 2(1) 5(2) 3(1)");
  EXPECT_EQ(loops, 0);

  struct Case {
    const char* what;
    lTask flat;
    std::string shape;
    int loops;
  } const cases[] = {
      {"a record that is its own parent", {Node(1, 0, 1), Node(2, 2, 2), Node(3, 1, 40)}, "1(-) 3(1)", 1},
      {"its own parent among children", {Node(1, 0, 1), Node(1, 1, 2), Node(3, 1, 40)}, "1(-) 3(1)", 1},
      {"two records in a loop", {Node(1, 0, 1), Node(2, 3, 2), Node(3, 2, 2), Node(4, 1, 50)}, "1(-) 4(1)", 1},
      {"a loop of three and a self loop",
       {Node(1, 0, 1), Node(5, 6, 2), Node(6, 7, 2), Node(7, 5, 2), Node(8, 8, 2), Node(9, 1, 2)},
       "1(-) 9(1)",
       2},
      {"repeated IDs are placed once", {Node(1, 0, 1), Node(2, 1, 2), Node(2, 1, 2), Node(3, 2, 40)},
       "1(-) 2(1) 3(2) 2(1)", 0},
      {"a child pointing at a missing parent is left out", {Node(1, 0, 1), Node(2, 77, 2)}, "1(-)", 0},
      {"an empty task", {}, "", 0},
  };
  // Loops are counted, not the records in them: 2 and 3 pointing at each other give 1, while the
  // ring 5, 6, 7 plus the self loop of 8 gives 2. A missing parent (77) drops the record but
  // counts as no loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int l = -1;
    EXPECT_EQ(Shape(c.flat, &l), c.shape);
    EXPECT_EQ(l, c.loops);
  }
}

TEST(ContentTree, PicturesByKind) {
  struct Case {
    int kind;
    const char* name;
    int image;
  } const cases[] = {{1, "任务", 14}, {2, "文件夹", 0}, {10, "教案", 17}, {30, "x", 18}, {50, "链接", 15}, {99, "x", -1}};
  for (const Case& c : cases) EXPECT_EQ(ContentImageIndex(c.kind, QString::fromUtf8(c.name)), c.image) << c.kind;
  EXPECT_EQ(ContentImageIndex(40, QStringLiteral("a.pdf")), GetFileCategory(QStringLiteral("a.pdf")));
  EXPECT_NE(ContentImageIndex(40, QStringLiteral("a.pdf")), ContentImageIndex(40, QStringLiteral("a.mp4")));
}

TEST(ContentTree, DeepChainNeedsNoRecursion) {
  lTask flat{Node(1, 0, 1)};
  // Each record hangs under the one before it, so with the root at depth 0 the last of 20000
  // records sits at depth 19999.
  for (qint64 id = 2; id <= 20000; ++id) flat << Node(id, id - 1, 2);
  TTreePlaces places;
  int loops = 0;
  BuildContentTree(flat, places, loops);
  ASSERT_EQ(places.size(), flat.size());
  EXPECT_EQ(places.last().depth, 19999);
  EXPECT_EQ(loops, 0);
}

TEST(DeptTree, RootsByMinusOneElseOwnOrganisation) {
  const auto shape = [](const lDept& depts, qint64 own, int* loops) {
    TTreePlaces places;
    BuildDeptTree(depts, own, places, *loops);
    std::string out;
    for (const TTreePlace& p : places) out += std::to_string(depts[p.record].DeptID) + ":" + std::to_string(p.depth) + " ";
    return out;
  };
  int loops = 0;
  // Department 1 has parent -1 and becomes the root, so the own organisation 111 appears at its
  // normal depth of 2.
  const lDept withTop = {{11, 1, "区"}, {1, -1, "市"}, {111, 11, "校"}, {12, 1, "区2"}};
  EXPECT_EQ(shape(withTop, 111, &loops), "1:0 11:1 111:2 12:1 ");
  // No record has parent -1 here, so the own organisation 111 becomes the root. Its parent 11 is
  // left out and only 112 follows below it.
  const lDept noTop = {{11, 1, "区"}, {111, 11, "校"}, {112, 111, "分校"}};
  EXPECT_EQ(shape(noTop, 111, &loops), "111:0 112:1 ");
  // 5 and 6 form one loop and 7 is its own parent, which makes 2; only 111 is placed.
  const lDept looping = {{111, 0, "校"}, {5, 6, "a"}, {6, 5, "b"}, {7, 7, "c"}};
  EXPECT_EQ(shape(looping, 111, &loops), "111:0 ");
  EXPECT_EQ(loops, 2);
}

TEST(ChapterTree, OneTextbookAndItsLoopsOnly) {
  const lChapter chapters = {{10, 1, "第一章", 0, 1, 0},  {11, 1, "1.1", 10, 1, 0}, {12, 1, "1.1.1", 11, 1, 0},
                             {20, 2, "别的书", 0, 1, 0},   {30, 2, "环a", 31, 1, 0}, {31, 2, "环b", 30, 1, 0},
                             {13, 1, "自己", 13, 1, 0},    {14, 1, "第二章", 0, 2, 0}};
  TTreePlaces places;
  int loops = 0;
  BuildChapterTree(chapters, 1, places, loops);
  std::string out;
  for (const TTreePlace& p : places) out += std::to_string(chapters[p.record].ID) + ":" + std::to_string(p.depth) + " ";
  EXPECT_EQ(out, "10:0 11:1 12:2 14:0 ");
  EXPECT_EQ(loops, 1);  // the self loop of book 1; book 2's loop is not this book's
}

}  // namespace
