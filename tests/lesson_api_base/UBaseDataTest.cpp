// The fixed lists, the role text and the lookups.
#include <gtest/gtest.h>

#include "UBaseData.h"

namespace {

// Each position of the power text switches one role on, and the names are joined by a slash in
// position order. Only the second role depends on the level: 0 gives the plain 审核员, while 3, 4 and
// 5 give the school, county and city names. At level 2 it adds nothing, not even a separator.
TEST(UserPowerText, NamesTheRolesInOrder) {
  struct Case {
    QString power;
    int level;
    QString text;
  };
  // Row one traced: "1101" has positions 0, 1 and 3 set, so teacher, auditor and system
  // administrator appear, level 4 makes the auditor 区县级, and the unset position 2 leaves out 管理员.
  const Case cases[] = {
      {"1101", 4, QStringLiteral("普通教师/区县级审核员/系统管理员")},
      {"0100", 0, QStringLiteral("审核员")},
      {"0100", 3, QStringLiteral("校级审核员")},
      {"1100", 5, QStringLiteral("普通教师/市级审核员")},
      {"0010", 0, QStringLiteral("管理员")},
      {"0000", 3, ""},
      {"0100", 2, ""},
      {"11", 4, QStringLiteral("普通教师/区县级审核员")},  // positions beyond the text are not "1"
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.power.toStdString() + " " + std::to_string(c.level));
    EXPECT_EQ(UserPowerText(c.power, c.level), c.text);
  }
}

// The sizes are exact, so a missing or doubled row fails here even when the rows sampled below
// still match.
TEST(FixedLists, HoldTheirRowsInOrder) {
  BuildFixedLists();
  EXPECT_EQ(TaskStateList.size(), 3);
  EXPECT_EQ(PackTypeList.size(), 4);
  EXPECT_EQ(PackSelectTypeList.size(), 5);
  EXPECT_EQ(PackShareTypeList.size(), 3);
  EXPECT_EQ(SharedScopeList.size(), 8);
  EXPECT_EQ(MessageTypeList.size(), 20);
  EXPECT_EQ(VerifyStateList.size(), 17);
  EXPECT_EQ(VerifyKindList.size(), 20);
  EXPECT_EQ(MsgStateList.size(), 6);
  EXPECT_EQ(AuditStateList.size(), 3);
  // An index is not an ID: row 11 of the verify states has ID 14, and row 7 of the shared scopes
  // has ID 9. Code that holds an ID has to search for it.
  EXPECT_EQ(VerifyStateList[11].ID, 14);
  EXPECT_EQ(VerifyStateList[16].Name, QStringLiteral("市共享降级"));
  EXPECT_EQ(MessageTypeList[19].Name, QStringLiteral("参与的备课被删除"));
  EXPECT_EQ(SharedScopeList[7].ID, 9);
  EXPECT_FALSE(SharedScopeList[7].Visible);
  EXPECT_EQ(VerifyKindList[19].ShowName, QStringLiteral("降级"));
  // The verify kinds do run without a gap, but from -1: index 0 has ID -1 and index 19 has ID 18.
  for (int i = 0; i < VerifyKindList.size(); ++i) EXPECT_EQ(VerifyKindList[i].ID, i - 1);
}

