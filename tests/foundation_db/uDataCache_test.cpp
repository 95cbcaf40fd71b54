// The cache methods on a real database file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <vector>

#include "CacheTestDb.h"
#include "QuorinCryptUit.h"
#include "TreeDepth.h"
#include "uDataCache.h"

using dbtest::TestDb;
using json = nlohmann::ordered_json;

namespace {

// Each test gets its own fixture object and so its own TestDb. The current user names are globals
// that outlive a test, so SetUp writes them again each time, which lets a test change them freely.
// A failed ASSERT in SetUp keeps the test body from running.
class Cache : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.connected);
    CurLoginInfo.UserName = QStringLiteral("teacher1");
    CurUserInfo.Name = QStringLiteral("teacher1");
  }
  TestDb db;
  // Members are built in declaration order, so db is complete before DataCache is dereferenced
  // here. Keep this member below db.
  TIDataCache& cache = *DataCache;
};

// With the default null the child member is left out altogether, while an empty array would be
// written as one. The description is the name with a "d" in front, so 语文 gets "d语文", which the
// expected JSON texts further down rely on.
json Node(qint64 id, qint64 parent, const char* name, json children = json()) {
  json n = json::object();
  n["EntryID"] = id;
  n["ParentEntryID"] = parent;
  n["EntryName"] = name;
  n["EntryDesc"] = std::string("d") + name;
  n["EntryType"] = 1;
  if (!children.is_null()) n["ChildCatalogEntryInfos"] = std::move(children);
  return n;
}

// Every favourite goes into folder 9 with the same collect time in March 2026, so queries on
// folder 9 over the year 2026 see all of them and only the remaining filters decide.
TSharedResource Fav(qint64 id, const QString& title, qint64 cost, qint64 size, const QString& updated,
                    bool choiced = false) {
  TSharedResource r;
  r.ID = id;
  r.Title = title;
  r.Cost = cost;
  r.ResourceSize = size;
  r.LastUpdateTime = updated;
  r.CollectTime = QStringLiteral("2026-03-01 10:00:00");
  r.CollectDir = 9;
  r.IsChoiced = choiced;
  r.Score = 4.5;
  return r;
}

// A finished task gets progress 100, any other 40. The default completion text "---" is also what
// the readers return for a task that has no completion time.
TUploadTask Task(const QString& id, const QString& file, CommonIntf::TransStatus status,
                 const QString& complete = QStringLiteral("---")) {
  TUploadTask t;
  t.TaskID = id;
  t.filename = file;
  t.Status = status;
  t.FileSize = 12;
  t.progress = status == CommonIntf::COMPLETE ? 100 : 40;
  t.CompleteTime = complete;
  return t;
}

QStringList Titles(const TSharedResources& list) {
  QStringList t;
  for (const auto& r : list) t << r.Title;
  return t;
}

}  // namespace

TEST_F(Cache, UserRowIsReplacedAndReadBackWithoutTouchingOtherFields) {
  TUserInfo u;
  u.Name = QStringLiteral("teacher1");
  u.RealName = QStringLiteral("王老师");
  u.Mail = QStringLiteral("w@example.org");
  u.Department.Name = QStringLiteral("一中");
  ASSERT_TRUE(cache.DC_UpdateUserInfo(u));
  // Writing the same name again has to replace the row, so the count stays 1 and the later read
  // finds the second real name.
  u.RealName = QStringLiteral("王老师2");
  ASSERT_TRUE(cache.DC_UpdateUserInfo(u));
  EXPECT_EQ(db.Count(QStringLiteral("select count(*) from UserInfo")), 1);

  // The record is filled beforehand to show which fields a query touches. A miss empties RealName;
  // a hit sets RealName and Mail but leaves ID, UserSex and the department name, even though a
  // department was set on the stored user.
  TUserInfo back;
  back.ID = 77;
  back.UserSex = QStringLiteral("女");
  back.Department.Name = QStringLiteral("kept");
  EXPECT_FALSE(cache.DC_QueryUserInfo(QStringLiteral("nobody"), back));
  EXPECT_TRUE(back.RealName.isEmpty());
  ASSERT_TRUE(cache.DC_QueryUserInfo(QStringLiteral("teacher1"), back));
  EXPECT_EQ(back.RealName, QStringLiteral("王老师2"));
  EXPECT_EQ(back.Mail, QStringLiteral("w@example.org"));
  EXPECT_EQ(back.ID, 77);
  EXPECT_EQ(back.UserSex, QStringLiteral("女"));
  EXPECT_EQ(back.Department.Name, QStringLiteral("kept"));
  ASSERT_TRUE(cache.DC_ClearUserinfo(QStringLiteral("teacher1")));
  EXPECT_FALSE(cache.DC_QueryUserInfo(QStringLiteral("teacher1"), back));
}

TEST_F(Cache, QuestionsAreAddedAllOrNothingAndClearedLocally) {
  EXPECT_TRUE(cache.QueryAllQuestion().isEmpty());
  // An empty list counts as success, not as a failed update.
  EXPECT_TRUE(cache.UpdateAllQuestion({}));
  // The apostrophe in the second question would end a quoted SQL literal if the text were spliced
  // in as it is; it must read back whole.
  ASSERT_TRUE(
      cache.UpdateAllQuestion({{1, QStringLiteral("母亲的名字？"), {}}, {2, QStringLiteral("It's?"), {}}}));
  const TUserQuestion all = cache.QueryAllQuestion();
  ASSERT_EQ(all.size(), 2);
  EXPECT_EQ(all[1].Question, QStringLiteral("It's?"));
  EXPECT_TRUE(cache.DC_ClearLocalQuestion());
  EXPECT_TRUE(cache.QueryAllQuestion().isEmpty());
}

