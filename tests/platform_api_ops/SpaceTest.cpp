// Personal space: the folder tree with the "收藏夹" folder, the cached tree, folder changes, and
// the user's own resources per folder.
#include "OpsTest.h"
#include "uDataCache.h"

namespace {

using opstest::OpsTest;
using UApiIntf::TApi;

// Checks folder and resource calls of the personal space from both ends: what the server was
// asked, and what the local tables Userspace and UserSpace_ResourceInfo hold afterwards. Root
// queries and unfiltered listings fill those tables, and later tree queries and searches may be
// answered from them. To tell the two sources apart, tests set an "envelope" fault on the server
// path: a call that still succeeds was served locally. Folder IDs are taken from a fresh query or
// tree, since the server assigns them.
class SpaceTest : public OpsTest {
 protected:
  // Looks at one level and does not descend, so each level of a tree is compared on its own.
  static QStringList Captions(const TApi::TTreeNodes& nodes) {
    QStringList list;
    for (const TApi::TTreeNode& n : nodes) list << n.Caption;
    return list;
  }
  // Counts the cached folder rows of teacher01, whoever is signed in; CacheCount gives -1 when
  // there is no database module.
  static qint64 Folders() {
    return CacheCount("select count(*) from Userspace where user_name = :u", {{"u", "teacher01"}});
  }
};

const QString kApi = "/TirvAPI/";

TEST_F(SpaceTest, RootAndFavouritesFolderOfTheSpace) {
  TDirInfo space, fav;
  EXPECT_TRUE(ResApi.QueryDirectoryInfo(space, SPACETYPE).isEmpty());
  EXPECT_EQ(Plain(kApi + "UserSpace/QueryDirectoryInfo"), "");
  EXPECT_EQ(space.DirName, QStringLiteral("我的空间"));
  EXPECT_GT(space.DirID, 0);
  EXPECT_EQ(space.CreateTime, "2026-09-01 08:00:00");
  ResApi.QueryDirectoryInfo(fav, FAVTYPE);
  EXPECT_EQ(fav.DirName, QStringLiteral("收藏夹"));
  EXPECT_NE(fav.DirID, space.DirID);
  // Six rows: the two roots 我的空间 and 收藏夹, then 教学资源, 第一单元, 课后练习 and 数学收藏. Asking for one root
  // caches both trees.
  EXPECT_EQ(Folders(), 6);  // the tree just received is the cache

  standin().SetFault(kApi + "UserSpace/QueryDirectoryInfo", "envelope");
  ResApi.QueryDirectoryInfo(fav, FAVTYPE);
  // fav held a valid ID from the call before; a failed query replaces it with -1, so a stale ID
  // cannot be taken for an answer.
  EXPECT_EQ(fav.DirID, -1);
  EXPECT_EQ(Folders(), 6);  // a failed reply leaves the cache
}

TEST_F(SpaceTest, TheSpaceTreeHidesTheFavouritesWhichRootTheirOwnTree) {
  // Without cached rows the tree has to be fetched, so this covers building it from nothing.
  DataCache->DC_ClearDirectoryInfo("teacher01");
  QString e;
  TApi::TTreeNodes space;
  ASSERT_TRUE(ResApi.QueryDirectoryTreeInfo(space, SPACETYPE, e)) << e.toStdString();
  ASSERT_EQ(Captions(space), QStringList({QStringLiteral("我的空间")}));
  EXPECT_EQ(Captions(space[0].Children), QStringList({QStringLiteral("教学资源")}));
  // Every level carries its own folder ID, the third and deeper too.
  const TApi::TTreeNode& unit = space[0].Children[0].Children[0];
  EXPECT_EQ(unit.Caption, QStringLiteral("第一单元"));
  ASSERT_EQ(unit.Children.size(), 1);
  EXPECT_EQ(unit.Children[0].Caption, QStringLiteral("课后练习"));
  // A child that had inherited its parent's ID would send later calls to the wrong folder.
  EXPECT_NE(unit.Children[0].Data.CataLogId, unit.Data.CataLogId);
  EXPECT_GT(unit.Children[0].Data.CataLogId, 0);

  TApi::TTreeNodes fav;
  ASSERT_TRUE(ResApi.QueryDirectoryTreeInfo(fav, FAVTYPE, e));
  ASSERT_EQ(Captions(fav), QStringList({QStringLiteral("收藏夹")}));
  EXPECT_EQ(Captions(fav[0].Children), QStringList({QStringLiteral("数学收藏")}));
}

TEST_F(SpaceTest, ACachedTreeIsAskedAgainWithoutARequest) {
  QString e;
  TApi::TTreeNodes tree;
  // Leaves the tree in the cache, which the repeated query below relies on.
  ASSERT_TRUE(ResApi.QueryDirectoryTreeInfo(tree, SPACETYPE, e));
  // Were the server asked, this fault would fail the call.
  standin().SetFault(kApi + "UserSpace/QueryDirectoryInfo", "envelope");
  TApi::TTreeNodes again;
  EXPECT_TRUE(ResApi.QueryDirectoryTreeInfo(again, SPACETYPE, e));
  EXPECT_EQ(Captions(again), Captions(tree));
  // A name with a backslash and a quote comes back from the cache as it was.
  DataCache->DC_CreateDirectory("teacher01", QStringLiteral("a\\b\"c"), "2026-09-20 08:00:00", 777777,
                                tree[0].Data.CataLogId);
  // The server path is still at fault and folder 777777 was written to the cache alone, so its
  // name can have come from nowhere else.
  ASSERT_TRUE(ResApi.QueryDirectoryTreeInfo(again, SPACETYPE, e));
  QStringList names = Captions(again[0].Children);
  EXPECT_TRUE(names.contains(QStringLiteral("a\\b\"c"))) << names.join('|').toStdString();
  // Takes the invented folder out again, since the server knows nothing of it.
  DataCache->DC_DeleteDirectory("teacher01", 777777);
}

// Runs on parsed JSON alone, with no request. Roots A and B come out as B, A, which puts A at
// index 1. Its children keep their order: SPACETYPE drops the Type 1 folder and leaves X, while
// FAVTYPE keeps both.
TEST_F(SpaceTest, FillDirectoryTreeReversesRootsAndSkipsTheOtherKindOfFavourites) {
  qjson::Json j;
  ASSERT_TRUE(qjson::ParseObject(QByteArray(R"({"Directories":[)"
                                            R"({"ID":1,"Name":"A","Type":0,"SubDirectories":[)"
                                            R"({"ID":3,"Name":"收藏夹","Type":1,"SubDirectories":[]},)"
                                            R"({"ID":4,"Name":"X","Type":0,"SubDirectories":[]}]},)"
                                            R"({"ID":2,"Name":"B","Type":0,"SubDirectories":[]}]})"),
                                 j));
  TApi::TTreeNodes tree;
  TApi::FillDirectoryTree(tree, j["Directories"], SPACETYPE, nullptr);
  EXPECT_EQ(Captions(tree), QStringList({"B", "A"}));
  EXPECT_EQ(Captions(tree[1].Children), QStringList({"X"}));
  TApi::TTreeNodes favTree;
  TApi::FillDirectoryTree(favTree, j["Directories"], FAVTYPE, nullptr);
  EXPECT_EQ(Captions(favTree[1].Children), QStringList({QStringLiteral("收藏夹"), "X"}));
}

TEST_F(SpaceTest, FolderChangesReachTheServerAndTheCache) {
  TDirInfo root;
  ResApi.QueryDirectoryInfo(root, SPACETYPE);
  QString e;
  qint64 id = 0;
  // The quotes in the name must arrive escaped in the request body, as the expected text shows.
  ASSERT_TRUE(ResApi.CreateDirectory(QStringLiteral("新建\"文件夹\""), root.DirID, id, e)) << e.toStdString();
  EXPECT_EQ(Plain(kApi + "UserSpace/CreateDirectory"),
            QStringLiteral(R"({"Dir":"新建\"文件夹\"","ParentDir":%1})").arg(root.DirID));
  EXPECT_GT(id, 0);
  EXPECT_EQ(CacheCount("select count(*) from Userspace where dir_id = :d", {{"d", id}}), 1);

  ASSERT_TRUE(ResApi.RenameDirectory(id, QStringLiteral("改名"), e));
  // "Dir" is the folder's ID here, whereas in CreateDirectory it is the new folder's name.
  EXPECT_EQ(Plain(kApi + "UserSpace/RenameDirectory"), QStringLiteral(R"({"Dir":%1,"Name":"改名"})").arg(id));
  EXPECT_EQ(CacheCount("select count(*) from Userspace where dir_name = :n", {{"n", QStringLiteral("改名")}}),
            1);

  qint64 child = 0;
  ASSERT_TRUE(ResApi.CreateDirectory(QStringLiteral("子"), id, child, e));
  // child lies inside id, so this move would close a loop in the tree.
  EXPECT_FALSE(ResApi.MoveDirectory(id, child, e));  // never into itself
  ASSERT_TRUE(ResApi.MoveDirectory(child, root.DirID, e));
  // A move sends its folder as a list even for one ID; the delete below sends "Dirs" as a bare
  // number.
  EXPECT_EQ(Plain(kApi + "UserSpace/MoveDirectory"),
            QStringLiteral(R"({"Dirs":[%1],"Target":%2})").arg(child).arg(root.DirID));
  // A move empties the user's cached tree instead of adjusting its rows.
  EXPECT_EQ(Folders(), 0);  // the next tree query fetches the tree again

  // Fills the cache again after the move; otherwise the count of 0 after the delete would prove
  // nothing.
  ResApi.QueryDirectoryInfo(root, SPACETYPE);
  ASSERT_TRUE(ResApi.DeleteDirectory(id, e));
  EXPECT_EQ(Plain(kApi + "UserSpace/DeleteDirectory"), QStringLiteral(R"({"Dirs":%1})").arg(id));
  EXPECT_EQ(CacheCount("select count(*) from Userspace where dir_id = :d", {{"d", id}}), 0);
  EXPECT_FALSE(ResApi.DeleteDirectory(root.DirID, e));  // the root stays
  // child was moved to the root before its old parent was deleted, so it is still there to delete.
  EXPECT_TRUE(ResApi.DeleteDirectory(child, e));

  e.clear();
  EXPECT_FALSE(ResApi.CreateDirectory("x", 999999, id, e));  // not the user's folder
  EXPECT_EQ(e, QStringLiteral("上级文件夹不存在。"));
}

TEST_F(SpaceTest, ListingAFolderAlwaysAsksWhileASearchIsAnsweredLocally) {
  TDirInfo root;
  ResApi.QueryDirectoryInfo(root, SPACETYPE);
  QString e;
  TApi::TTreeNodes tree;
  ResApi.QueryDirectoryTreeInfo(tree, SPACETYPE, e);
  const qint64 teaching = tree[0].Children[0].Data.CataLogId;
  TMyResources list;
  // The last argument allows a local answer, but with empty search words the request is sent all
  // the same.
  ASSERT_TRUE(ResApi.QueryMyResource(teaching, "", list, e, true));
  EXPECT_EQ(Plain(kApi + "RcManage/QueryMyResource"),
            QStringLiteral(R"({"Dir":%1,"Keys":""})").arg(teaching));
  ASSERT_EQ(list.size(), 14);  // one of every viewer type
  QStringList exts;
  // Takes the part after the last dot, so dots inside a title do no harm.
  for (const TMyResource& r : list) exts << r.Title.section('.', -1);
  EXPECT_EQ(exts, QStringList({"doc", "ppt", "pdf", "txt", "jpg", "png", "mp3", "mp4", "flv", "swf", "xls",
                               "rvf", "htm", "mid"}));
  // Positions follow the list of extensions above: 7 is the mp4, 10 is the xls.
  EXPECT_EQ(list[7].ResourceSharingStatus, sAuditing);
  EXPECT_EQ(list[10].ResourceSharingStatus, sRejected);
  EXPECT_EQ(list[0].Author, QStringLiteral("王老师"));
  EXPECT_EQ(
      CacheCount("select count(*) from UserSpace_ResourceInfo where user_name = :u", {{"u", "teacher01"}}),
      14);

  // Words with CheckLocalDB: from the cache, the server is not asked.
  standin().SetFault(kApi + "RcManage/QueryMyResource", "envelope");
  TMyResources found;
  EXPECT_TRUE(ResApi.QueryMyResource(teaching, QStringLiteral("数轴"), found, e, true));
  EXPECT_EQ(found.size(), 2);
  // Without words it always asks: the failure shows, the caller's list stays.
  EXPECT_FALSE(ResApi.QueryMyResource(teaching, "", found, e, true));
  // These are the two hits of the search before, untouched by the failed listing.
  EXPECT_EQ(found.size(), 2);
  // A cache without rows does not answer a search.
  standin().ClearFaults();
  DataCache->DC_ClearMyResource("teacher01", -1);
  ASSERT_TRUE(ResApi.QueryMyResource(teaching, QStringLiteral("朗读"), found, e, true));
  EXPECT_EQ(Plain(kApi + "RcManage/QueryMyResource"),
            QStringLiteral(R"({"Dir":%1,"Keys":"朗读"})").arg(teaching));
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found[0].ID, 3007);
  // The search found one resource, yet no row was stored: a partial answer in the cache would
  // later pass for the whole folder.
  EXPECT_EQ(
      CacheCount("select count(*) from UserSpace_ResourceInfo where user_name = :u", {{"u", "teacher01"}}),
      0);

