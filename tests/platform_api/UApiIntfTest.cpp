// The resource-platform client against the real stand-in: sign-in, sign-out, the user record.
#include <gtest/gtest.h>

#include "CommonIntf.h"
#include "QuorinCryptUit.h"
#include "StandinFixture.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"

namespace {

using qovtest::StandinTest;

class UApiIntfTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    SingleSignOn = false;
    ResApi.LoginKey.clear();
    CurUserInfo = TUserInfo();
  }
  void TearDown() override {
    if (!ResApi.LoginKey.isEmpty()) ResApi.loginout();
    SingleSignOn = false;
    StandinTest::TearDown();
  }
  QString Password() const {
    return EncryptStr(standin().Keys().InitialPassword, standin().Keys().DefaultKey);
  }
};

TEST_F(UApiIntfTest, SignInJudgesTheAnswer) {
  struct Case {
    const char* what;
    QString name;
    bool rightPassword;
    bool ok;
    QString error;
  };
  // The error text starts as "unchanged", so the first row also shows that a successful sign-in
  // does not write to it.
  const Case cases[] = {
      {"right password", "teacher01", true, true, "unchanged"},
      {"wrong password", "teacher01", false, false, UApiIntf::kBadPasswordMessage},
      {"unknown account", "nobody99", true, false, UApiIntf::kNotAUserMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both clients start each round without a key, so a key left by the round before cannot make
    // the comparison below succeed.
    ResApi.LoginKey.clear();
    RuvApi.SetLoginID(QString());
    QString error = "unchanged";
    const QString pwd = c.rightPassword ? Password() : EncryptStr("000000x", standin().Keys().DefaultKey);
    EXPECT_EQ(ResApi.login(c.name, pwd, error), c.ok);
    EXPECT_EQ(error, c.error);
    // Whatever key came back, the lesson-preparation client holds the same.
    EXPECT_EQ(RuvApi.LoginID(), ResApi.LoginKey);
  }
}

TEST_F(UApiIntfTest, SignInFillsTheUserAndAWrongPasswordKeepsTheZeroKey) {
  QString error;
  ASSERT_TRUE(ResApi.login("teacher01", Password(), error)) << error.toStdString();
  EXPECT_EQ(ResApi.LoginKey.size(), 36);
  EXPECT_EQ(CurUserInfo.ID, 101);
  EXPECT_EQ(CurUserInfo.Name, "teacher01");
  EXPECT_EQ(CurUserInfo.RealName, QStringLiteral("王老师"));
  EXPECT_EQ(CurUserInfo.Department.ID, 111);
  EXPECT_EQ(CurUserInfo.Department.Name, QStringLiteral("青山区实验中学"));
  EXPECT_EQ(CurUserInfo.Mail, "teacher01@school.example");
  const QString firstKey = ResApi.LoginKey;

  // A second sign-in gets a fresh key; a refused one leaves the all-zero key in both clients.
  ASSERT_TRUE(ResApi.login("teacher01", Password(), error));
  EXPECT_NE(ResApi.LoginKey, firstKey);
  // This stands where an encrypted password is expected and does not match, so the sign-in is
  // refused although the account exists and was signed in a moment ago.
  EXPECT_FALSE(ResApi.login("teacher01", "00", error));
  EXPECT_EQ(ResApi.LoginKey, UApiIntf::kZeroLoginKey);
  EXPECT_EQ(RuvApi.LoginID(), UApiIntf::kZeroLoginKey);
  // TearDown signs out whenever a key is held; emptying it here skips that after the refused
  // sign-in.
  ResApi.LoginKey.clear();
}

TEST_F(UApiIntfTest, EveryDemoAccountSignsInWithTheInitialPassword) {
  for (const char* name : {"teacher01", "teacher02", "school01", "county01", "city01", "admin01"}) {
    SCOPED_TRACE(name);
    QString error;
    EXPECT_TRUE(ResApi.login(name, Password(), error)) << error.toStdString();
    // CurUserInfo still holds the account of the round before, so the name shows that each sign-in
    // replaces the record.
    EXPECT_EQ(CurUserInfo.Name, name);
    ResApi.loginout();
  }
}

TEST_F(UApiIntfTest, AReplyTextWithQuotesAndMarkupReachesTheRecordIntact) {
  QString error;
  ASSERT_TRUE(ResApi.login("teacher02", Password(), error));
  // Quotes have a meaning in JSON and angle brackets in markup; the name has to pass every layer
  // of the reply without being cut or left escaped.
  EXPECT_EQ(CurUserInfo.RealName, QStringLiteral("李\"小\"明<初二>"));
}

TEST_F(UApiIntfTest, HeadersFollowTheSignInAndTheSingleSignOn) {
  const QString logout = "/UserPortal/User/Logout";
  QString error;
  // SetUp has emptied the key, so this sign-out is sent with neither header.
  ResApi.loginout();
  qjson::Json seen = standin().LastRequest(logout);
  EXPECT_FALSE(qjson::Bool(seen, "HasIdentity"));
  EXPECT_FALSE(qjson::Bool(seen, "HasCredential"));

  ASSERT_TRUE(ResApi.login("teacher01", Password(), error));
  // Copied first, because loginout empties the key that the header is compared with.
  const QString key = ResApi.LoginKey;
  ResApi.loginout();
  seen = standin().LastRequest(logout);
  EXPECT_TRUE(qjson::Bool(seen, "HasIdentity"));
  EXPECT_EQ(qjson::Text(seen, "Identity"), key);
  EXPECT_TRUE(ResApi.LoginKey.isEmpty());

  // Under single sign-on the user number goes out as text in the other header: 101 becomes "101",
  // and no identity is sent.
  SingleSignOn = true;
  ParamUserID = 101;
  ResApi.loginout();
  seen = standin().LastRequest(logout);
  EXPECT_FALSE(qjson::Bool(seen, "HasIdentity"));
  EXPECT_TRUE(qjson::Bool(seen, "HasCredential"));
  EXPECT_EQ(qjson::Text(seen, "Credential"), "101");
}

TEST_F(UApiIntfTest, AnOperationWithoutFieldsPostsTheCipherOfZeroBytes) {
  ResApi.loginout();
  const qjson::Json seen = standin().LastRequest("/UserPortal/User/Logout");
  EXPECT_EQ(qjson::Int(seen, "BodyBytes"), 32);
  EXPECT_EQ(qjson::Int(seen, "PlainBytes"), 0);
}

// The request bodies as the server receives them, member order and kinds byte for byte.
TEST_F(UApiIntfTest, RequestBodiesKeepTheMemberOrder) {
  QString error;
  ASSERT_TRUE(ResApi.login("teacher01", Password(), error));
  // The client puts "Ruv:" before the account name itself, while the password passes through as
  // the caller gave it.
  EXPECT_EQ(qjson::Text(standin().LastRequest("/UserPortal/User/Login"), "Plain"),
            QStringLiteral("{\"name\":\"Ruv:teacher01\",\"pwd\":\"%1\"}").arg(Password()));

  // Changes go into a copy, so CurUserInfo keeps the record that is written back at the end.
  TUserInfo u = CurUserInfo;
  TUserInfo out;
  // Only the request matters here, so the result is not looked at. The user number has to appear
  // without quotes.
  ResApi.QueryUserInfo(101, out, error);
  EXPECT_EQ(qjson::Text(standin().LastRequest("/UserPortal/User/QueryUserInfo"), "Plain"),
            "{\"UserID\":101}");

  u.RealName = QStringLiteral("王\"老师\"");
  u.IdentityCode = "110101200001011234";
  u.QQ = "12345";
  u.Icon = "iVBO";
  ASSERT_EQ(ResApi.UpdateUserInfo(u), QStringLiteral("成功"));
  // The whole text is compared, so a moved, missing or added member fails. The department goes as
  // its name only, the sex as a quoted text, empty telephone numbers are still sent, and the
  // quotes in the real name arrive escaped.
  EXPECT_EQ(
      qjson::Text(standin().LastRequest("/UserPortal/User/UpdateUserInfo"), "Plain"),
      QStringLiteral("{\"UserInfo\":{\"Name\":\"teacher01\",\"RealName\":\"王\\\"老师\\\"\",\"Department\":"
                     "\"青山区实验中学\",\"Mobile\":\"13800000101\",\"UserSex\":\"2\",\"IdentityCode\":"
                     "\"110101200001011234\",\"WorkingPhone\":\"\",\"HomePhone\":\"\",\"Mail\":"
                     "\"teacher01@school.example\",\"QQ\":\"12345\",\"Icon\":\"iVBO\"}}"));
  u = CurUserInfo;  // the demo record as it was, for the other cases
  ASSERT_EQ(ResApi.UpdateUserInfo(u), QStringLiteral("成功"));
}

TEST_F(UApiIntfTest, UpdateUserInfoReportsByItsTexts) {
  QString error;
  ASSERT_TRUE(ResApi.login("teacher02", Password(), error));
  TUserInfo u = CurUserInfo;
  u.Mobile = "13912345678";
  EXPECT_EQ(ResApi.UpdateUserInfo(u), QStringLiteral("成功"));
  TUserInfo back;
  // Reading the record back from the server shows that the change was stored there, not just
  // reported as done.
  ASSERT_TRUE(ResApi.QueryUserInfo(102, back, error));
  EXPECT_EQ(back.Mobile, "13912345678");
  EXPECT_TRUE(back.IdentityCode.isEmpty());  // the user query does not read it

  const QString path = "/UserPortal/User/UpdateUserInfo";
  struct Case {
    const char* fault;
    QString expected;
  };
  // The "envelope" fault carries a server message, yet the method returns an empty text for it; a
  // reply that cannot be used gives the failure text instead. Callers can count only the success
  // text as success.
  const Case cases[] = {{"envelope", ""}, {"badtag", QStringLiteral("更新失败")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    standin().SetFault(path, c.fault);
    EXPECT_EQ(ResApi.UpdateUserInfo(u), c.expected);
  }
}

TEST_F(UApiIntfTest, QueryUserInfoOfAnotherUserIsRefusedAndNeverWritesTheErrorText) {
  QString error;
  ASSERT_TRUE(ResApi.login("teacher01", Password(), error));
  // Record and error text are both filled beforehand so that any write shows. User 101 asks for
  // 201 here, and the return value alone tells the caller of the refusal.
  TUserInfo other;
  other.Name = "kept";
  error = "unchanged";
  EXPECT_FALSE(ResApi.QueryUserInfo(201, other, error));
  EXPECT_EQ(other.Name, "kept");
  EXPECT_EQ(error, "unchanged");
}

TEST_F(UApiIntfTest, QueryUserInfoTakesTheCachedRowOnlyWithoutAUserID) {
  QString error;
  CurLoginInfo.UserName = "teacher01";
  ASSERT_TRUE(ResApi.login("teacher01", Password(), error));  // caches the user row
  // With the server answering nothing, only the cache can give a record.
  standin().SetFault("/UserPortal/User/QueryUserInfo", "empty");
  struct Case {
    qint64 userID;
    bool ok;
  };
  // 0 and -1 both count as no user number and are answered from the cached row. 101 goes to the
  // server and fails on the empty reply, although the cached row belongs to that very user.
  for (const Case& c : {Case{0, true}, Case{-1, true}, Case{101, false}}) {
    SCOPED_TRACE(c.userID);
    TUserInfo u;
    EXPECT_EQ(ResApi.QueryUserInfo(c.userID, u, error), c.ok);
    if (c.ok) {
      EXPECT_EQ(u.RealName, CurUserInfo.RealName);
    }
  }
  // A cleared row leaves nothing to answer from.
  EXPECT_TRUE(ResApi.ClearLocalUserInfo());
  TUserInfo u;
  EXPECT_FALSE(ResApi.QueryUserInfo(0, u, error));
  // The name is a global that SetUp does not reset, so it is emptied here for the cases that
  // follow.
  CurLoginInfo.UserName.clear();
}

TEST_F(UApiIntfTest, SingleSignOnAsksForTheUserRecordInsteadOfSigningIn) {
  // The stand-in has started no single sign-on, so the bare "Credential" is not honoured.
  SingleSignOn = true;
  ParamUserID = 101;
  QString error;
  EXPECT_FALSE(ResApi.login("teacher01", Password(), error));
  // In this mode login depends on the user query, so its failure is reported with the single
  // sign-on text and not as a bad password.
  EXPECT_EQ(error, UApiIntf::kSsoNoUserMessage);
  EXPECT_TRUE(ResApi.LoginKey.isEmpty());
  EXPECT_FALSE(qjson::Bool(standin().LastRequest("/UserPortal/User/QueryUserInfo"), "HasIdentity"));
}

// A refused sign-in says what the server said; an empty reply leaves the caller's text, so that the
// login window can say the reply could not be read.
TEST_F(UApiIntfTest, AFailedSignInReplyGivesTheServersMessageOrLeavesTheText) {
  const std::pair<const char*, QString> cases[] = {{"envelope", QStringLiteral("测试故障：服务器处理失败。")},
                                                   {"empty", QStringLiteral("unchanged")}};
  for (const auto& [fault, text] : cases) {
    SCOPED_TRACE(fault);
    standin().SetFault("/UserPortal/User/Login", fault);
    QString error = "unchanged";
    EXPECT_FALSE(ResApi.login("teacher01", Password(), error));
    EXPECT_EQ(error, text);
    // No key is held at all here, unlike after a wrong password, which leaves the all-zero key.
    EXPECT_TRUE(ResApi.LoginKey.isEmpty());
  }
}

// The envelope rule on its own, over the reply texts a server can send.
TEST(CheckReply, SucceedsOnlyWhenBothTextsAreEmpty) {
  struct Case {
    const char* reply;
    bool ok;
    QString error;
  };
  // An error code outranks the message: "E1" with "x" gives the text for E1, not "x". A reply
  // without ErrorCode is a bad reply, not a success. A numeric 0 is read as the text "0", which is
  // not empty and so fails. Success leaves the caller's "before" in place.
  const Case cases[] = {
      {R"({"ErrorCode":"","Message":""})", true, "before"},
      {R"({"ErrorCode":"","Message":"账号已停用"})", false, QStringLiteral("账号已停用")},
      {R"({"ErrorCode":"E1","Message":"x"})", false, UApiIntf::ErrorCodeMessage("E1")},
      {R"({"ErrorCode":"E1","Message":""})", false, UApiIntf::ErrorCodeMessage("E1")},
      {R"({"Message":""})", false, UApiIntf::kBadReplyMessage},
      {R"({"ErrorCode":0,"Message":""})", false, UApiIntf::ErrorCodeMessage("0")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    qjson::Json j;
    // Parsing is asserted separately, so a failure further down is due to the envelope rule and
    // not to a mistyped reply.
    ASSERT_TRUE(qjson::ParseObject(QByteArray(c.reply), j));
    QString error = "before";
    EXPECT_EQ(UApiIntf::TApi::CheckReply(j, error), c.ok);
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
