// The dictionaries, the catalogue tree and the teachers' pairs.
#include "LessonBaseFixture.h"

namespace {

using lessonbase_test::SignedInTest;

class CatalogDictTest : public SignedInTest {};

TEST_F(CatalogDictTest, DictionariesComeUnderOneListMember) {
  // Each row holds a pointer to a member function, so one loop can run the three calls that share
  // a signature.
  struct Case {
    const char* what;
    bool (UApiIntf_Ruv::TApi::*op)(lCatalog&, QString&);
    int count;
    qint64 id;
    QString name;
  };
  const Case cases[] = {
      {"publishers", &UApiIntf_Ruv::TApi::GetPressList, 4, 3, QStringLiteral("外语教学与研究出版社")},
      {"subjects", &UApiIntf_Ruv::TApi::GetSubjectList, 10, 2, QStringLiteral("数学")},
      {"grades", &UApiIntf_Ruv::TApi::GetGradeList, 12, 7, QStringLiteral("七年级")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lCatalog list;
    QString error;
    // The parentheses around the object and the pointer are required, because a call binds more
    // tightly than the .* operator.
    ASSERT_TRUE((RuvApi.*c.op)(list, error));
    ASSERT_EQ(list.size(), c.count);
    // The IDs are expected to run from 1 in list order, so ID 3 sits at index 2. The size
    // assertion above keeps that index in range.
    EXPECT_EQ(list[c.id - 1].entry_id, c.id);
    EXPECT_EQ(list[c.id - 1].entry_name, c.name);
    EXPECT_EQ(list[c.id - 1].entry_no, c.id);
  }
}

TEST_F(CatalogDictTest, CatalogueTreeEditing) {
  QString error;
  lCatalog list;
  // Parent 0 brings the entries of the whole tree, nested ones included, whereas 22 brings just
  // the two entries beneath it.
  ASSERT_TRUE(RuvApi.GetCatalogList(0, list, error));
  EXPECT_EQ(list.size(), 11);
  ASSERT_TRUE(RuvApi.GetCatalogList(22, list, error));
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[1].entry_name, QStringLiteral("几何"));

  SignIn("admin01");
  rCatalog entry{0, QStringLiteral("统计与概率"), 22, QStringLiteral("初中"), 3, 3};
  const qint64 id = RuvApi.AddCatalog(entry, error);
  ASSERT_GT(id, 0) << error.toStdString();
  entry.entry_id = id;
  entry.parent_entry_id = id;  // under itself
  EXPECT_FALSE(RuvApi.UpdateCatalog(entry, error));
  EXPECT_EQ(error, QStringLiteral("上级编目无效。"));
  // The new entry moves from 22 to 2. Left under 22, it would still block the deletion of 22
  // further down.
  entry.parent_entry_id = 2;
  EXPECT_TRUE(RuvApi.UpdateCatalog(entry, error));
  // Entry 221 lies under 22, so this move would close a loop of parents. The check has to look
  // further than an entry naming itself.
  rCatalog top{22, QStringLiteral("初中数学"), 221, "", 2, 2};  // under its own child
  EXPECT_FALSE(RuvApi.UpdateCatalog(top, error));
  EXPECT_FALSE(RuvApi.DeleteCatalog(22, error));  // its entries go first
  EXPECT_EQ(error, QStringLiteral("当前条目下面存在下级条目，不允许删除。"));
  // The order matters: 221 and 222 go first because 22 is refused while entries remain under it.
  // The final count follows from 11 + 1 - 3 = 9.
  for (const qint64 leaf : {221, 222, 22}) EXPECT_TRUE(RuvApi.DeleteCatalog(leaf, error)) << leaf;
  ASSERT_TRUE(RuvApi.GetCatalogList(0, list, error));
  EXPECT_EQ(list.size(), 9);  // 22, 221 and 222 went; the new entry stays
}

TEST_F(CatalogDictTest, TeachersSetTheirOwnPairsAndOnlyThose) {
  QString error;
  lTeacherList pairs;
  ASSERT_TRUE(RuvApi.GetTeacherInfoList(101, pairs, error));
  ASSERT_EQ(pairs.size(), 2);
  EXPECT_EQ(pairs[1].GradeID, 8);
  lAuditInfoList audit;
  ASSERT_TRUE(RuvApi.GetTeacherAuditInfoList(201, audit, error));
  EXPECT_EQ(audit.size(), 2);

  lTeacherInfo mine(3);
  // Three pairs with subjects 1 to 3 and grade 9 replace the two demo pairs. The list read back
  // has 3 rows, where adding to the old ones would give 5.
  for (int i = 0; i < 3; ++i) mine[i] = lessonbase_test::TeacherPair(101, i + 1, 9);
  ASSERT_TRUE(RuvApi.UpdateTeacherInfo(mine, error)) << error.toStdString();
  ASSERT_TRUE(RuvApi.GetTeacherInfoList(101, pairs, error));
  EXPECT_EQ(pairs.size(), 3);
  lTeacherInfo theirs{lessonbase_test::TeacherPair(102, 2, 9)};
  EXPECT_FALSE(RuvApi.UpdateTeacherInfo(theirs, error));
  // An empty list is a valid update that clears the teacher's pairs, unlike the system parameters,
  // where an empty list changes nothing.
  lTeacherInfo none;
  ASSERT_TRUE(RuvApi.UpdateTeacherInfo(none, error));
  ASSERT_TRUE(RuvApi.GetTeacherInfoList(101, pairs, error));
  EXPECT_TRUE(pairs.isEmpty());
  EXPECT_FALSE(RuvApi.UpdateTeacherAuditInfo(audit, error));

  SignIn("admin01");
  // The audit list still holds the two pairs read for user 201 before, so adding one and sending
  // it all should read back as three.
  audit.append({201, 3, 9});
  ASSERT_TRUE(RuvApi.UpdateTeacherAuditInfo(audit, error)) << error.toStdString();
  ASSERT_TRUE(RuvApi.GetTeacherAuditInfoList(201, audit, error));
  EXPECT_EQ(audit.size(), 3);
  bool del = false;
  rTeacherEmptyParam empty{"(201,301)", 2};
  ASSERT_TRUE(RuvApi.EmptyTeacherInfo(empty, del, error));
  EXPECT_TRUE(del);
  ASSERT_TRUE(RuvApi.GetTeacherAuditInfoList(201, audit, error));
  EXPECT_TRUE(audit.isEmpty());
  ASSERT_TRUE(RuvApi.GetTeacherInfoList(201, pairs, error));
  EXPECT_EQ(pairs.size(), 1);  // EmptyType 2 leaves the teaching pairs
  // The flag is still true from the call before, so finding it false shows that a refused call
  // resets it.
  empty.TeacherIDList = "(201) or 1=1";
  EXPECT_FALSE(RuvApi.EmptyTeacherInfo(empty, del, error));
  EXPECT_FALSE(del);
}

}  // namespace