  // The server's filtered answer never replaces the cached folder: after a listing, a search sent
  // to the server, then a local search of "." still finds the whole folder.
  ASSERT_TRUE(ResApi.QueryMyResource(teaching, "", list, e, true));
  ASSERT_TRUE(ResApi.QueryMyResource(teaching, QStringLiteral("朗读"), found, e, false));
  ASSERT_EQ(found.size(), 1);
  standin().SetFault(kApi + "RcManage/QueryMyResource", "envelope");
  // Each of the 14 titles has an extension, so "." matches them all. Had the filtered reply
  // replaced the cache, this would find 1.
  ASSERT_TRUE(ResApi.QueryMyResource(teaching, QStringLiteral("."), found, e, true));
  EXPECT_EQ(found.size(), 14);
}

TEST_F(SpaceTest, DeletingAndMovingResources) {
  QString e;
  TApi::TTreeNodes tree;
  ResApi.QueryDirectoryTreeInfo(tree, SPACETYPE, e);
  const qint64 teaching = tree[0].Children[0].Data.CataLogId;
  const qint64 unit = tree[0].Children[0].Children[0].Data.CataLogId;
  TMyResources list;
  // The listing puts the folder's rows in the cache, so the count after the delete has something
  // to lose.
  ASSERT_TRUE(ResApi.QueryMyResource(teaching, "", list, e, false));
  ASSERT_TRUE(ResApi.MoveResources({3006}, e, unit));
  EXPECT_EQ(Plain(kApi + "RcManage/MoveResources"),
            QStringLiteral(R"({"Resources":[3006],"Target":%1})").arg(unit));
  EXPECT_FALSE(ResApi.MoveResources({3101}, e, unit));  // not the user's
  ASSERT_TRUE(ResApi.DeleteResources({3006}, e));
  EXPECT_EQ(Plain(kApi + "RcManage/DeleteResources"), R"({"Resources":[3006]})");
  // The row is sought by resource ID without a folder, so a copy left under either folder would be
  // found.
  EXPECT_EQ(CacheCount("select count(*) from UserSpace_ResourceInfo where resource_id = 3006"), 0);
  ASSERT_TRUE(ResApi.QueryMyResource(unit, "", list, e, false));
  // list still held the other folder's entries; a successful reply without resources empties it,
  // whereas a failed one leaves the caller's list alone.
  EXPECT_TRUE(list.isEmpty());
}

}  // namespace
