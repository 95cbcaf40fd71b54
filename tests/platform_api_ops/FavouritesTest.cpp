// Favourites kept in step with the local table and FavoriteResourceIDs, remarks, gradings and the
// user's records.
#include <QDate>

#include "OpsTest.h"
#include "uDataCache.h"

namespace {

using opstest::OpsTest;

// Checks that three views of a user's favourites agree: the server's list, the shared
// FavoriteResourceIDs and the rows of the local table Favorite_Resource. UpdateFavoriteResource
// loads all three and comes first where a test needs a known state; collecting and deleting then
// have to change the IDs and the rows together, and refused or failed calls neither. The remaining
// tests cover remarks, gradings, feedback and the record queries, which return a text in place of
// true or false.
class FavouritesTest : public OpsTest {
 protected:
  static qint64 LocalFavourites() {
    return CacheCount("select count(*) from Favorite_Resource where user_name = :u", {{"u", "teacher01"}});
  }
  // Asks the server on each call and ignores the result of the query, so a test that builds on the
  // ID checks first that it is above zero.
  static qint64 FavouritesFolder() {
    TDirInfo dir;
    ResApi.QueryDirectoryInfo(dir, FAVTYPE);
    return dir.DirID;
  }
};

const QString kLib = "/TirvAPI/ResourceLibrary/";

TEST_F(FavouritesTest, TheFullRefreshFetchesEverythingUpToTonight) {
  QString e;
  ASSERT_TRUE(ResApi.UpdateFavoriteResource(e)) << e.toStdString();
  const QString today = QDate::currentDate().toString("yyyy-MM-dd");
  // A full refresh is a query without filters: directory -1, a fixed start and the end of the
  // current day. The member is "keys" in lower case here, whereas the library search sends "Keys".
  EXPECT_EQ(Plain(kLib + "QueryFavoriteResource"),
            QStringLiteral(R"({"Directory":-1,"From":"2013-01-01 00:00:00","To":"%1 23:59:59","keys":"",)"
                           R"("OnlyChoiced":false,"OnlyFreeResource":false})")
                .arg(today));
  // Six favourites in the order collected (three of this week), as IDs and as local rows.
  EXPECT_EQ(FavoriteResourceIDs, TInt64s({3103, 3101, 3104, 3122, 3120, 3127}));
  EXPECT_EQ(LocalFavourites(), 6);
}

TEST_F(FavouritesTest, AFavouriteCarriesItsMembers) {
  QString e;
  TSharedResources list;
  ASSERT_TRUE(ResApi.QueryFavoriteResource(-1, "", "", "", false, false, list, e));
  ASSERT_GE(list.size(), 3);
  // Index 1 because the list comes in the order collected, 3103 first and 3101 second.
  const TSharedResource& r = list[1];
  EXPECT_EQ(r.ID, 3101);
  EXPECT_EQ(r.Title, QStringLiteral("八年级物理复习.ppt"));
  EXPECT_EQ(r.Author, QStringLiteral("李明"));
  // The query asked for directory -1, yet the entry names the real folder it lies in.
  EXPECT_EQ(r.CollectDir, FavouritesFolder());
  EXPECT_EQ(r.DownloadCount, 40);
  EXPECT_TRUE(r.IsChoiced);
  EXPECT_DOUBLE_EQ(r.Score, 4.5);
  EXPECT_EQ(r.CollectTime, "2026-09-10 08:02:00");
  EXPECT_EQ(r.RemarkCount, 0);  // not read by this query
}

TEST_F(FavouritesTest, AFilteredQueryLeavesTheOtherFavouritesInTheLocalTable) {
  QString e;
  ASSERT_TRUE(ResApi.UpdateFavoriteResource(e));
  // All six favourites; the filters below hit between none and five of them, so a table
  // overwritten with a filtered result would show in the count.
  const qint64 before = LocalFavourites();
  struct Case {
    const char* what;
    QString keys;
    bool choiced, free;
    int hits;
  };
  const Case cases[] = {
      {"by words", QStringLiteral("物理"), false, false, 1},
      {"excellent only", "", true, false, 4},
      {"free only", "", false, true, 5},
      {"no hit", QStringLiteral("化学"), false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list starts with one element, so the case without hits proves that old content is
    // cleared: its size must go from 1 to 0.
    TSharedResources list = {TSharedResource{}};
    ASSERT_TRUE(ResApi.QueryFavoriteResource(-1, "", "", c.keys, c.choiced, c.free, list, e));
    EXPECT_EQ(list.size(), c.hits);
    EXPECT_EQ(LocalFavourites(), before);
  }
  // Plain shows the last request sent to the path, which is why the words are those of the last
  // case.
  EXPECT_TRUE(Plain(kLib + "QueryFavoriteResource").contains(R"("keys":"化学")"));
}

TEST_F(FavouritesTest, CollectAndDeleteKeepTheIdsAndTheTableInStep) {
  QString e;
  ASSERT_TRUE(ResApi.UpdateFavoriteResource(e));
  const qint64 folder = FavouritesFolder();
  ASSERT_GT(folder, 0);

  TSharedResources two(2);
  two[0].ID = 3102;
  two[1].ID = 3005;
  // 7 is just a value to be replaced: on success the call writes the folder into the caller's own
  // records.
  two[0].CollectDir = two[1].CollectDir = 7;
  ASSERT_TRUE(ResApi.CollectFavoriteResource(folder, two, e)) << e.toStdString();
  EXPECT_EQ(Plain(kLib + "CollectFavoriteResource"),
            QStringLiteral(R"({"Directory":%1,"Resources":[3102,3005]})").arg(folder));
  EXPECT_EQ(two[0].CollectDir, folder);
  EXPECT_EQ(two[1].CollectDir, folder);
  // New IDs go to the end in the order given, behind the six from the refresh.
  EXPECT_EQ(FavoriteResourceIDs, TInt64s({3103, 3101, 3104, 3122, 3120, 3127, 3102, 3005}));
  EXPECT_EQ(LocalFavourites(), 8);

  // Refused by the server (not a favourites folder): nothing changes, the folder neither.
  TSharedResources one(1);
  one[0].ID = 3104;
  one[0].CollectDir = 7;
  // 3104 is a favourite already, so its ID alone would not show a wrong change; the untouched 7
  // and the sizes do.
  EXPECT_FALSE(ResApi.CollectFavoriteResource(folder + 100000, one, e));
  EXPECT_EQ(one[0].CollectDir, 7);
  EXPECT_EQ(FavoriteResourceIDs.size(), 8);
  TSharedResources none;
  EXPECT_FALSE(ResApi.CollectFavoriteResource(folder, none, e));

  // A delete takes the first occurrence only.
  FavoriteResourceIDs.append(3102);
  // The line above put a second 3102 into the ID list but not into the table. The list goes from
  // nine IDs to seven and keeps the later 3102, while the table goes from eight rows to six.
  ASSERT_TRUE(ResApi.DeleteFavoriteResource({3102, 3005}, e));
  EXPECT_EQ(Plain(kLib + "DeleteFavoriteResource"), R"({"Resources":[3102,3005]})");
  EXPECT_EQ(FavoriteResourceIDs, TInt64s({3103, 3101, 3104, 3122, 3120, 3127, 3102}));
  EXPECT_EQ(LocalFavourites(), 6);
}

TEST_F(FavouritesTest, AFailedRefreshChangesNothing) {
  QString e;
  ASSERT_TRUE(ResApi.UpdateFavoriteResource(e));
  // A copy of the list, not a reference, since the failed refreshes work on the shared one.
  const TInt64s ids = FavoriteResourceIDs;
  for (const char* fault : {"envelope", "garbage", "empty"}) {
    SCOPED_TRACE(fault);
    standin().SetFault(kLib + "QueryFavoriteResource", fault);
    EXPECT_FALSE(ResApi.UpdateFavoriteResource(e));
    EXPECT_EQ(FavoriteResourceIDs, ids);
    EXPECT_EQ(LocalFavourites(), ids.size());
  }
}

TEST_F(FavouritesTest, RemarksAndGradings) {
  QString e;
  RemarkInfo mine;
  mine.Title = QStringLiteral("好资源");
  // Quotes and angle brackets test the escaping: in the request the quotes carry a backslash and
  // the brackets go as they are.
  mine.Remark = QStringLiteral("学生很喜欢\"这个\"<课件>");
  ASSERT_TRUE(ResApi.PublishResourceRemark(3104, mine, e)) << e.toStdString();
  EXPECT_EQ(
      Plain(kLib + "PublishResourceRemark"),
      QStringLiteral(R"({"Remark":{"ID":0,"ParentID":0,"Title":"好资源","Remark":"学生很喜欢\"这个\"<课件>",)"
                     R"("PublishTime":""},"Resource":3104})"));
  double score = 0;
  ASSERT_TRUE(ResApi.PublishResourceGrading(3104, 5, score, e));
  EXPECT_DOUBLE_EQ(score, 5.0);
  // Gradings run from 1 to 5, so 9 is refused and the server's message reaches e.
  EXPECT_FALSE(ResApi.PublishResourceGrading(3104, 9, score, e));
  EXPECT_EQ(e, QStringLiteral("评分应在1到5之间。"));

  int hits = 0;
  TRemarkInfos remarks;
  ASSERT_TRUE(ResApi.QueryResourceRemark(3101, "", "", 10, 1, hits, remarks, e));
  // The remark has an answer, but hits stays at 1: answers hang in ChildRemarks and do not count
  // as hits of their own.
  EXPECT_EQ(hits, 1);
  ASSERT_EQ(remarks.size(), 1);
  EXPECT_EQ(remarks[0].UserName, QStringLiteral("王老师"));
  ASSERT_EQ(remarks[0].ChildRemarks.size(), 1);
  EXPECT_EQ(remarks[0].ChildRemarks[0].Remark, QStringLiteral("欢迎交流。"));

  TComments comments;
  int total = 0;
  ASSERT_TRUE(ResApi.QueryUserResourceRemarkLog(0, "", "", "", 10, 1, comments, total, e));
  EXPECT_EQ(total, 2);
  ASSERT_EQ(comments.size(), 2);
  // The remark published above comes back with its quotes and brackets unchanged.
  EXPECT_EQ(comments[1].inRemarkInfo.Remark, mine.Remark);
  EXPECT_EQ(comments[1].inRemarkInfo.SourceTile, QStringLiteral("古诗词赏析.pdf"));
  // The resource's title is delivered in SourceTile; inUploadData is not filled by this query.
  EXPECT_EQ(comments[1].inUploadData.Title, QString());
}

TEST_F(FavouritesTest, RecordQueriesReportByTheirText) {
  TRemarkInfos remarks;
  EXPECT_EQ(ResApi.QueryCommentDataRecord("", "", remarks), QStringLiteral("成功"));
  // The request goes to the path of the remark log, with nothing but the two dates in its body.
  EXPECT_EQ(Plain(kLib + "QueryUserResourceRemarkLog"), R"({"From":"","To":""})");
  ASSERT_GE(remarks.size(), 1);
  EXPECT_EQ(remarks[0].SourceSummary, QStringLiteral("八年级物理复习.ppt的简介"));

  TUploadData up, down;
  // The window ends on the evening of the fifth, which takes in exactly five uploads, the earliest
  // first.
  EXPECT_EQ(ResApi.QueryUpDataRecord("2026-09-01 00:00:00", "2026-09-05 23:59:59", up),
            QStringLiteral("成功"));
  EXPECT_EQ(up.size(), 5);  // 3001 ... 3005 of the demo data
  EXPECT_EQ(up[0].UploadTime, "2026-09-01 09:00:00");
  EXPECT_EQ(ResApi.QueryDownDataRecord("", "", down), QStringLiteral("成功"));
  ASSERT_GE(down.size(), 1);
  EXPECT_EQ(down[0].ID, 3102);
  EXPECT_EQ(down[0].DownLoadTime, "2026-09-12 08:00:00");

  TEvaluateInfo grades;
  EXPECT_EQ(ResApi.QueryEvaluateDataRecord(3101, grades), QStringLiteral("成功"));
  EXPECT_EQ(Plain(kLib + "QueryResourceGradingInfo"), R"({"Resource":3101})");

  // A lost exchange shows the transport's message instead of the verdict.
  standin().SetFault("/TirvAPI/RcManage/QueryUploadResourceLog", "empty");
  // The same call returned the success text above; with an empty reply its text is the timeout
  // message.
  EXPECT_EQ(ResApi.QueryUpDataRecord("", "", up), QStringLiteral("连接服务器超时。"));
}

TEST_F(FavouritesTest, FeedbackNeedsAReadableResource) {
  QString e;
  EXPECT_TRUE(ResApi.SubmitResourceFeedback(3101, QStringLiteral("错别字"), QStringLiteral("第3页"), e));
  EXPECT_EQ(Plain(kLib + "SubmitResourceFeedback"),
            QStringLiteral(R"({"Resource":3101,"Title":"错别字","FeedBack":"第3页"})"));
  EXPECT_FALSE(ResApi.SubmitResourceFeedback(999999, "x", "y", e));
  EXPECT_EQ(e, QStringLiteral("资源不存在。"));
}

}  // namespace
