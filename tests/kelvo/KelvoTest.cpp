// Server selection against real stand-ins: list order, the fastest, dead servers, time-outs and
// the callback that comes once, queued, on the caller's thread.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <memory>

#include "Kelvo.h"
#include "QovHttp.h"
#include "QovJson.h"
#include "StandinFixture.h"

namespace {

// The index starts at -2 because -1 is a real answer, meaning that no server was usable. A result
// still at -2 shows that the callback never came.
struct TResult {
  int calls = 0;
  int index = -2;
  lSvrInfo servers;
  bool onCallerThread = false;
};

// Runs the call and waits for its callback; the guard only keeps a broken build from hanging.
template <typename Start>
TResult Select(Start start, bool* startedOut = nullptr) {
  // The callback holds its own share of the result, so the counts it writes to stay valid for as
  // long as the callback exists.
  auto result = std::make_shared<TResult>();
  QEventLoop loop;
  bool returned = false;
  bool calledInside = false;
  QThread* caller = QThread::currentThread();
  // The flag returned is still false while start runs. A callback made directly from inside the
  // call therefore sets calledInside and fails the check at the end.
  const bool started = start([&, result, caller](int index, const lSvrInfo& servers) {
    if (!returned) calledInside = true;
    ++result->calls;
    result->index = index;
    result->servers = servers;
    result->onCallerThread = QThread::currentThread() == caller;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);  // lets a second, wrong callback show
  });
  returned = true;
  if (startedOut) *startedOut = started;
  // After a refused start no callback is due, so waiting would only run into the 30 second guard.
  if (started) {
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
  }
  EXPECT_FALSE(calledInside);
  return *result;
}

// The system picks a free port, which is released as the function returns. Nothing listens there
// afterwards, so a connection is refused at once instead of timing out.
quint16 DeadPort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost);
  return s.serverPort();  // closed when s goes
}

class KelvoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (auto& s : standins_) {
      s = std::make_unique<qovtest::Standin>();
      QString error;
      ASSERT_TRUE(s->Start(&error)) << error.toStdString();
      Control(*s, R"({"register":"TestApp","password":"pw-123"})");
    }
  }
  static void TearDownTestSuite() {
    for (auto& s : standins_) s.reset();
  }
  // Resets the delay even after a failed test, otherwise the 700 ms of the speed test would slow
  // the tests after it.
  void TearDown() override {
    for (auto& s : standins_) Control(*s, R"({"delay":0})");
  }
  static void Control(qovtest::Standin& s, const char* json) {
    qovhttp::TRequest r;
    r.url = s.HttpBase() + QStringLiteral("/__standin/upgrade");
    r.body = json;
    r.contentType = "application/json";
    ASSERT_TRUE(qovhttp::Post(r).ok);
  }
  static QString Line(const qovtest::Standin& s) { return s.HttpBase(); }
  // The address parts and the query are fixed here, so a test varies only the list, the time-out
  // and the way of choosing. The return value says whether a pass was started, not whether a
  // server was found.
  static bool Api(const QStringList& list, int timeoutMs, bool fastest, TSvrInfoCallback cb,
                  QString* error = nullptr) {
    QString e;
    const bool ok =
        GetApiServerInfo(list, QStringLiteral("/UserPortal/"), QStringLiteral("Upgrade/QueryAppUpgradeInfo"),
                         QStringLiteral(R"({"ApplyName":"TestApp","ApplyPasswd":"pw-123"})"), timeoutMs,
                         fastest, e, std::move(cb));
    if (error) *error = e;
    return ok;
  }
  static std::unique_ptr<qovtest::Standin> standins_[2];
};
std::unique_ptr<qovtest::Standin> KelvoTest::standins_[2];

