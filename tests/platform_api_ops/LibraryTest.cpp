// The shared library: search by catalogue groups, the three lists, metadata, another user's
// shared resources and the sharing requests.
#include "OpsTest.h"
#include "uDataCache.h"

namespace {

using opstest::OpsTest;

// Checks the shared library as its callers see it: what a search or list sends, which resources
// come back and in what order, and what a failure leaves in the caller's variables. The searches
// and lists compare whole ID lists, so a change of the demo data or of the default order shows
// here. The sharing test follows a resource through request, retraction and review, and its steps
// build on each other, so their order matters. It also watches the local table Share_Resource.
class LibraryTest : public OpsTest {
 protected:
  // Keeps the order of the list, so the comparisons check the sorting as well as the hits.
  static TInt64s Ids(const TSharedResources& list) {
    TInt64s ids;
    for (const auto& r : list) ids << r.ID;
    return ids;
  }
};

const QString kApi = "/TirvAPI/";

TEST_F(LibraryTest, ASearchSendsItsGroupsAsAListOfLists) {
  QString e;
  int hits = 0;
  TSharedResources found;
  // Two groups, one of two IDs and one of a single ID: the second must still go out as a list, [7]
  // and not 7.
  const QList<CatalogIDs> groups = {{{1, 2}}, {{7}}};
  // The arguments do not stand in the order of the body: the 1 after the words is the sort field,
  // followed by reverse, excellent only and free only. The result is ignored, since only the
  // request matters here.
  ResApi.RetrieveResource(hits, found, 0, groups, QStringLiteral("复习"), 1, true, true, false, 20, 1, e);
  EXPECT_EQ(
      Plain(kApi + "ResourceLibrary/RetrieveResource"),
      QStringLiteral(R"({"UserID":0,"OrderByField":1,"Catalogs":[[1,2],[7]],"Keys":"复习","Reverse":true,)"
                     R"("OnlyChoiced":true,"OnlyFreeResource":false,"PageSize":20,"PageIndex":1})"));
}

TEST_F(LibraryTest, SearchesNarrowByGroupsWordsAndFlags) {
  struct Case {
    const char* what;
    QList<CatalogIDs> groups;
    QString keys;
    bool choiced, free;
    TInt64s ids;  // in the library's default order (by ID)
  };
  const TInt64s teacher02Maths = {3120, 3121, 3122, 3123, 3124, 3125, 3126,
                                  3127, 3128, 3129, 3130, 3131, 3132};
  // IDs within a group are alternatives, while the groups must all match. With {202, 204} and
  // {502}, 3002 comes in through mathematics and 3101, which the mathematics case does not list,
  // through 204. The ID of a whole sort, 400, finds what is filed below it.
  const Case cases[] = {
      {"everything shared",
       {},
       "",
       false,
       false,
       TInt64s{3001, 3002, 3005, 3101, 3102, 3103, 3104} + teacher02Maths},
      {"mathematics", {{{202}}}, "", false, false, TInt64s{3001, 3002, 3005, 3103} + teacher02Maths},
      {"mathematics or physics, and courseware", {{{202, 204}}, {{502}}}, "", false, false, {3002, 3101}},
      {"under a whole sort", {{{400}}}, QStringLiteral("复习"), false, false, {3101}},
      {"excellent and free", {}, "", true, true, {3001, 3101, 3104, 3120, 3132}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString e;
    // Starts at a number no search can report, so a call that forgets to set it fails.
    int hits = -1;
    TSharedResources found;
    ASSERT_TRUE(
        ResApi.RetrieveResource(hits, found, 0, c.groups, c.keys, 0, false, c.choiced, c.free, 50, 1, e))
        << e.toStdString();
    // The longest result has 20 resources and a page holds 50, so the hits equal the length of the
    // page in each case.
    EXPECT_EQ(hits, c.ids.size());
    EXPECT_EQ(Ids(found), c.ids);
  }
}

TEST_F(LibraryTest, AResourceOfTheLibraryCarriesItsMembers) {
  QString e;
  int hits = 0;
  TSharedResources found;
  // 102 limits the search to one user, and the author's ID below is the same number.
  ASSERT_TRUE(ResApi.RetrieveResource(hits, found, 102, {}, QStringLiteral("英语"), 0, false, false, false,
                                      10, 1, e));
  ASSERT_EQ(found.size(), 1);
  const TSharedResource& r = found[0];
  EXPECT_EQ(r.ID, 3102);
  EXPECT_EQ(r.Cost, 10);
  EXPECT_EQ(r.DownloadCount, 25);
  EXPECT_EQ(r.NominalAuthorID, 102);
  // Quotes and angle brackets in a name must arrive unescaped.
  EXPECT_EQ(r.NominalAuthorName, QStringLiteral("李\"小\"明<初二>"));
  EXPECT_EQ(r.ResourceSharingStatus, sPublic);
  EXPECT_EQ(r.Lang, QStringLiteral("中文"));
}

TEST_F(LibraryTest, NoHitsOrAFailedSearch) {
  // The text, the number and the two records are marks: a search without hits returns false but
  // must leave all three alone, so a caller has to clear its own list.
  QString e = "kept";
  int hits = 7;
  TSharedResources found(2);
  EXPECT_FALSE(ResApi.RetrieveResource(hits, found, 0, {}, QStringLiteral("不存在的词"), 0, false, false,
                                       false, 10, 1, e));
  EXPECT_EQ(hits, 7);
  EXPECT_EQ(found.size(), 2);
  EXPECT_EQ(e, "kept");

  standin().SetFault(kApi + "ResourceLibrary/RetrieveResource", "envelope");
  EXPECT_FALSE(ResApi.RetrieveResource(hits, found, 0, {}, "", 0, false, false, false, 10, 1, e));
  // A failed search does empty the list, unlike one without hits, which left both records in
  // place.
  EXPECT_TRUE(found.isEmpty());
  standin().SetFault(kApi + "ResourceLibrary/RetrieveResource", "badtag");
  EXPECT_FALSE(ResApi.RetrieveResource(hits, found, 0, {}, "", 0, false, false, false, 10, 1, e));
}

TEST_F(LibraryTest, TheThreeListsFilterBySubjectAndGrade) {
  struct Case {
    const char* path;
    std::function<bool(TSharedResources&, QString&)> call;
    // The order is part of the expectation, and it differs from list to list.
    TInt64s ids;
  };
  // An empty list means no filter and is sent as [].
  const TUserFocuseList maths = {202}, anyGrade;
  // A page size of 2 cuts the newest list to 3132 and 3131, the latest first. In the hot list
  // 3101, with 40 downloads, stands before 3102 with 25.
  const Case cases[] = {
      {"QueryNewestSharedResource",
       [&](TSharedResources& l, QString& e) {
         return ResApi.QueryNewestSharedResource(l, maths, anyGrade, 1, 2, e);
       },
       {3132, 3131}},
      {"QueryChoicedResourceInfo",
       [&](TSharedResources& l, QString& e) { return ResApi.QueryChoicedResourceInfo(l, {}, {}, 1, 10, e); },
       {3132, 3127, 3120, 3104, 3001, 3101}},
      {"QueryHotResourceInfo",
       [&](TSharedResources& l, QString& e) { return ResApi.QueryHotResourceInfo(l, {}, {102}, 1, 10, e); },
       {3101, 3102}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TSharedResources list;
    QString e;
    ASSERT_TRUE(c.call(list, e)) << e.toStdString();
    EXPECT_EQ(Ids(list), c.ids);
  }
  // Still available after the other two calls, because requests are looked up by their path.
  EXPECT_EQ(Plain(kApi + "ResourceLibrary/QueryNewestSharedResource"),
            R"({"Subjects":[202],"Grades":[],"PageIndex":1,"PageSize":2})");
}

TEST_F(LibraryTest, MetadataAndAnotherUsersSharedResources) {
  QString e;
  TUploadData meta(1);
  meta[0].Score = 9;  // a stale record: every element comes back new
  ASSERT_TRUE(ResApi.QueryResourceInfos({3003, 3101, 999}, e, meta));
  EXPECT_DOUBLE_EQ(meta[0].Score, 0);
  EXPECT_EQ(Plain(kApi + "RcManage/QueryResourceInfos"), R"({"Resources":[3003,3101,999]})");
  // Three IDs were asked for and the unknown 999 is left out without an error, so positions in the
  // answer need not match those in the request.
  ASSERT_EQ(meta.size(), 2);
  EXPECT_EQ(meta[0].Title, QStringLiteral("课后练习.pdf"));

  TUploadData theirs;
  ASSERT_TRUE(ResApi.QueryOtherUserSharedResource(theirs, 102, true, false, e));
  EXPECT_EQ(Plain("/UserPortal/ResourceLibrary/QueryOtherUserSharedResource"),
            R"({"UserID":102,"OnlyChoiced":true,"OnlyFreeResource":false})");
  ASSERT_EQ(theirs.size(), 5);
  EXPECT_DOUBLE_EQ(theirs[0].Score, 4.5);
}

TEST_F(LibraryTest, SharingRequestsRetractionAndTheReviewLog) {
  QString e;
  TSharedResources shared;
  ASSERT_TRUE(ResApi.QuerySharedResource(sAuditing, "", "", "", shared, e));
  EXPECT_EQ(Plain(kApi + "RCManage/QuerySharedResource"),
            R"({"SharingStatus":2,"From":"","To":"","Keys":""})");
  EXPECT_EQ(Ids(shared), TInt64s({3008}));
  // The query also stores its result locally, one row for the one resource under review.
  EXPECT_EQ(CacheCount("select count(*) from Share_Resource where user_name = :u", {{"u", "teacher01"}}), 1);

  // The note is not part of the request: the expected body has no member for it. Subject and scope
  // follow as 202 and 3, and the body names them in the opposite order.
  ASSERT_TRUE(ResApi.RequestSharingResources(2, QStringLiteral("不发送"), 202, 3, {{3004, 0}, {3006, 5}}, e))
      << e.toStdString();
  EXPECT_EQ(Plain(kApi + "RcManage/RequestSharingResources"),
            R"({"Scope":3,"Subject":202,"AppType":2,"ResourceSharingInfos":[{"Resource":3004,"Cost":0},)"
            R"({"Resource":3006,"Cost":5}]})");
  // A successful request clears the user's local rows, from one to none, so the list has to be
  // queried again.
  EXPECT_EQ(CacheCount("select count(*) from Share_Resource where user_name = :u", {{"u", "teacher01"}}), 0);
  EXPECT_FALSE(ResApi.RequestSharingResources(2, "", 202, 3, {{3101, 0}}, e));  // not the user's

  // Works because 3004 was put up for review just above. The second try finds it no longer there
  // and returns the server's reason.
  EXPECT_EQ(ResApi.RetractSharingResourceRequest({3004}), QStringLiteral("成功"));
  EXPECT_EQ(ResApi.RetractSharingResourceRequest({3004}), QStringLiteral("资源不在审核中，无法撤回。"));

  TQuerySharingResourceRequests log;
  ASSERT_TRUE(ResApi.QuerySharingResourceRequest(3011, log, e));
  ASSERT_EQ(log.size(), 1);
  EXPECT_EQ(log[0].Auditor, QStringLiteral("张校长"));
  EXPECT_FALSE(log[0].Passed);
  // Audited but not passed means rejected, the state that the reset below needs.
  EXPECT_EQ(log[0].IsAudited, 1);
  ASSERT_TRUE(ResApi.ResetResourceSharingAuditStatus({3011}, e));
  EXPECT_FALSE(ResApi.ResetResourceSharingAuditStatus({3011}, e));  // no longer rejected
  ASSERT_TRUE(ResApi.QuerySharingResourceRequest(3011, log, e));
  // The reset adds an entry and keeps the old verdict, so the log grows from one to two.
  EXPECT_EQ(log.size(), 2);
}

TEST_F(LibraryTest, AssociationsReportByTheirText) {
  struct Case {
    qint64 resource, target;
    QString text;
  };
  // The same pair in both directions: the link is accepted from 3001 and refused from 3101.
  const Case cases[] = {{3001, 3101, QStringLiteral("成功")},
                        {3101, 3001, QStringLiteral("添加资源关系失败")}};
  for (const Case& c : cases) EXPECT_EQ(ResApi.AddResourceAssociation(c.resource, 1, c.target), c.text);
  // Shows the second case, the last one sent, so a refused link was still put to the server.
  EXPECT_EQ(Plain(kApi + "ResourceLibrary/AddResourceAssociation"),
            R"({"Resource":3101,"Relation":1,"Target":3001})");
  standin().SetFault(kApi + "ResourceLibrary/AddResourceAssociation", "empty");
  // This pair succeeded in the table above; now the transport's message takes the place of the
  // verdict.
  EXPECT_EQ(ResApi.AddResourceAssociation(3001, 1, 3101), QStringLiteral("连接服务器超时。"));
}

}  // namespace