TEST_F(Cache, TheFourLocalClearsEmptyTheirTables) {
  TUserInfo u;
  u.Name = QStringLiteral("teacher1");
  ASSERT_TRUE(cache.DC_UpdateUserInfo(u));
  ASSERT_TRUE(cache.UpdateAllQuestion({{1, QStringLiteral("q"), {}}}));
  ASSERT_TRUE(cache.DC_InsertCatalogInfo(QStringLiteral("teacher1"), json::array({Node(1, 0, "a")})));
  ASSERT_TRUE(cache.DC_InsertSubjectCatalogInfo(QStringLiteral("teacher1"), json::array({Node(5, 0, "s")})));
  // Each row expects one record before its clear and none after. The count before also shows that
  // the clears run so far left that table alone, so DC_ClearAll has to stay last: it is tried on
  // the one table still filled.
  const struct {
    std::function<bool()> clear;
    const char* table;
  } cases[] = {{[&] { return cache.DC_ClearUserinfo(QStringLiteral("teacher1")); }, "UserInfo"},
               {[&] { return cache.DC_ClearLocalQuestion(); }, "Question"},
               {[&] { return cache.DC_ClearLocalCataLogInfo(); }, "cataloginfo"},
               {[&] { return cache.DC_ClearAll(); }, "SubjectCatalogInfo"}};
  for (const auto& c : cases) {
    const QString sql = QStringLiteral("select count(*) from ") + QString::fromLatin1(c.table);
    EXPECT_EQ(db.Count(sql), 1) << c.table;
    EXPECT_TRUE(c.clear()) << c.table;
    EXPECT_EQ(db.Count(sql), 0) << c.table;
  }
  // A table that is not there is no failure for the clears that test for it.
  db.module->ExecuteSQL(QStringLiteral("drop table Question"));
  EXPECT_TRUE(cache.DC_ClearLocalQuestion());
}

// A refresh is one bracket: a refused row, a missing table or no database keeps every old row;
// a good refresh leaves only the new tree, under the refreshing account.
TEST_F(Cache, ACatalogueRefreshReplacesTheOldRowsOrKeepsThem) {
  // Folds the table into one line of user:entry/root items in insertion order, for example
  // "teacher1:11/10" for entry 11 under root 10. group_concat over no rows gives null, which the
  // comparison below turns into "(none)".
  const QString kRows = QStringLiteral(
      "select group_concat(user_name||':'||EntryID||'/'||RootID, ' ') "
      "from (select * from cataloginfo order by rowid)");
  // Two top-level trees: 20 with child 21, and 400 alone. Stored roots are therefore 20, 20 and
  // 400.
  const json good =
      json::array({Node(20, 0, "学科", json::array({Node(21, 20, "语文")})), Node(400, 0, "媒体")});
  // The before step runs after the old rows are in place and just ahead of the refresh. A null
  // rows text means that the table must end up empty.
  struct Case {
    const char* name;
    std::function<void()> before;
    json catalogue;
    bool stored;
    const char* rows;
  };
  // In the first case parent 30 goes in ahead of its child 31, which the trigger refuses, so row
  // 30 has to be undone too. Both successful cases also lose the teacher2 row: a refresh for one
  // account removes the old rows of all accounts.
  const Case cases[] = {
      {"a refused row late in the tree", [] {},
       json::array({Node(30, 0, "学科", json::array({Node(31, 30, "bad")}))}), false,
       "teacher1:10/10 teacher1:11/10 teacher2:10/10"},
      {"no database", [] { DataModuleMain = nullptr; }, good, false,
       "teacher1:10/10 teacher1:11/10 teacher2:10/10"},
      {"an empty reply empties the catalogue", [] {}, json::array(), true, nullptr},
      {"a good refresh", [] {}, good, true, "teacher1:20/20 teacher1:21/20 teacher1:400/400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case without a database sets this global to null, so it is put back before the clearing
    // and seeding, which need it.
    DataModuleMain = db.module.get();
    ASSERT_TRUE(cache.DC_ClearLocalCataLogInfo());
    ASSERT_TRUE(cache.DC_InsertCatalogInfo(
        QStringLiteral("teacher1"), json::array({Node(10, 0, "旧", json::array({Node(11, 10, "旧子")}))})));
    ASSERT_TRUE(cache.DC_InsertCatalogInfo(QStringLiteral("teacher2"), json::array({Node(10, 0, "旧")})));
    // The trigger makes the insert of one particular name fail inside the database. It is created
    // after the old rows are seeded and dropped at the end of each pass, so the next pass can
    // create it under the same name.
    db.module->ExecuteSQL(
        QStringLiteral("create trigger refuse before insert on cataloginfo when "
                       "new.EntryName='bad' begin select raise(abort,'refused'); end"));
    c.before();
    EXPECT_EQ(cache.DC_ReplaceCatalogInfo(QStringLiteral("teacher1"), c.catalogue), c.stored);
    // The pointer is restored before any reading. No transaction may be left open, whether the
    // refresh went through, was refused or found no database.
    DataModuleMain = db.module.get();
    EXPECT_FALSE(db.module->InTransaction());
    TQuery q;
    db.module->QuerySQL(q, kRows);
    EXPECT_EQ(q.Fields(0).IsNull() ? std::string("(none)") : q.Fields(0).AsString().toStdString(),
              c.rows ? c.rows : "(none)");
    q.Close();
    db.module->ExecuteSQL(QStringLiteral("drop trigger refuse"));
  }
  // The refreshed tree reads back through the cache's own readers.
  QString ret;
  ASSERT_TRUE(cache.DC_QueryCatalogInfo(QStringLiteral("teacher1"), 20, ret));
  EXPECT_TRUE(ret.contains(QStringLiteral("语文")));
  // Without the table there is nothing to replace and the refresh says so.
  db.module->ExecuteSQL(QStringLiteral("drop table cataloginfo"));
  EXPECT_FALSE(cache.DC_ReplaceCatalogInfo(QStringLiteral("teacher1"), good));
}

TEST_F(Cache, CatalogueRowsTakeTheirTopLevelRootInPreOrder) {
  // Entry 12 lies two levels below 10, which makes it the row that tells the top-level root from
  // the direct parent.
  const json reply = json::array(
      {Node(10, 0, "学科",
            json::array({Node(11, 10, "语文", json::array({Node(12, 11, "古文")})), Node(13, 10, "数学")})),
       Node(400, 0, "媒体", json::array({Node(401, 400, "视频"), Node(402, 400, "音频")}))});
  ASSERT_TRUE(cache.DC_InsertCatalogInfo(QStringLiteral("teacher1"), reply));
  TQuery q;
  db.module->QuerySQL(q, QStringLiteral("select EntryID,RootID from cataloginfo order by rowid"));
  // Pairs of entry and root in insertion order, each parent ahead of its children: 12 comes before
  // 13 and has root 10, not its parent 11, while 401 and 402 have root 400.
  const qint64 expected[][2] = {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {400, 400}, {401, 400}, {402, 400}};
  for (const auto& e : expected) {
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.Fields(0).AsLargeInt(), e[0]);
    EXPECT_EQ(q.Fields(1).AsLargeInt(), e[1]);
    q.Next();
  }
  EXPECT_TRUE(q.Eof());
  q.Close();

  // Old text is put in first because a miss has to empty the result as well as return false.
  QString ret = QStringLiteral("old");
  EXPECT_FALSE(cache.DC_QueryCatalogInfo(QStringLiteral("teacher1"), 999, ret));
  EXPECT_TRUE(ret.isEmpty());
  ASSERT_TRUE(cache.DC_QueryCatalogInfo(QStringLiteral("teacher1"), 11, ret));
  // The comparison is on text, so member order counts too. Entry 12 was stored without a child
  // member and comes back with an empty list.
  EXPECT_EQ(
      ret.toStdString(),
      R"({"CatalogEntryInfos":[{"EntryID":11,"ParentEntryID":10,"EntryName":"语文","EntryDesc":"d语文",)"
      R"("EntryType":1,"ChildCatalogEntryInfos":[{"EntryID":12,"ParentEntryID":11,"EntryName":"古文",)"
      R"("EntryDesc":"d古文","EntryType":1,"ChildCatalogEntryInfos":[]}]}]})");
  QString sorts1, sorts2;
  // Different users and numbers, even a negative one, give the same answer: the two top-level
  // entries 10 and 400.
  ASSERT_TRUE(cache.DC_QueryCataSortInfo(QStringLiteral("x"), 1, sorts1));
  ASSERT_TRUE(cache.DC_QueryCataSortInfo(QStringLiteral("y"), -5, sorts2));
  EXPECT_EQ(sorts1, sorts2);
  EXPECT_EQ(json::parse(sorts1.toStdString())["CatalogEntryInfos"].size(), 2u);

  QList<TCatalogTreeNode> nodes;
  // The start entry itself is the single top node and its children keep their stored order, 11
  // before 13.
  ASSERT_TRUE(cache.DC_QueryCatalogTree(10, 10, nodes));
  ASSERT_EQ(nodes.size(), 1);
  ASSERT_EQ(nodes[0].Children.size(), 2);
  EXPECT_EQ(nodes[0].Children[0].Info.CataLogText, QStringLiteral("语文"));
  EXPECT_EQ(nodes[0].Children[0].Children[0].Info.CataLogId, 12);
  EXPECT_EQ(nodes[0].Children[1].Info.CataLogText, QStringLiteral("数学"));
  // Entry 11 is stored under root 10, so asking for it together with 400 finds nothing and empties
  // the list left by the previous call.
  EXPECT_FALSE(cache.DC_QueryCatalogTree(400, 11, nodes));
  EXPECT_TRUE(nodes.isEmpty());

  TCatalogInfos media;
  // The media types are the two entries below 400; 400 itself is not among them, so index 1 is 音频.
  ASSERT_TRUE(cache.DC_QueryMediaType(media));
  ASSERT_EQ(media.size(), 2);
  EXPECT_EQ(media[1].CataLogText, QStringLiteral("音频"));
  // Indirect descent counts: 12 belongs to 11, which belongs to 10.
  EXPECT_TRUE(cache.DC_IsInCatalog(12, 10));
  EXPECT_FALSE(cache.DC_IsInCatalog(12, 400));
  bool hasSub = false;
  // Only the direct children of 10 are listed. ChildCount is text, "1" for entry 11 with its one
  // child and an empty string rather than "0" for entry 13.
  const json low = cache.DC_SearchLowLevelCatalog(10, QString(), hasSub);
  EXPECT_TRUE(hasSub);
  EXPECT_EQ(
      low.dump(),
      R"([{"EntryID":11,"EntryName":"语文","ChildCount":"1"},{"EntryID":13,"EntryName":"数学","ChildCount":""}])");
}

