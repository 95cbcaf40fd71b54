// Security questions, password reset, points and currencies, announcements and the upgrade list.
#include "OpsTest.h"
#include "uDataCache.h"

namespace {

using opstest::OpsTest;

class QuestionsTest : public OpsTest {};

const QString kUser = "/UserPortal/";

TEST_F(QuestionsTest, RequestBodiesKeepTheirMembersAndKinds) {
  // The comparison is on exact text, so member order and letter case count: one call sends "name",
  // the next sends "Name", and the list entries use a lower-case "id".
  struct Case {
    const char* path;
    // The lambdas capture the locals below by reference and drop the call's result; only the
    // request that reached the server is judged here.
    std::function<void()> call;
    QString body;
  };
  QString e;
  TUserQuestion q;
  TAccountInfos accounts;
  TAnnouncements anns;
  TUpgradeFileInfo files;
  QString text;
  const Case cases[] = {
      {"User/QueryUserConfirmingQuestion", [&] { ResApi.GetUserQuestion("teacher01", q, e); },
       R"({"name":"teacher01"})"},
      {"User/VerifyUserConfirmingQuestion",
       [&] { ResApi.CheckQuestion(1, 3, 5, "q1", "q2", "q3", "a1", "a2", "a3", "teacher01", e); },
       R"({"Name":"teacher01","ConfirmingQuestions":[{"id":1,"Question":"q1","Answer":"a1"},)"
       R"({"id":3,"Question":"q2","Answer":"a2"},{"id":5,"Question":"q3","Answer":"a3"}]})"},
      {"Point/QueryUserPointInfo", [&] { ResApi.QueryUserCashInfo(accounts, e); }, "{}"},
      {"Point/QueryOtherUserPointInfo", [&] { ResApi.QueryOtherUserPointInfo(accounts, 102, e); },
       R"({"UserID":102})"},
      {"Announcement/QueryAllValidAnnouncement", [&] { ResApi.QueryAllValidAnnouncement(anns, e); }, "{}"},
      {"Announcement/DownloadAnnouncementAttachment",
       [&] { ResApi.DownloadAnnouncementAttachment(1, QStringLiteral("报名表.xls"), text, e); },
       QStringLiteral(R"({"AnnouncementID":1,"AttachmentName":"报名表.xls"})")},
      {"Upgrade/DownloadUpgradeFile", [&] { ResApi.DownloadUpgradeFile(text, 2, e); }, R"({"FileID":2})"},
      {"UserSpace/QueryFreeSpace", [&] { ResApi.QueryFreeSpace(); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    c.call();
    // QueryFreeSpace is expected to send an empty text, while the other calls without arguments
    // send "{}".
    EXPECT_EQ(Plain(kUser + c.path), c.body);
  }
  // Kept out of the table because the value of ApplyName is not fixed here; only the text before
  // and after it can be compared.
  ResApi.QueryAppUpgradeInfo(files, e);
  const QString upgrade = Plain(kUser + "Upgrade/QueryAppUpgradeInfo");
  EXPECT_TRUE(upgrade.startsWith(R"({"ApplyName":")")) << upgrade.toStdString();
  EXPECT_TRUE(upgrade.endsWith(R"(","ApplyPasswd":""})")) << upgrade.toStdString();
}

TEST_F(QuestionsTest, TheServerChecksAnswersAndNeverSendsThem) {
  QString e;
  TUserQuestion mine;
  ASSERT_TRUE(ResApi.GetUserQuestion("teacher01", mine, e)) << e.toStdString();
  ASSERT_EQ(mine.size(), 3);
  EXPECT_EQ(mine[0].ID, 1);
  EXPECT_EQ(mine[1].Question, QStringLiteral("您的出生地是？"));
  // The questions come back with their IDs and texts, but the Answer member stays empty, so a
  // client cannot compare answers by itself.
  for (const UserQuestion& q : mine) EXPECT_TRUE(q.Answer.isEmpty());

  struct Case {
    const char* what;
    QString a1, a2, a3;
    bool ok;
  };
  const Case cases[] = {
      {"all three right", QStringLiteral("张兰"), QStringLiteral("滨江"), QStringLiteral("刘老师"), true},
      {"blanks around do not matter", QStringLiteral(" 张兰 "), QStringLiteral("滨江"),
       QStringLiteral("刘老师"), true},
      {"one wrong", QStringLiteral("张兰"), QStringLiteral("青山"), QStringLiteral("刘老师"), false},
      {"all empty", "", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so that the check after the call speaks for this call alone.
    e.clear();
    EXPECT_EQ(ResApi.CheckQuestion(mine[0].ID, mine[1].ID, mine[2].ID, mine[0].Question, mine[1].Question,
                                   mine[2].Question, c.a1, c.a2, c.a3, "teacher01", e),
              c.ok);
    EXPECT_TRUE(e.isEmpty());  // a refused answer is the verdict, not an error
  }
}

TEST_F(QuestionsTest, APasswordResetNeedsAFreshAnswerCheck) {
  const TQovKeys& k = standin().Keys();
  // Passwords travel enciphered under DefaultKey, in the same form that SignIn uses for the
  // initial one.
  const QString next = EncryptStr("654321", k.DefaultKey);
  // Signed out first, so the refusal below is about the missing answer check and not about another
  // user's session.
  ResApi.loginout();
  EXPECT_FALSE(ResApi.ResetPassword("teacher02", next));  // nobody checked teacher02's answers
  QString e;
  // teacher02 sets questions, proves them after signing out, and then resets.
  SignIn("teacher02");
  ASSERT_TRUE(ResApi.UpdateQuestion(2, 4, 6, QStringLiteral("父亲"), "a", QStringLiteral("小学"), "b",
                                    QStringLiteral("宠物"), "c", e))
      << e.toStdString();
  ResApi.loginout();
  // The question texts are left empty and the check still passes: the IDs and the answers decide.
  ASSERT_TRUE(ResApi.CheckQuestion(2, 4, 6, "", "", "", "a", "b", "c", "teacher02", e));
  EXPECT_TRUE(ResApi.ResetPassword("teacher02", next));
  EXPECT_FALSE(ResApi.ResetPassword("teacher02", next));  // the check is used up
  // Signing in with the new password proves the reset took effect. It also opens a teacher02
  // session, under which the last reset goes through without another answer check.
  EXPECT_TRUE(ResApi.login("teacher02", next, e)) << e.toStdString();
  // Back to the initial password for the other cases.
  EXPECT_TRUE(ResApi.ResetPassword("teacher02", EncryptStr(k.InitialPassword, k.DefaultKey)));
}

TEST_F(QuestionsTest, RepeatedWrongAnswersStopTheCheckForAWhile) {
  // UpdateQuestion takes no account name, so the account whose questions are to change must be the
  // one signed in.
  SignIn("school01");
  QString e;
  ASSERT_TRUE(ResApi.UpdateQuestion(1, 2, 3, "q1", "a", "q2", "b", "q3", "c", e)) << e.toStdString();
  ResApi.loginout();
  // Two of the three answers are right each time; "x" in place of "c" is enough to make the
  // attempt count as wrong.
  for (int i = 0; i < 5; ++i)
    EXPECT_FALSE(ResApi.CheckQuestion(1, 2, 3, "", "", "", "a", "b", "x", "school01", e));
  EXPECT_FALSE(
      ResApi.CheckQuestion(1, 2, 3, "", "", "", "a", "b", "c", "school01", e));  // right, but refused
  // The stop belongs to the account: teacher01 still passes right after school01 was refused.
  EXPECT_TRUE(ResApi.CheckQuestion(1, 3, 5, "", "", "", QStringLiteral("张兰"), QStringLiteral("滨江"),
                                   QStringLiteral("刘老师"), "teacher01", e));
}

TEST_F(QuestionsTest, TheQuestionListComesOnceFromTheServerThenFromTheCache) {
  // Both clears come first, so the eight questions below have to come from the server.
  ResApi.ClearLocalQuestion();
  DataCache->DC_ClearLocalQuestion();
  QString e;
  TUserQuestion all;
  ASSERT_TRUE(ResApi.QueryAllQuestion(all, e)) << e.toStdString();
  ASSERT_EQ(all.size(), 8);
  EXPECT_EQ(all[0].Question, QStringLiteral("您母亲的姓名是？"));
  EXPECT_EQ(CacheCount("select count(*) from Question"), 8);

  // Served locally now: a broken server changes nothing.
  standin().SetFault(kUser + "User/QueryAllConfirmingQuestion", "envelope");
  TUserQuestion again;
  EXPECT_TRUE(ResApi.QueryAllQuestion(again, e));
  EXPECT_EQ(again.size(), 8);
  DataCache->DC_ClearLocalQuestion();
  // A preset text shows that the failing call really writes its own message.
  e = "kept";
  EXPECT_FALSE(ResApi.QueryAllQuestion(again, e));
  // A set error code: the message is not taken, the text names the code.
  EXPECT_EQ(e, UApiIntf::ErrorCodeMessage("StandinFault"));
}

TEST_F(QuestionsTest, AddQuestionReportsByItsText) {
  struct Case {
    TUserQuestion questions;
    QString expected;
  };
  const Case cases[] = {
      {{{7, QStringLiteral("您最喜欢的书是？"), QStringLiteral("西游记")}}, QStringLiteral("成功")},
      {{{7, QStringLiteral("您最喜欢的书是？"), ""}}, QStringLiteral("问题和答案不能为空。")},
  };
  // AddQuestion returns a text and no flag, so success is itself a word to compare with.
  for (const Case& c : cases) EXPECT_EQ(ResApi.AddQuestion(c.questions), c.expected);
  // No reply text at all, and the transport's reply of a lost exchange.
  standin().SetFault(kUser + "User/AddConfirmingQuestion", "badtag");
  // QString() equals any empty string in this comparison, so a null and an empty result both pass.
  EXPECT_EQ(ResApi.AddQuestion(cases[0].questions), QString());
  standin().SetFault(kUser + "User/AddConfirmingQuestion", "empty");
  EXPECT_EQ(ResApi.AddQuestion(cases[0].questions), QStringLiteral("连接服务器超时。"));
}

TEST_F(QuestionsTest, CurrencyAccountsPutTheDefaultFirstAndKeepEveryAccount) {
  QString e;
  TAccountInfos accounts;
  ASSERT_TRUE(ResApi.QueryUserCashInfo(accounts, e)) << e.toStdString();
  ASSERT_EQ(accounts.size(), 3);
  // Narrow literals hold UTF-8 bytes here, hence the fromUtf8 in the loop.
  const char* names[] = {"默认币种", "积分", "金币"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(accounts[i].Name, QString::fromUtf8(names[i]));
  EXPECT_EQ(accounts[0].Balance, 500);
  EXPECT_EQ(accounts[0].Units, QStringLiteral("元"));
  EXPECT_TRUE(accounts[0].CurrencyIcon.startsWith(QStringLiteral("iVBORw0KGgo")));  // a PNG in Base64

  TAccountInfos other;
  ASSERT_TRUE(ResApi.QueryOtherUserPointInfo(other, 102, e));
  ASSERT_EQ(other.size(), 2);
  EXPECT_EQ(other[1].Name, QStringLiteral("积分"));  // reply order as it came

  TUserPointInfo points;
  // This call shares its path with QueryUserCashInfo but sends a PointInfos list where that one
  // sends "{}".
  ASSERT_TRUE(ResApi.QueryUserPointInfo(0, "teacher01", points));
  ASSERT_EQ(points.size(), 3);
  EXPECT_EQ(points[1].Balance, 500);
  EXPECT_TRUE(
      Plain(kUser + "Point/QueryUserPointInfo").startsWith(R"({"PointInfos":[{"ID":0,"Name":"teacher01")"));
}

TEST_F(QuestionsTest, AnnouncementsAttachmentsAndUpgradeFiles) {
  QString e;
  TAnnouncements anns;
  ASSERT_TRUE(ResApi.QueryAllValidAnnouncement(anns, e));
  ASSERT_EQ(anns.size(), 2);  // the expired one is left out
  EXPECT_EQ(anns[0].AnnTitle, QStringLiteral("平台维护通知"));
  EXPECT_TRUE(anns[0].Attachments.isEmpty());
  EXPECT_EQ(anns[1].Attachments, QStringList({QStringLiteral("征集办法.doc"), QStringLiteral("报名表.xls")}));

  struct Case {
    QString name;
    bool ok;
  };
  // The second name climbs out of the attachment folder and must be refused like an unknown one.
  for (const Case& c : {Case{QStringLiteral("报名表.xls"), true}, Case{"../../etc/passwd", false}}) {
    QString path = "kept";
    e.clear();
    EXPECT_EQ(ResApi.DownloadAnnouncementAttachment(1, c.name, path, e), c.ok);
    // Reads both ways: success must replace "kept", and a refusal must leave it. The message on
    // the next line is empty on success and filled on refusal.
    EXPECT_EQ(path == "kept", !c.ok);
    EXPECT_EQ(e.isEmpty(), c.ok);
  }
  QString file;
  EXPECT_TRUE(ResApi.DownloadUpgradeFile(file, 1, e));
  // The result is a path on the server, not file content.
  EXPECT_EQ(file, "/Upgrade/Files/1");
  EXPECT_FALSE(ResApi.DownloadUpgradeFile(file, 99, e));
  EXPECT_EQ(e, QStringLiteral("升级文件不存在。"));
  EXPECT_FALSE(ResApi.QueryFreeSpace().isEmpty());
}

TEST_F(QuestionsTest, BrokenRepliesFailWithoutTouchingTheResult) {
  for (const char* fault : {"empty", "garbage", "envelope", "short", "badtag"}) {
    SCOPED_TRACE(fault);
    standin().SetFault(kUser + "Point/QueryUserPointInfo", fault);
    // Starts with one recognisable account, so a result that was cleared, extended or overwritten
    // by a broken reply would show.
    TAccountInfos accounts = {TI_Cash{"mine", 1, "", "", "", ""}};
    QString e;
    EXPECT_FALSE(ResApi.QueryUserCashInfo(accounts, e));
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_EQ(accounts[0].Name, "mine");
  }
}

}  // namespace
