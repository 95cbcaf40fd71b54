// The package page's rules without windows: score pictures and strip levels, the share and
// delete buttons, the share record, the sort group, keyword refusals, the favourites tree from
// a flat folder list, and the escaped name cells.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CommonIntf.h"
#include "UBaseData.h"
#include "UnitPrePacksQuery.h"
#include "uAnsiLimit.h"
#include "uShowText.h"

namespace {

// The picture number is twice the score with the fraction dropped, not rounded: 2.5 gives 5, and
// 4.9 gives 9.8 and so 9. Scores outside 0 to 5 are held at 0 or 10, and NaN gives 0, so the
// result is a usable picture index for these inputs too.
TEST(PacksModelTest, ScorePictureFollowsHalfStars) {
  const struct {
    double score;
    int picture;
  } cases[] = {{0, 0},   {0.5, 1}, {1, 2},  {2.5, 5}, {3, 6},
               {4.9, 9}, {5, 10},  {6, 10}, {-1, 0},  {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : cases) EXPECT_EQ(ScorePictureIndex(c.score), c.picture) << c.score;
}

// The expected levels fit strips 24 pixels wide whose right edge belongs to the lower level: 24 is
// still level 1 and 25 is already 2, 96 is 4 and 97 is 5. Beyond the fifth strip the level stays
// 5. Level 0 exists only as a number, since it shares its label with level 1.
TEST(PacksModelTest, StripLevelAndLabel) {
  const struct {
    int x;
    int level;
    const char* label;
  } cases[] = {{0, 0, "很差"},  {1, 1, "很差"},  {24, 1, "很差"}, {25, 2, "一般"},
               {72, 3, "很好"}, {96, 4, "推荐"}, {97, 5, "力荐"}, {120, 5, "力荐"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ScoreLevelAt(c.x), c.level) << c.x;
    EXPECT_EQ(ScoreLevelText(ScoreLevelAt(c.x)).toStdString(), c.label) << c.x;
  }
}

// Both texts count. "区县共享待审" gives a withdraw button while the scope is "未共享", but no button at
// all once the scope is "区县共享". Deleting needs an unshared package that is not waiting, so a
// failed review allows it again.
TEST(PacksModelTest, ShareAndDeleteButtonsByScopeAndState) {
  const struct {
    const char* scope;
    const char* state;
    bool share;
    const char* caption;
    bool del;
  } cases[] = {
      {"未共享", "校共享待审", true, "撤销共享请求", false},
      {"未共享", "区县共享待审", true, "撤销共享请求", false},
      {"未共享", "市共享待审", true, "撤销共享请求", false},
      {"未共享", "未提交", true, "共享", true},
      {"未共享", "校共享未通过", true, "共享", true},
      {"校共享", "校共享通过", false, "", false},
      {"区县共享", "区县共享待审", false, "", false},
  };
  for (const auto& c : cases) {
    const TShareButtons b = ShareButtonsFor(QString::fromUtf8(c.scope), QString::fromUtf8(c.state));
    EXPECT_EQ(b.ShareVisible, c.share) << c.scope << c.state;
    EXPECT_EQ(b.ShareCaption.toStdString(), c.caption) << c.scope << c.state;
    EXPECT_EQ(b.DeleteVisible, c.del) << c.scope << c.state;
  }
}

class PacksRecordTest : public ::testing::Test {
 protected:
  // The functions under test turn names into IDs and read the user from these globals, so the IDs
  // expected below (2, 7, 101, 111) come from here. Nothing restores the globals afterwards;
  // assigning a fresh TUserInfo drops whatever an earlier test left in it.
  void SetUp() override {
    BuildFixedLists();
    rCatalog maths, seventh;
    maths.entry_id = 2;
    maths.entry_name = QStringLiteral("数学");
    seventh.entry_id = 7;
    seventh.entry_name = QStringLiteral("七年级");
    SubjectList = {maths};
    GradeList = {seventh};
    CurUserInfo = TUserInfo();
    CurUserInfo.ID = 101;
    CurUserInfo.RealName = QStringLiteral("李老师");
    CurUserInfo.Department.ID = 111;
  }
};

// The starting scope fixes the verify kind and state of a first request: scope 3 gives 2 and 2,
// and each step up adds 5 to the kind and 4 to the state, so scope 5 gives 12 and 10. Scopes 2 and
// 0 start no review and leave both at 0.
TEST_F(PacksRecordTest, ShareRecordByStartingScope) {
  const struct {
    int start;
    int scope, kind, state;
  } cases[] = {{3, 3, 2, 2}, {4, 4, 7, 6}, {5, 5, 12, 10}, {2, 2, 0, 0}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    const rSharedNew r = BuildShareRecord(false, 3018, QStringLiteral("数学"), QStringLiteral("七年级"),
                                          SharedScopeNameByID(c.start), QStringLiteral("  请审核  "));
    EXPECT_EQ(r.SharedScope, c.scope) << c.start;
    EXPECT_EQ(r.VerifyKind, c.kind) << c.start;
    EXPECT_EQ(r.VerifyState, c.state) << c.start;
    EXPECT_EQ(r.PackageIDList, lID{3018});
    EXPECT_EQ(r.SubjectIDList, lID{2});
    EXPECT_EQ(r.GradeIDList, lID{7});
    EXPECT_EQ(r.SubmitUser, 101);
    EXPECT_EQ(r.SubmitUserName, QStringLiteral("李老师"));
    EXPECT_EQ(r.SubmitDesc, QStringLiteral("请审核"));
    EXPECT_EQ(r.DeptID, 111);
    EXPECT_EQ(r.CurrencyID, 0);
  }
  // A withdrawal is marked by its kind, 3. The subject, grade and department stay empty although
  // names are passed in and the user has a department.
  const rSharedNew w = BuildShareRecord(true, 3002, QStringLiteral("数学"), QStringLiteral("七年级"),
                                        QStringLiteral("撤销共享请求"), QString());
  EXPECT_EQ(w.VerifyKind, 3);
  EXPECT_EQ(w.VerifyState, 0);
  EXPECT_EQ(w.SharedScope, 0);
  EXPECT_EQ(w.DeptID, 0);
  EXPECT_TRUE(w.SubjectIDList.isEmpty());
  EXPECT_TRUE(w.GradeIDList.isEmpty());
}

// "全部" does not map to one value everywhere: it becomes -1 for the grade but 0 for the lesson
// type. Spaces around the pack type and the keyword are ignored.
TEST_F(PacksRecordTest, QueryFromComboTexts) {
  TPacksFilter f;
  f.SelectType = QStringLiteral("系统共享");
  f.PackType = QStringLiteral(" 单元 ");
  f.Subject = QStringLiteral("数学");
  f.Grade = QStringLiteral("全部");
  f.LessonType = QStringLiteral("全部");
  f.Range = QStringLiteral("区县共享");
  f.Keyword = QStringLiteral("  有理数 ");
  f.ChapterID = 3101;
  f.ChapterText = QStringLiteral("  ");
  const rPacksListParam q = BuildPacksQuery(f);
  EXPECT_EQ(q.SelectType, 4);
  EXPECT_EQ(q.teacherID, 101);
  EXPECT_EQ(q.PackType, 1);
  EXPECT_EQ(q.Subject, 2);
  EXPECT_EQ(q.Grade, -1);
  EXPECT_EQ(q.ClassTypes, 0);
  EXPECT_EQ(q.Range, 4);
  EXPECT_EQ(q.Key, QStringLiteral("有理数"));
  EXPECT_EQ(q.Chapters, -1);  // a blank chapter text is no chapter
  EXPECT_EQ(q.FavoritesID, -1);
  EXPECT_EQ(q.PageSize, 20);
  // The builder leaves the page index at 0; the requests the page sends count from 1.
  EXPECT_EQ(q.PageIndex, 0);
  EXPECT_EQ(q.DeptID, 111);
  // Only the text has changed, so this shows that the stored ChapterID counts as soon as the text
  // is not blank.
  f.ChapterText = QStringLiteral("1.1 正数和负数");
  EXPECT_EQ(BuildPacksQuery(f).Chapters, 3101);
}

TEST_F(PacksRecordTest, RangeItemsLeaveOutUnsharedForCollectedAndShared) {
  const QStringList all = PackRangeItems(QStringLiteral("我负责的"));
  EXPECT_EQ(all, (QStringList{"全部", "未共享", "校共享", "区县共享", "市共享"}));
  EXPECT_EQ(PackRangeItems(QStringLiteral("我参与的")), all);
  for (const char* scope : {"我收藏的", "系统共享"})
    EXPECT_EQ(PackRangeItems(QString::fromUtf8(scope)),
              (QStringList{"全部", "校共享", "区县共享", "市共享"}));
}

TEST(PacksModelTest, SortClicksFlipTheArrowOfTheLastButton) {
  TPacksSort sort;
  // One query is reused for the whole test, so WriteInto must also write 0 into the members of
  // buttons no longer pressed. Otherwise Score would still be 2 after the click on Pageviews.
  rPacksListParam q;
  sort.WriteInto(q);
  EXPECT_EQ(q.Pageviews + q.Collections + q.Comments + q.Score, 0);
  sort.Click(TPacksSort::Score);
  sort.WriteInto(q);
  EXPECT_EQ(q.Score, 1);
  sort.Click(TPacksSort::Score);
  sort.WriteInto(q);
  EXPECT_EQ(q.Score, 2);
  sort.Click(TPacksSort::Pageviews);
  sort.WriteInto(q);
  EXPECT_EQ(q.Pageviews, 1);
  EXPECT_EQ(q.Score, 0);
  EXPECT_EQ(q.Collections, 0);
  // Coming back to 评分 starts again from its first direction.
  sort.Click(TPacksSort::Score);
  sort.WriteInto(q);
  EXPECT_EQ(q.Score, 1);
  EXPECT_EQ(q.Pageviews, 0);
  sort.Reset();
  sort.WriteInto(q);
  EXPECT_EQ(q.Score, 0);
}

// One refused character anywhere is enough, including a Chinese quotation mark. Spaces and digits
// pass, and so does an empty keyword, which means a search without one.
TEST(PacksModelTest, KeywordRefusals) {
  for (const char* k : {"50%", "a_b", "O'Neil", "a/b", "c:d", "“引号"})
    EXPECT_TRUE(PacksKeywordRefused(QString::fromUtf8(k))) << k;
  for (const char* k : {"有理数", "7年级 数学", ""})
    EXPECT_FALSE(PacksKeywordRefused(QString::fromUtf8(k))) << k;
}

TEST(PacksModelTest, ByteLimitsOfTheTextBoxes) {
  const QString thirty = QString(30, QChar(0x6570));                        // 数
  EXPECT_EQ(AnsiCutToBytes(thirty, 50).size(), 25);                         // share description
  EXPECT_EQ(AnsiCutToBytes(QString(300, QChar(0x6570)), 500).size(), 250);  // comment
  // A Chinese character takes two bytes, so an odd limit leaves one unused: 127 characters fill
  // 254 of the 255 bytes.
  EXPECT_EQ(AnsiCutToBytes(QString(200, QChar(0x6570)), 255).size(), 127);  // keyword
  // The letter takes one byte and 24 characters take 48, which makes 49; one more would need 51.
  EXPECT_EQ(AnsiCutToBytes(QStringLiteral("a") + thirty, 50).size(), 25);   // no half character
}

rFavorites F(qint64 id, qint64 pid, const char* name) {
  rFavorites f;
  f.FavoriteID = id;
  f.PID = pid;
  f.FavoriteName = QString::fromUtf8(name);
  return f;
}

// Writes one dash per level before the name, so a single list comparison checks both order and
// depth.
QStringList Shown(const QList<TFolderNode>& nodes) {
  QStringList out;
  for (const TFolderNode& n : nodes) out << QString(n.Depth, QLatin1Char('-')) + n.Folder.FavoriteName;
  return out;
}

TEST(PacksModelTest, FavoriteTreeInListOrder) {
  // Starts at -1 so that the 0 expected below proves the builder sets the count itself.
  int warnings = -1;
  const lFavorites list = {F(1, 0, "根"), F(2, 1, "A"), F(3, 2, "A1"), F(4, 1, "B"), F(5, 0, "根2")};
  EXPECT_EQ(Shown(BuildFavoriteTree(list, &warnings)), (QStringList{"根", "-A", "--A1", "-B", "根2"}));
  EXPECT_EQ(warnings, 0);
}

TEST(PacksModelTest, SelfParentEndsEachScanThatReachesIt) {
  int warnings = 0;
  // Folder 3 names itself as parent: every level scan stops there, so 4 and 5 never show.
  const lFavorites list = {F(1, 0, "根"), F(2, 1, "A"), F(3, 3, "坏"), F(4, 1, "B"), F(5, 0, "根2")};
  EXPECT_EQ(Shown(BuildFavoriteTree(list, &warnings)), (QStringList{"根", "-A"}));
  // The top scan, the scan below 根 and the one below A.
  EXPECT_EQ(warnings, 3);
  // Two folders naming each other never hang.
  const lFavorites loop = {F(1, 0, "根"), F(2, 3, "X"), F(3, 2, "Y")};
  // Neither folder can be reached from a top folder, whose parent is 0, so the walk never enters
  // the loop.
  EXPECT_EQ(Shown(BuildFavoriteTree(loop, &warnings)), (QStringList{"根"}));
}

TEST(PacksModelTest, NameCellsShowMarkupAsTyped) {
  const QString cell = FavoriteNameCell(QStringLiteral("<img src=\"http://x/a.png\"> & \"课\""), true);
  EXPECT_FALSE(cell.contains(QStringLiteral("<img")));
  EXPECT_TRUE(
      cell.contains(QStringLiteral("&lt;img src=&quot;http://x/a.png&quot;&gt; &amp; &quot;课&quot;")));
  // The flag changes only the space before the closing bracket of the FONT tag, which is easy to
  // lose in an edit.
  EXPECT_TRUE(cell.startsWith(QStringLiteral("<br><FONT face=\"微软雅黑\" size=\"10\" color=\"#000000\" >")));
  EXPECT_TRUE(FavoriteNameCell(QStringLiteral("x"), false)
                  .startsWith(QStringLiteral("<br><FONT face=\"微软雅黑\" size=\"10\" color=\"#000000\">")));
}

TEST(PacksModelTest, CaptionsShowNamesAsTyped) {
  // Qt takes a single "&" in a caption as the mark of a shortcut key, so it is doubled to be
  // shown.
  EXPECT_EQ(PlainCaption(QStringLiteral("语文&数学")), QStringLiteral("语文&&数学"));
}

TEST(PacksModelTest, FolderNamesOfAPackage) {
  lFavoritesList list = {{3012, 1, QStringLiteral("我的收藏")},
                         {3009, 2, QStringLiteral("精品课")},
                         {3012, 2, QStringLiteral("精品课")}};
  EXPECT_EQ(FavoriteNamesOf(list, 3012), QStringLiteral("我的收藏,精品课"));
  // 1 occurs in the list only as a folder's number, so this also shows that the match is on the
  // package.
  EXPECT_EQ(FavoriteNamesOf(list, 1), QString());
}

}  // namespace