TEST_F(Cache, AStoredCatalogueLoopEndsTheWalk) {
  // Entries 1 and 2 name each other as parent; the readers must still return.
  db.module->ExecuteSQL(
      QStringLiteral("insert into cataloginfo(user_name,EntryID,ParentEntryID,EntryName,RootID) "
                     "values ('teacher1',1,2,'a',1)"));
  db.module->ExecuteSQL(
      QStringLiteral("insert into cataloginfo(user_name,EntryID,ParentEntryID,EntryName,RootID) "
                     "values ('teacher1',2,1,'b',1)"));
  QString ret;
  EXPECT_TRUE(cache.DC_QueryCatalogInfo(QStringLiteral("teacher1"), 1, ret));
  QList<TCatalogTreeNode> nodes;
  EXPECT_TRUE(cache.DC_QueryCatalogTree(1, 1, nodes));
}

TEST_F(Cache, FolderTreeRoundTripsWithItsNesting) {
  // Leaf folders have null instead of an empty list, and that has to survive the round trip.
  // ordered_json compares objects member by member in order, so the reader must also write the
  // members in this order.
  const json tree = json::parse(R"([{"ID":1,"ParentID":-1,"Name":"root","Type":0,"Created":"2026-01-01",
      "SubDirectories":[{"ID":2,"ParentID":1,"Name":"收藏夹","Type":1,"Created":"c2","SubDirectories":null},
                        {"ID":3,"ParentID":1,"Name":"课件 50%","Type":0,"Created":"c3","SubDirectories":[
                          {"ID":4,"ParentID":3,"Name":"深","Type":0,"Created":"c4","SubDirectories":null}]}]}])");
  ASSERT_TRUE(cache.DC_InsertDirectoryInfo(QStringLiteral("teacher1"), tree));
  QString ret;
  ASSERT_TRUE(cache.DC_QueryDirectoryInfo(QStringLiteral("teacher1"), ret));
  const json back = json::parse(ret.toStdString());
  EXPECT_EQ(back["Directories"], tree);

  // Folder 1 holds folder 2, of type 1, and folder 3. Folder 2 stays out both with an empty key
  // and with a key that matches its name. The key is taken literally: "50%" finds "课件 50%", but
  // "5_" finds nothing, where an SQL wildcard would have matched "50".
  const struct {
    const char* key;
    QList<qint64> ids;
  } cases[] = {{"", {3}}, {"50%", {3}}, {"5_", {}}, {"收藏", {}}};
  for (const auto& c : cases) {
    QList<qint64> ids;
    for (const TDirInfo& d : cache.GetChildDirList(QStringLiteral("teacher1"), QString::fromUtf8(c.key), 1))
      ids << d.DirID;
    EXPECT_EQ(ids, c.ids) << c.key;
  }
  // Folder 4 has no subfolders, and the list for it is JSON null rather than an empty array, as in
  // the stored tree.
  EXPECT_TRUE(cache.DC_QueryDirectoryList(QStringLiteral("teacher1"), 4).is_null());

  // True means that the current folder is the cut folder or lies below it. From 4 the parents are
  // 3 and 1, so cutting 1 or 3 while in 4 is inside; cutting 4 while in 3 is not, nor is a current
  // folder that is not stored.
  const struct {
    qint64 cut, current;
    bool inside;
  } clip[] = {{3, 3, true}, {3, 4, true}, {1, 4, true}, {3, 2, false}, {4, 3, false}, {3, 99, false}};
  for (const auto& c : clip)
    EXPECT_EQ(cache.DC_CheckClipboard(c.cut, c.current), c.inside) << c.cut << "/" << c.current;
  // A stored loop of parents ends the walk.
  db.module->ExecuteSQL(
      QStringLiteral("insert into Userspace(user_name,dir_id,parent_dir_id) values ('x',50,51)"));
  db.module->ExecuteSQL(
      QStringLiteral("insert into Userspace(user_name,dir_id,parent_dir_id) values ('x',51,50)"));
  // From 50 the parents run 51, 50, 51 and never meet 3, so the answer is false once the walk
  // stops.
  EXPECT_FALSE(cache.DC_CheckClipboard(3, 50));
}

