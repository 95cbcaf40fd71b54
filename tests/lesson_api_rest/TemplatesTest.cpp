// Lesson-plan and package templates: the two spellings of the controller, entries as JSON text
// in a string, ranges, sharing, and the creator's rights.
#include <functional>

#include "RestFixture.h"

namespace {

using namespace lessonrest_test;

// Exercises the template calls of RuvApi at three levels: the body each call sends, what the
// replies fill in, and which account may change, share or delete a template. ListOf queries as
// whoever is signed in, so a SignIn must come before it whenever the account matters. The rights
// test carries one created template through a table of attempts, so its rows depend on their
// order. The last test needs no session and hands reply texts straight to ReadTemplateList.
class TemplatesTest : public SignedInTest {
 protected:
  // The fields go by position: type, teacher, department 111, range 1, grade, subject, lesson.
  // Grade 0 does not narrow the list: teacher01 gets template 1 with grade 0 and nothing with
  // grade 9. A failed call is recorded but does not stop the test, so the caller still gets the
  // list.
  rTempList ListOf(int type, qint64 grade = 0) {
    rTemplateType q{type, CurUserInfo.ID, 111, 1, grade, 0, 0};
    rTempList data;
    QString error;
    EXPECT_TRUE(RuvApi.GetTemplateList(q, data, error)) << S(error);
    return data;
  }
};

// Compares only the body recorded under each path. The calls' results and errors are ignored, so
// the IDs need not exist. The spelling of each path, "template/" or "Template/", is part of the
// lookup.
TEST_F(TemplatesTest, EachOperationSendsItsPathAndBody) {
  rTemplate t;
  t.ID = 999001;
  t.TeacherID = 101;
  t.UserName = QStringLiteral("王老师");
  t.Name = QStringLiteral("模板");
  t.TemplateType = 2;
  t.ShareRange = 1;
  t.ShareDeptID = 111;
  t.TemplateContent = {{QStringLiteral("课前预习"), 0}, {QStringLiteral("教案"), 1}};
  t.RangeList = {{0, 7, 2, 0}};
  // A copy that differs from t only in its two lists, to pin down how each of them is written when
  // empty.
  rTemplate empty = t;
  empty.TemplateContent.clear();
  empty.RangeList.clear();
  const rTemplateList several{"(999001,999002)"};
  // In the order of the expected GetTemplateList body: type 1, teacher 101, department 111, range
  // 1, grade 7, subject 2, lesson 0.
  const rTemplateType q{1, 101, 111, 1, 7, 2, 0};
  rTempList list;
  rTemplate detail;
  lTemplateRange ranges;
  struct Case {
    const char* path;
    std::function<void(QString&)> call;
    QString body;
  };
  // The end of the body that create and update share; update differs only by the ID in front. In a
  // raw string the backslashes are real characters, so the entries are expected as escaped JSON
  // text inside a string, while the ranges are a plain JSON array.
  const QString tail =
      R"("TemplateType":2,"TemplateContent":"[{\"Topic\":\"课前预习\",\"TemplateID\":0},{\"Topic\":\"教案\",\"TemplateID\":1}]",)"
      R"("ShareRange":1,"RangeList":[{"ID":0,"GradeID":7,"SubjectID":2,"LessonID":0}]})";
  const Case cases[] = {
      {"template/CreateTemplate", [&](QString& e) { RuvApi.CreateTemplate(t, e); },
       R"({"TeacherID":101,"UserName":"王老师","Name":"模板",)" + tail},
      // No entries: the text of an empty array; no ranges: an empty array.
      {"template/CreateTemplate", [&](QString& e) { RuvApi.CreateTemplate(empty, e); },
       R"({"TeacherID":101,"UserName":"王老师","Name":"模板","TemplateType":2,"TemplateContent":"[]","ShareRange":1,)"
       R"("RangeList":[]})"},
      {"template/UpdateTemplate", [&](QString& e) { RuvApi.UpdateTemplate(t, e); },
       R"({"ID":999001,"TeacherID":101,"UserName":"王老师","Name":"模板",)" + tail},
      {"template/DeleteTemplateByID", [&](QString& e) { RuvApi.DeleteTemplateByID(999001, e); },
       R"({"templateID":999001})"},
      {"template/DeleteTemplateList", [&](QString& e) { RuvApi.DeleteTemplateList(several, e); },
       R"j({"IDList":"(999001,999002)"})j"},
      // Only the ID and the department, whatever else the record holds.
      {"Template/UpdateTemplateShareRange", [&](QString& e) { RuvApi.UpdateTemplateShareRange(t, e); },
       R"({"ID":999001,"ShareDeptID":111})"},
      {"Template/GetTemplateList", [&](QString& e) { RuvApi.GetTemplateList(q, list, e); },
       R"({"TemplateType":1,"TeacherID":101,"DeptID":111,"Range":1,"GradeID":7,"SubjectID":2,"LessonID":0})"},
      {"Template/GetTemplateDetail", [&](QString& e) { RuvApi.GetTemplateDetail(999001, detail, e); },
       R"({"templateID":999001})"},
      {"Template/GetTemplateRangeList", [&](QString& e) { RuvApi.GetTemplateRangeList(999001, ranges, e); },
       R"({"TemplateID":999001})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    QString error;
    c.call(error);
    EXPECT_EQ(S(Sent(c.path)), S(c.body));
  }
}

TEST_F(TemplatesTest, ListsReadEntriesAndRangesFromTheirTexts) {
  struct Case {
    const char* what;
    const char* account;
    int type;
    qint64 grade;
    // Compared as a whole vector, so order and count matter as well as membership.
    std::vector<qint64> ids;
    int entries, ranges;  // of the first template
  };
  const Case cases[] = {
      {"one's own lesson-plan template", "teacher01", 1, 0, {1}, 4, 2},
      {"filtered by a grade none of its ranges has", "teacher01", 1, 9, {}, 0, 0},
      {"a template without ranges: an empty text", "teacher02", 1, 0, {3}, 1, 0},
      {"a package template shared with the school", "teacher02", 2, 0, {2}, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SignIn(c.account);
    const rTempList data = ListOf(c.type, c.grade);
    EXPECT_EQ(IdsOf(data.List), c.ids);
    // The grade 9 row returns nothing, so there is no first template to look into.
    if (data.List.isEmpty()) continue;
    EXPECT_EQ(data.List[0].TemplateContent.size(), c.entries);
    EXPECT_EQ(data.List[0].RangeList.size(), c.ranges);
    // Every row that gets this far returns a single template, so the list's own ranges must number
    // the same as that template's.
    EXPECT_EQ(data.TemplateRange.size(), c.ranges);
  }
  SignIn("teacher02");
  const rTempList packs = ListOf(2);
  ASSERT_EQ(packs.List.size(), 1);
  const rTemplate& t = packs.List[0];
  EXPECT_EQ(t.TemplateContent[1].Topic, QStringLiteral("教案"));
  EXPECT_EQ(t.TemplateContent[1].TemplateID, 1);
  EXPECT_EQ(t.ShareDeptName, QStringLiteral("青山区实验中学"));
  EXPECT_EQ(t.UserName, QStringLiteral("王老师"));

  // The detail reads the entries but leaves the ranges; a template one may not see is null.
  QString error;
  rTemplate detail;
  // A marker no reply would hold. Finding exactly this one range after the call shows that the
  // detail neither cleared, replaced nor added to the ranges.
  detail.RangeList = {{9, 9, 9, 9}};
  ASSERT_TRUE(RuvApi.GetTemplateDetail(2, detail, error)) << S(error);
  EXPECT_EQ(detail.Name, QStringLiteral("常规备课包模板"));
  EXPECT_EQ(detail.TemplateContent.size(), 3);
  EXPECT_EQ(detail.RangeList.size(), 1);
  EXPECT_EQ(detail.RangeList[0].ID, 9);
  // Starts as a copy of template 2. teacher02 is still signed in and asks for teacher01's template
  // 1: the call succeeds, and the ID still being 2 shows that a null reply leaves the record
  // untouched.
  rTemplate hidden = detail;
  ASSERT_TRUE(RuvApi.GetTemplateDetail(1, hidden, error));
  EXPECT_EQ(hidden.ID, 2);
  lTemplateRange ranges;
  ASSERT_TRUE(RuvApi.GetTemplateRangeList(2, ranges, error));
  ASSERT_EQ(ranges.size(), 1);
  EXPECT_EQ(ranges[0].SubjectID, 2);
  EXPECT_EQ(ranges[0].GradeID, 0);
}

// The rows of the table act on one template and each sees what the rows before it did. Up to
// share(1) the template is unshared; after that row its creator needs an administrator even to
// rename it. Moving a row across that point changes the error it should expect.
TEST_F(TemplatesTest, TheCreatorChangesAndDeletesAndAnAdministratorShares) {
  QString error;
  rTemplate t;
  t.TeacherID = kTeacher01;
  t.Name = QStringLiteral("空模板");
  t.TemplateType = 1;
  // The returned ID is kept in t, because every later row and the final clean-up address the
  // template through it.
  t.ID = RuvApi.CreateTemplate(t, error);
  ASSERT_GT(t.ID, 0) << S(error);
  rTemplate back;
  // Filled beforehand so that an empty list afterwards proves the read cleared it, and not merely
  // that nothing was written.
  back.TemplateContent = {{"x", 0}};
  ASSERT_TRUE(RuvApi.GetTemplateDetail(t.ID, back, error));
  EXPECT_TRUE(back.TemplateContent.isEmpty());  // "[]" reads as no entries

  const QString notCreator = QStringLiteral("只有模板的创建者才能执行此操作。");
  const QString needAdmin = QStringLiteral("此操作需要管理员权限。");
  const auto share = [&](qint64 dept) {
    // dept is captured by value because the returned function outlives share's parameter; t may be
    // captured by reference because it lives as long as the test. The change is made on a copy, so
    // t keeps its own department for the other rows.
    return [&t, dept](QString& e) {
      rTemplate shared = t;
      shared.ShareDeptID = dept;
      return RuvApi.UpdateTemplateShareRange(shared, e);
    };
  };
  struct Case {
    const char* what;
    const char* account;
    std::function<bool(QString&)> call;
    // The exact message expected; an empty one means the call must succeed.
    QString error;
  };
  const Case cases[] = {
      {"another teacher renames", "teacher02",
       [&](QString& e) {
         // Keeps t's ID, so the update is aimed at the existing template under another teacher's
         // account.
         rTemplate other = t;
         other.Name = QStringLiteral("改名");
         return RuvApi.UpdateTemplate(other, e);
       },
       notCreator},
      {"another teacher shares", "teacher02",
       [&](QString& e) { return RuvApi.UpdateTemplateShareRange(t, e); }, notCreator},
      {"another teacher deletes", "teacher02", [&](QString& e) { return RuvApi.DeleteTemplateByID(t.ID, e); },
       notCreator},
      {"an ID list that is no list of integers", "teacher01",
       [&](QString& e) { return RuvApi.DeleteTemplateList({QStringLiteral("(%1,1 OR 1=1)").arg(t.ID)}, e); },
       QStringLiteral("编号列表格式不正确。")},
      // Sharing is an administrator's, as the template windows have it, and with his own department.
      {"the creator who is no administrator shares", "teacher01", share(111), needAdmin},
      {"an administrator shares with another department", "admin01", share(111),
       QStringLiteral("只能共享到本单位。")},
      {"an administrator shares with his own department", "admin01", share(1), ""},
      {"the creator changes his shared template without an administrator", "teacher01",
       [&](QString& e) {
         rTemplate renamed = t;
         renamed.Name = QStringLiteral("改名");
         return RuvApi.UpdateTemplate(renamed, e);
       },
       needAdmin},
      {"an administrator who is not the creator stops the share", "admin01", share(0), notCreator},
      {"the creator who is no administrator stops the share", "teacher01", share(0), needAdmin},
      {"an administrator deletes another's shared template", "admin01",
       [&](QString& e) { return RuvApi.DeleteTemplateByID(t.ID, e); }, notCreator},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SignIn(c.account);
    QString error2;
    // One field decides both checks: with an empty expected error the call must return true and
    // leave error2 empty, otherwise it must return false with that very text.
    EXPECT_EQ(c.call(error2), c.error.isEmpty());
    EXPECT_EQ(error2, c.error);
  }
  SignIn("teacher02");
  // The template is still there after the refused deletions, and teacher02 sees it although it was
  // shared with department 1 and ListOf asks with 111.
  const std::vector<qint64> seen = IdsOf(ListOf(1).List);
  EXPECT_NE(std::find(seen.begin(), seen.end(), t.ID), seen.end());
  SignIn("teacher01");
  // The refused share(0) rows left the template shared, yet its creator may delete it without an
  // administrator, unlike renaming it.
  ASSERT_TRUE(RuvApi.DeleteTemplateList({QStringLiteral("(%1)").arg(t.ID)}, error)) << S(error);
  const std::vector<qint64> left = IdsOf(ListOf(1).List);
  EXPECT_EQ(std::find(left.begin(), left.end(), t.ID), left.end());
}

// The list reading on reply texts of every shape the nested members come in.
TEST(TemplateListReply, NestedTextsAndTheirEdgeCases) {
  struct Case {
    const char* what;
    const char* reply;
    bool ok;
    int templates, entries, ranges;  // entries and ranges of the first template
  };
  // A null TemplateList is a valid empty list and replaces the two templates set beforehand, while
  // a missing one is a failure. The failing rows expect 2 templates because that is the preset
  // size, not something read from the reply.
  const Case cases[] = {
      {"ranges as text",
       R"({"TemplateList":[{"ID":1,"TemplateContent":"[{\"Topic\":\"a\",\"TemplateID\":0}]",)"
       R"("RangeList":"[{\"ID\":1,\"GradeID\":7,\"SubjectID\":2,\"LessonID\":0}]"}],"RangeList":[]})",
       true, 1, 1, 1},
      {"ranges null", R"({"TemplateList":[{"ID":1,"TemplateContent":"[]","RangeList":null}],"RangeList":[]})",
       true, 1, 0, 0},
      {"ranges an empty text",
       R"({"TemplateList":[{"ID":1,"TemplateContent":"[]","RangeList":""}],"RangeList":[]})", true, 1, 0, 0},
      {"a null template list", R"({"TemplateList":null,"RangeList":null})", true, 0, 0, 0},
      {"entries that are no array",
       R"({"TemplateList":[{"ID":1,"TemplateContent":"{\"Topic\":1}"}],"RangeList":[]})", false, 2, 0, 0},
      {"entries that are no JSON", R"({"TemplateList":[{"ID":1,"TemplateContent":"[{"}],"RangeList":[]})",
       false, 2, 0, 0},
      {"no template list", R"({"RangeList":[]})", false, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qjson::Json reply;
    // The outer reply must parse in every row; only the texts nested inside it may be malformed,
    // so a failure below comes from ReadTemplateList.
    ASSERT_TRUE(qjson::ParseObject(QByteArray(c.reply), reply));
    rTempList data;
    data.List.resize(2);  // what a failed read must leave
    EXPECT_EQ(UApiIntf_Ruv::TApi::ReadTemplateList(reply, data), c.ok);
    ASSERT_EQ(data.List.size(), c.templates);
    // After a failure the two templates are only the preset blanks, and an empty list has no first
    // element.
    if (!c.ok || c.templates == 0) continue;
    EXPECT_EQ(data.List[0].TemplateContent.size(), c.entries);
    EXPECT_EQ(data.List[0].RangeList.size(), c.ranges);
  }
}

}  // namespace
