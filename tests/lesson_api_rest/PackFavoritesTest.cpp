// Package favourites: folders of one's own, the packages in them, and the collected check.
#include <functional>

#include "RestFixture.h"

namespace {

using namespace lessonrest_test;

class PackFavoritesTest : public SignedInTest {};

// Only the request matters here: the results of the calls are ignored, so a refusal by the server
// does not fail a row.
TEST_F(PackFavoritesTest, EachOperationSendsItsPathAndBody) {
  // The IDs differ from one another, so two swapped fields would show in the body. The folder is
  // 999001 under parent 999000, and the package is 999002.
  const rFavorites folder{999001, 999000, QStringLiteral("收藏"), 101, 0};
  const rFavoritesPacks pack{999001, 999002, 101, 3};
  lFavorites folders;
  TIntArr ids;
  bool apiBol = true;
  struct Case {
    const char* path;
    // The call is stored and made later in the loop, so each request is sent just before its body
    // is compared.
    std::function<void(QString&)> call;
    QString body;
  };
  // The folder ID has three spellings: favoritesID when deleting a folder, favoriteID when listing
  // its packages, FavoriteID elsewhere. Creating sends no folder ID, and renaming sends no PID, so
  // a rename cannot name a new parent.
  const Case cases[] = {
      {"Favorite/CreateFavorites", [&](QString& e) { RuvApi.CreateFavorites(folder, e); },
       R"({"PID":999000,"FavoriteName":"收藏","TeacherID":101})"},
      {"Favorite/UpdateFavorites", [&](QString& e) { RuvApi.UpdateFavorites(folder, e); },
       R"({"FavoriteID":999001,"FavoriteName":"收藏","TeacherID":101})"},
      {"Favorite/DeleteFavoritesByID", [&](QString& e) { RuvApi.DeleteFavoritesByID(999001, e); },
       R"({"favoritesID":999001})"},
      {"Favorite/GetFavoritesList", [&](QString& e) { RuvApi.GetFavoritesList(101, folders, e); },
       R"({"TeacherID":101})"},
      {"Favorite/AddPackToFavorite", [&](QString& e) { RuvApi.AddPackToFavorite(pack, e); },
       R"({"FavoriteID":999001,"ID":999002,"SharedScope":3,"TeacherID":101})"},
      // The removal names no share scope.
      {"Favorite/DeletePackFromFavorite", [&](QString& e) { RuvApi.DeletePackFromFavorite(pack, e); },
       R"({"ID":999002,"FavoriteID":999001,"TeacherID":101})"},
      {"Favorite/CheckFavorite", [&](QString& e) { RuvApi.CheckFavorite(pack, apiBol, e); },
       R"({"FavoriteID":999001,"ID":999002,"SharedScope":3,"TeacherID":101})"},
      {"Favorite/GetPackageIDList", [&](QString& e) { RuvApi.GetPackageIDList(999001, ids, e); },
       R"({"favoriteID":999001})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    QString error;
    c.call(error);
    EXPECT_EQ(S(Sent(c.path)), S(c.body));
  }
}

// One folder is created, filled, tried by another teacher, renamed and deleted, so the steps
// depend on their order.
TEST_F(PackFavoritesTest, FoldersAndTheirPackages) {
  QString error;
  lFavorites folders;
  ASSERT_TRUE(RuvApi.GetFavoritesList(kTeacher01, folders, error)) << S(error);
  // Stops the test on a wrong count, because the next lines index into the list.
  ASSERT_EQ(folders.size(), 6);  // four more below them for the package page
  EXPECT_EQ(folders[0].FavoriteName, QStringLiteral("我的收藏"));
  EXPECT_EQ(folders[0].Counts, 1);
  // The list is flat; a child names its parent through PID.
  EXPECT_EQ(folders[1].PID, folders[0].FavoriteID);

  // Below 我的收藏: top-level folders are neither renamed nor deleted.
  const rFavorites fresh{0, 1, QStringLiteral("新收藏夹"), kTeacher01, 0};
  const qint64 id = RuvApi.CreateFavorites(fresh, error);
  ASSERT_GT(id, 0) << S(error);
  // The list starts with two stray values, so finding it empty proves that the call replaces the
  // contents instead of appending.
  TIntArr ids = {7, 8};
  ASSERT_TRUE(RuvApi.GetPackageIDList(id, ids, error)) << S(error);
  EXPECT_TRUE(ids.isEmpty());  // a folder without packages

  // Each row starts from what the rows before left in the new folder.
  struct Case {
    const char* what;
    const char* op;
    qint64 package;
    // A check has two answers. A false result with apiBol true means the exchange worked and the
    // package is not collected; apiBol false means the exchange itself failed.
    bool result, apiBol;
    TIntArr after;
  };
  const Case cases[] = {
      {"not collected yet", "check", 3003, false, true, {}},
      {"collect", "add", 3003, true, true, {3003}},
      {"collect again", "add", 3003, false, false, {3003}},
      {"collected", "check", 3003, true, true, {3003}},
      {"a package one may not see", "add", 3011, false, false, {3003}},
      {"collect another", "add", 3007, true, true, {3003, 3007}},
      {"take one out", "remove", 3003, true, true, {3007}},
      {"take it out again", "remove", 3003, false, false, {3007}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const rFavoritesPacks pack{id, c.package, kTeacher01, 3};
    // Starts as the opposite of the expected value, so the row passes only if CheckFavorite really
    // writes it.
    bool apiBol = !c.apiBol;
    QString err;
    const QString op = QLatin1String(c.op);
    const bool ok = op == "check" ? RuvApi.CheckFavorite(pack, apiBol, err)
                    : op == "add" ? RuvApi.AddPackToFavorite(pack, err)
                                  : RuvApi.DeletePackFromFavorite(pack, err);
    EXPECT_EQ(ok, c.result) << S(err);
    if (op == "check") {
      EXPECT_EQ(apiBol, c.apiBol);
    }
    // The folder is read back after every step, so a refused add or removal must also leave the
    // contents as they were.
    ASSERT_TRUE(RuvApi.GetPackageIDList(id, ids, error));
    EXPECT_EQ(std::vector<qint64>(ids.begin(), ids.end()),
              std::vector<qint64>(c.after.begin(), c.after.end()));
  }

  // Another teacher's folders are out of reach; a failed check says the exchange failed.
  SignIn("teacher02");
  // Package 3007 is still in the folder and the record still names teacher01, so the refusal comes
  // from who is signed in.
  const rFavoritesPacks foreign{id, 3007, kTeacher01, 3};
  bool apiBol = true;
  EXPECT_FALSE(RuvApi.CheckFavorite(foreign, apiBol, error));
  EXPECT_FALSE(apiBol);
  EXPECT_FALSE(RuvApi.DeleteFavoritesByID(id, error));
  EXPECT_EQ(error, QStringLiteral("收藏夹不存在。"));

  // The rename by the owner also shows that the other teacher's delete left the folder in place.
  SignIn("teacher01");
  rFavorites renamed{id, 1, QStringLiteral("改名的收藏夹"), kTeacher01, 0};
  EXPECT_TRUE(RuvApi.UpdateFavorites(renamed, error)) << S(error);
  EXPECT_TRUE(RuvApi.DeleteFavoritesByID(id, error)) << S(error);
  // A deleted folder makes the listing fail, unlike an empty one, which succeeds with no IDs.
  EXPECT_FALSE(RuvApi.GetPackageIDList(id, ids, error));
}

}  // namespace
