// The start-up parameter: deciphering, the field split, the three refusals and the addresses.
#include <gtest/gtest.h>

#include <QStringList>

#include "CommonIntf.h"
#include "CommonIntf_Ruv.h"
#include "QovKeys.h"
#include "QuorinCryptUit.h"
#include "TestEnv.h"
#include "iniconfig.h"
#include "uStartupParam.h"

namespace {

using namespace uStartupParam;

const QString kKey = QStringLiteral("k3Y!x9Q");

// Builds the eleven fields of a parameter that parses when the arguments are good. Indexes 0, 1
// and 5 stay a single space, since these tests do not look at them. Fields 7 and 8 form the web
// address, 9 and 10 the file server's host and port.
QStringList Fields(const QString& server, const QString& port, const QString& svrIp, const QString& svrPort,
                   const QString& userId = QStringLiteral(" ")) {
  QStringList f(11, QStringLiteral(" "));
  f[2] = QStringLiteral("teacher01");
  f[3] = userId;
  f[4] = QStringLiteral("tok-1");
  f[6] = QStringLiteral("http://portal/sso");
  f[7] = server;
  f[8] = port;
  f[9] = svrIp;
  f[10] = svrPort;
  return f;
}

class StartupParamTest : public ::testing::Test {
 protected:
  // Parsing writes its results to globals and to the options object, so each test starts with new
  // options and empty addresses; otherwise a value left by an earlier test could satisfy a check.
  void SetUp() override {
    TQovKeys keys = MakeFreshKeys();
    SetQovKeys(keys);
    ini_ = std::make_unique<TIniOptions>(qovtest::EnvRoot() + QStringLiteral("/"));
    ResApiUrl.clear();
    RuvApiUrl.clear();
  }
  // Passes ini_ for both input and output: the parser takes the base path from it and writes the
  // normalised path, file host and file port back.
  bool Parse(const QString& arg, QString& message) { return ParseStartupText(arg, kKey, *ini_, message); }
  std::unique_ptr<TIniOptions> ini_;
};

// Only an empty last field is lost: "a" plus a delimiter gives one field, while a leading or
// doubled delimiter keeps its empty field. Later fields therefore hold their index when an earlier
// one is empty, which reading by position depends on.
TEST(StartupSplit, DelimitersGiveFieldsAndATrailingOneGivesNone) {
  const QString d = kDelimiter;
  const struct {
    QString text;
    QStringList fields;
  } cases[] = {
      {QString(), {}},
      {QStringLiteral("a"), {QStringLiteral("a")}},
      {QStringLiteral("a") + d + QStringLiteral("b"), {QStringLiteral("a"), QStringLiteral("b")}},
      {QStringLiteral("a") + d + d + QStringLiteral("b"),
       {QStringLiteral("a"), QString(), QStringLiteral("b")}},
      {QStringLiteral("a") + d, {QStringLiteral("a")}},
      {d + QStringLiteral("b"), {QString(), QStringLiteral("b")}},
      // Half a delimiter is text.
      {QStringLiteral("a\u3016b"), {QStringLiteral("a\u3016b")}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitFields(c.text), c.fields) << c.text.toStdString();
}

// Blanks count only when they are the whole path: three spaces become "/", yet " x " keeps its
// spaces and becomes "/ x /".
TEST(StartupPaths, SlashesAtBothEndsAndBlankIsRoot) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"", "/"},
               {"   ", "/"},
               {"TirvAPI", "/TirvAPI/"},
               {"/TirvAPI", "/TirvAPI/"},
               {"TirvAPI/", "/TirvAPI/"},
               {"/a/b/", "/a/b/"},
               {" x ", "/ x /"}};
  for (const auto& c : cases)
    EXPECT_EQ(NormalisePath(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(StartupParamTest, RefusalsNameTheirReason) {
  const QString d = kDelimiter;
  // Keeps indexes 0 to 9, so the file port at index 10 is missing and the count is one short.
  QStringList ten = Fields("http://h", "8080", "10.0.0.2", "9600").mid(0, 10);
  QStringList trailing = Fields("http://h", "8080", "10.0.0.2", "9600");
  // Eleven fields go in but ten come out, so an empty file port is reported as malformed. The
  // "blank file port" case below uses a space instead, which survives the split and reaches the
  // server check.
  trailing[10] = QString();  // the last field empty: the split drops it
  const struct {
    const char* name;
    QString arg;
    QString message;
  } cases[] = {
      {"empty", QString(), kBlankMessage},
      {"blanks", QStringLiteral("   "), kBlankMessage},
      {"ten fields", MakeStartupParam(ten, kKey), kMalformedMessage},
      {"trailing delimiter", MakeStartupParam(trailing, kKey), kMalformedMessage},
      {"not cipher text", QStringLiteral("zz-not-hex"), kMalformedMessage},
      {"another key", MakeStartupParam(Fields("http://h", "", "h", "1"), QStringLiteral("other!!")),
       kMalformedMessage},
      {"blank server", MakeStartupParam(Fields("  ", "8080", "10.0.0.2", "9600"), kKey), kServerMessage},
      {"blank file host", MakeStartupParam(Fields("http://h", "8080", "", "9600"), kKey), kServerMessage},
      {"blank file port", MakeStartupParam(Fields("http://h", "8080", "10.0.0.2", " "), kKey),
       kServerMessage},
      {"port not a number", MakeStartupParam(Fields("http://h", "", "10.0.0.2", "96x0"), kKey),
       kServerMessage},
      {"port out of range", MakeStartupParam(Fields("http://h", "", "10.0.0.2", "70000"), kKey),
       kServerMessage},
      {"user ID not a number",
       MakeStartupParam(Fields("http://h", "", "10.0.0.2", "9600", QStringLiteral("12a")), kKey),
       kMalformedMessage},
  };
  for (const auto& c : cases) {
    QString message;
    // A marker that no parse would produce. It is set again for each case, so the last check
    // proves that a refusal happens before the address global is written, and a caller keeps its
    // earlier address.
    ResApiUrl = QStringLiteral("untouched");
    EXPECT_FALSE(Parse(c.arg, message)) << c.name;
    EXPECT_EQ(message, c.message) << c.name;
    EXPECT_EQ(ResApiUrl, QStringLiteral("untouched")) << c.name;
  }
}

TEST_F(StartupParamTest, AddressesFromServerPortAndPaths) {
  const struct {
    const char* name;
    QString server, port, baseUrl;
    QString resApi, ruvApi, userUrl;
  } cases[] = {
      {"port in the prefix", "http://10.1.1.5", "8080", "/TirvAPI/", "http://10.1.1.5:8080/TirvAPI/",
       "http://10.1.1.5:8080/RuvAPI/", "http://10.1.1.5:8080/UserPortal/"},
      {"no port", "https://edu.example", " ", "/TirvAPI/", "https://edu.example/TirvAPI/",
       "https://edu.example/RuvAPI/", "https://edu.example/UserPortal/"},
      {"path without slashes", "http://h", "", "TirvAPI", "http://h/TirvAPI/", "http://h/RuvAPI/",
       "http://h/UserPortal/"},
      {"blank path", "http://h", "", "", "http://h/", "http://h/RuvAPI/", "http://h/UserPortal/"},
  };
  for (const auto& c : cases) {
    // Needed for each case because a successful parse stores the normalised path back in the
    // options, and the next case would otherwise start from that.
    ini_->iBaseUrl = c.baseUrl;
    QString message;
    ASSERT_TRUE(Parse(MakeStartupParam(Fields(c.server, c.port, "10.0.0.9", "9601"), kKey), message))
        << c.name;
    EXPECT_EQ(ResApiUrl, c.resApi) << c.name;
    EXPECT_EQ(RuvApiUrl, c.ruvApi) << c.name;
    EXPECT_EQ(ResUserUrl, c.userUrl) << c.name;
    EXPECT_EQ(UserPortalUrl, c.userUrl) << c.name;
    EXPECT_EQ(ini_->iBaseUrl, NormalisePath(c.baseUrl)) << c.name;
    EXPECT_EQ(ini_->iSvrIP, QStringLiteral("10.0.0.9")) << c.name;
    // 9601 arrives as text and is stored as a number, unlike ParamSvrPort in the next test, which
    // keeps the text.
    EXPECT_EQ(ini_->iSvrPort, 9601) << c.name;
  }
}

// A blank user ID becomes -1, which keeps it apart from a real "0". Spaces around digits are
// dropped, so " 42 " gives 42, whereas "12a" is refused in the test above. An empty ID is accepted
// because it sits in the middle, where the split keeps it.
TEST_F(StartupParamTest, SignOnFieldsAreStoredAsTheyCame) {
  const struct {
    QString userId;
    qint64 expected;
  } cases[] = {{" ", -1}, {"", -1}, {"101", 101}, {" 42 ", 42}, {"0", 0}};
  for (const auto& c : cases) {
    QStringList f = Fields("http://h", "", "10.0.0.2", "9600", c.userId);
    // Also shows that the field count is a minimum: twelve fields parse, ten do not.
    f.append(QStringLiteral("extra field"));  // fields past 10 are ignored
    QString message;
    ASSERT_TRUE(Parse(MakeStartupParam(f, kKey), message)) << c.userId.toStdString();
    EXPECT_EQ(ParamUserID, c.expected);
    EXPECT_EQ(ParamAccount, QStringLiteral("teacher01"));
    EXPECT_EQ(ParamToken, QStringLiteral("tok-1"));
    EXPECT_EQ(ParamResultUrl, QStringLiteral("http://portal/sso"));
    EXPECT_EQ(ParamSvrPort, QStringLiteral("9600"));
  }
}

}  // namespace
