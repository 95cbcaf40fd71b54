// Catalogue operations: the catalogue into the local cache, trees and lists from it, the entries
// of resources, and the small queries of the same bases.
#include <QFile>
#include <QMap>

#include "OpsTest.h"
#include "TestEnv.h"
#include "uDataCache.h"

namespace {

using opstest::OpsTest;
using UApiIntf::TApi;

// Drives the catalogue calls of ResApi against the fixture's test server and checks them from
// three sides: the request text read back with Plain, the values handed to the caller, and the
// rows left in the local cache, counted with CacheCount. Data runs from the server's reply through
// QueryAllCatalog into the table cataloginfo, and from there into trees, combo lists and the media
// types. ResApi, DataCache and SysInfo are shared, so the tests refresh or clear the cache before
// relying on its content. The fill functions of TApi are also fed JSON directly, including very
// deep and malformed replies.
class CataloguesTest : public OpsTest {
 protected:
  // Reads one level and does not descend, so a test names the level it means by passing that
  // node's Children. The order of the nodes is kept, which lets the comparisons check order as
  // well as content.
  static QStringList Captions(const TApi::TTreeNodes& nodes) {
    QStringList list;
    for (const TApi::TTreeNode& n : nodes) list << n.Caption;
    return list;
  }
};

const QString kApi = "/TirvAPI/";

TEST_F(CataloguesTest, RequestBodiesKeepTheirPathsMembersAndKinds) {
  // One request: the path under which Plain finds it, the call that sends it, and the exact text
  // it must carry. Member order counts too, because the texts are compared as strings.
  struct Case {
    QString path;
    std::function<void()> call;
    // An empty text is a different expectation from the "{}" of the grade and subject queries
    // further down, so the two must not be swapped.
    QString body;
  };
  // The lambdas capture these by reference, so they have to live until the loop has run. They are
  // there to satisfy the signatures; their values are not checked here.
  QString e, time;
  TResourceCataLogInfos infos;
  TDeptInfos depts;
  TUserFocuseList s, g;
  qint64 cap = 0, used = 0;
  int a = 0, b = 0, c = 0;
  // The second ID does not fit in 32 bits: cut to that width, 5000000001 would go out as
  // 705032705. The names are left empty because the body carries nothing but the IDs.
  const TCatalogInfos two = {{202, ""}, {5000000001LL, ""}};
  const Case cases[] = {
      {kApi + "RCCatManage/QueryCatalogInfo", [&] { ResApi.QueryAllCatalog(e); },
       R"({"Catalog":-1,"Recursive":true})"},
      {kApi + "RCCatManage/QueryCatalogLastUpdateTime", [&] { ResApi.QueryCatalogLastUpdateTime(time, e); },
       ""},
      {kApi + "RCCatManage/AddResourceCatalogInfo", [&] { ResApi.AddResourceCatalogInfo(3004, two, e); },
       R"({"Resource":3004,"Catalogs":[202,5000000001]})"},
      {kApi + "RCCatManage/DeleteResourceCatalogInfo",
       [&] { ResApi.DeleteResourceCatalogInfo(3004, two, e); },
       R"({"Resource":3004,"Catalogs":[202,5000000001]})"},
      {kApi + "RCCatManage/QueryResourceCatalogInfo",
       [&] { ResApi.QueryResourceCatalogInfos({3001}, e, infos); }, R"({"Resources":[3001]})"},
      {"/UserPortal/Dept/QueryDeptHierarchyInfo", [&] { ResApi.QueryDeptHierarchyInfo(111, depts, e); },
       R"({"DeptID":111})"},
      {kApi + "UserSpace/QuerySystemConfigInfo", [&] { ResApi.QuerySystemConfigInfo(e); }, ""},
      {kApi + "UserSpace/SetFocusSubjectAndGrade",
       [&] {
         // 202 stands before 201 on purpose of the check: the body must keep the caller's order,
         // and a sorted list would fail.
         ResApi.SetFocusSubjectAndGradeParam({202, 201}, {101}, e);
       },
       R"({"Subjects":[202,201],"Grades":[101]})"},
      {kApi + "UserSpace/QueryFocusSubjectAndGrade", [&] { ResApi.QueryFocusSubjectAndGrade(s, g, e); }, ""},
      {kApi + "UserSpace/QueryUserSpaceUsageInfo", [&] { ResApi.QueryUserSpaceUsageInfo(cap, used, e); }, ""},
      {kApi + "RcManage/QueryMyResourceStatInfo", [&] { ResApi.QueryMyResourceStatInf(a, b, c, e); }, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path.toStdString());
    // The result is ignored, since this test is about what was sent and not about the answer. The
    // call has to come before Plain, which reads the request back by its path.
    k.call();
    EXPECT_EQ(Plain(k.path), k.body);
  }
  TApi::TTreeNodes tree;
  // The subject query can answer from the cache, and the QueryAllCatalog call in the table has had
  // its chance to fill it. Without clearing, there might be no request to look at.
  DataCache->DC_ClearAll();
  ResApi.QueryGradeCatalogInfo(tree, e);
  EXPECT_EQ(Plain(kApi + "RcCatManage/QueryGradeCatalogInfo"), "{}");
  // The request must go out even when the caller passes no tree to fill.
  ResApi.QuerySubjectCatalogInfo(nullptr, e);
  EXPECT_EQ(Plain(kApi + "RcCatManage/QuerySubjectCatalogInfo"), "{}");
}

TEST_F(CataloguesTest, TheCatalogueIsStoredWholeAndTheSortsComeInReverseOrder) {
  QString e;
  ASSERT_TRUE(ResApi.QueryAllCatalog(e)) << e.toStdString();
  // Entries of all levels count here, not just the five sorts: the reply is nested, the table
  // holds one row per entry.
  EXPECT_EQ(CacheCount("select count(*) from cataloginfo where user_name = :u", {{"u", "teacher01"}}), 32);
  // 64-bit entry IDs stay whole.
  EXPECT_EQ(CacheCount("select count(*) from cataloginfo where EntryID = 5000000001"), 1);

  // The combo lists the sorts in catalogue order, each with its ID.
  TCatalogInfos box;
  // -1 asks for all sorts instead of one catalogue, and with a box and no tree the five top
  // entries arrive as a flat list.
  ASSERT_TRUE(ResApi.QueryCatalogInfo(nullptr, &box, -1, false, e));
  QStringList names;
  for (const CatalogInfo& c : box) names << c.CataLogText;
  EXPECT_EQ(names, QStringList({QStringLiteral("学科"), QStringLiteral("年级"), QStringLiteral("媒体类型"),
                                QStringLiteral("教材"), QStringLiteral("资源类型")}));
  EXPECT_EQ(box[0].CataLogId, 100);
  EXPECT_EQ(box[1].CataLogId, 200);
  EXPECT_EQ(box[3].CataLogId, 500);
  EXPECT_EQ(box[2].CataLogId, 400);

  // One catalogue as a tree; its children keep their order, a leaf has no children.
  TApi::TTreeNodes tree;
  // With the ID of one catalogue the tree gets a single root, the catalogue itself; the grades
  // hang below it.
  ASSERT_TRUE(ResApi.QueryCatalogInfo(&tree, nullptr, 200, true, e));
  ASSERT_EQ(tree.size(), 1);
  EXPECT_EQ(Captions(tree[0].Children),
            QStringList({QStringLiteral("七年级"), QStringLiteral("八年级"), QStringLiteral("九年级")}));
  EXPECT_TRUE(tree[0].Children[0].Children.isEmpty());
  // The path runs from root 200 over index 1, the eighth grade (102), to its first term (1021) and
  // that term's first unit (10211).
  EXPECT_EQ(tree[0].Children[1].Children[0].Children[0].Data.CataLogId, 10211);

  // No tree, no box: nothing to fill.
  EXPECT_FALSE(ResApi.QueryCatalogInfo(nullptr, nullptr, 100, true, e));

  // The media types from the cache's own reader.
  TCatalogInfos media;
  // Reads the cache without a request, so it depends on the refresh at the start of this test.
  DataCache->DC_QueryMediaType(media);
  EXPECT_EQ(media.size(), 7);
}

TEST_F(CataloguesTest, FillCatalogTreePutsTopEntriesFirstInReverseAndChildrenInOrder) {
  qjson::Json entries;
  // The list is wrapped in the member "l" so that the text handed to ParseObject is an object; the
  // fills below get the bare list.
  ASSERT_TRUE(
      qjson::ParseObject(QByteArray(R"({"l":[)"
                                    R"({"EntryID":1,"EntryName":"A","ChildCatalogEntryInfos":[)"
                                    R"({"EntryID":11,"EntryName":"A1","ChildCatalogEntryInfos":[]},)"
                                    R"({"EntryID":12,"EntryName":"A2","ChildCatalogEntryInfos":[]}]},)"
                                    R"({"EntryID":2,"EntryName":"B","ChildCatalogEntryInfos":[]}]})"),
                         entries));
  TApi::TTreeNodes tree;
  TApi::FillCatalogTree(&tree, nullptr, true, nullptr, entries["l"]);
  EXPECT_EQ(Captions(tree), QStringList({"B", "A"}));
  // A was first in the input but is now at index 1, because the top level is turned round. Its
  // children are not: A1 stays before A2.
  EXPECT_EQ(Captions(tree[1].Children), QStringList({"A1", "A2"}));
  EXPECT_EQ(tree[1].Children[1].Data.CataLogId, 12);
  TCatalogInfos box;
  TApi::FillCatalogTree(nullptr, &box, false, nullptr, entries["l"]);
  ASSERT_EQ(box.size(), 2);  // combo mode: top entries only, in order
  EXPECT_EQ(box[0].CataLogText, "A");
}

// A hostile reply nests entries ten thousand levels deep: the fill stops at a depth of its own.
TEST_F(CataloguesTest, ADeeplyNestedReplyIsCutInsteadOfExhaustingTheStack) {
  // Built from the inside out: the innermost entry gets ID 10000 and the outermost ID 1, each
  // level holding exactly one entry.
  qjson::Json entries = qjson::Json::array();
  for (int i = 10000; i > 0; --i) {
    qjson::Json e = qjson::Json::object();
    e["EntryID"] = i;
    e["EntryName"] = "x";
    // Moving hands the nested list on without copying it; a copy would go through the whole chain
    // again in each round. The moved-from list is set to a new array before it is used again.
    e["ChildCatalogEntryInfos"] = std::move(entries);
    entries = qjson::Json::array();
    entries.push_back(std::move(e));
  }
  TApi::TTreeNodes tree;
  TApi::FillCatalogTree(&tree, nullptr, true, nullptr, entries);
  int depth = 0;
  // A loop and not a recursion, so measuring the depth cannot itself run out of stack. Following
  // the first child is enough, as each level has a single entry.
  for (const TApi::TTreeNodes* level = &tree; !level->isEmpty(); level = &level->first().Children) ++depth;
  // The lower bound guards real catalogues: the path 200, 102, 1021, 10211 already needs four
  // levels, so a cut that is too early would lose entries. The upper bound shows that the 10000
  // levels were really cut.
  EXPECT_GT(depth, 10);
  EXPECT_LE(depth, 64);
  CatalogsList flat;
  // The flat list takes one entry per level from this chain, so its size shows the depth reached,
  // and the same bound of 64 holds.
  TApi::FillResourceCatalogs(entries, flat);
  EXPECT_LE(flat.CatalogInfos.size(), 64);
}

// Named hostile replies kept beside the fuzz target's findings.
TEST_F(CataloguesTest, HostileRepliesFillTreesWithoutFailing) {
  struct Case {
    const char* file;
    // Each reply goes through both fills. A zero means that this fill must cope with the reply and
    // add no root from it.
    int catalogueRoots, folderRoots;
  };
  const Case cases[] = {{"catalogue-nested-200-levels.json", 1, 0},
                        {"folder-favourites-inside-itself.json", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    QFile f(qovtest::DataDir() + "/platform_api_ops/" + c.file);
    // Asserted, so that a data file which cannot be opened fails the test here instead of leaving
    // the fills with nothing to do.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    qjson::Json obj;
    ASSERT_TRUE(qjson::ParseObject(f.readAll(), obj));
    TApi::TTreeNodes catalogue, folders;
    TApi::FillCatalogTree(&catalogue, nullptr, true, nullptr, qjson::Member(obj, "CatalogEntryInfos"));
    TApi::FillDirectoryTree(folders, qjson::Member(obj, "Directories"), FAVTYPE, nullptr);
    EXPECT_EQ(catalogue.size(), c.catalogueRoots);
    EXPECT_EQ(folders.size(), c.folderRoots);
    // Members that are no folder objects add no nodes.
    for (const TApi::TTreeNode& root : folders) EXPECT_EQ(root.Children.size(), 1);
  }
}

TEST_F(CataloguesTest, AFailedRefreshKeepsTheCatalogueThatWasThere) {
  QString e;
  ASSERT_TRUE(ResApi.QueryAllCatalog(e));
  // One count serves all three rounds, because a failed refresh must leave the rows as they were
  // for the next round too.
  const qint64 before = CacheCount("select count(*) from cataloginfo");
  for (const char* fault : {"envelope", "empty", "garbage"}) {
    SCOPED_TRACE(fault);
    // The fault is tied to the path and set before the call, so the first refresh above still got
    // a good reply and filled the table.
    standin().SetFault(kApi + "RCCatManage/QueryCatalogInfo", fault);
    EXPECT_FALSE(ResApi.QueryAllCatalog(e));
    EXPECT_EQ(CacheCount("select count(*) from cataloginfo"), before);
  }
}

// The catalogue of an earlier sign-in stays whole when the new one cannot be stored, and goes
// whole, with every other account's copy, when it can.
TEST_F(CataloguesTest, ARefreshThatCannotBeStoredKeepsTheOldCatalogueAndAGoodOneReplacesIt) {
  using Json = qjson::Json;
  // Makes a catalogue of two rows, a root and its child with the next ID: oldTree(900) gives 900
  // and 901. The two names do not occur among the sorts and grades checked above, so kOld can tell
  // these rows from fresh ones.
  auto oldTree = [](qint64 id) {
    return Json::array(
        {Json{{"EntryID", id},
              {"ParentEntryID", 0},
              {"EntryName", "旧目录"},
              {"ChildCatalogEntryInfos",
               Json::array({Json{{"EntryID", id + 1}, {"ParentEntryID", id}, {"EntryName", "旧子目录"}}})}}});
  };
  const QString kAll = "select count(*) from cataloginfo";
  const QString kOld = "select count(*) from cataloginfo where EntryName in ('旧目录','旧子目录')";
  struct Case {
    const char* name;
    const char* refuse;  // a trigger's condition on the inserted row; none when empty
    bool stored;
    // A refused refresh leaves three rows, all old: 900 and 901 of teacher01 and 951 of teacher02.
    // A stored one leaves none of them and the 32 of the reply.
    qint64 oldRows, allRows;
  };
  // The refusals hit a top entry (400) and one three levels below the top (10211), so a failure
  // deep in the nesting must undo the refresh just as one at the top does.
  const Case cases[] = {
      {"the media catalogue is refused", "new.EntryID = 400", false, 3, 3},
      {"the deepest entry is refused", "new.EntryID = 10211", false, 3, 3},
      {"nothing is refused", "", true, 0, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same three rows, whatever the case before it left behind.
    ASSERT_TRUE(DataCache->DC_ClearLocalCataLogInfo());
    ASSERT_TRUE(DataCache->DC_InsertCatalogInfo("teacher01", oldTree(900)));
    // The other account gets just the child, 951, as a single row. It shows whether a refresh
    // touches copies that are not its own.
    ASSERT_TRUE(DataCache->DC_InsertCatalogInfo("teacher02",
                                                Json::array({oldTree(950)[0]["ChildCatalogEntryInfos"][0]})));
    // In SQLite, raise(abort) undoes the refused statement but not earlier ones of the same
    // transaction. That the old rows survive is therefore the work of the storing code and not of
    // the trigger.
    if (*c.refuse)
      DataModuleMain->ExecuteSQL(QString("create trigger refuse before insert on cataloginfo when %1 "
                                         "begin select raise(abort,'refused'); end")
                                     .arg(c.refuse));
    QString e;
    EXPECT_EQ(ResApi.QueryAllCatalog(e), c.stored);
    EXPECT_EQ(e, c.stored ? "" : "资源目录保存失败。");
    // The next case creates a trigger of the same name, which SQLite refuses while this one
    // exists.
    if (*c.refuse) DataModuleMain->ExecuteSQL("drop trigger refuse");
    EXPECT_EQ(CacheCount(kOld), c.oldRows);
    EXPECT_EQ(CacheCount(kAll), c.allRows);
    if (c.stored) {
      // 32 rows in all and 32 of teacher01 leave no room for a row of teacher02.
      EXPECT_EQ(CacheCount("select count(*) from cataloginfo where user_name = :u", {{"u", "teacher01"}}),
                32);
    }
  }
}

// Per resource one group per catalogue it is filed under (100 subject, 200 grade, 500 textbook),
// each holding the entries from below the catalogue down to its filings, in catalogue order.
TEST_F(CataloguesTest, ResourceCataloguesComeAsGroupsDownToTheirFilings) {
  QString e;
  TCatalogInfos firstUnit = {{10211, ""}};
  // Adds a filing in the eighth grade to a resource already filed under the seventh, so that the
  // grade group has two branches to show.
  ASSERT_TRUE(ResApi.AddResourceCatalogInfo(3003, firstUnit, e)) << e.toStdString();
  TResourceCataLogInfos infos;
  ASSERT_TRUE(ResApi.QueryResourceCatalogInfos({3003, 3101}, e, infos));
  ASSERT_EQ(infos.size(), 2);
  // Turns the groups into a map from catalogue ID to entry IDs. The map sorts its keys, so the
  // order of the groups is not checked through it, while the order inside a group is kept. A group
  // without entries would leave no key.
  const auto groups = [](const TResourceCataLogInfo& info) {
    QMap<qint64, QList<qint64>> out;
    for (const CatalogsList& cl : info.CatalogInfos)
      for (const CatalogInfo& c : cl.CatalogInfos) out[cl.ID] << c.CataLogId;
    return out;
  };
  EXPECT_EQ(infos[0].Resource, 3003);
  const QMap<qint64, QList<qint64>> filed = groups(infos[0]);
  // The unit 10211 brings no group of its own: it lies below 200, where 102 and 1021 lead down to
  // it.
  EXPECT_EQ(filed.keys(), (QList<qint64>{100, 200, 400, 500, 600}));
  EXPECT_EQ(filed[100], (QList<qint64>{202}));
  // Seventh grade, and the eighth grade's first term down to its first unit.
  EXPECT_EQ(filed[200], (QList<qint64>{101, 102, 1021, 10211}));
  EXPECT_EQ(filed[500], (QList<qint64>{510}));
  EXPECT_EQ(infos[0].CatalogInfos[0].Text, QStringLiteral("学科"));
  EXPECT_EQ(infos[1].Resource, 3101);
  EXPECT_EQ(groups(infos[1])[500], (QList<qint64>{513}));
  // Takes back the filing made at the start of this test, and shows that the same list of IDs
  // serves for both directions.
  EXPECT_TRUE(ResApi.DeleteResourceCatalogInfo(3003, firstUnit, e));
  TCatalogInfos eighth = {{102, ""}};

  // Somebody else's resource cannot be filed.
  e.clear();
  EXPECT_FALSE(ResApi.AddResourceCatalogInfo(3101, eighth, e));
  EXPECT_EQ(e, QStringLiteral("只能修改自己资源的目录。"));
}

TEST_F(CataloguesTest, GradeAndSubjectCatalogues) {
  QString e;
  TApi::TTreeNodes grades;
  ASSERT_TRUE(ResApi.QueryGradeCatalogInfo(grades, e)) << e.toStdString();
  ASSERT_EQ(grades.size(), 1);
  EXPECT_EQ(grades[0].Caption, QStringLiteral("年级"));
  EXPECT_EQ(grades[0].Children.size(), 3);

  // Forces the first subject query below to fetch; with stored entries it would fill the tree at
  // once.
  DataCache->DC_ClearAll();
  TApi::TTreeNodes subjects;
  EXPECT_TRUE(ResApi.QuerySubjectCatalogInfo(&subjects, e));  // fetched and stored, tree untouched
  // True together with an empty tree means that the catalogue is now stored, so a caller has to
  // ask once more to get the nodes.
  EXPECT_TRUE(subjects.isEmpty());
  EXPECT_TRUE(ResApi.QuerySubjectCatalogInfo(&subjects, e));  // now from the cache
  ASSERT_EQ(subjects.size(), 1);
  EXPECT_EQ(subjects[0].Caption, QStringLiteral("学科"));
  EXPECT_EQ(subjects[0].Data.CataLogId, 100);
  EXPECT_FALSE(ResApi.QuerySubjectCatalogInfo(&subjects, e));  // the tree already has nodes
}

TEST_F(CataloguesTest, SmallQueriesOfTheSameBase) {
  QString e;
  TDeptInfos depts = {TDeptInfo{}};
  ASSERT_TRUE(ResApi.QueryDeptHierarchyInfo(111, depts, e));
  // Top first, down to the school.
  ASSERT_GE(depts.size(), 3);
  // Counting from the end makes the checks independent of how many levels stand above the
  // education bureau.
  const qsizetype n = depts.size();
  EXPECT_EQ(depts[n - 3].Name, QStringLiteral("滨江市教育局"));
  EXPECT_EQ(depts[n - 2].ID, 11);
  EXPECT_EQ(depts[n - 1].ID, 111);
  // A copy, so that the query for an unknown department has something it could wrongly clear. That
  // query still returns true.
  TDeptInfos kept = depts;
  ASSERT_TRUE(ResApi.QueryDeptHierarchyInfo(999999, kept, e));  // an empty list leaves the array
  EXPECT_EQ(kept.size(), n);

  ASSERT_TRUE(ResApi.QuerySystemConfigInfo(e));
  // The call hands back nothing but the error text through its parameter; the settings land in the
  // shared SysInfo.
  EXPECT_EQ(SysInfo.SysName, QStringLiteral("Orvanta资源平台"));
  EXPECT_EQ(SysInfo.ResourceAuditingConfig, 1);

  ASSERT_TRUE(ResApi.SetFocusSubjectAndGradeParam({202, 201}, {101, 102}, e));
  TUserFocuseList subjects, grades;
  ASSERT_TRUE(ResApi.QueryFocusSubjectAndGrade(subjects, grades, e));
  // 202 before 201 again: the order chosen by the user survives the way to the server and back.
  EXPECT_EQ(subjects, TUserFocuseList({202, 201}));
  EXPECT_EQ(grades, TUserFocuseList({101, 102}));

  qint64 capacity = 0, used = 0;
  ASSERT_TRUE(ResApi.QueryUserSpaceUsageInfo(capacity, used, e));
  EXPECT_EQ(capacity, 1048576);
  // A lower bound, as with total below, so more resources in the demo data do not break the check.
  EXPECT_GE(used, 12);
  int total = 0, shared = 0, auditing = 0;
  ASSERT_TRUE(ResApi.QueryMyResourceStatInf(total, shared, auditing, e));
  EXPECT_GE(total, 12);
  EXPECT_EQ(auditing, 1);

  QString time;
  ASSERT_TRUE(ResApi.QueryCatalogLastUpdateTime(time, e));
  EXPECT_EQ(time, "2026-09-01 08:00:00");
  standin().SetFault(kApi + "UserSpace/QueryUserSpaceUsageInfo", "envelope");
  // The same call succeeded above, so the failure comes from the fault alone.
  EXPECT_FALSE(ResApi.QueryUserSpaceUsageInfo(capacity, used, e));
}

}  // namespace
