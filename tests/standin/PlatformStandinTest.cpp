// PlatformStandin as a program: its command line, exact routing, bodies it cannot read, and a
// clean end on SIGTERM.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "QovHttp.h"
#include "QuorinCryptUit.h"
#include "StandinFixture.h"
#include "TestEnv.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "ZCryptLoader.h"

namespace {

using qovtest::Standin;
using qovtest::StandinTest;

TEST(PlatformStandinCommandLine, RefusesToStartWithoutWhatItNeeds) {
  const QString program = qEnvironmentVariable("QOV_STANDIN");
  const QString keyFile = qovtest::EnvRoot() + "/cmdline-keys.ini";
  QString error;
  ASSERT_TRUE(WriteFreshKeyFile(keyFile, error));
  const QString badKeys = qovtest::EnvRoot() + "/cmdline-bad.ini";
  {
    QFile f(badKeys);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Keys]\nDefaultKey=short\n");
  }
  const QString data = qovtest::EnvRoot() + "/cmdline-data";
  struct Case {
    const char* what;
    QStringList args;
  };
  const Case cases[] = {
      {"no arguments", {}},
      {"no key file", {"--data", data}},
      {"no data folder", {"--keys", keyFile}},
      {"malformed key file", {"--data", data, "--keys", badKeys}},
      {"missing key file", {"--data", data, "--keys", qovtest::EnvRoot() + "/none.ini"}},
      {"port not a number", {"--data", data, "--keys", keyFile, "--http-port", "web"}},
      {"port out of range", {"--data", data, "--keys", keyFile, "--file-port", "70000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QProcess p;
    p.start(program, c.args);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_FALSE(p.readAllStandardOutput().contains("listening"));
    EXPECT_TRUE(p.readAllStandardError().startsWith("PlatformStandin: "));
  }
}

TEST(PlatformStandinCommandLine, WithoutDemoDataThereAreNoAccounts) {
  Standin s;
  QString error;
  ASSERT_TRUE(s.Start(&error, {"--seed", "none"})) << error.toStdString();
  s.PointClients();
  SingleSignOn = false;
  error.clear();
  EXPECT_FALSE(ResApi.login("teacher01", EncryptStr(s.Keys().InitialPassword, s.Keys().DefaultKey), error));
  EXPECT_EQ(error, UApiIntf::kNotAUserMessage);
  EXPECT_TRUE(s.Stop());
}

class PlatformStandinTest : public StandinTest {
 protected:
  // One raw exchange: the body as given, the reply deciphered into an object when it can be.
  qovhttp::TResponse Raw(const QString& path, const QByteArray& body, qjson::Json* reply = nullptr) {
    qovhttp::TRequest req;
    req.url = standin().HttpBase() + path;
    req.body = body;
    req.contentType = "application/x-deflate";
    const qovhttp::TResponse resp = qovhttp::Post(req);
    if (reply) {
      *reply = qjson::Json();
      qjson::ParseObject(zcrypt::Decipher(resp.body, standin().Keys().DefaultKey.toLatin1()), *reply);
    }
    return resp;
  }
};

TEST_F(PlatformStandinTest, RoutesByTheExactPath) {
  const QByteArray body = zcrypt::Encipher("{\"taskID\":1001}", standin().Keys().DefaultKey.toLatin1());
  struct Case {
    const char* path;
    int status;
  };
  const Case cases[] = {
      {"/RuvAPI/Task/GetTaskDetail", 200},  {"/RuvAPI/task/GetTaskDetail", 404},
      {"/ruvapi/Task/GetTaskDetail", 404},  {"/RuvAPI/Task/GetTaskDetail/", 404},
      {"/RuvAPI/Task/GetTaskDetailX", 404}, {"/TirvAPI/Task/GetTaskDetail", 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Raw(c.path, body).status, c.status);
  }
}

TEST_F(PlatformStandinTest, SurvivesAnyBodyAndAnswersTheNextRequest) {
  const QByteArray key = standin().Keys().DefaultKey.toLatin1();
  const QByteArray good = zcrypt::Encipher("{\"taskID\":1001}", key);
  QByteArray badTag = good;
  badTag[badTag.size() - 1] = char(badTag[badTag.size() - 1] ^ 1);
  QByteArray negative = good;
  negative[3] = char(0x80);
  struct Case {
    const char* what;
    QByteArray body;
  };
  const Case cases[] = {
      {"empty", QByteArray()},
      {"three bytes", good.left(3)},
      {"garbage", QByteArray(500, '\x5a')},
      {"wrong length", good + "tail"},
      {"negative length", negative},
      {"bad tag", badTag},
      {"not JSON", zcrypt::Encipher("taskID=1001", key)},
      {"a bare JSON number", zcrypt::Encipher("5", key)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qjson::Json reply;
    EXPECT_EQ(Raw("/RuvAPI/Task/GetTaskDetail", c.body, &reply).status, 200);
    EXPECT_EQ(qjson::Text(reply, "ErrorCode"), "BadRequest");
    EXPECT_FALSE(qjson::Bool(reply, "Result"));
  }
  // A signed-in client is served as before.
  QString error;
  SingleSignOn = false;
  ASSERT_TRUE(ResApi.login("teacher01",
                           EncryptStr(standin().Keys().InitialPassword, standin().Keys().DefaultKey), error));
  rTask task;
  EXPECT_TRUE(RuvApi.GetTaskDetail(1001, task, error)) << error.toStdString();
  EXPECT_EQ(task.ID, 1001);
  ResApi.loginout();
}

TEST_F(PlatformStandinTest, TheActingUserComesFromTheLoginKeyOnly) {
  struct Case {
    const char* what;
    QByteArray identity;
    QByteArray credential;
  };
  const Case cases[] = {
      {"no key", "", ""},
      {"a made-up key", "6f1c2a64-0000-4000-8000-000000000001", ""},
      {"a bare Credential", "", "101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qovhttp::TRequest req;
    req.url = standin().HttpBase() + "/RuvAPI/Task/GetTaskDetail";
    req.body = zcrypt::Encipher("{\"taskID\":1001}", standin().Keys().DefaultKey.toLatin1());
    req.contentType = "application/x-deflate";
    if (!c.identity.isEmpty()) req.headers.append({"Identity", c.identity});
    if (!c.credential.isEmpty()) req.headers.append({"Credential", c.credential});
    const qovhttp::TResponse resp = qovhttp::Post(req);
    qjson::Json reply;
    ASSERT_TRUE(
        qjson::ParseObject(zcrypt::Decipher(resp.body, standin().Keys().DefaultKey.toLatin1()), reply));
    EXPECT_EQ(qjson::Text(reply, "ErrorCode"), "NotSignedIn");
    EXPECT_FALSE(qjson::Has(reply, "task"));
  }
}

TEST(PlatformStandinLifecycle, EndsCleanlyOnSigtermWhileARequestIsDelayed) {
  Standin s;
  QString error;
  ASSERT_TRUE(s.Start(&error)) << error.toStdString();
  s.PointClients();
  ASSERT_TRUE(s.SetFault("/UserPortal/User/Logout", "delay", 60000));
  qovtransport::SetReadTimeoutForTests(200);
  ResApi.loginout();
  qovtransport::SetReadTimeoutForTests(0);
  EXPECT_TRUE(s.Stop());
}

}  // namespace
