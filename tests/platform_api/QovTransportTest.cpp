// The shared transport against the real stand-in: time-outs by window state, broken replies,
// and the made-up replies of both clients.
#include <gtest/gtest.h>

#include <time.h>

#include <QElapsedTimer>
#include <QThread>

#include "QuorinCryptUit.h"
#include "StandinFixture.h"
#include "TestShell.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"

namespace {

using qovtest::StandinTest;

const QString kDetail = "/RuvAPI/Task/GetTaskDetail";

class QovTransportTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    SingleSignOn = false;
    QString error;
    ASSERT_TRUE(ResApi.login(
        "teacher01", EncryptStr(standin().Keys().InitialPassword, standin().Keys().DefaultKey), error))
        << error.toStdString();
    qovtransport::SetTransportShell(&shell);
  }
  void TearDown() override {
    qovtransport::SetTransportShell(nullptr);
    qovtransport::SetReadTimeoutForTests(0);
    StandinTest::TearDown();
    ResApi.loginout();
  }
  TTestShell shell;
};

TEST_F(QovTransportTest, ATimeOutIsJudgedByTheWindowThatShows) {
  struct Case {
    const char* what;
    bool mainShowing, loginShowing, loginExists;
    QString message;
    bool flag;
  };
  const Case cases[] = {
      {"main window in use", true, false, true, qovtransport::kTimeoutReloginMessage, true},
      {"login window showing", true, true, true, qovtransport::kTimeoutMessage, false},
      {"main window hidden", false, false, true, qovtransport::kTimeoutMessage, false},
      {"no login window", true, false, false, qovtransport::kTimeoutMessage, false},
  };
  qovtransport::SetReadTimeoutForTests(300);
  ASSERT_TRUE(standin().SetFault(kDetail, "delay", 3000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell.mainShowing = c.mainShowing;
    shell.loginShowing = c.loginShowing;
    shell.loginExists = c.loginExists;
    shell.connectTimeOut = false;
    rTask data;
    data.PreparingName = "kept";
    QString error;
    EXPECT_FALSE(RuvApi.GetTaskDetail(1001, data, error));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(shell.connectTimeOut, c.flag);
    EXPECT_EQ(data.PreparingName, "kept");
  }
}

// The bound itself, as the program runs it: a reply that keeps the client waiting just under
// fifteen seconds is read, one that keeps it waiting longer fails once fifteen seconds have passed.
TEST_F(QovTransportTest, TheReadTimeOutIsFifteenSecondsToTheMillisecond) {
  ASSERT_EQ(qovtransport::ReadTimeoutMs(), 15000);
  struct Case {
    int delayMs;
    bool read;
  };
  const Case cases[] = {{14800, true}, {20000, false}};
  shell.mainShowing = true;
  shell.loginShowing = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delayMs);
    ASSERT_TRUE(standin().SetFault(kDetail, "delay", c.delayMs));
    shell.connectTimeOut = false;
    rTask data;
    QString error;
    // The request leaves when the monotonic clock stands 650 ms into its second: a timer allowed
    // to fire up to 5 % early would then end the wait 650 ms early, on the second before.
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    QThread::msleep((1650 - now.tv_nsec / 1000000) % 1000);
    QElapsedTimer clock;
    clock.start();
    const bool ok = RuvApi.GetTaskDetail(1001, data, error);
    const qint64 elapsed = clock.elapsed();
    if (c.read) {
      EXPECT_TRUE(ok) << error.toStdString() << " after " << elapsed << " ms";
      EXPECT_EQ(data.ID, 1001);
      EXPECT_FALSE(shell.connectTimeOut);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(error, qovtransport::kTimeoutReloginMessage);
      EXPECT_TRUE(shell.connectTimeOut);
      EXPECT_GE(elapsed, 15000);
      EXPECT_LT(elapsed, c.delayMs);  // it gave up before the reply came
    }
  }
}

