// The teaching window with viewers of different kinds side by side in its tabs: a presentation shown
// by the real preview library (registered per user in the test's private folders) and LibreOffice,
// a Flash movie played by Ruffle in WebEngine, a local page and an internet link. A web view added to
// a window that held the preview control's native window once crashed inside Qt's native-window
// creation, and later left the window no longer updating on screen; each order must leave every tab
// alive and showing its resource.
#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTreeWidget>
#include <QWebEngineView>

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include "CreateComponent.h"
#include "PrepFixture.h"
#include "PrivateXvfb.h"
#include "TSlideShow.h"
#include "TeachingFixture.h"
#include "TestEnv.h"
#include "UnitFileUploading.h"
#include "UnitReaderMain.h"
#include "UnitTeaching.h"
#include "UnitTeachingLesson.h"
#include "UnitTeachingStudentNew.h"
#include "ViewerStartup.h"
#include "iniconfig.h"
#include "iniconfig_Ruv.h"
#include "uHTMLForm.h"
#include "uNewFlash.h"
#include "uOfficeReader.h"
#include "uWeb.h"

namespace {

using preptest::S;
using shelltest::WaitFor;

using teachingtest::kConversionWaitMs;
using teachingtest::kPackage;
constexpr int kPlayerWaitMs = 60000;

enum class TKind { Office, Flash, Page, Link };

struct TStep {
  const char* node;
  const char* tab;
  TKind kind;
};

const TStep kPresentation{"有理数的加法.ppt", "PREVIEW3002", TKind::Office};
const TStep kMovie{"动画演示.swf", "PREVIEW3010", TKind::Flash};
const TStep kPage{"有理数加法法则.htm", "PREVIEW3013", TKind::Page};
const TStep kLink{"运算顺序微课（在线）", "WEBPREVIEW300951", TKind::Link};

using teachingtest::InstallLumeno;

// The share of sampled pixels near rgb: enough of them means the view draws its content, not black.
double ShareNear(const QImage& shot, QRgb rgb) {
  int near = 0, all = 0;
  for (int y = 0; y < shot.height(); y += 4)
    for (int x = 0; x < shot.width(); x += 4, ++all) {
      const QRgb p = shot.pixel(x, y);
      near += qAbs(qRed(p) - qRed(rgb)) < 24 && qAbs(qGreen(p) - qGreen(rgb)) < 24 &&
              qAbs(qBlue(p) - qBlue(rgb)) < 24;
    }
  return all ? double(near) / all : 0;
}

int DarkPixels(const QImage& shot) {
  int dark = 0;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2) dark += qGray(shot.pixel(x, y)) < 128;
  return dark;
}

// One page over loopback, for the internet link (the demo's own link points outside).
class TLinkServer : public QObject {
 public:
  QTcpServer server;
  TLinkServer() {
    server.listen(QHostAddress::LocalHost, 0);
    connect(&server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
          socket->readAll();
          const QByteArray body = "<html><head><title>link page</title></head><body>order</body></html>";
          socket->write(
              "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
              QByteArray::number(body.size()) + "\r\n\r\n" + body);
          socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QString Url() const { return QStringLiteral("http://127.0.0.1:%1/order").arg(server.serverPort()); }
};

// What the widget shows. On X11 that is what the X server holds for its place on the screen, so
// a window whose composition stopped (a WebEngine view turns its window to OpenGL, and native child
// windows made before would keep raster surfaces) shows its stale picture; elsewhere the widget's
// own rendering.
QImage Shown(QWidget* w) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return w->grab().toImage();
  const QPoint at = w->mapToGlobal(QPoint(0, 0));
  return w->screen()->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage();
}

// The child's GoogleTest lines (its failures and their traces), without WebEngine's chatter.
QString TestLines(const QString& output) {
  QStringList kept;
  for (const QString& line : output.split(u'\n'))
    if (line.startsWith(u'[') || line.startsWith(QStringLiteral("../")) || line.startsWith(u' ') ||
        line.startsWith(QStringLiteral("Value of")) || line.startsWith(QStringLiteral("Expected")) ||
        line.startsWith(QStringLiteral("Google Test")))
      kept << line;
  return kept.join(u'\n').right(8000);
}

// The preview's page view inside the control (a class of the library, found by its name).
QAbstractScrollArea* PagesView(QWidget* viewer) {
  for (auto* area : viewer->findChildren<QAbstractScrollArea*>())
    if (QLatin1String(area->metaObject()->className()) == QLatin1String("TPdfPagesView")) return area;
  return nullptr;
}

class MixedViewersTest : public teachingtest::TeachingWindowTest {
 protected:
  static void SetUpTestSuite() {
    TeachingWindowTest::SetUpTestSuite();
    ASSERT_EQ(InstallLumeno(), S_OK);
  }

