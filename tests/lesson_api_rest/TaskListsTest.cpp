// Task and package lists through the stand-in's demo tasks and packages.
#include <functional>

#include "RestFixture.h"

namespace {

using namespace lessonrest_test;

class TaskListsTest : public SignedInTest {};

// Compares each body as text. Several method names differ from their path:
// GetFirstFinishedPacksList, for instance, asks "Task/GetFirstPageList".
TEST_F(TaskListsTest, EachListSendsItsPathAndBody) {
  // By position: master, joined user, state, pack type, subject, grade, name, page size, page
  // index and class type, as the first expected body spells out.
  rTaskListParam tasks{kTeacher01, 0, 1, -1, 2, 7, QStringLiteral("有理数"), 20, 1, 0};
  rPacksListParam packs;
  // Five members are set here. The rest of the expected body shows the record's defaults, such as
  // -1 for "Range" and "FavoritesID" and 20 for "PageSize".
  packs.SelectType = 1;
  packs.teacherID = kTeacher01;
  packs.Key = "12";
  packs.AuditLevel = "(3)";
  packs.Score = 2;
  // By position: share count 6, top count 5, the teacher and the department.
  const rTaskFirstParam first{6, 5, kTeacher01, 111};
  rTaskList page;
  lTask favTasks;
  lTeacherJoinInfo joins;
  rFirstHomeParam home;
  lTaskList cards;
  lCountsList counts;
  // Five home page calls send this same body and differ in their path alone.
  const QString firstBody = R"({"ShareCount":6,"TopCount":5,"TeacherID":101,"DeptID":111})";
  struct Case {
    const char* path;
    std::function<void(QString&)> call;
    QString body;
  };
  const Case cases[] = {
      {"Task/GetTaskList", [&](QString& e) { RuvApi.GetTaskList(tasks, page, e); },
       R"({"Master":101,"JION":0,"State":1,"PackType":-1,"Subject":2,"Grade":7,"PreparingName":"有理数",)"
       R"("PageSize":20,"PageIndex":1,"ClassTypes":0})"},
      // "Key" and "AuditLevel" stay texts although they hold digits.
      {"Task/GetPacksList", [&](QString& e) { RuvApi.GetPacksList(packs, page, e); },
       R"({"SelectType":1,"teacherID":101,"PackType":-1,"Subject":0,"Grade":0,"ClassTypes":0,"Range":-1,)"
       R"("VerifyState":-1,"VerifyKind":-1,"Key":"12","PageIndex":1,"PageSize":20,"FavoritesID":-1,"Chapters":-1,)"
       R"j("DeptID":0,"AuditLevel":"(3)","Pageviews":0,"Comments":0,"Collections":0,"Score":2,"IsChoiced":0})j"},
      {"Task/GetTaskListByFavoriteID", [&](QString& e) { RuvApi.GetTaskListByFavoriteID(2, favTasks, e); },
       R"({"favoriteID":2})"},
      {"Task/GetTeacherTaskList", [&](QString& e) { RuvApi.GetTeacherTaskList(kTeacher01, joins, e); },
       R"({"teacherID":101})"},
      {"Task/GetFirstAllList", [&](QString& e) { RuvApi.GetFirstAllList(first, home, e); }, firstBody},
      {"Task/GetFirstTaskList", [&](QString& e) { RuvApi.GetFirstPreparingTaskList(first, cards, e); },
       firstBody},
      {"Task/GetFirstPageList", [&](QString& e) { RuvApi.GetFirstFinishedPacksList(first, cards, e); },
       firstBody},
      {"Task/GetFirstFavoriteList", [&](QString& e) { RuvApi.GetFirstFavoritedPacksList(first, cards, e); },
       firstBody},
      {"Task/GetFirstSharedList", [&](QString& e) { RuvApi.GetFirstSharedPacksList(first, cards, e); },
       firstBody},
      // The counters carry the user under "TeacherID".
      {"Task/GetFirstCountsList", [&](QString& e) { RuvApi.GetFirstNum(kTeacher01, counts, e); },
       R"({"TeacherID":101})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    QString error;
    c.call(error);
    EXPECT_EQ(S(Sent(c.path)), S(c.body));
  }
}

// Runs the same query for led and joined tasks, and checks that the other lists in the caller's
// record survive it.
TEST_F(TaskListsTest, TaskListFiltersTheUsersOwnTasks) {
  struct Case {
    const char* what;
    const char* account;
    // One of the two holds the user's ID and the other is 0, which chooses between tasks he leads
    // and tasks he joined.
    qint64 master, join;
    // 0 takes tasks in any state, 1 those in progress and 2 the stopped ones.
    int state;
    std::vector<qint64> ids;
  };
  const Case cases[] = {
      {"led, all states", "teacher01", kTeacher01, 0, 0, {1001, 2003}},
      {"led, in progress", "teacher01", kTeacher01, 0, 1, {1001}},
      {"led, stopped", "teacher01", kTeacher01, 0, 2, {2003}},
      {"joined: an unanswered invitation is no part", "teacher01", 0, kTeacher01, 0, {}},
      {"joined", "teacher02", 0, kTeacher02, 0, {1001, 2003}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SignIn(c.account);
    // Pack type -1 and zeros for subject, grade and class type leave those filters open.
    rTaskListParam p{c.master, c.join, c.state, -1, 0, 0, "", 20, 1, 0};
    rTaskList data;
    data.SharedList.resize(2);  // not this operation's to touch
    data.FavoritesList.resize(1);
    QString error;
    ASSERT_TRUE(RuvApi.GetTaskList(p, data, error)) << S(error);
    EXPECT_EQ(IdsOf(data.List), c.ids);
    // The total equals the number of listed IDs because the results fit on one page of 20.
    EXPECT_EQ(data.RecordCounts, int(c.ids.size()));
    EXPECT_EQ(data.SharedList.size(), 2);
    EXPECT_EQ(data.FavoritesList.size(), 1);
    // The state reported in a task is not on the filter's scale: the stopped task 2003 is found
    // with filter 2 but reports -1, and a running one reports 0.
    for (const rTask& t : data.List) EXPECT_EQ(t.TaskState, t.ID == 2003 ? -1 : 0);
  }
}

// Each case changes a few members of a default query and expects a fixed set of demo packages.
TEST_F(TaskListsTest, PackageScopesAndFilters) {
  struct Case {
    const char* what;
    const char* account;
    std::function<void(rPacksListParam&)> set;
    std::vector<qint64> ids;
  };
  // The scopes used are SelectType 1 for led, 3 for favourites, 4 for system shared, 9 for pending
  // review and 10 for reviewed packages. "AuditLevel" names the reviewer's level as a text: "(3)"
  // for the school, "(4)" for the county and "(5)" for the city.
  const Case cases[] = {
      {"led",
       "teacher01",
       [](rPacksListParam& p) { p.SelectType = 1; },
       {3001, 3002, 3003, 3004, 3005, 3006, 3007, 3008, 3009, 3010}},
      {"favourites of every folder", "teacher01", [](rPacksListParam& p) { p.SelectType = 3; }, {3009, 3012}},
      {"favourites of one folder",
       "teacher01",
       [](rPacksListParam& p) {
         p.SelectType = 3;
         // Narrows the favourites from {3009, 3012} to folder 2; the default of -1 leaves the
         // folder open.
         p.FavoritesID = 2;
       },
       {3009}},
      {"system shared, seen from the same county",
       "teacher01",
       [](rPacksListParam& p) { p.SelectType = 4; },
       {3003, 3007, 3009, 3010, 3015}},
      {"excellent only",
       "teacher01",
       [](rPacksListParam& p) {
         p.SelectType = 1;
         p.IsChoiced = 1;
       },
       {3007, 3009}},
      {"search text",
       "teacher01",
       [](rPacksListParam& p) {
         p.SelectType = 1;
         p.Key = QStringLiteral("有理数");
       },
       {3001, 3002, 3009}},
      {"share scope",
       "teacher01",
       [](rPacksListParam& p) {
         p.SelectType = 1;
         p.Range = 4;
       },
       {3007, 3008}},
      {"school pending",
       "school01",
       [](rPacksListParam& p) {
         p.SelectType = 9;
         // The pending state goes with the level: 2 at the school here, 6 at the county in the
         // next case.
         p.VerifyState = 2;
         p.AuditLevel = "(3)";
       },
       {3002}},
      {"county pending",
       "county01",
       [](rPacksListParam& p) {
         p.SelectType = 9;
         p.VerifyState = 6;
         p.AuditLevel = "(4)";
       },
       {3006}},
      {"city reviewed, demoted",
       "city01",
       [](rPacksListParam& p) {
         p.SelectType = 10;
         // The reviewed list is narrowed by the kind of decision, where the pending cases use
         // VerifyState.
         p.VerifyKind = 18;
         p.AuditLevel = "(5)";
       },
       {3015}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SignIn(c.account);
    rPacksListParam p;
    // Read after SignIn, so the query carries the ID of the account that asks.
    p.teacherID = CurUserInfo.ID;
    c.set(p);
    rTaskList data;
    QString error;
    ASSERT_TRUE(RuvApi.GetPacksList(p, data, error)) << S(error);
    EXPECT_EQ(IdsOf(data.List), c.ids);
  }
}

// Reads the favourites page first and then pages through the led packages with the same p and
// data, so the second part also shows what happens to lists left from the first.
TEST_F(TaskListsTest, PackagePageCarriesShareRecordsFavouritesAndPaging) {
  rPacksListParam p;
  p.SelectType = 3;
  p.teacherID = kTeacher01;
  rTaskList data;
  QString error;
  ASSERT_TRUE(RuvApi.GetPacksList(p, data, error)) << S(error);
  ASSERT_EQ(data.FavoritesList.size(), 2);
  // Here the ID is the package's and the name is that of the folder in which it is kept.
  for (const rFavoritesList& f : data.FavoritesList)
    EXPECT_EQ(f.FavoriteName, f.ID == 3009 ? QStringLiteral("精品课") : QStringLiteral("我的收藏"));
  // The latest share change of each listed package, its package ID read into PID.
  ASSERT_EQ(data.SharedList.size(), 2);
  for (const rAuditPackage& a : data.SharedList) {
    EXPECT_GT(a.ChangeID, 0);
    // 3009 is shared in the whole city and 3012 is still under review, so their latest changes
    // carry different states.
    EXPECT_EQ(a.VerifyState, a.PID == 3009 ? 11 : 9);
    EXPECT_FALSE(a.VerifyUserName.isEmpty());
    EXPECT_TRUE(a.PackageName.isEmpty());  // not a member of this list
  }
  // Points into data.List, so it may be used only until the next GetPacksList refills data.
  const rTask* excellent = nullptr;
  for (const rTask& t : data.List)
    if (t.ID == 3009) excellent = &t;
  ASSERT_NE(excellent, nullptr);
  EXPECT_TRUE(excellent->IsChoiced);
  EXPECT_DOUBLE_EQ(excellent->Score, 5.0);
  EXPECT_EQ(excellent->DeptName, QStringLiteral("青山区实验中学"));

  // A page without favourites: the server's null list empties the caller's.
  p.SelectType = 1;
  // Ten led packages at 3 a page make 4 pages: three full ones hold 9, and the fourth holds the
  // single one left.
  p.PageSize = 3;
  p.PageIndex = 4;
  p.Pageviews = 1;
  ASSERT_TRUE(RuvApi.GetPacksList(p, data, error)) << S(error);
  EXPECT_TRUE(data.FavoritesList.isEmpty());
  EXPECT_EQ(data.RecordCounts, 10);
  EXPECT_EQ(data.PageCount, 4);
  EXPECT_EQ(data.PageIndex, 4);
  EXPECT_EQ(IdsOf(data.List), std::vector<qint64>{3004});  // the least viewed comes last

  // Pageviews stays set, so this is the other end of the same order.
  p.PageIndex = 1;
  ASSERT_TRUE(RuvApi.GetPacksList(p, data, error));
  EXPECT_EQ(data.List.value(0).ID, 3009);  // the most viewed first
}

// Reads the smaller lists of teacher01 one by one, then the combined home page, and compares its
// cards and counters with the separate calls.
TEST_F(TaskListsTest, TeacherListsAndHomeCards) {
  QString error;
  lTeacherJoinInfo joined;
  ASSERT_TRUE(RuvApi.GetTeacherTaskList(kTeacher01, joined, error));
  // The invitation to task 2001 has not been answered, so it appears among the invitations below
  // but not among the joined tasks.
  EXPECT_TRUE(joined.isEmpty());
  lTeacherJoinInfo invited;
  ASSERT_TRUE(RuvApi.GetInviterTaskList(kTeacher01, invited, error)) << S(error);
  ASSERT_EQ(invited.size(), 1);
  EXPECT_EQ(invited[0].ID, 2001);
  EXPECT_EQ(invited[0].State, 1);
  EXPECT_EQ(invited[0].Inviter, kTeacher02);
  EXPECT_EQ(invited[0].InviteTime, "2026-09-12 09:00:00");
  EXPECT_TRUE(invited[0].AnswerTime.isEmpty());

  lTask inFolder;
  ASSERT_TRUE(RuvApi.GetTaskListByFavoriteID(2, inFolder, error)) << S(error);
  ASSERT_EQ(IdsOf(inFolder), std::vector<qint64>{3009});
  EXPECT_TRUE(inFolder[0].PreparingName.isEmpty());  // "ID" only

  // At most 2 shared and 3 other cards. The three package cards below are thus a cut from ten led
  // packages, while two tasks and two favourites stay under the limit.
  const rTaskFirstParam first{2, 3, kTeacher01, 111};
  rFirstHomeParam home;
  ASSERT_TRUE(RuvApi.GetFirstAllList(first, home, error)) << S(error);
  // The second list needs its own parentheses, because the preprocessor would take the comma
  // inside the braces as the start of another macro argument.
  EXPECT_EQ(IdsOf(home.HomeTaskList), (std::vector<qint64>{1001, 2003}));
  EXPECT_EQ(home.HomePackList.size(), 3);
  EXPECT_EQ(IdsOf(home.HomeFavoriteList), (std::vector<qint64>{3009, 3012}));
  EXPECT_EQ(home.HomeSharedList.size(), 2);
  // The counters are not cut by the card limits: flag 2 expects 10 although the top count is 3.
  struct Counter {
    int flag, counts;
  };
  // Unread messages: the one unread message of the unread tab; the overdue one is not counted.
  for (const Counter c : {Counter{1, 2}, Counter{2, 10}, Counter{3, 2}, Counter{4, 1}}) {
    SCOPED_TRACE(c.flag);
    // Searches by flag, so the test does not depend on the order of the counters.
    auto it = std::find_if(home.HomeCountsList.begin(), home.HomeCountsList.end(),
                           [&](const rCountsEntity& e) { return e.Flag == c.flag; });
    // Stops here if the flag is missing, since the end iterator must not be dereferenced below.
    ASSERT_NE(it, home.HomeCountsList.end());
    EXPECT_EQ(it->Counts, c.counts);
  }
  lTaskList cards;
  ASSERT_TRUE(RuvApi.GetFirstSharedPacksList(first, cards, error));
  EXPECT_EQ(cards.size(), 2);
  lCountsList counts;
  ASSERT_TRUE(RuvApi.GetFirstNum(kTeacher01, counts, error));
  EXPECT_EQ(counts.size(), 4);
}

// Stays with the account signed in at the start, and expects a fixed refusal text for each
// request.
TEST_F(TaskListsTest, ListsOfOthersAndReviewPagesAreRefused) {
  struct Case {
    const char* what;
    std::function<bool(QString&)> call;
    QString error;
  };
  rTaskList data;
  lTeacherJoinInfo joins;
  const Case cases[] = {
      {"another teacher's tasks",
       [&](QString& e) {
         rTaskListParam p{kTeacher02, 0, 0, -1, 0, 0, "", 20, 1, 0};
         return RuvApi.GetTaskList(p, data, e);
       },
       QStringLiteral("只能操作自己的数据。")},
      {"a teacher on the review page",
       [&](QString& e) {
         rPacksListParam p;
         p.SelectType = 9;
         // The teacher asks under his own ID, so it is the missing review right that is refused,
         // not access to another's data; the text differs from the first case accordingly.
         p.teacherID = kTeacher01;
         p.AuditLevel = "(3)";
         return RuvApi.GetPacksList(p, data, e);
       },
       QStringLiteral("您没有此级别或此单位的审核权限。")},
      {"another teacher's invitations",
       [&](QString& e) { return RuvApi.GetInviterTaskList(kTeacher02, joins, e); },
       QStringLiteral("只能操作自己的数据。")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts one entry in place before each call, so a list that was cleared or filled despite the
    // refusal would show in its size.
    data.List.resize(1);
    QString error;
    EXPECT_FALSE(c.call(error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(data.List.size(), 1);  // untouched on a refusal
  }
}

}  // namespace