TEST(Lookups, GiveTheirRowOrTheirDefault) {
  BuildFixedLists();
  // The list has a real row with ID 0, so the last argument of SubjectNameByID decides between
  // that row's name and the "all subjects" text.
  const lCatalog subjects{{0, QStringLiteral("综合"), 0, "", 0, 0},
                          {2, QStringLiteral("数学"), 0, "", 0, 0},
                          {3, QStringLiteral("英语"), 0, "", 0, 0}};
  const lBooks books{{1, "b1", QStringLiteral("人民教育出版社"), "", "", ""}};
  // Chapter 3101 belongs to textbook 1, which is in the books above. Chapter 9 points to textbook
  // 2, which is not, so the walk from chapter to textbook to publisher breaks at its second step.
  const lChapter chapters{{3101, 1, "c", 0, 1, 1}, {9, 2, "orphan", 0, 1, 1}};
  // The lesson type lookups take no list and read this global, so it must be filled before the
  // case tables below.
  LessonTypeList = {{1, QStringLiteral("新授课"), 1, "", "", 0, true},
                    {4, QStringLiteral("公开课"), 1, "", "", 0, true}};
  struct Case {
    const char* what;
    QString got, want;
  };
  // The lookups run while this array is being built, not in the loop. The texts for a miss differ:
  // an absent subject gives an empty text, while scope 6 and message state 9 give 未定义.
  const Case cases[] = {
      {"subject 0 with all", SubjectNameByID(subjects, 0, true), QStringLiteral("全学科")},
      {"subject 0 without all", SubjectNameByID(subjects, 0, false), QStringLiteral("综合")},
      {"absent subject", SubjectNameByID(subjects, 7, false), ""},
      {"grade 0 with all", GradeNameByID({}, 0, true), QStringLiteral("全年级")},
      {"publisher by chapter", PublishByChapterID(chapters, books, 3101), QStringLiteral("人民教育出版社")},
      {"chapter without its textbook", PublishByChapterID(chapters, books, 9), ""},
      {"verify state 99", VerifyStateNameByID(99), QStringLiteral("未提交")},
      {"verify state 0", VerifyStateNameByID(0), ""},
      {"verify kind 17", VerifyKindNameByID(17), QStringLiteral("降级，回校共享")},
      {"shared scope 6", SharedScopeNameByID(6), QStringLiteral("未定义")},
      {"shared scope 4", SharedScopeNameByID(4), QStringLiteral("区县共享")},
      {"message state 9", MsgStateNameByID(9), QStringLiteral("未定义")},
      {"pack type 1", PackTypeNameByID(PackTypeList, 1), QStringLiteral("单元")},
      {"message type 8", MessageTypeNameByID(MessageTypeList, 8), QStringLiteral("推送至区县共享")},
      {"lesson type 0 with all", LessonTypeNameByID(0, true), QStringLiteral("全部课程类型")},
      {"lesson type 4", LessonTypeNameByID(4, false), QStringLiteral("公开课")},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

  struct IdCase {
    const char* what;
    qint64 got, want;
  };
  // The value for an absent name depends on the lookup: -1 for subjects, grades and task states,
  // but 0 for message states and lesson types. A caller must test for the right one.
  const IdCase ids[] = {
      {"subject by name", SubjectIDByName(subjects, QStringLiteral("英语")), 3},
      {"absent subject name", SubjectIDByName(subjects, "x"), -1},
      {"grade by name in an empty list", GradeIDByName({}, QStringLiteral("七年级")), -1},
      {"pack type", PackTypeIDByName(PackTypeList, QStringLiteral("学期")), 2},
      {"pack select type", PackSelectTypeIDByName(PackSelectTypeList, QStringLiteral("系统共享")), 4},
      {"shared scope", SharedScopeIDByName(SharedScopeList, QStringLiteral("已冻结")), 9},
      {"task state", TaskStateIDByName(TaskStateList, QStringLiteral("中止")), 2},
      {"absent task state", TaskStateIDByName(TaskStateList, QStringLiteral("已完成")), -1},
      {"verify state", VerifyStateIDByName(VerifyStateList, QStringLiteral("区县共享降级")), 14},
      {"message state", MsgStateIDByName(MsgStateList, QStringLiteral("退出")), 5},
      {"absent message state", MsgStateIDByName(MsgStateList, "x"), 0},
      {"absent lesson type", LessonTypeIDByName(QStringLiteral("x")), 0},
      {"lesson type", LessonTypeIDByName(QStringLiteral("公开课")), 4},
  };
  for (const IdCase& c : ids) EXPECT_EQ(c.got, c.want) << c.what;
}

// A kind is found only if its name matches and it belongs to the given level; an empty level lifts
// that second condition. So 校共享通过 is 4 at level "3" or with no level, and -1 at level "4".
TEST(VerifyKindIDByName, TakesOnlyTheKindsOfTheLevel) {
  BuildFixedLists();
  struct Case {
    QString name, level;
    int id;
  };
  // The -1 returned for a miss is also the ID of the list's first row, so the result alone cannot
  // tell the two apart.
  const Case cases[] = {
      {QStringLiteral("校共享通过"), "4", -1},
      {QStringLiteral("校共享通过"), "3", 4},
      {QStringLiteral("校共享通过"), "", 4},
      {QStringLiteral("全部"), "3", -1},
      {QStringLiteral("全部"), "", -1},
      {QStringLiteral("降级，回校共享"), "4", 17},
      {QStringLiteral("降级，回区县共享"), "5", 18},
      {QStringLiteral("市共享通过"), "9", -1},
      {QStringLiteral("撤销，回校共享"), "3", 8},
      {QStringLiteral("撤销，回校共享"), "5", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString() + " @" + c.level.toStdString());
    EXPECT_EQ(VerifyKindIDByName(VerifyKindList, c.name, c.level), c.id);
  }
}

TEST(SystemParamEnabled, OnlyForExactlyOne) {
  // Each row tries one near miss: "1 " with a trailing space, the word "true", and a name in lower
  // case. The name A occurs twice, and its later "0" does not undo the earlier "1".
  SystemParamList = {{"A", "1", ""}, {"B", "1 ", ""}, {"C", "true", ""},
                     {"D", "0", ""}, {"A", "0", ""},  {"e", "1", ""}};
  struct Case {
    QString name;
    bool on;
  };
  for (const Case& c : {Case{"A", true}, Case{"B", false}, Case{"C", false}, Case{"D", false},
                        Case{"E", false}, Case{"e", true}, Case{"Z", false}})
    EXPECT_EQ(SystemParamEnabled(c.name), c.on) << c.name.toStdString();
  // The value comes back untrimmed, which is why B does not count as enabled. An unknown name
  // gives an empty text.
  EXPECT_EQ(SystemParamValue("B"), "1 ");
  EXPECT_EQ(SystemParamValue("Z"), "");
}

}  // namespace