  TfrmTeaching* OpenPackage() {
    SelectedPackageID = kPackage;
    frmTeaching = new TfrmTeaching;
    frmTeaching->resize(1400, 900);
    frmTeaching->show();
    EXPECT_TRUE(WaitFor([] { return !frmFileUploading; }));
    return frmTeaching;
  }
  void OpenNode(const QString& text) {
    for (QTreeWidgetItemIterator it(frmTeaching->tv); *it; ++it) {
      if ((*it)->text(0) != text) continue;
      frmTeaching->tv->setCurrentItem(*it);
      frmTeaching->tvDblClick();
      return;
    }
    ADD_FAILURE() << "no node " << S(text);
  }
  QWidget* Tab(const TStep& s) const { return frmTeaching->FindPreviewTab(QString::fromUtf8(s.tab)); }
  TFormReaderMain* Host(const TStep& s) const { return PreviewHostOf(Tab(s)); }

  // The tab is current and its viewer shows what the resource holds.
  void ExpectShowing(const TStep& s) {
    SCOPED_TRACE(s.tab);
    QWidget* tab = Tab(s);
    ASSERT_TRUE(tab);
    frmTeaching->pgList->setCurrentWidget(tab);
    if (s.kind == TKind::Link) {
      auto* web = tab->findChild<TfrmWeb*>();
      ASSERT_TRUE(web);
      EXPECT_TRUE(web->isVisible());
      EXPECT_TRUE(WaitFor([&] { return web->web->title() == QStringLiteral("link page"); }, kPlayerWaitMs))
          << S(web->web->title());
      EXPECT_EQ(web->edtUrl->text(), link_.Url());
      return;
    }
    ASSERT_TRUE(WaitFor([&] { return Host(s) && Host(s)->isclose; }, kPlayerWaitMs));
    TFormReaderMain* host = Host(s);
    // An Office document keeps the wait page until its conversion is done.
    ASSERT_TRUE(WaitFor([&] { return host->pg1->currentWidget() != host->tb_ini; }, kConversionWaitMs))
        << S(host->lblInfo->text());
    switch (s.kind) {
      case TKind::Office: {
        auto* reader = host->findChild<TOfficeReader*>();
        ASSERT_TRUE(reader);
        QAbstractScrollArea* pages = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (pages = PagesView(reader)) != nullptr; }, kConversionWaitMs))
            << S(BoxTexts().join("|"));
        EXPECT_TRUE(WaitFor([&] { return DarkPixels(Shown(pages->viewport())) > 50; }, kConversionWaitMs));
        break;
      }
      case TKind::Flash: {
        auto* flash = host->findChild<TfrmNewFlash*>();
        ASSERT_TRUE(flash);
        ASSERT_TRUE(
            WaitFor([&] { return flash->flp->title() == QStringLiteral("qov:playing"); }, kPlayerWaitMs))
            << S(flash->flp->title());
        // The movie's warm paper stage covers much of the view.
        EXPECT_TRUE(WaitFor([&] { return ShareNear(Shown(flash->flp), qRgb(0xF4, 0xF1, 0xE0)) > 0.2; },
                            kPlayerWaitMs));
        break;
      }
      case TKind::Page: {
        auto* html = host->findChild<THTMLForm*>();
        ASSERT_TRUE(html);
        EXPECT_TRUE(WaitFor([&] { return html->wb_html->title() == QStringLiteral("有理数加法法则"); },
                            kPlayerWaitMs))
            << S(html->wb_html->title());
        break;
      }
      case TKind::Link:
        break;
    }
  }

  TLinkServer link_;
};