TEST_F(KelvoTest, ListLinesOfBothKinds) {
  // Four of these lines survive. Blanks around a line and a closing slash are dropped, and a
  // missing port stays empty. The others fall out for a comment sign, another or missing scheme, a
  // port of 0, above 65535 or not a number, a path, a user name or an empty host.
  const lSvrInfo api = kelvo::ReadApiServerList(
      {QStringLiteral("# comment"), QString(), QStringLiteral("  http://a.example:8080  "),
       QStringLiteral("https://b.example"), QStringLiteral("http://c.example/"),
       QStringLiteral("ftp://d.example"), QStringLiteral("http://e.example:0"),
       QStringLiteral("http://f.example:99999"), QStringLiteral("http://g.example/path"),
       QStringLiteral("h.example:80"), QStringLiteral("http://user@i.example"), QStringLiteral("http://"),
       QStringLiteral("http://[::1]:81"), QStringLiteral("http://j.example:8x")});
  const QStringList apiWanted = {"http://a.example|8080", "https://b.example|", "http://c.example|",
                                 "http://[::1]|81"};
  QStringList apiGot;
  for (const rSvrInfo& s : api) apiGot << s.Address + QLatin1Char('|') + s.Port;
  EXPECT_EQ(apiGot, apiWanted);
  // The index counts the servers kept, not the lines read: a.example stands on the third line and
  // gets 0.
  for (int i = 0; i < api.size(); ++i) EXPECT_EQ(api[i].Index, i);

  // This kind takes a bare host with a port that must be given. The brackets of an IPv6 address
  // are removed here, giving ::1, while the other kind keeps them as part of its URL.
  const lSvrInfo file = kelvo::ReadFileServerList(
      {QStringLiteral("10.0.0.1:9600"), QStringLiteral("#10.0.0.2:1"), QStringLiteral("files.example:21"),
       QStringLiteral("nohost"), QStringLiteral(":80"), QStringLiteral("x:"), QStringLiteral("x:70000"),
       QStringLiteral("[::1]:9600"), QStringLiteral("a b:80"), QStringLiteral("http://x:80")});
  QStringList fileGot;
  for (const rSvrInfo& s : file) fileGot << s.Address + QLatin1Char('|') + s.Port;
  EXPECT_EQ(fileGot, (QStringList{"10.0.0.1|9600", "files.example|21", "::1|9600"}));
}

TEST_F(KelvoTest, NoUsableLineCannotStartAPass) {
  bool started = true;
  QString error;
  // The call itself returns false and fills the error text; the callback must not come as well, or
  // a caller would handle one failure twice.
  const TResult r = Select(
      [&](TSvrInfoCallback cb) {
        return Api({"# only", "ftp://x"}, 500, false, cb, &error);
      },
      &started);
  EXPECT_FALSE(started);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(r.calls, 0);
  QString fileError;
  EXPECT_FALSE(GetFileServerInfo({}, 500, false, fileError, [](int, const lSvrInfo&) { ADD_FAILURE(); }));
  EXPECT_FALSE(fileError.isEmpty());
}

TEST_F(KelvoTest, ADeadServerBeforeALiveOneGivesTheLiveOneWithItsReply) {
  const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(DeadPort());
  // Both ways of choosing must pass over the dead server, and the index given is the place in the
  // list, here 1.
  for (bool fastest : {false, true}) {
    const TResult r = Select([&](TSvrInfoCallback cb) {
      return Api({dead, Line(*standins_[0])}, 2000, fastest, cb);
    });
    EXPECT_EQ(r.calls, 1);
    EXPECT_TRUE(r.onCallerThread);
    ASSERT_EQ(r.index, 1) << fastest;
    EXPECT_FALSE(r.servers[0].Success);
    EXPECT_FALSE(r.servers[0].ErrMsg.isEmpty());
    EXPECT_EQ(r.servers[1].Address, QStringLiteral("http://127.0.0.1"));
    EXPECT_EQ(r.servers[1].Port, QString::number(standins_[0]->HttpPort()));
    // No entry may still point to its worker thread when the servers are handed to the callback.
    EXPECT_EQ(r.servers[1].runThread, nullptr);
    qjson::Json reply;
    ASSERT_TRUE(qjson::ParseObject(r.servers[1].ResultInfo, reply)) << r.servers[1].ResultInfo.toStdString();
    EXPECT_EQ(qjson::Text(reply, "ErrorCode"), QString());
    EXPECT_TRUE(qjson::Member(reply, "UpgradeFileInfos").is_array());
  }
}