TEST_F(Cache, FavouritesFilterAndSortAsAsked) {
  // The rows differ in every column the cases use. Titles run B, A, C; costs are 0, 5, 0; sizes
  // 300, 100, 200; updates fall in February, April and March. The quotes and the percent sign test
  // that a search key is treated as plain text.
  const TSharedResources favs = {
      Fav(1, QStringLiteral("B 'quoted' title"), 0, 300, QStringLiteral("2026-02-01 00:00:00"), true),
      Fav(2, QStringLiteral("A 50% off"), 5, 100, QStringLiteral("2026-04-01 00:00:00")),
      Fav(3, QStringLiteral("C 50abc"), 0, 200, QStringLiteral("2026-03-01 00:00:00"))};
  // Inserting nothing is a success, unlike deleting nothing further down, which returns false.
  EXPECT_TRUE(cache.DC_InsertFavoriteResource(QStringLiteral("teacher1"), {}));
  ASSERT_TRUE(cache.DC_InsertFavoriteResource(QStringLiteral("teacher1"), favs));
  const QString from = QStringLiteral("2026-01-01 00:00:00"), to = QStringLiteral("2026-12-31 23:59:59");
  // Sort 0 goes by title. Sort 1 gives A, C, B, which for these rows is newest update first and
  // also smallest first, and sort 2 is the exact reverse. The free filter drops A, which costs 5.
  // The key "50%" must not find "C 50abc", as it would if the percent sign were a wildcard.
  const struct {
    int sort;
    const char* keys;
    bool choiced, free;
    QStringList titles;
  } cases[] = {
      {0, "", false, false, {"A 50% off", "B 'quoted' title", "C 50abc"}},
      {1, "", false, false, {"A 50% off", "C 50abc", "B 'quoted' title"}},
      {2, "", false, false, {"B 'quoted' title", "C 50abc", "A 50% off"}},
      {0, "", false, true, {"B 'quoted' title", "C 50abc"}},
      {0, "", true, false, {"B 'quoted' title"}},
      {0, "50%", false, false, {"A 50% off"}},
      {0, "'quoted'", false, false, {"B 'quoted' title"}},
  };
  for (const auto& c : cases) {
    TSharedResources out;
    const bool found = cache.DC_QueryFavoriteResource_sort(
        QStringLiteral("teacher1"), 9, from, to, QString::fromUtf8(c.keys), c.sort, c.choiced, c.free, out);
    EXPECT_EQ(found, !c.titles.isEmpty());
    EXPECT_EQ(Titles(out), c.titles) << c.sort << c.keys;
  }
  TSharedResources out;
  // Empty start and end times set no limit here: the row is found by folder and key alone.
  ASSERT_TRUE(
      cache.DC_QueryFavoriteResource(9, QString(), QString(), QStringLiteral("50%"), false, false, out));
  ASSERT_EQ(out.size(), 1);
  EXPECT_EQ(out[0].Cost, 5);
  EXPECT_DOUBLE_EQ(out[0].Score, 4.5);
  // A miss leaves the caller's list as it was, so the result must be judged by the return value
  // and not by whether the list is empty.
  TSharedResources untouched = {Fav(8, QStringLiteral("keep"), 0, 0, QString())};
  EXPECT_FALSE(cache.DC_QueryFavoriteResource(9, QString(), QString(), QStringLiteral("none"), false, false,
                                              untouched));
  EXPECT_EQ(untouched.size(), 1);
  // The answer is true when the resource is not yet a favourite: false for the stored 2, true for
  // the unknown 99.
  EXPECT_FALSE(cache.DC_CheckFav(2));
  EXPECT_TRUE(cache.DC_CheckFav(99));
  EXPECT_FALSE(cache.DC_DelFavoriteResource(QStringLiteral("teacher1"), {}));
  ASSERT_TRUE(cache.DC_DelFavoriteResource(QStringLiteral("teacher1"), {2, 3}));
  TInt64s ids;
  ASSERT_TRUE(cache.DC_QueryDirFavSource(QStringLiteral("teacher1"), 9, ids));
  EXPECT_EQ(ids, TInt64s{1});
}