TEST_F(QovTransportTest, TheMadeUpRepliesOfBothClients) {
  qovtransport::SetReadTimeoutForTests(300);
  ASSERT_TRUE(standin().SetFault("/RuvAPI/Task/GetTaskContent", "delay", 3000));
  shell.mainShowing = false;
  rTaskInfo info;
  QString error;
  EXPECT_FALSE(RuvApi.GetTaskContent(1001, 101, info, error));
  EXPECT_EQ(info.JsonStr,
            QStringLiteral("{\"Result\":false,\"ErrorCode\":\"\",\"Message\":\"连接服务器超时。\"}"));

  // The resource-platform client's reply has no "Result"; its envelope fails with the message.
  ASSERT_TRUE(standin().SetFault("/UserPortal/User/UpdateUserInfo", "delay", 3000));
  EXPECT_EQ(ResApi.UpdateUserInfo(CurUserInfo), QString());
}

// Each broken reply ends either in the error path (made-up reply, flag set while the main window
// is in use) or as an empty reply (nothing usable, flag cleared); none reads past the bytes.
TEST_F(QovTransportTest, BrokenRepliesNeverReadPastTheBuffer) {
  struct Case {
    const char* fault;
    QString error;
    bool flag;
  };
  const Case cases[] = {
      {"empty", qovtransport::kTimeoutReloginMessage, true},
      {"short", qovtransport::kTimeoutReloginMessage, true},
      {"negative", qovtransport::kTimeoutReloginMessage, true},
      {"overlong", UApiIntf_Ruv::kNoReplyMessage, false},
      {"garbage", UApiIntf_Ruv::kNoReplyMessage, false},
      {"badtag", UApiIntf_Ruv::kNoReplyMessage, false},
      {"envelope", QStringLiteral("测试故障：服务器处理失败。"), false},
  };
  shell.mainShowing = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_TRUE(standin().SetFault(kDetail, c.fault));
    shell.connectTimeOut = !c.flag;
    rTask data;
    QString error;
    EXPECT_FALSE(RuvApi.GetTaskDetail(1001, data, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(shell.connectTimeOut, c.flag);
  }
  // The stand-in answers the next request as if nothing had happened.
  ASSERT_TRUE(standin().SetFault(kDetail, ""));
  rTask data;
  QString error;
  EXPECT_TRUE(RuvApi.GetTaskDetail(1001, data, error)) << error.toStdString();
  EXPECT_EQ(data.ID, 1001);
  EXPECT_FALSE(shell.connectTimeOut);
}

TEST_F(QovTransportTest, AServerThatIsGoneEndsInTheErrorPath) {
  const QString saved = RuvApiUrl;
  RuvApiUrl = "http://127.0.0.1:1/RuvAPI/";
  shell.mainShowing = true;
  rTask data;
  QString error;
  EXPECT_FALSE(RuvApi.GetTaskDetail(1001, data, error));
  RuvApiUrl = saved;
  EXPECT_EQ(error, qovtransport::kTimeoutReloginMessage);
  EXPECT_TRUE(shell.connectTimeOut);
}

TEST_F(QovTransportTest, ARequestUnderAnotherKeyGetsNoUsableReply) {
  TQovKeys keys = QovKeys();
  const TQovKeys saved = keys;
  // A request under another key cannot be read by the stand-in; the reply cannot be read here.
  keys.DefaultKey = QString(64, 'z');
  SetQovKeys(keys);
  shell.mainShowing = true;
  shell.connectTimeOut = true;
  rTask data;
  QString error;
  EXPECT_FALSE(RuvApi.GetTaskDetail(1001, data, error));
  SetQovKeys(saved);
  EXPECT_EQ(error, UApiIntf_Ruv::kNoReplyMessage);
  EXPECT_FALSE(shell.connectTimeOut);  // a reply came, so the connection is fine
  EXPECT_EQ(qjson::Int(standin().LastRequest(kDetail), "PlainBytes"), -1);
}

}  // namespace
