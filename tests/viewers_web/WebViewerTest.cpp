// The web viewers against a page server on loopback inside the test: new windows open in place,
// the history buttons, showing again, refused addresses, a local page kept from files and remote
// addresses, and a page in code page 936 without a charset.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

#include "AnsiCodec.h"
#include "TWebPage.h"
#include "UnitFunctionsUi.h"
#include "ViewerStartup.h"
#include "WebPolicy.h"
#include "uHTMLForm.h"
#include "uWeb.h"

namespace {

// Before the test main makes the application object.
const bool kPrepared = [] {
  // A namespace-scope variable with a dynamic initializer is set ahead of main, which is what
  // makes this call early enough; the returned true only gives the variable a value.
  PrepareViewersBeforeApplication();
  return true;
}();

// A small HTTP server for the pages of the tests.
class PageServer : public QObject {
 public:
  QTcpServer server;
  QStringList requested;
  PageServer() {
    // Port 0 lets the system pick a free port, so parallel runs do not collide; Url reads the
    // chosen port back.
    server.listen(QHostAddress::LocalHost, 0);
    connect(&server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          const QByteArray request = socket->readAll();
          // "GET /a HTTP/1.1" splits at the spaces into "GET", "/a" and the rest, so item 1 is the
          // path; value() gives an empty path when the request has no second word.
          const QByteArray path = request.split(' ').value(1);
          requested.append(QString::fromLatin1(path));
          const QByteArray body = Page(path);
          socket->write(
              "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
              "Content-Length: " +
              QByteArray::number(body.size()) + "\r\n\r\n" + body);
          // Qt closes the connection only after the pending bytes are written, so the body still
          // goes out whole; this keeps the promise of "Connection: close".
          socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QString Url(const char* path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(QString::fromLatin1(path));
  }
  // Page "/a" has no margin and a 400 by 300 link in its corner, so a click at (100, 100) is sure
  // to hit it. Any other path answers with a page titled by its own name: "/b" gives the title
  // "B", and WaitForUrl relies on that title not being empty.
  static QByteArray Page(const QByteArray& path) {
    if (path == "/a")
      return "<html><head><title>A</title></head><body style='margin:0'>"
             "<a id='l' href='/b' target='_blank' "
             "style='display:block;width:400px;height:300px;background:#ccc'>"
             "open b</a></body></html>";
    return "<html><head><title>" + path.mid(1).toUpper() + "</title></head><body>" + path + "</body></html>";
  }
};

// Message boxes go through a hook that records each call and gives the default answer, so a test
// neither blocks on a dialog nor misses one. The hook captures this fixture and must be removed in
// TearDown, before the fixture is gone.
struct WebFixture : ::testing::Test {
  PageServer pages;
  QList<TMsgBoxCall> boxes;
  void SetUp() override {
    ASSERT_TRUE(pages.server.isListening());
    SetMsgBoxHook([this](const TMsgBoxCall& call) {
      boxes.append(call);
      return DefaultMsgBoxAnswer(call);
    });
  }
  void TearDown() override { SetMsgBoxHook({}); }
};

// Waits up to 30 seconds for both the address and a title, because the address alone can change
// before the page has delivered anything.
bool WaitForUrl(QWebEngineView* view, const QString& url) {
  return QTest::qWaitFor([&] { return view->url().toString() == url && !view->title().isEmpty(); }, 30000);
}

// Walks /a, /b, back, forward, and then hides and shows the form, checking the address box and the
// history buttons on the way.
TEST_F(WebFixture, NewWindowsHistoryAndShowingAgain) {
  TfrmWeb form;
  form.resize(900, 700);
  form.fUrl = pages.Url("/a");
  EXPECT_FALSE(form.btnBack->isEnabled());
  EXPECT_FALSE(form.btnForward->isEnabled());
  // The spy is connected before show(), which starts the load of fUrl, so the first loadFinished
  // cannot be missed.
  QSignalSpy loaded(form.web, &QWebEngineView::loadFinished);
  form.show();
  ASSERT_TRUE(loaded.wait(30000));
  EXPECT_TRUE(loaded.at(0).at(0).toBool());
  EXPECT_EQ(form.edtUrl->text(), pages.Url("/a"));
  EXPECT_TRUE(form.edtUrl->isReadOnly());

  // A real click on the target="_blank" link: the page opens in this view.
  QWidget* input = form.web->focusProxy();
  // The web view draws and takes input through a child widget, its focus proxy; a click sent to
  // the view itself would not reach the page.
  ASSERT_NE(input, nullptr);
  // Input reaches the page only once its first frame is up: the click is repeated until it lands.
  for (int i = 0; i < 30 && form.web->url().toString() != pages.Url("/b"); ++i) {
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(100, 100));
    (void)QTest::qWaitFor([&] { return form.web->url().toString() == pages.Url("/b"); }, 1000);
  }
  ASSERT_TRUE(WaitForUrl(form.web, pages.Url("/b")));
  EXPECT_EQ(form.edtUrl->text(), pages.Url("/b"));
  // The button states are waited for rather than read at once, as the history may be updated after
  // the address and the title.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.btnBack->isEnabled(); }, 10000));
  EXPECT_FALSE(form.btnForward->isEnabled());

  form.btnBack->click();
  ASSERT_TRUE(WaitForUrl(form.web, pages.Url("/a")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.btnForward->isEnabled(); }, 10000));
  // /a is the first entry of the history, so going back to it leaves nothing further behind.
  EXPECT_FALSE(form.btnBack->isEnabled());
  form.btnForward->click();
  ASSERT_TRUE(WaitForUrl(form.web, pages.Url("/b")));