// Stored times read back in the database's form, whatever form they were stored in.
TEST_F(Cache, StoredTimesReadBackInTheDatabasesForm) {
  // A valid time is trimmed and its "T" becomes a space. An impossible date such as 30 February, a
  // minute of 61 or plain text comes back just as it was stored. The date 1899-12-30 at midnight
  // is shown as "---", the mark for no time.
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"2026-05-06 07:08:09", "2026-05-06 07:08:09"},
      {" 2026-05-06 07:08:09 ", "2026-05-06 07:08:09"},
      {"2026-05-06T07:08:09", "2026-05-06 07:08:09"},
      {"2024-02-29 23:59:59", "2024-02-29 23:59:59"},
      {"2026-02-30 07:08:09", "2026-02-30 07:08:09"},
      {"2026-05-06 07:61:09", "2026-05-06 07:61:09"},
      {"not a time", "not a time"},
      {"1899-12-30 00:00:00", "---"},
  };
  // The counter numbers the tasks "1", "2" and so on in table order. It is set back to 0 before
  // the second loop so that each row meets its own task again.
  int n = 0;
  for (const auto& c : cases) {
    const QString id = QString::number(++n);
    ASSERT_TRUE(
        cache.DC_InsertUploadTask(Task(id, "/f" + id, CommonIntf::COMPLETE, QString::fromUtf8(c.stored))));
  }
  // Status 3 selects the completed tasks, and all tasks here were stored as COMPLETE.
  TUploadTasks done;
  ASSERT_TRUE(cache.DC_QueryUploadTask(done, 3));
  ASSERT_EQ(done.size(), n);
  // Results are looked up by task id, so the order in which the query returns them does not
  // matter.
  QHash<QString, QString> shown;
  for (const auto& t : done) shown.insert(t.TaskID, t.CompleteTime);
  n = 0;
  for (const auto& c : cases)
    EXPECT_EQ(shown.value(QString::number(++n)), QString::fromUtf8(c.shown)) << c.stored;
}

TEST_F(Cache, UploadQueueSurvivesItsReadsAndKeepsTheCompletionRule) {
  ASSERT_TRUE(cache.DC_InsertUploadTask(
      Task(QStringLiteral("t1"), QStringLiteral("/home/u/a.ppt"), CommonIntf::WAITING)));
  ASSERT_TRUE(cache.DC_InsertUploadTask(
      Task(QStringLiteral("t2"), QStringLiteral("/home/u/sub/b.doc"), CommonIntf::WORKING)));
  ASSERT_TRUE(cache.DC_InsertUploadTask(
      Task(QStringLiteral("t3"), QStringLiteral("/home/u/c.mp4"), CommonIntf::STOP)));
  ASSERT_TRUE(cache.DC_InsertUploadTask(Task(QStringLiteral("t4"), QStringLiteral("/home/u/d.pdf"),
                                             CommonIntf::COMPLETE, QStringLiteral("2026-05-06 07:08:09"))));
  ASSERT_TRUE(cache.DC_InsertUploadTask(
      Task(QStringLiteral("t5"), QStringLiteral("/home/u/e.txt"), CommonIntf::WORKING)));
  // The flag 1 moves t5 to the trash: the status queries below no longer return it, but its row
  // stays in the table.
  ASSERT_TRUE(cache.DC_UpdataUploadTaskDel(QStringLiteral("t5"), 1));

  // Status 0 stands for every unfinished task, 3 for the completed one and 1 for the waiting one
  // alone. The query for 0 is repeated at the end because reading must not change the stored rows.
  const struct {
    int status;
    QStringList ids;
  } cases[] = {{0, {"t1", "t2", "t3"}}, {3, {"t4"}}, {1, {"t1"}}, {0, {"t1", "t2", "t3"}}};
  for (const auto& c : cases) {
    TUploadTasks tasks;
    ASSERT_TRUE(cache.DC_QueryUploadTask(tasks, c.status));
    QStringList ids;
    for (const auto& t : tasks) ids << t.TaskID;
    EXPECT_EQ(ids, c.ids) << c.status;
  }
  TUploadTasks done;
  cache.DC_QueryUploadTask(done, 3);
  ASSERT_EQ(done.size(), 1);
  EXPECT_EQ(done[0].CompleteTime, QStringLiteral("2026-05-06 07:08:09"));
  TUploadTasks open;
  cache.DC_QueryUploadTask(open, 1);
  EXPECT_EQ(open[0].CompleteTime, QStringLiteral("---"));
  // The helper sets no creation time, yet a full one reads back: ten characters for the date, a
  // space and eight for the time make 19.
  EXPECT_EQ(open[0].CreateTime.size(), 19);

  // Only the last part of the stored path is compared, exactly and with case: "b.doc" matches
  // /home/u/sub/b.doc, while "B.doc" and "sub/b.doc" do not. Trashed and completed tasks, e.txt
  // and d.pdf, still count.
  const struct {
    const char* name;
    bool found;
  } names[] = {{"b.doc", true}, {"e.txt", true}, {"d.pdf", true}, {"B.doc", false}, {"sub/b.doc", false}};
  for (const auto& n : names)
    EXPECT_EQ(cache.DC_CheckUploadTask(QString::fromLatin1(n.name)), n.found) << n.name;

  // Stopping moves the working task t2 to status 1, the value t1 was found by. The trashed t5 does
  // not get that status, though it was stored as working too.
  ASSERT_TRUE(cache.DC_StopAllUPload());
  EXPECT_EQ(db.Count(QStringLiteral("select Status from UploadTask where TaskID='t2'")), 1);
  EXPECT_EQ(db.Count(QStringLiteral("select Status from UploadTask where TaskID='t5'")), 0);
  TUploadTasks trash;
  ASSERT_TRUE(cache.DC_QueryUploadTaskDel(trash));
  ASSERT_EQ(trash.size(), 1);
  // The time is read before t5 is restored, since the check afterwards needs the old value: taking
  // a task out of the trash leaves its DeleteTime in the row.
  const QString deleted = trash[0].DeleteTime;
  ASSERT_TRUE(cache.DC_UpdataUploadTaskDel(QStringLiteral("t5"), 0));
  EXPECT_EQ(db.Count(QStringLiteral("select count(*) from UploadTask where TaskID='t5' and DeleteTime=:d"),
                     {{QStringLiteral("d"), deleted}}),
            1);
  // The task is matched by its id; the file name passed here is empty. Of the five rows four
  // remain after this, and the clear that follows leaves one.
  ASSERT_TRUE(cache.DC_DeleteUploadTask({Task(QStringLiteral("t1"), {}, CommonIntf::WAITING)}));
  ASSERT_TRUE(cache.DC_ClearuploadTask());
  EXPECT_EQ(db.Count(QStringLiteral("select count(*) from UploadTask")), 1);
}