TEST_F(MixedViewersTest, PresentationMovieAndPagesLiveSideBySideInEitherOrder) {
  struct Case {
    const char* name;
    QList<TStep> steps;
  } const cases[] = {
      {"presentation, then movie, then link", {kPresentation, kMovie, kLink}},
      {"movie, then presentation, then page", {kMovie, kPresentation, kPage}},
      {"page and link, then presentation, then movie", {kPage, kLink, kPresentation, kMovie}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TfrmTeaching* w = OpenPackage();
    for (const TStep& s : c.steps) {
      if (s.kind == TKind::Link)
        w->OpenWebLink(300951, QString::fromUtf8(s.node), link_.Url());
      else
        OpenNode(QString::fromUtf8(s.node));
      ExpectShowing(s);
    }
    EXPECT_EQ(w->pgList->count(), c.steps.size());
    // Back to each tab: every viewer still shows its resource.
    for (const TStep& s : c.steps) ExpectShowing(s);
    EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
    delete frmTeaching.data();
    frmTeaching.clear();
    boxes_->calls.clear();
  }
}

TEST_F(MixedViewersTest, APresentationTabProjectsAsASlideShowAndItsViewerClosesWithTheTab) {
  TfrmTeaching* w = OpenPackage();
  OpenNode(QString::fromUtf8(kPresentation.node));
  ExpectShowing(kPresentation);
  TFormReaderMain* host = Host(kPresentation);
  ASSERT_TRUE(host);
  QPointer<TOfficeReader> reader = host->findChild<TOfficeReader*>();
  ASSERT_TRUE(reader);
  if (!frmTeachingStudentNew || !frmTeachingStudentNew->isVisible()) w->btnStudent2Click();
  ASSERT_TRUE(frmTeachingStudentNew && frmTeachingStudentNew->isVisible());
  const QString document = host->sFilePath + host->sFilename;
  // The projection presses the tab's slide-show button.
  w->btnDisplayClick();
  QPointer<TSlideShow> show = TSlideShow::Running(document);
  ASSERT_TRUE(show) << S(BoxTexts().join("|"));
  EXPECT_TRUE(QFile::exists(document + QLatin1Char('.') + QFileInfo(document).suffix()));
  EXPECT_TRUE(WaitFor([&] { return show && !show->ShownImage().isNull(); }, kConversionWaitMs));
  // A presentation is shown by its show, never copied for the student screen.
  EXPECT_FALSE(QFile::exists(host->sFilePath + QStringLiteral("Student_3002.ppt")));
  show->End();
  EXPECT_TRUE(WaitFor([&] { return show.isNull(); }));

  // Closing the tab frees the viewer once, through its host.
  EXPECT_TRUE(w->pgListCloseBtnClick(w->pgList->indexOf(Tab(kPresentation))));
  EXPECT_TRUE(WaitFor([&] { return reader.isNull(); }));
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
}

// The same under the X11 platform on an X server of the test's own: the native-window creation that
// crashed exists only there. The program runs the case above as a child, so a crash fails this test
// with the child's output instead of ending the whole run. Once as the program composes its windows
// (raster until a WebEngine view joins one), once with OpenGL from the start, as a user may set it.
TEST(MixedViewersOnX11, PresentationMovieAndPagesLiveSideBySideInEitherOrder) {
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) GTEST_SKIP() << "already on X11";
  TPrivateXvfb x;
  if (!x.Installed()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(x.Start()) << S(x.Failure());
  struct Case {
    const char* name;
    const char* composition;  // QT_WIDGETS_RHI for the child; empty: the program's choice
  } const cases[] = {{"the program's composition", ""}, {"OpenGL from the start", "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), x.Display());
    env.remove(QStringLiteral("QT_WIDGETS_RHI"));
    if (*c.composition) env.insert(QStringLiteral("QT_WIDGETS_RHI"), QString::fromLatin1(c.composition));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // A group of its own: a crashed child leaves its stand-in behind, which goes with the group.
    child.setChildProcessModifier([] { setpgid(0, 0); });
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral(
                    "--gtest_filter=MixedViewersTest.PresentationMovieAndPagesLiveSideBySideInEitherOrder")});
    ASSERT_TRUE(child.waitForStarted());
    const pid_t group = pid_t(child.processId());
    // A bound for a stuck child only; the case itself awaits events.
    const bool finished = child.waitForFinished(4 * 60 * 1000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (group > 0) ::kill(-group, SIGTERM);
    ASSERT_TRUE(finished) << S(TestLines(output));
    if (child.exitStatus() == QProcess::CrashExit) {
      ADD_FAILURE() << "the child crashed (signal " << child.exitCode() << "):\n" << S(TestLines(output));
      continue;
    }
    EXPECT_EQ(child.exitCode(), 0) << S(TestLines(output));
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << S(TestLines(output));
  }
}

}  // namespace