TEST_F(KelvoTest, FastestTakesTheQuickerServerAndListOrderTheFirst) {
  // Only the first server is slowed, so the two ways of choosing have to give different answers
  // for the same list. The delay of 700 ms is well below the time-out of 5000.
  Control(*standins_[0], R"({"delay":700})");
  const QStringList list = {Line(*standins_[0]), Line(*standins_[1])};
  const TResult fastest = Select([&](TSvrInfoCallback cb) { return Api(list, 5000, true, cb); });
  ASSERT_EQ(fastest.index, 1);
  // The slower server's result is there as well, so the pass waits for all servers before it picks
  // the smallest Time; it does not stop at the first reply.
  EXPECT_TRUE(fastest.servers[0].Success);  // it answered too, only later
  EXPECT_LT(fastest.servers[1].Time, fastest.servers[0].Time);
  const TResult first = Select([&](TSvrInfoCallback cb) { return Api(list, 5000, false, cb); });
  EXPECT_EQ(first.index, 0);
  EXPECT_EQ(first.calls, 1);
}

TEST_F(KelvoTest, ServersThatFailOrNeverAnswerGiveMinusOne) {
  // One refuses, one accepts and never answers: the time-out ends it.
  QTcpServer silent;
  // Listening is enough for the system to complete a connection, though nothing here ever reads
  // from it. Only the 300 ms time-out can end the query to this port.
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  const QStringList list = {QStringLiteral("http://127.0.0.1:%1").arg(DeadPort()),
                            QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())};
  const TResult r = Select([&](TSvrInfoCallback cb) { return Api(list, 300, false, cb); });
  EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(r.index, -1);
  ASSERT_EQ(r.servers.size(), 2);
  for (const rSvrInfo& s : r.servers) EXPECT_FALSE(s.Success);
  // A refused upgrade query is an answer all the same (2xx with an error in the body).
  const TResult refused = Select([&](TSvrInfoCallback cb) {
    QString e;
    return GetApiServerInfo({Line(*standins_[0])}, QStringLiteral("/UserPortal/"),
                            QStringLiteral("Upgrade/QueryAppUpgradeInfo"), QStringLiteral("{}"), 2000, false,
                            e, cb);
  });
  // Success is judged by the HTTP status alone. The caller has to read the error code in the body
  // itself.
  EXPECT_EQ(refused.index, 0);
  // A path the server does not have is no answer.
  const TResult missing = Select([&](TSvrInfoCallback cb) {
    QString e;
    return GetApiServerInfo({Line(*standins_[0])}, QStringLiteral("/Nowhere/"), QStringLiteral("x"),
                            QStringLiteral("{}"), 2000, false, e, cb);
  });
  EXPECT_EQ(missing.index, -1);
}

TEST_F(KelvoTest, FileServersAreTheOnesThatTakeAConnection) {
  QTcpServer silentApi;  // accepts but never speaks: still a file server that takes a connection
  ASSERT_TRUE(silentApi.listen(QHostAddress::LocalHost));
  const QString dead = QStringLiteral("127.0.0.1:%1").arg(DeadPort());
  const QString live = QStringLiteral("127.0.0.1:%1").arg(standins_[1]->FilePort());
  // Here a connection is all that counts and no request is needed. The dead server stands first,
  // so index 1 is right both in list order and by speed.
  for (bool fastest : {false, true}) {
    const TResult r = Select([&](TSvrInfoCallback cb) {
      QString e;
      return GetFileServerInfo({dead, live}, 1000, fastest, e, cb);
    });
    EXPECT_EQ(r.calls, 1);
    ASSERT_EQ(r.index, 1);
    EXPECT_EQ(r.servers[1].Address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(r.servers[1].Port, QString::number(standins_[1]->FilePort()));
  }
  const TResult none = Select([&](TSvrInfoCallback cb) {
    QString e;
    return GetFileServerInfo({dead}, 1000, false, e, cb);
  });
  // A pass in which no file server takes the connection still reports back through the callback,
  // with -1.
  EXPECT_EQ(none.index, -1);
}

}  // namespace
