// What each operation puts on the wire: its path (letter case included) and its body, byte for
// byte after deciphering. Bodies the server refuses are still recorded, so a teacher's sign-in
// changes nothing here.
#include <functional>

#include "LessonBaseFixture.h"

namespace {

using lessonbase_test::SignedInTest;

class RequestBodiesTest : public SignedInTest {};

// One callable type fits operations with very different parameters, because each lambda captures
// its arguments and takes only the error text.
struct Case {
  const char* path;  // below /RuvAPI/
  std::function<void(QString&)> call;
  QString body;  // "" = no body at all
};

TEST_F(RequestBodiesTest, EachOperationSendsItsPathAndBody) {
  // AuditLevel is not set here, yet the CreateRuvUser row expects it in the body as 0.
  rUser user;
  user.UserID = 103;
  user.TrueName = QStringLiteral("陈老师");
  user.UserName = "teacher03";
  user.Password = "0A1B";
  user.UserPower = "1000";
  user.CreateID = 901;
  // Only the name and the password are set, and the two RevertPwd rows expect exactly these two
  // members.
  const rUser reset = lessonbase_test::Account("teacher05", "1F2E");
  // Filled by position, as are the records below, so reordering a struct's members would shift the
  // values. Here 2, 7 and 20 arrive as SubjectID, GradeID and PageSize.
  rUserSearch search{QStringLiteral("王"), 111, 1, 2, 7, 20, 1};
  // Member order and wire order differ: 50 stands before 2 here, but the body has Page 2 before
  // Rows 50.
  rRuvUserSearch ruvSearch{QStringLiteral("王"), 1, 50, 2};
  rCommonParam common{"AB12", "1100", 3, 901, 111, 0};
  // The same values as in common but with user IDs in place of the password. UpdateRuvUserList
  // writes them at the top level of the body, while CreateRuvUserList puts common inside a
  // CommonParam array.
  rUpdateUser change{{101, 102}, "1100", 3, 901, 111, 0};
  rInviterTeacherSearch inviter{11, 1001, QStringLiteral("李"), 1, 8};
  // The ID 7 may appear only in the update body; CreateBooks leaves it out.
  rBooks book{7,
              QStringLiteral("数学 七年级上册"),
              QStringLiteral("人民教育出版社"),
              QStringLiteral("数学"),
              QStringLiteral("七年级"),
              QStringLiteral("上册")};
  // As with the book, ID 9 goes out on update and not on create.
  rChapter chapter{9, 1, QStringLiteral("1.5 有理数的乘方"), 3100, 5, 2};
  // Unlike books and chapters, the add call sends the ID as well, so both lesson type bodies are
  // the same. The final true has no member in either body.
  rLessonType type{4, QStringLiteral("公开课"), 2, "2026-09-01 00:00:00", "2026-12-31 23:59:59", 3, true};
  // The ID 5 is sent as entry_id by the update only. The 22 travels as parent_entry_id, and 3 and
  // 4 as entry_type and entry_no.
  rCatalog entry{5, QStringLiteral("统计"), 22, QStringLiteral("初中数学统计"), 3, 4};
  lTeacherInfo three(3);
  // Gives subjects 1, 2 and 3 for the same teacher and grade, so the order of the array can be
  // checked. TeacherPair also fills SubjectName, which must not show up in the body.
  for (int i = 0; i < 3; ++i) three[i] = lessonbase_test::TeacherPair(999, i + 1, 7);
  // The bracketed IDs are one text and must arrive as a JSON string, not as an array.
  rTeacherEmptyParam empty{"(101,102)", 1};
  // The second entry has an empty Readme, which must still be sent as an empty member.
  lSystemParam params{{"Packs_Grade", "1", QStringLiteral("按年级")}, {"Site_RefreshTime", "15", ""}};
  // Share level 5, department 1, top count 10, index 2. The portal calls each send a part of it:
  // the base and regional figures take only the first two, and GetHotPacksList alone adds Index,
  // placed before TopCount.
  rSiteParam region{5, 1, 10, 2};

  // Receivers for the results, never checked. They are declared ahead of the table because the
  // lambdas hold references to them, and some are reused by several rows.
  lDept depts;
  lCityAndCounty orgs;
  lCatalog catalog;
  lBooks books;
  lChapter chapters;
  lLessonType types;
  lTeacherList pairs;
  lSystemParam sysParams;
  lUpdateHistory updates;
  lPackListResult packs;
  lRankListResult ranks;
  lRegionalPacksInfo regions;
  rSiteBaseInfo baseInfo;
  rUser userOut;
  rUserSubjectGrade gradeSubject;
  rUserList userList;
  rRuvUserList ruvUserList;
  lNotRuvUser notRuv;
  lPlatformUser platform;
  lInviterTeacher teachers;
  rUserDepts userDepts;
  // The line break is a real CR LF here and must arrive escaped. The expected body is a raw
  // string, so its \r\n is four characters of JSON text.
  rUserConfigParam config{999, "[User]\r\nPrevLoginTime=x"};
  bool flag = false;

  // Neighbouring raw strings join into one body, so a break between them adds nothing. Bodies in
  // which a bracket is followed by a quote, such as "(1,2)", need the R"x( form, since a plain raw
  // string would end there.
  const Case cases[] = {
      // Users and departments
      {"RuvUser/GetRuvUserInfo", [&](QString& e) { RuvApi.GetRuvUserInfo(101, userOut, e); },
       R"({"UserID":101})"},
      {"RuvUser/GetRuvUserInfo", [&](QString& e) { RuvApi.GetRuvUserGradeSubject(102, gradeSubject, e); },
       R"({"UserID":102})"},
      {"RuvUser/GetRuvUserConfig", [&](QString& e) { RuvApi.GetRuvUserConfig(101, e); }, R"({"UserID":101})"},
      {"RuvUser/UpdateRuvUserConfig", [&](QString& e) { RuvApi.UpdateRuvUserConfig(config, e); },
       R"({"UserID":999,"Config":"[User]\r\nPrevLoginTime=x"})"},
      {"RuvUser/GetRuvUserList", [&](QString& e) { RuvApi.GetRuvUserList(search, userList, e); },
       QStringLiteral(
           R"({"userName":"王","DeptID":111,"SubjectID":2,"GradeID":7,"IsSet":1,"PageSize":20,"PageIndex":1})")},
      {"RuvUser/GetRuvUserInfoList", [&](QString& e) { RuvApi.GetNewRuvUserList(ruvSearch, ruvUserList, e); },
       QStringLiteral(R"({"TeacherName":"王","DeptID":1,"Page":2,"Rows":50})")},
      {"RuvUser/GetPlatformUser",
       [&](QString& e) {
         // The path does not follow the method's name: GetNotRuvUserList posts to GetPlatformUser,
         // just as GetNewRuvUserList posts to GetRuvUserInfoList.
         RuvApi.GetNotRuvUserList({112, QStringLiteral("陈")}, notRuv, e);
       },
       QStringLiteral(R"({"DeptID":112,"UserName":"陈"})")},
      {"RuvUser/GetQovUserList", [&](QString& e) { RuvApi.GetQovUserList(111, platform, e); },
       R"({"DeptID":111})"},
      {"RuvUser/CreateRuvUser", [&](QString& e) { RuvApi.CreateRuvUser(user, e); },
       QStringLiteral(
           R"({"UserID":103,"TrueName":"陈老师","UserName":"teacher03","Password":"0A1B","UserPower":"1000",)"
           R"("AuditLevel":0,"CreateID":901})")},
      {"RuvUser/CreateRuvUserList",
       [&](QString& e) {
         // The empty third argument must be sent as an empty TeacherInfoList, not dropped. In the
         // last one the leading 0 is not sent; 2 and 7 become SubjectID and GradeID.
         RuvApi.CreateRuvUserList({{103, "teacher03"}}, {common}, {}, {{0, 2, 7}}, e);
       },
       R"({"UserList":[{"UserID":103,"UserName":"teacher03"}],"CommonParam":[{"Password":"AB12","UserPower":"1100",)"
       R"("AuditLevel":3,"CreateID":901,"AuditDeptID":111,"ManageDeptID":0}],"TeacherInfoList":[],)"
       R"("AuditrangeInfoList":[{"SubjectID":2,"GradeID":7}]})"},
      {"RuvUser/UpdateRuvUserList",
       [&](QString& e) {
         // Here the empty list is the audit range, the opposite of the create row, so swapping the
         // two lists would show.
         RuvApi.UpdateRuvUserList(change, {{0, 1, 8}}, {}, e);
       },
       R"({"UserIDList":[101,102],"UserPower":"1100","AuditLevel":3,"CreateID":901,"AuditDeptID":111,)"
       R"("ManageDeptID":0,"TeacherInfoList":[{"SubjectID":1,"GradeID":8}],"AuditrangeInfoList":[]})"},
      {"RuvUser/RevertPwd", [&](QString& e) { RuvApi.RevertPwd(reset, e); },
       R"({"UserName":"teacher05","Password":"1F2E"})"},
      {"NoAuthr/RevertPwd", [&](QString& e) { RuvApi.RevertPwd_NoAuthr(reset, e); },
       R"({"UserName":"teacher05","Password":"1F2E"})"},
      {"RuvUser/DeleteRuvUser", [&](QString& e) { RuvApi.DeleteRuvUser(105, flag, e); }, R"({"userID":105})"},
      {"RuvUser/DeleteRuvUserList",
       [&](QString& e) {
         // These IDs go out as an array of numbers, whereas DeleteLessonTypeList sends its IDs as
         // one text.
         RuvApi.DeleteRuvUserList({104, 105}, flag, e);
       },
       R"({"userList":[104,105]})"},
      {"RuvUser/CheckUserName",
       [&](QString& e) {
         RuvApi.CheckUserName({101, "teacher02"}, flag, e);
       },
       R"({"UserID":101,"UserName":"teacher02"})"},
      {"RuvUser/UpdateUserName",
       [&](QString& e) {
         RuvApi.UpdateUserName({999, "nobody"}, e);
       },
       R"({"UserID":999,"UserName":"nobody"})"},
      {"RuvUser/GetDeptList", [&](QString& e) { RuvApi.GetDeptList(11, depts, e); }, R"({"DeptID":11})"},
      {"RuvUser/GetInviterDeptList", [&](QString& e) { RuvApi.GetInviterDeptList(12, depts, e); },
       R"({"DeptID":12})"},
      {"RuvUser/GetInviterTeacherList",
       [&](QString& e) { RuvApi.GetInviterTeacherList(inviter, teachers, e); },
       QStringLiteral(R"({"TrueName":"李","DeptID":11,"PackageID":1001,"SubjectID":1,"GradeID":8})")},
      {"RuvUser/GetUserDepts", [&](QString& e) { RuvApi.GetUserDepts(101, userDepts, e); },
       R"({"UserID":101})"},
      {"RuvUser/GetCityAndCountyList", [&](QString& e) { RuvApi.GetCityAndCountyList(orgs, e); }, ""},
      {"RuvUser/GetCityCountySchoolList", [&](QString& e) { RuvApi.GetCityCountySchoolList(100, orgs, e); },
       R"({"DeptID":100})"},
      // Textbooks, chapters and lesson types
      {"Books/GetBooksList", [&](QString& e) { RuvApi.GetBooksList(books, e); }, ""},
      {"Books/CreateBooks", [&](QString& e) { RuvApi.CreateBooks(book, e); },
       QStringLiteral(
           R"({"BookName":"数学 七年级上册","Publish":"人民教育出版社","Subject":"数学","Grade":"七年级",)"
           R"("Part":"上册"})")},
      {"Books/UpdateBooks", [&](QString& e) { RuvApi.UpdateBooks(book, e); },
       QStringLiteral(R"({"ID":7,"BookName":"数学 七年级上册","Publish":"人民教育出版社","Subject":"数学",)"
                      R"("Grade":"七年级","Part":"上册"})")},
      {"Books/DeleteBooks", [&](QString& e) { RuvApi.DeleteBooks(7, e); }, R"({"booksID":7})"},
      {"Books/GetChapterList", [&](QString& e) { RuvApi.GetChapterList(0, chapters, e); }, R"({"bookID":0})"},
      {"Books/CreateChapter", [&](QString& e) { RuvApi.CreateChapter(chapter, e); },
       QStringLiteral(R"({"BooksID":1,"Name":"1.5 有理数的乘方","PID":3100,"SortID":5,"ChapterType":2})")},
      {"Books/UpdateChapter", [&](QString& e) { RuvApi.UpdateChapter(chapter, e); },
       QStringLiteral(
           R"({"ID":9,"BooksID":1,"Name":"1.5 有理数的乘方","PID":3100,"SortID":5,"ChapterType":2})")},
      {"Books/DeleteChapter", [&](QString& e) { RuvApi.DeleteChapter(9, e); }, R"({"chapterID":9})"},
      {"Books/GetLessonTypeList", [&](QString& e) { RuvApi.GetLessonTypeList("2026-09-01", types, e); }, ""},
      {"Books/AddLessonType", [&](QString& e) { RuvApi.AddLessonType(type, e); },
       QStringLiteral(R"({"ID":4,"LessonType":"公开课","Type":2,"StartTime":"2026-09-01 00:00:00",)"
                      R"("EndTime":"2026-12-31 23:59:59","StartShareScope":3})")},
      {"Books/CreateLessonType", [&](QString& e) { RuvApi.CreateLessonType(QStringLiteral("公开课"), e); },
       QStringLiteral(R"({"LessonTypeName":"公开课"})")},
      {"Books/UpdateLessonType", [&](QString& e) { RuvApi.UpdateLessonType(type, e); },
       QStringLiteral(R"({"ID":4,"LessonType":"公开课","Type":2,"StartTime":"2026-09-01 00:00:00",)"
                      R"("EndTime":"2026-12-31 23:59:59","StartShareScope":3})")},
      {"Books/DeleteLessonTypeList", [&](QString& e) { RuvApi.DeleteLessonTypeList("(1,2)", e); },
       R"x({"IDList":"(1,2)"})x"},
      // Catalogue dictionary and teacher information
      {"TirvCatalog/GetPressList", [&](QString& e) { RuvApi.GetPressList(catalog, e); }, ""},
      {"TirvCatalog/GetSubjectList", [&](QString& e) { RuvApi.GetSubjectList(catalog, e); }, ""},
      {"TirvCatalog/GetGradeList", [&](QString& e) { RuvApi.GetGradeList(catalog, e); }, ""},
      {"TirvCatalog/GetCatalogList", [&](QString& e) { RuvApi.GetCatalogList(22, catalog, e); },
       R"({"catalogPID":22})"},
      {"TirvCatalog/AddCatalog", [&](QString& e) { RuvApi.AddCatalog(entry, e); },
       QStringLiteral(
           R"({"entry_name":"统计","parent_entry_id":22,"entry_desc":"初中数学统计","entry_type":3,)"
           R"("entry_no":4})")},
      {"TirvCatalog/UpdateCatalog", [&](QString& e) { RuvApi.UpdateCatalog(entry, e); },
       QStringLiteral(R"({"entry_id":5,"entry_name":"统计","parent_entry_id":22,"entry_desc":"初中数学统计",)"
                      R"("entry_type":3,"entry_no":4})")},
      {"TirvCatalog/DeleteCatalog", [&](QString& e) { RuvApi.DeleteCatalog(5, e); }, R"({"catalogID":5})"},
      {"Teacher/GetTeacherInfoList", [&](QString& e) { RuvApi.GetTeacherInfoList(101, pairs, e); },
       R"({"teacherID":101})"},
      {"Teacher/GetTeacherAuditInfoList", [&](QString& e) { RuvApi.GetTeacherAuditInfoList(201, pairs, e); },
       R"({"teacherID":201})"},
      {"Teacher/UpdateTeacherInfo", [&](QString& e) { RuvApi.UpdateTeacherInfo(three, e); },
       R"([{"TeacherID":999,"SubjectID":1,"GradeID":7},{"TeacherID":999,"SubjectID":2,"GradeID":7},)"
       R"({"TeacherID":999,"SubjectID":3,"GradeID":7}])"},
      {"Teacher/UpdateTeacherAuditInfo",
       [&](QString& e) {
         // An empty list is still posted, as a bare [] and not as a request with no body.
         lAuditInfoList none;
         RuvApi.UpdateTeacherAuditInfo(none, e);
       },
       "[]"},
      {"Teacher/EmptyTeacherInfo", [&](QString& e) { RuvApi.EmptyTeacherInfo(empty, flag, e); },
       R"x({"TeacherID":"(101,102)","EmptyType":1})x"},
      // System parameters and update times
      {"Template/GetSystemParamList", [&](QString& e) { RuvApi.GetSystemParamList(sysParams, e); }, ""},
      {"Template/UpdateSystemParam",
       [&](QString& e) {
         // An empty list keeps its ParamList wrapper, unlike the bare array of the teacher calls.
         lSystemParam none;
         RuvApi.UpdateSystemParam(none, e);
       },
       R"({"ParamList":[]})"},
      {"Template/UpdateSystemParam", [&](QString& e) { RuvApi.UpdateSystemParam(params, e); },
       QStringLiteral(R"({"ParamList":[{"Param":"Packs_Grade","Value":"1","Readme":"按年级"},)"
                      R"({"Param":"Site_RefreshTime","Value":"15","Readme":""}]})")},
      {"Template/GetUpdatetime", [&](QString& e) { RuvApi.GetUpdatetime(updates, e); }, ""},
      // Portal statistics
      {"Site/GetSiteBaseInfo", [&](QString& e) { RuvApi.GetSiteBaseInfo(region, baseInfo, e); },
       R"({"ShareLevel":5,"DeptID":1})"},
      {"Site/GetChoicePacksList", [&](QString& e) { RuvApi.GetChoicePacksList(region, packs, e); },
       R"({"ShareLevel":5,"DeptID":1,"TopCount":10})"},
      {"Site/GetHotPacksList", [&](QString& e) { RuvApi.GetHotPacksList(region, packs, e); },
       R"({"ShareLevel":5,"DeptID":1,"Index":2,"TopCount":10})"},
      {"Site/GetNewSharedPacksList", [&](QString& e) { RuvApi.GetNewSharedPacksList(region, packs, e); },
       R"({"ShareLevel":5,"DeptID":1,"TopCount":10})"},
      {"Site/GetRegionalPacksInfo", [&](QString& e) { RuvApi.GetRegionalPacksInfo(region, regions, e); },
       R"({"ShareLevel":5,"DeptID":1})"},
      {"Site/GetSchoolRankingList", [&](QString& e) { RuvApi.GetSchoolRankingList(region, ranks, e); },
       R"({"ShareLevel":5,"DeptID":1,"TopCount":10})"},
      {"Site/GetTeacherRankingList", [&](QString& e) { RuvApi.GetTeacherRankingList(region, ranks, e); },
       R"({"ShareLevel":5,"DeptID":1,"TopCount":10})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The table leaves out the common prefix; the rest is looked up exactly as the row spells it.
    const QString path = QStringLiteral("/RuvAPI/") + QLatin1String(c.path);
    QString error;
    // The outcome is dropped on purpose, since a refused call must still have sent the right
    // request.
    c.call(error);
    const qjson::Json seen = standin().LastRequest(path);
    // Stops the test at once, because a row that expects no body could otherwise match a request
    // that was never sent.
    ASSERT_TRUE(qjson::Bool(seen, "Seen"));
    EXPECT_EQ(qjson::Text(seen, "Plain"), c.body);
    // Counts UTF-8 bytes, not characters: the CreateLessonType body has 24 characters but 30
    // bytes, as each of its three Chinese characters takes three. For a row without a body this
    // demands 0.
    EXPECT_EQ(qjson::Int(seen, "PlainBytes"), c.body.toUtf8().size());
    // The sign-in made in the fixture's SetUp must travel with each request, including those
    // without a body.
    EXPECT_TRUE(qjson::Bool(seen, "HasIdentity"));
  }
}

}  // namespace