  form.hide();
  form.show();
  // Showing the form again loads fUrl, not the page last seen: the view stood at /b and returns to
  // /a.
  ASSERT_TRUE(WaitForUrl(form.web, pages.Url("/a")));
  EXPECT_EQ(form.edtUrl->text(), pages.Url("/a"));
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(WebFixture, AddressesOtherThanWebPagesAreRefused) {
  const char* refused[] = {"file:///etc/hostname",
                           "javascript:alert(1)",
                           "data:text/html,<b>x</b>",
                           "qovflash://movie/x.swf",
                           "ftp://127.0.0.1/",
                           "about:blank",
                           "http://"};
  TfrmWeb form;
  for (const char* address : refused) {
    SCOPED_TRACE(address);
    boxes.clear();
    EXPECT_FALSE(form.Navigate(QString::fromLatin1(address)));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("暂时无法打开此站点!"));
    // The form is new and no address is accepted in the loop, so an empty url proves that the
    // refused address never reached the view.
    EXPECT_TRUE(form.web->url().isEmpty());
  }
  // An address typed without a scheme still counts as a page once ParseWebAddress has read it.
  EXPECT_EQ(ClassifyWebAddress(ParseWebAddress(QStringLiteral("www.example.com/x"))), TWebTarget::Page);
  EXPECT_EQ(ClassifyWebAddress(QUrl(QStringLiteral("mailto:teacher@example.com"))), TWebTarget::Mail);
}

TEST_F(WebFixture, ALocalPageReadsNeitherFilesNorRemoteAddressesAndCodePage936IsItsDefault) {
  QTemporaryDir dir;
  const QString probe = dir.filePath("probe.html");
  {
    // The inner scope closes the file, and so flushes it, before the viewer opens it.
    QFile f(probe);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The text is made as UTF-8 and then only the two Chinese characters are swapped for their
    // Ansi bytes. The rest is ASCII and the same in both encodings, so the file is a code page 936
    // page that declares no charset.
    f.write(
        QStringLiteral(
            "<html><head><title>waiting</title></head><body>春晓<script>"
            "var out = [];"
            "function done(r) { out.push(r); if (out.length == 3) document.title = out.sort().join(' '); }"
            "fetch('file:///etc/hostname').then(() => done('file:read'), () => done('file:blocked'));"
            "fetch('%1').then(() => done('remote:read'), () => done('remote:blocked'));"
            "var x = new XMLHttpRequest(); x.onload = () => done('xhr:read'); x.onerror = () => "
            "done('xhr:blocked');"
            "try { x.open('GET', 'file:///etc/hostname'); x.send(); } catch (e) { done('xhr:blocked'); }"
            "</script></body></html>")
            .arg(pages.Url("/secret"))
            .toUtf8()
            .replace("春晓", Ansi::FromUnicode(QStringLiteral("春晓"))));
  }
  THTMLForm form;
  form.resize(800, 600);
  form.show();
  ASSERT_TRUE(form.InOpenHTML(probe, true));
  EXPECT_TRUE(form.HTMLIsOpen);
  // The title stays "waiting", without a colon, until all three attempts have reported; the script
  // sorts the results, so the order in which they finish does not matter.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.wb_html->title().contains(u':'); }, 30000));
  EXPECT_EQ(form.wb_html->title(), QStringLiteral("file:blocked remote:blocked xhr:blocked"));
  // The blocked fetch must not even have been sent: the server would have recorded its path.
  EXPECT_FALSE(pages.requested.contains(QStringLiteral("/secret")));

  QString text;
  // The text arrives through a callback after this call returns, so the test waits until it is
  // there.
  form.page->toPlainText([&](const QString& t) { text = t; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, 10000));
  EXPECT_TRUE(text.contains(QStringLiteral("春晓"))) << text.toStdString();

  boxes.clear();
  EXPECT_FALSE(form.InOpenHTML(dir.filePath("notes.txt"), true));
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].Text, QStringLiteral("暂时无法打开此站点!"));
}

}  // namespace