TEST_F(Cache, DownloadTaskMatchesAWholeResourceID) {
  TDownloadTask t;
  t.TaskID = QStringLiteral("d1");
  t.FileID = QStringLiteral("guid-1");
  t.SourceID = {112, 5};
  t.Status = CommonIntf::WAITING;
  ASSERT_TRUE(cache.DC_InsertDownloadTask(t));
  // The ids 12 and 11 are parts of the text "112" and must not match; only whole ids of the list
  // do, here 112 and 5.
  const struct {
    qint64 id;
    bool found;
  } cases[] = {{112, true}, {5, true}, {12, false}, {11, false}};
  for (const auto& c : cases) {
    // On a hit the caller receives the task's FileID through this argument.
    QByteArray guid;
    EXPECT_EQ(cache.DC_CheckDownloadTask(c.id, guid), c.found) << c.id;
    if (c.found) {
      EXPECT_EQ(guid, QByteArray("guid-1"));
    }
  }
  // The update renames the stored task from d1 to d2 and writes the new id back into t. The list
  // of one below shows that the row was changed, not copied.
  t.NewTaskID = QStringLiteral("d2");
  ASSERT_TRUE(cache.DC_UpdataDownloadTask(t));
  EXPECT_EQ(t.TaskID, QStringLiteral("d2"));
  TDownloadTasks list;
  ASSERT_TRUE(cache.DC_QueryDownloadTask(list, 0));
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].SourceID, (TInt64s{112, 5}));
  EXPECT_EQ(list[0].CompleteTime, QStringLiteral("---"));
}

TEST_F(Cache, SearchPagesHistoryAndRecommendationsReadBackInTheirOwnShape) {
  UploadData r;
  r.ID = 5;
  r.Title = QStringLiteral("t'5");
  r.Score = 3.25;
  r.UploadTime = QStringLiteral("2026-06-01 08:00:00");
  r.DownLoadTime = QStringLiteral("2026-06-02 08:00:00");
  r.IsChoiced = true;
  r.ResourceSize = 42;
  // The page is stored under the whole request: catalogue list, words, both flags, the number 20
  // and page 1.
  ASSERT_TRUE(cache.DC_InsertRetrieveResource({3, 7}, QStringLiteral("词"), true, false, 20, 1, {r}));
  // A lookup has to repeat that request exactly. The same catalogues in another order, {7, 3},
  // miss, and so do empty words or page 2.
  const struct {
    TInt64s catalogs;
    const char* words;
    int page;
    bool found;
  } pages[] = {
      {{3, 7}, "词", 1, true}, {{7, 3}, "词", 1, false}, {{3, 7}, "", 1, false}, {{3, 7}, "词", 2, false}};
  for (const auto& p : pages) {
    TUploadData out;
    EXPECT_EQ(cache.DC_RetrieveResource(p.catalogs, QString::fromUtf8(p.words), true, false, 20, p.page, out),
              p.found);
    if (p.found) {
      EXPECT_DOUBLE_EQ(out.value(0).Score, 3.25);
    }
  }
  // A page stored a moment ago survives this call with 1, so the one row is still there.
  ASSERT_TRUE(cache.DC_DeleteRetrieveResourceWithTime(1));
  EXPECT_EQ(db.Count(QStringLiteral("select count(*) from Search_Resource_info")), 1);

  ASSERT_TRUE(cache.DC_InsertHistoryDownInfo(QStringLiteral("teacher1"), {r}));
  QString ret;
  // The end of the range equals the stored download time, so the upper bound is inclusive.
  ASSERT_TRUE(cache.DC_QueryHistoryDownInfo(QStringLiteral("teacher1"), QStringLiteral("2026-06-01 00:00:00"),
                                            QStringLiteral("2026-06-02 08:00:00"), ret));
  const json down = json::parse(ret.toStdString());
  ASSERT_TRUE(down.contains("ResourceUploadInfo"));
  const json& row = down["ResourceUploadInfo"][0];
  // Member order is part of the shape, from DownloadTime at the front to IsRecommended at the end.
  // It can be checked only because json is ordered_json here; the default nlohmann type would sort
  // the names.
  EXPECT_EQ(row.begin().key(), "DownloadTime");
  EXPECT_EQ(row["IsChoiced"], true);
  EXPECT_EQ(row["ID"], 5);
  EXPECT_EQ(row["Title"], "t'5");
  EXPECT_EQ((--row.end()).key(), "IsRecommended");
  ASSERT_TRUE(cache.DC_InsertHistoryUpInfo(QStringLiteral("teacher1"), {r}));
  // Start and end are both the stored upload time, so a range of a single instant still finds the
  // row. The list has the same name as for downloads, but its rows begin with UploadTime.
  ASSERT_TRUE(cache.DC_QueryHistoryUpInfo(QStringLiteral("teacher1"), QStringLiteral("2026-06-01 08:00:00"),
                                          QStringLiteral("2026-06-01 08:00:00"), ret));
  EXPECT_EQ(json::parse(ret.toStdString())["ResourceUploadInfo"][0].begin().key(), "UploadTime");

  // A miss leaves the text alone, whereas DC_QueryCatalogInfo empties it.
  QString hot = QStringLiteral("unchanged");
  EXPECT_FALSE(cache.DC_QueryHotResourceInfo(1, hot));
  EXPECT_EQ(hot, QStringLiteral("unchanged"));
  // The values are given by position: 9 comes back as ResourceID, 2 as Subject, "u" as UpdateTime,
  // then 10 and 11 as the two counts. The third value, 0, has no member in the reply.
  ASSERT_TRUE(cache.DC_InsertHotResourceInfo(1, {RecommendRsInfo{9, 2, 0, QStringLiteral("u"), 10, 11}}));
  ASSERT_TRUE(cache.DC_QueryHotResourceInfo(1, hot));
  EXPECT_EQ(
      hot.toStdString(),
      R"({"HotResourceInfos":[{"ResourceID":9,"Subject":2,"DownloadTimes":10,"StoreupTimes":11,"UpdateTime":"u"}]})");
  ASSERT_TRUE(cache.DC_ClearHotResourceInfo(1));
  EXPECT_FALSE(cache.DC_QueryHotResourceInfo(1, hot));
}

