// The rules of the personal space, the library and the cite host without a window: what may be
// previewed, the detail texts, score pictures, menu enabling, path steps, catalogue filters, paging,
// sort requests and the host's first geometry.
#include <gtest/gtest.h>

#include "UnitSpaceLogic.h"

namespace {

using namespace space;

// Gives UTF-8 bytes, so an expected text can be a plain narrow literal and a failed comparison
// prints both sides as strings.
std::string S(const QString& s) {
  return s.toStdString();
}

// Fills only the Dir half of the entry; Res keeps its defaults. The default time is the one the
// folder detail tests expect to read back.
TSpaceEntry Folder(const QString& name, const QString& time = QStringLiteral("2026-09-01 08:00:00")) {
  TSpaceEntry e;
  e.IsFolder = true;
  e.Dir.DirID = 7;
  e.Dir.DirName = name;
  e.Dir.CreateTime = time;
  return e;
}

// Builds the resource side, leaving IsFolder at its default. The size of 120 comes back as "120KB"
// in the details, so ResourceSize counts kilobytes.
TSpaceEntry Resource(const QString& title, int share = 0, ResourceStatus status = Normal) {
  TSpaceEntry e;
  e.Res.ID = 3001;
  e.Res.Title = title;
  e.Res.ResourceSize = 120;
  e.Res.LastUpdateTime = QStringLiteral("2026-09-02 10:00:00");
  // The cast is unchecked, so callers must pass a value of the enum; the tests use 0 to 3.
  e.Res.ResourceSharingStatus = SharingStatus(share);
  e.Res.Status = status;
  return e;
}

// The ending decides, whatever its case: "h.PDF" passes like "a.pdf". A title without a dot and
// one with an unknown ending are both refused.
TEST(SpaceLogic, PreviewRuleByTitle) {
  const struct {
    const char* title;
    bool can;
  } cases[] = {{"a.pdf", true},        {"b.mp4", true},    {"c.rvf", true},
               {"d.rar", false},       {"e.MOVIE", false}, {"f.exe", false},
               {"noextension", false}, {"g.qqq", false},   {"h.PDF", true}};
  for (const auto& c : cases) EXPECT_EQ(CanPreview(QString::fromUtf8(c.title)), c.can) << c.title;
}

// Pictures go in half steps. A whole score n gives 2n, and anything strictly between n and n+1
// gives 2n+1, however close to either end: 2.2 gives 5 and 4.99 gives 9. Scores of zero or less
// stay at 0, and those above 5 stay at 10.
TEST(SpaceLogic, ScorePictures) {
  const struct {
    double score;
    int picture;
  } cases[] = {{0, 0}, {-1, 0},  {0.5, 1}, {1, 2},    {1.5, 3}, {2, 4},   {2.2, 5},
               {3, 6}, {3.9, 7}, {4, 8},   {4.99, 9}, {5, 10},  {7.5, 10}};
  for (const auto& c : cases) EXPECT_EQ(ScoreImageIndex(c.score), c.picture) << c.score;
}

TEST(SpaceLogic, PathStepsNameTheRootAndCountAnsiBytes) {
  // Only the root step "/" is renamed, and only when the flag is true; other names pass through
  // unchanged.
  EXPECT_EQ(S(PathStepCaption("/", true)), "我的资源");
  EXPECT_EQ(S(PathStepCaption("/", false)), "/");
  EXPECT_EQ(S(PathStepCaption("教学资源", true)), "教学资源");
  // A step is 8 wide for each ANSI byte, a Chinese character counting as two. Four characters make
  // 8 bytes and 64; "Unit1" makes 5 and 40; the mixed name below makes 3 * 2 + 1 = 7 and 56.
  EXPECT_EQ(PathStepWidth(QStringLiteral("我的资源")), 64);
  EXPECT_EQ(PathStepWidth(QStringLiteral("Unit1")), 40);
  EXPECT_EQ(PathStepWidth(QStringLiteral("第1单元")), 56);
}

TEST(SpaceLogic, DetailsOfMyResources) {
  // For a folder the Size line carries the creation time, and the lines that only a resource can
  // fill stay empty.
  const TSpaceDetails folder = SpaceDetails({Folder("第一单元")}, false);
  EXPECT_EQ(folder.Picture, 0);
  EXPECT_EQ(S(folder.Title), "第一单元");
  EXPECT_EQ(S(folder.Size), "创建时间：2026-09-01 08:00:00");
  EXPECT_TRUE(folder.Time.isEmpty() && folder.Type.isEmpty() && folder.Share.isEmpty());
  EXPECT_TRUE(folder.FitTitle);
  EXPECT_FALSE(SpaceDetails({Folder("第一单元")}, true).FitTitle);

  // Both tables are indexed by the enum value itself, so reordering SharingStatus or
  // ResourceStatus would pair the values with the wrong texts.
  const char* shares[] = {"分享状态：未分享", "分享状态：已分享", "分享状态：审核中",
                          "分享状态：未通过审核(点击查看原因)"};
  const char* states[] = {"是否冻结：正常", "是否冻结：无效", "是否冻结：锁定", "是否冻结：冻结"};
  for (int i = 0; i < 4; ++i) {
    const TSpaceDetails d = SpaceDetails({Resource("讲义.pdf", i, ResourceStatus(i))}, false);
    // Compared with GetFileCategory rather than a number, so renumbering the categories does not
    // break this test.
    EXPECT_EQ(d.Picture, GetFileCategory(QStringLiteral("讲义.pdf")));
    EXPECT_EQ(S(d.Size), "资源大小：120KB");
    EXPECT_EQ(S(d.Time), "创建时间：2026-09-02 10:00:00");
    EXPECT_EQ(S(d.Type), "资源类型：PDF");
    EXPECT_EQ(S(d.Share), shares[i]);
    // Only value 3 sets the flag; its text is also the one that invites a click to see the reason.
    EXPECT_EQ(d.ShareRefused, i == 3);
    EXPECT_EQ(S(d.Status), states[i]);
  }
  for (bool icon : {false, true}) {
    const TSpaceDetails several = SpaceDetails({Folder("a"), Resource("b.pdf"), Resource("c.doc")}, icon);
    // Several entries share the fixed picture 13. The title counts all three, while Size and Time
    // are reused for the two files and the one folder, alike in both views.
    EXPECT_EQ(several.Picture, 13);
    EXPECT_EQ(S(several.Title), "已选中3条记录");
    EXPECT_EQ(S(several.Size), "文件：  2个");
    EXPECT_EQ(S(several.Time), "文件夹：1个");
  }
  // An empty selection gives -1, because 0 is already the folder picture.
  EXPECT_EQ(SpaceDetails({}, false).Picture, -1);
}

TEST(SpaceLogic, DetailsOfFavourites) {
  TSpaceEntry e = Resource("复习.ppt");
  e.Res.Score = 3.44;
  e.Res.RemarkCount = 4;
  e.Res.Author = QStringLiteral("李明");
  // Larger than 32 bits can hold, so AuthorTag matches below only if the ID is carried in 64 bits
  // all the way.
  e.Res.NominalAuthorID = 5000000002LL;
  e.Res.CollectTime = QStringLiteral("2026-09-10 08:01:00");
  e.Res.Summary = QStringLiteral("说明");
  e.Res.sCatalogInfo = {CatalogsList{{CatalogInfo{202, QStringLiteral("数学")}}, 100, QString()},
                        CatalogsList{{CatalogInfo{101, QStringLiteral("七年级")}}, 200, QString()},
                        CatalogsList{{}, 500, QString()}};
  const TFavDetails list = FavDetails({e}, false);
  // The text is rounded to one decimal, while the picture follows the half steps: 3.44 lies
  // between 3 and 4, which gives 2 * 3 + 1 = 7.
  EXPECT_EQ(S(list.ScoreText), "3.4");
  EXPECT_EQ(list.ScorePicture, 7);
  EXPECT_EQ(S(list.Count), "评论次数：4");
  EXPECT_EQ(S(FavDetails({e}, true).Count), " 评论次数：4");
  EXPECT_EQ(S(list.Subject), "学科：数学");
  EXPECT_EQ(S(list.Grade), "年级：七年级");
  // The third catalogue list is empty, so the label stands alone instead of the line disappearing.
  EXPECT_EQ(S(list.Textbook), "教材：");
  EXPECT_EQ(S(list.Author), "李明");
  EXPECT_EQ(list.AuthorTag, 5000000002LL);
  EXPECT_EQ(S(list.Collect), "收藏时间：2026-09-10 08:01:00");
  EXPECT_EQ(S(list.Remark), "资源说明：说明");
  EXPECT_EQ(S(FavDetails({Folder("数学收藏")}, false).Count), "创建时间:2026-09-01 08:00:00");
  // With several favourites the counts take over other lines: Textbook and Grade in the list view,
  // but Count in the icon view, where Textbook stays empty.
  const TFavDetails listed = FavDetails({Folder("a"), e}, false);
  EXPECT_EQ(S(listed.Textbook), "文件：  1个");
  EXPECT_EQ(S(listed.Grade), "文件夹：1个");
  const TFavDetails icons = FavDetails({Folder("a"), e}, true);
  EXPECT_EQ(S(icons.Count), "文件：  1个");
  EXPECT_TRUE(icons.Textbook.isEmpty());
}

TEST(SpaceLogic, MenuEnabling) {
  const TSpaceEntry folder = Folder("f"), pdf = Resource("a.pdf"), rar = Resource("b.rar"),
                    frozen = Resource("c.pdf", 0, Freezed);
  // The count and the target are separate inputs, since one entry can be selected while the press
  // hits none. Back depends on the number of steps alone; the other items need exactly one
  // selected entry and a target. A frozen resource loses Preview and Cite only when testStatus is
  // true.
  const struct {
    const char* what;
    int steps, count;
    const TSpaceEntry* target;
    bool testStatus;
    TMenuState expected;
  } cases[] = {
      {"nothing selected at the root", 1, 0, nullptr, true, {false, false, false, false}},
      {"nothing selected deeper", 2, 0, nullptr, true, {true, false, false, false}},
      {"press outside the entries", 2, 1, nullptr, true, {true, false, false, false}},
      {"two selected", 2, 2, &pdf, true, {true, false, false, false}},
      {"one folder", 1, 1, &folder, true, {false, true, false, false}},
      {"one previewable resource", 1, 1, &pdf, true, {false, false, true, true}},
      {"one packed resource", 1, 1, &rar, true, {false, false, false, true}},
      {"a frozen resource", 1, 1, &frozen, true, {false, false, false, false}},
      {"a frozen favourite", 1, 1, &frozen, false, {false, false, true, true}},
  };
  for (const auto& c : cases) {
    const TMenuState m = SpaceMenuState(c.steps, c.count, c.target, c.testStatus);
    EXPECT_EQ(m.Back, c.expected.Back) << c.what;
    EXPECT_EQ(m.Open, c.expected.Open) << c.what;
    EXPECT_EQ(m.Preview, c.expected.Preview) << c.what;
    EXPECT_EQ(m.Cite, c.expected.Cite) << c.what;
  }
}

TEST(SpaceLogic, CellLinesShowNamesAndDatesAsTyped) {
  // The line is markup, so the name has to be escaped, or a file called "<b>..." would be rendered
  // instead of shown.
  const QString name = NameLine(QStringLiteral("<b>a&b</b>.pdf"), true);
  EXPECT_TRUE(name.contains(QStringLiteral("&lt;b&gt;a&amp;b&lt;/b&gt;.pdf")));
  EXPECT_TRUE(name.contains(QStringLiteral("#8E5021")));
  EXPECT_FALSE(NameLine(QStringLiteral("x"), false).contains(QStringLiteral("#8E5021")));
  EXPECT_TRUE(DateLine(QStringLiteral("<i>2026</i>")).contains(QStringLiteral("&lt;i&gt;2026")));
}

TEST(SpaceLogic, CatalogueGroups) {
  const lTeacherList pairs = {{101, 2, 7}, {101, 2, 8}};
  const TInt64s media = {401, 402, 403};
  // Reduces each group to its ID list, the only part compared here.
  const auto ids = [](const QList<CatalogIDs>& groups) {
    QList<TInt64s> out;
    for (const CatalogIDs& g : groups) out.append(g.catalogs);
    return out;
  };
  // A nonzero first argument replaces the groups from the pairs.
  EXPECT_EQ(ids(CatalogGroups(202, pairs, true, media, {})), (QList<TInt64s>{{202}, media}));
  // The pairs are split by position: one group takes the second members and one the third, with
  // duplicates kept, hence {2, 2}. When the flag is true all media are used, otherwise only those
  // in the last argument, and an empty group is left out.
  EXPECT_EQ(ids(CatalogGroups(0, pairs, true, media, {})), (QList<TInt64s>{{2, 2}, {7, 8}, media}));
  EXPECT_EQ(ids(CatalogGroups(0, {}, true, media, {})), (QList<TInt64s>{media}));
  EXPECT_EQ(ids(CatalogGroups(0, pairs, false, media, {402})), (QList<TInt64s>{{2, 2}, {7, 8}, {402}}));
  EXPECT_EQ(ids(CatalogGroups(0, pairs, false, media, {})), (QList<TInt64s>{{2, 2}, {7, 8}}));
  EXPECT_TRUE(CatalogGroups(0, {}, false, media, {}).isEmpty());
}

TEST(SpaceLogic, PagingForHitsAndPages) {
  // Pages round up at 8 hits each: 8 hits fit on one page, 9 need two and 17 need three. No hits
  // still count as one page.
  const struct {
    int hits, page;
    const char* label;
    bool first, next;
  } cases[] = {{0, 1, "共1页，第", false, false}, {8, 1, "共1页，第", false, false},
               {9, 1, "共2页，第", false, true},  {9, 2, "共2页，第", true, false},
               {17, 1, "共3页，第", false, true}, {17, 2, "共3页，第", true, true},
               {17, 3, "共3页，第", true, false}};
  for (const auto& c : cases) {
    const TPaging p = PagingFor(c.hits, c.page, 8);
    EXPECT_EQ(S(p.Label), c.label) << c.hits << "/" << c.page;
    EXPECT_EQ(p.First && p.Prior, c.first) << c.hits << "/" << c.page;
    EXPECT_EQ(p.Next && p.Last, c.next) << c.hits << "/" << c.page;
  }
}

TEST(SpaceLogic, SortClicksGiveFieldAndDirection) {
  // One state runs through all the clicks, so the order of the rows matters: a new tag starts
  // reversed, and repeating the same tag flips the direction.
  TSortState s;
  EXPECT_EQ(s.OrderByField(), 0);
  EXPECT_FALSE(s.Reverse());
  const struct {
    int tag;
    int field;
    bool reverse;
  } clicks[] = {{11, 11, true}, {11, 11, false}, {11, 11, true},
                {12, 12, true}, {12, 12, false}, {16, 16, true}};
  for (const auto& c : clicks) {
    s.Click(c.tag);
    EXPECT_EQ(s.OrderByField(), c.field);
    EXPECT_EQ(s.Reverse(), c.reverse) << c.tag;
  }
  QList<int> tags;
  for (const TSortButton& b : SortButtons()) tags.append(b.Tag);
  // This is the order of the buttons, not of the tags: 10 stands third.
  EXPECT_EQ(tags, (QList<int>{11, 12, 10, 13, 14, 15, 16}));
}

TEST(SpaceLogic, HostGeometryByScreen) {
  // The normal window is 1050 by 640. A screen 1024 wide cannot hold that and gets a maximised
  // window; one only 600 high keeps the width and cuts the height to 600.
  const THostGeometry small = HostGeometry(QSize(1024, 768));
  EXPECT_TRUE(small.Maximised);
  const THostGeometry low = HostGeometry(QSize(1280, 600));
  EXPECT_FALSE(low.Maximised);
  EXPECT_EQ(low.Size, QSize(1050, 600));
  const THostGeometry wide = HostGeometry(QSize(1920, 1080));
  EXPECT_FALSE(wide.Maximised);
  EXPECT_EQ(wide.Size, QSize(1050, 640));
}

}  // namespace
