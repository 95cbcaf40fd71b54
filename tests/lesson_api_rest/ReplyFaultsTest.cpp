// A failed or missing reply leaves every out-value as it was and says why: the server's message,
// "服务器无返回信息。", or nothing for the share lists that stay silent.
#include <functional>

#include "RestFixture.h"

namespace {

using namespace lessonrest_test;

class ReplyFaultsTest : public SignedInTest {};

// Runs every operation in the table against two faults: "envelope", where the server reports an
// error, and "badtag", where the client ends up without a usable reply. In both cases the call
// must fail and its out-value must stay as it was.
TEST_F(ReplyFaultsTest, FailuresLeaveTheOutValuesAlone) {
  // The out-values start with recognisable contents, here two entries, so that clearing them would
  // show as well as filling them.
  rTaskList page;
  page.List.resize(2);
  rFirstHomeParam home;
  home.HomeCountsList.resize(3);
  lTeacherInfo teachers(2);
  rAuditList shares;
  shares.TaskList.resize(2);
  // The last number, 7, is RecordCounts, which the check for the share list looks at.
  rPageInfo pageInfo{4, 5, 6, 7};
  lAuditInfo decisions(2);
  lFavorites folders(2);
  rTempList templates;
  templates.List.resize(2);
  lTalk talks(2);
  lMessage messages(2);
  // 7.5 is exact in binary, so the plain comparison below is reliable.
  double score = 7.5;
  const QString serverFault = QStringLiteral("测试故障：服务器处理失败。");
  const QString noReply = UApiIntf_Ruv::kNoReplyMessage;
  struct Case {
    const char* path;
    std::function<bool(QString&)> call;
    // Looks at the same variable that the call beside it writes to.
    std::function<bool()> untouched;
    // True for the operations that leave the error text alone when there is no usable reply. It
    // has no effect on the "envelope" fault.
    bool silentWhenEmpty;
  };
  const Case cases[] = {
      {"Task/GetPacksList",
       [&](QString& e) {
         rPacksListParam p;
         p.SelectType = 1;
         p.teacherID = kTeacher01;
         return RuvApi.GetPacksList(p, page, e);
       },
       [&] { return page.List.size() == 2; }, false},
      {"Task/GetFirstAllList",
       [&](QString& e) {
         return RuvApi.GetFirstAllList({1, 1, kTeacher01, 111}, home, e);
       },
       [&] { return home.HomeCountsList.size() == 3; }, false},
      {"Task/GetTaskTeacherList", [&](QString& e) { return RuvApi.GetTaskTeacherList(1001, teachers, e); },
       [&] { return teachers.size() == 2; }, false},
      {"Task/PublishPackageGrading",
       [&](QString& e) { return RuvApi.PublishResourceGrading(3003, kTeacher01, 3, score, e); },
       [&] { return score == 7.5; }, false},
      {"Shared/GetSharedList",
       [&](QString& e) {
         return RuvApi.GetSharedList({0, 0, 0, 0, 0, 0, -1, 1, 20, ""}, shares, pageInfo, e);
       },
       [&] { return shares.TaskList.size() == 2 && pageInfo.RecordCounts == 7; }, true},
      {"Shared/GetAuditList", [&](QString& e) { return RuvApi.GetAuditList(1, decisions, e); },
       [&] { return decisions.size() == 2; }, true},
      {"Favorite/GetFavoritesList",
       [&](QString& e) { return RuvApi.GetFavoritesList(kTeacher01, folders, e); },
       [&] { return folders.size() == 2; }, false},
      {"Template/GetTemplateList",
       [&](QString& e) {
         return RuvApi.GetTemplateList({1, kTeacher01, 111, 1, 0, 0, 0}, templates, e);
       },
       [&] { return templates.List.size() == 2; }, false},
      {"Talk/GetTalkList", [&](QString& e) { return RuvApi.GetTalkList(1003, talks, e); },
       [&] { return talks.size() == 2; }, false},
      {"Message/GetMessageList",
       [&](QString& e) { return RuvApi.GetReadMessageList2(kTeacher01, messages, e); },
       [&] { return messages.size() == 2; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const QString path = QStringLiteral("/RuvAPI/") + QLatin1String(c.path);
    for (const char* fault : {"envelope", "badtag"}) {
      SCOPED_TRACE(fault);
      // Tied to one path, so the sign-in and other operations keep working.
      standin().SetFault(path, fault);
      // A known text, so that an error left alone can be told from one that was cleared.
      QString error = "before";
      EXPECT_FALSE(c.call(error));
      const bool empty = QLatin1String(fault) == QLatin1String("badtag");
      // For GetAuditList, "envelope" gives the server's message and "badtag" leaves "before"; for
      // GetTalkList, "badtag" gives the no-reply message.
      EXPECT_EQ(error, !empty ? serverFault : c.silentWhenEmpty ? QStringLiteral("before") : noReply);
      EXPECT_TRUE(c.untouched());
    }
    // Removes the fault before the next row, so that it cannot affect later calls on this path.
    standin().SetFault(path, "");
  }
  // A creation that fails answers 0.
  standin().SetFault("/RuvAPI/template/CreateTemplate", "envelope");
  rTemplate t;
  t.Name = "x";
  t.TemplateType = 1;
  t.TeacherID = kTeacher01;
  QString error;
  // A creation returns the new ID, so 0 is its only sign of failure and the reason is in the
  // error.
  EXPECT_EQ(RuvApi.CreateTemplate(t, error), 0);
  EXPECT_EQ(error, serverFault);
}

}  // namespace