TEST_F(Cache, RememberedAccountPictureFollowsTheEncipheredName) {
  // The table holds the account name enciphered under AccountKey, so the row is seeded in that
  // form; a plain name would not be found.
  const QString account = EncryptStr(QStringLiteral("teacher1"), db.keys.AccountKey);
  db.module->ExecuteSQL(QStringLiteral("insert into LoginList(UserAccount,UserIcon) values (:a,'old')"),
                        {{QStringLiteral("a"), account}});
  // The first argument plays no part: the row that changes is the one for CurUserInfo.Name, still
  // teacher1 from SetUp.
  EXPECT_TRUE(cache.DC_UpateLoginList(QStringLiteral("ignored"), QStringLiteral("bmV3")));
  EXPECT_EQ(db.Count(QStringLiteral("select count(*) from LoginList where UserIcon='bmV3'")), 1);
  CurUserInfo.Name = QStringLiteral("other");
  // No row belongs to "other", so nothing is updated, yet the call still returns true. True
  // therefore does not prove that a picture was stored.
  EXPECT_TRUE(cache.DC_UpateLoginList(QString(), QStringLiteral("x")));
  EXPECT_EQ(db.Count(QStringLiteral("select count(*) from LoginList where UserIcon='bmV3'")), 1);
}

TEST_F(Cache, MalformedTreesAreStoredLenientlyAndNeverThrow) {
  // List items that are not objects are skipped, so the first tree leaves one row, with the id
  // "12" read from text. A single object is taken as a list of one: 4 is stored under root 3,
  // while [] and 7 are dropped. Plain text stores nothing and still counts as success.
  const struct {
    const char* name;
    const char* catalog;
    int rows;
    const char* rootOfLast;  // EntryID=RootID of the last row
  } cases[] = {
      {"wrong kinds", R"([1,"x",null,{"EntryID":"12","EntryName":5,"ChildCatalogEntryInfos":{"bad":1}}])", 1,
       "12=12"},
      {"one node, not a list", R"({"EntryID":3,"ChildCatalogEntryInfos":[{"EntryID":4},[],7]})", 2, "4=3"},
      {"not a tree at all", R"("text")", 0, nullptr},
      {"empty list", R"([])", 0, nullptr},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(cache.DC_ClearLocalCataLogInfo());
    EXPECT_TRUE(cache.DC_InsertCatalogInfo(QStringLiteral("teacher1"), json::parse(c.catalog))) << c.name;
    EXPECT_EQ(db.Count(QStringLiteral("select count(*) from cataloginfo")), c.rows) << c.name;
    if (c.rootOfLast) {
      TQuery last;
      // Descending rowid puts the last inserted row first, which for the second case is entry 4
      // with root 3.
      db.module->QuerySQL(last, QStringLiteral("select EntryID,RootID from cataloginfo order by rowid desc"));
      ASSERT_FALSE(last.Eof());
      EXPECT_EQ(QStringLiteral("%1=%2").arg(last.Fields(0).AsLargeInt()).arg(last.Fields(1).AsLargeInt()),
                QString::fromLatin1(c.rootOfLast))
          << c.name;
    }
  }
  ASSERT_TRUE(cache.DC_ClearLocalCataLogInfo());
  // The first tree is stored again to look at its values: the number 5 becomes the name "5", and
  // the missing EntryType reads as 0.
  ASSERT_TRUE(cache.DC_InsertCatalogInfo(QStringLiteral("teacher1"), json::parse(cases[0].catalog)));
  TQuery q;
  db.module->QuerySQL(q, QStringLiteral("select EntryID,EntryName,EntryType from cataloginfo"));
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.Fields(0).AsLargeInt(), 12);
  EXPECT_EQ(q.Fields(1).AsString(), QStringLiteral("5"));
  EXPECT_EQ(q.Fields(2).AsLargeInt(), 0);
  q.Close();

  // Only folder 1 is kept. The null, the empty object and the number below it are skipped, as is
  // the text beside it.
  EXPECT_TRUE(cache.DC_InsertDirectoryInfo(
      QStringLiteral("teacher1"),
      json::parse(R"([{"ID":1,"ParentID":-1,"SubDirectories":[null,{},3]},"x"])")));
  EXPECT_EQ(db.Count(QStringLiteral("select count(*) from Userspace")), 1);
}

