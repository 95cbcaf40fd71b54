// The Flash viewer with the hand-written SWF movies of tests/data/flash: the movie's colours on
// screen, a movie that asks for a local file, one that asks for a web page, a damaged movie, and a
// stop that frees the player.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

#include "TFlashSchemeHandler.h"
#include "TestEnv.h"
#include "ViewerStartup.h"
#include "uNewFlash.h"

namespace {

const bool kPrepared = [] {
  PrepareViewersBeforeApplication();
  return true;
}();

QString Movie(const char* name) {
  return qovtest::DataDir() + "/flash/" + name;
}

struct FlashFixture : ::testing::Test {
  QList<QUrl> opened;
  void SetUp() override {
    TFlashPage::OpenExternal() = [this](const QUrl& url) { opened.append(url); };
  }
};

bool WaitTitle(QWebEngineView* view, const QString& title, int ms = 60000) {
  return QTest::qWaitFor([&] { return view->title() == title; }, ms);
}

QRgb Pixel(QWidget* view, QPoint at) {
  return view->grab().toImage().pixel(at);
}

bool Near(QRgb a, QRgb b) {
  return qAbs(qRed(a) - qRed(b)) < 40 && qAbs(qGreen(a) - qGreen(b)) < 40 && qAbs(qBlue(a) - qBlue(b)) < 40;
}

TEST_F(FlashFixture, TheMovieShowsItsBackgroundAndRectangleAndAStopFreesThePlayer) {
  TfrmNewFlash form;
  form.resize(400, 300);
  form.OpenMovie(Movie("shapes.swf"));
  form.show();
  EXPECT_EQ(TfrmNewFlash::ImageOf(form.btnPlay), TfrmNewFlash::kImagePause);
  EXPECT_EQ(form.btnPlay->toolTip(), QStringLiteral("暂停影片"));
  // Until the movie plays its place says that it is coming, over the whole view.
  if (form.flp->title() != QStringLiteral("qov:playing")) {
    EXPECT_TRUE(form.lblWait->isVisible());
    EXPECT_EQ(form.lblWait->text(), QStringLiteral("正在加载资源，请稍候......"));
    EXPECT_EQ(form.lblWait->geometry(), form.flp->geometry());
  }
  ASSERT_TRUE(WaitTitle(form.flp, "qov:playing")) << form.flp->title().toStdString();
  EXPECT_FALSE(form.lblWait->isVisible());
  // The stage (200 x 150) is letterboxed into the view: its centre is the red rectangle, near a
  // corner is the blue background.
  const QPoint centre(form.flp->width() / 2, form.flp->height() / 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Near(Pixel(form.flp, centre), qRgb(255, 0, 0)); }, 30000));
  EXPECT_TRUE(Near(Pixel(form.flp, QPoint(form.flp->width() / 2, 20)), qRgb(0x33, 0x66, 0xCC)));

  form.actStopExecute();
  ASSERT_TRUE(WaitTitle(form.flp, "qov:stopped"));
  EXPECT_EQ(TfrmNewFlash::ImageOf(form.btnPlay), TfrmNewFlash::kImagePlay);
  form.actPlayExecute();
  ASSERT_TRUE(WaitTitle(form.flp, "qov:playing"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Near(Pixel(form.flp, centre), qRgb(255, 0, 0)); }, 30000));

  form.btnVoice->click();
  EXPECT_EQ(TfrmNewFlash::ImageOf(form.btnVoice), TfrmNewFlash::kImageMuted);
  EXPECT_EQ(form.btnVoice->toolTip(), QStringLiteral("取消静音"));
  EXPECT_FALSE(form.trbVoice->isEnabled());
  form.btnVoice->click();
  EXPECT_EQ(form.btnVoice->toolTip(), QStringLiteral("静音"));
  EXPECT_TRUE(form.trbVoice->isEnabled());
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(FlashFixture, AMovieAskingForALocalFileNavigatesNowhere) {
  TfrmNewFlash form;
  form.resize(400, 300);
  form.OpenMovie(Movie("geturl-file.swf"));
  form.show();
  ASSERT_TRUE(WaitTitle(form.flp, "qov:playing"));
  const QUrl player = form.page->PlayerUrl;
  // A refusal sends no event to await: the movie's frame runs while the page's loop turns a while.
  QTest::qWait(1500);
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(form.flp->url(), player);
  EXPECT_EQ(form.flp->title(), QStringLiteral("qov:playing"));
}

TEST_F(FlashFixture, ADamagedMovieShowsTheMessage) {
  TfrmNewFlash form;
  form.resize(400, 300);
  form.OpenMovie(Movie("damaged.swf"));
  form.show();
  ASSERT_TRUE(WaitTitle(form.flp, "qov:error")) << form.flp->title().toStdString();
  QString text;
  form.page->toPlainText([&](const QString& t) { text = t; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, 10000));
  EXPECT_TRUE(text.contains(QStringLiteral("无法播放此 Flash 影片"))) << text.toStdString();
}

TEST_F(FlashFixture, TheSchemeServesThePlayerAndTheOneMovieOnly) {
  const QUrl page = TFlashSchemeHandler::Instance()->RegisterMovie(Movie("shapes.swf"));
  EXPECT_EQ(page.scheme(), QStringLiteral("qovflash"));
  EXPECT_TRUE(page.query().startsWith(QStringLiteral("movie=")));
  QWebEngineView view;
  view.resize(300, 200);
  view.show();
  // A second page asks for files it was not given: each request fails.
  view.setHtml(QString());
  QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
  view.load(QUrl("qovflash://player/ruffle/..%2F..%2Fetc%2Fpasswd"));
  ASSERT_TRUE(loaded.wait(30000));
  view.load(QUrl("qovflash://player/movie/0000.swf"));
  ASSERT_TRUE(loaded.wait(30000));
  EXPECT_FALSE(loaded.last().at(0).toBool());
  TFlashSchemeHandler::Instance()->Forget(page);
}

}  // namespace