namespace {

// The review pages' program-wide selections hold whole 64-bit IDs and go into a change record as
// they are.
TEST(ReviewSelections, CarryWholeIdsIntoTheChangeRecord) {
  // The value is 8589937601; cut to 32 bits it would become 3009, an ordinary looking ID. The cast
  // comes before the shift because a 32-bit int cannot be shifted by 33.
  const qint64 wide = (qint64(1) << 33) + 3009;
  SelPackageIDList = {wide, 3010};
  SelSubjectIDList = {2, 2};
  SelGradeIDList = {7, 8};
  SelChangeIDList = {(qint64(1) << 32) + 71, 72};
  rSharedNew n;
  n.PackageIDList = SelPackageIDList;
  n.SubjectIDList = SelSubjectIDList;
  n.GradeIDList = SelGradeIDList;
  n.ChangeIDList = SelChangeIDList;
  // The extra parentheses keep the macro from splitting the braced list at its comma.
  EXPECT_EQ(n.PackageIDList, (lID{wide, 3010}));
  EXPECT_EQ(n.ChangeIDList, (lID{(qint64(1) << 32) + 71, 72}));
  EXPECT_EQ(n.GradeIDList, (lID{7, 8}));
  // These selections are globals and outlive the test, so they are emptied for whatever runs next
  // in the process.
  SelPackageIDList.clear();
  SelSubjectIDList.clear();
  SelGradeIDList.clear();
  SelChangeIDList.clear();
}

}  // namespace