namespace {

// A chain of levels entries, each the only child of the one before: a reply nested that deep.
json DeepCatalogue(int levels) {
  json root = json::array();
  // Points at the list that takes the next entry. Each pass adds to that list and only then moves
  // the pointer into the new entry, so no later push can shift what it points to. A loop also
  // builds any depth without recursion.
  json* list = &root;
  for (int i = 1; i <= levels; ++i) {
    json n = Node(i, i - 1, "e", json::array());
    list->push_back(std::move(n));
    list = &list->back()["ChildCatalogEntryInfos"];
  }
  return root;
}

json DeepFolders(int levels) {
  json root = json::array();
  json* list = &root;
  for (int i = 1; i <= levels; ++i) {
    json n = json::object();
    n["ID"] = i;
    // The first folder gets parent -1, the mark of the top level; every other names the folder
    // before it.
    n["ParentID"] = i == 1 ? -1 : i - 1;
    n["Name"] = "d";
    n["Type"] = 0;
    n["Created"] = "c";
    n["SubDirectories"] = json::array();
    list->push_back(std::move(n));
    list = &list->back()["SubDirectories"];
  }
  return root;
}

// The deepest nesting of a tree read back from the cache.
int Depth(const json& list, const char* member) {
  int deepest = 0;
  // Pending lists are kept here with the depth of their parent, in place of recursion, so a very
  // deep tree cannot use up the call stack. An empty list gives 0, and one entry without children
  // gives 1.
  std::vector<std::pair<const json*, int>> open{{&list, 0}};
  while (!open.empty()) {
    // The pair is copied out on purpose: a reference into the vector would dangle after pop_back.
    auto [at, depth] = open.back();
    open.pop_back();
    if (!at->is_array()) continue;
    for (const json& n : *at) {
      deepest = std::max(deepest, depth + 1);
      // The contains check has to come first, because operator[] on a const object must not be
      // used with a missing key.
      if (n.is_object() && n.contains(member)) open.push_back({&n[member], depth + 1});
    }
  }
  return deepest;
}

}  // namespace

// Replies nested far past the bound reach every tree writer of the cache: none of them crashes on
// its stack, each keeps the first levels (the fills' bound) and drops the rest, and what they kept
// reads back no deeper than that.
TEST_F(Cache, TreesNestedPastTheBoundAreCutByEveryWriter) {
  const QString user = QStringLiteral("teacher1");
  const json catalogue = DeepCatalogue(100000);
  struct Row {
    const char* name;
    std::function<bool()> write;
    const char* table;
  } rows[] = {
      {"catalogue insert", [&] { return cache.DC_InsertCatalogInfo(user, catalogue); }, "cataloginfo"},
      {"catalogue replace", [&] { return cache.DC_ReplaceCatalogInfo(user, catalogue); }, "cataloginfo"},
      {"grade catalogue", [&] { return cache.DC_InsertGradeCatalogInfo(user, catalogue); },
       "GradeCatalogInfo"},
      {"subject catalogue", [&] { return cache.DC_InsertSubjectCatalogInfo(user, catalogue); },
       "SubjectCatalogInfo"},
      {"folders", [&] { return cache.DC_InsertDirectoryInfo(user, DeepFolders(10000)); }, "Userspace"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Two writers share cataloginfo, so the table is emptied first and the count covers the
    // current writer alone.
    db.module->ExecuteSQL(QStringLiteral("delete from %1").arg(QString::fromLatin1(row.table)));
    EXPECT_TRUE(row.write());
    // The chain has one entry per level, so the number of rows equals the number of levels kept.
    EXPECT_EQ(db.Count(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(row.table))),
              kMaxTreeDepth);
  }
  QString ret;
  // The folder writer ran last, so its rows are still there. The stored chain is exactly as deep
  // as the bound and reads back without losing a level.
  ASSERT_TRUE(cache.DC_QueryDirectoryInfo(user, ret));
  EXPECT_EQ(Depth(json::parse(ret.toStdString())["Directories"], "SubDirectories"), kMaxTreeDepth);
}

// Rows can chain deeper than any tree the writers keep: a flat reply whose entries name the one
// before as their parent. Every reader of the stored trees stops at the same bound.
TEST_F(Cache, StoredChainsDeeperThanTheBoundAreReadBackCut) {
  const QString user = QStringLiteral("teacher1");
  // Must be larger than kMaxTreeDepth, or the readers would have nothing to cut and the exact
  // depth at the end would not be reached.
  const int levels = 300;
  json flat = json::array(), folders = json::array();
  for (int i = 1; i <= levels; ++i) {
    // The entries lie side by side, so the writers see a nesting of one and keep them all; the
    // depth exists only in the parent ids.
    flat.push_back(Node(i, i - 1, "e"));
    folders.push_back(
        json{{"ID", i}, {"ParentID", i == 1 ? -1 : i - 1}, {"Name", "d"}, {"Type", 0}, {"Created", "c"}});
  }
  // Each entry is its own root in a flat list; the chain's root is entry 1.
  ASSERT_TRUE(cache.DC_ReplaceCatalogInfo(user, flat));
  // Needed for the tree query at the end, which asks within root 1; with their own roots the
  // entries below 1 would not belong to it.
  db.module->ExecuteSQL(QStringLiteral("update cataloginfo set RootID=1"));
  ASSERT_TRUE(cache.DC_InsertGradeCatalogInfo(user, flat));
  ASSERT_TRUE(cache.DC_InsertSubjectCatalogInfo(user, flat));
  ASSERT_TRUE(cache.DC_InsertDirectoryInfo(user, folders));

  // Reading starts below the parent of the first row, 0 for the catalogues and -1 for the folders,
  // so each reader meets the chain from its top.
  EXPECT_LE(Depth(cache.DC_QueryCatalogInfoList(user, 0), "ChildCatalogEntryInfos"), kMaxTreeDepth);
  EXPECT_LE(Depth(cache.GadeChildCatalogEntryInfos(user, 0), "ChildCatalogEntryInfos"), kMaxTreeDepth);
  EXPECT_LE(Depth(cache.SubjectChildCatalogEntryInfos(user, 0), "ChildCatalogEntryInfos"), kMaxTreeDepth);
  EXPECT_LE(Depth(cache.DC_QueryDirectoryList(user, -1), "SubDirectories"), kMaxTreeDepth);
  QString ret;
  ASSERT_TRUE(cache.DC_QueryGradeCatalogInfo(user, ret));
  // The top entry and the levels below it.
  EXPECT_LE(Depth(json::parse(ret.toStdString())["CatalogEntryInfos"], "ChildCatalogEntryInfos"),
            kMaxTreeDepth + 1);
  QList<TCatalogTreeNode> nodes;
  ASSERT_TRUE(cache.DC_QueryCatalogTree(1, 1, nodes));
  int depth = 0;
  // Each entry has at most one child here, so following the first child visits the whole chain.
  // Entry 1 itself counts as the first level.
  for (const TCatalogTreeNode* n = &nodes.first(); n;
       n = n->Children.isEmpty() ? nullptr : &n->Children.first())
    ++depth;
  EXPECT_EQ(depth, kMaxTreeDepth);
}
