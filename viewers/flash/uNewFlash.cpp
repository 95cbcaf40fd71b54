/*
 * Plays a Flash movie inside a web view and controls it from Qt widgets. LoadPlayer registers the
 * movie with TFlashSchemeHandler and loads the returned address; from then on the buttons and
 * sliders become script calls that Run sends to the page in FScreen, and the page answers through
 * its title. TFlashPage and its request guard decide what that page may load or open. FScreen is
 * normally the viewer's own view; ChangeScreen points it at another one and RestoreScreen brings
 * it back. The image index stored on btnPlay doubles as the playing state, so whatever starts or
 * stops the movie must keep it in step.
 */
#include "uNewFlash.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "TFlashSchemeHandler.h"
#include "TWebPage.h"
#include "ViewerStartup.h"
#include "WebPolicy.h"
#include "uFileDialog.h"

QPointer<TfrmNewFlash> frmNewFlash;

namespace {

// An icon cannot be turned back into its index, so SetImage stores the index under this property
// for ImageOf to read.
const char* kImageProperty = "qovImageIndex";

QStyle::StandardPixmap PixmapOf(int image) {
  switch (image) {
    case TfrmNewFlash::kImagePause:
      return QStyle::SP_MediaPause;
    case TfrmNewFlash::kImageStop:
      return QStyle::SP_MediaStop;
    case TfrmNewFlash::kImageSound:
      return QStyle::SP_MediaVolume;
    case TfrmNewFlash::kImageMuted:
      return QStyle::SP_MediaVolumeMuted;
    default:
      return QStyle::SP_MediaPlay;
  }
}

QToolButton* AddButton(QToolBar* bar, const char* name) {
  auto* button = new QToolButton(bar);
  button->setObjectName(QString::fromLatin1(name));
  bar->addWidget(button);
  return button;
}

// The zoom bar's positions: -2 quarter, -1 half, 0 whole, 1 double, 2 four times the width.
double ZoomFactor(int position) {
  switch (position) {
    case -2:
      return 0.25;
    case -1:
      return 0.5;
    case 1:
      return 2;
    case 2:
      return 4;
    // Position 0, and anything outside the bar's range, shows the movie at its whole size.
    default:
      return 1;
  }
}

}  // namespace

// Returns a reference to one function shared by all pages, so assigning to it changes where
// outside addresses go. Unless replaced, it hands them to the desktop.
std::function<void(const QUrl&)>& TFlashPage::OpenExternal() {
  static std::function<void(const QUrl&)> open = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  return open;
}

namespace {

// Requests of the movie's page: its own scheme only (navigation is judged separately).
class TFlashRequestGuard : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QString scheme = info.requestUrl().scheme();
    // Main-frame loads and followed links are let through here because acceptNavigationRequest
    // decides on them. What remains is what the page fetches for itself: an http image is blocked,
    // while data and blob addresses carry content the page already has.
    if (info.navigationType() == QWebEngineUrlRequestInfo::NavigationTypeLink ||
        info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
      return;
    if (scheme != QLatin1String(kFlashScheme) && scheme != QStringLiteral("data") &&
        scheme != QStringLiteral("blob"))
      info.block(true);
  }
};

}  // namespace

TFlashPage::TFlashPage(QObject* parent) : QWebEnginePage(ViewerWebProfile(), parent) {
  // The interceptor is set on this page, not on the shared profile, so the profile's other pages
  // keep their own rules. The page does not take ownership by this call, hence the parent.
  setUrlRequestInterceptor(new TFlashRequestGuard(this));
  // The movie's sound plays without a click first.
  settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
}

bool TFlashPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  // The host's own load is judged here too, so PlayerUrl must be set before load is called, or the
  // player page itself would be refused.
  if (url == PlayerUrl) return true;
  if (!isMainFrame) return url.scheme() == QStringLiteral("about");
  // The main frame never leaves the player page: a web address goes to OpenExternal, others are
  // dropped, and the navigation is refused in both cases.
  if (ClassifyWebAddress(url) == TWebTarget::Page) OpenExternal()(url);
  return false;
}

QWebEnginePage* TFlashPage::createWindow(WebWindowType) {
  // A window the movie opens: its first address is judged as a navigation, then it goes.
  return new TNewWindowPage(
      profile(),
      [](const QUrl& url) {
        // The same test as in acceptNavigationRequest, so a link behaves alike whether it opens a
        // window or not.
        if (ClassifyWebAddress(url) == TWebTarget::Page) OpenExternal()(url);
      },
      this);
}

void TFlashPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                          const QString& source) {
  if (qEnvironmentVariableIsSet("QOV_FLASH_DEBUG"))
    qWarning("flash page: %s:%d %s", qPrintable(source), line, qPrintable(message));
}

TfrmNewFlash::TfrmNewFlash(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmNewFlash"));
  setWindowTitle(QStringLiteral("frmNewFlash"));
  setWindowFlag(Qt::FramelessWindowHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ToolBar4 = new QToolBar(this);
  ToolBar4->setObjectName(QStringLiteral("ToolBar4"));
  btnPlay = AddButton(ToolBar4, "btnPlay");
  btnPause = AddButton(ToolBar4, "btnPause");
  btnStop = AddButton(ToolBar4, "btnStop");
  btnVoice = AddButton(ToolBar4, "btnVoice");
  btnVoice->setCheckable(true);
  trbVoice = new QSlider(Qt::Horizontal, ToolBar4);
  trbVoice->setObjectName(QStringLiteral("trbVoice"));
  trbVoice->setRange(0, 100);
  // Set before valueChanged is connected, so no script is sent while there is no page to take it.
  trbVoice->setValue(50);
  ToolBar4->addWidget(trbVoice);
  ToolBar4->addWidget(new QLabel(QStringLiteral(" 缩放 "), ToolBar4));
  trbZoom = new QSlider(Qt::Horizontal, ToolBar4);
  trbZoom->setObjectName(QStringLiteral("trbZoom"));
  trbZoom->setRange(-2, 2);
  trbZoom->setValue(0);
  ToolBar4->addWidget(trbZoom);
  btn1 = AddButton(ToolBar4, "btn1");
  ToolBar4->hide();
  layout->addWidget(ToolBar4);

  flp = new QWebEngineView(this);
  flp->setObjectName(QStringLiteral("flp"));
  page = new TFlashPage(flp);
  flp->setPage(page);
  layout->addWidget(flp, 1);
  imgVideo = new QLabel(this);
  imgVideo->setObjectName(QStringLiteral("imgVideo"));
  imgVideo->setScaledContents(true);
  imgVideo->hide();
  // Kept out of the layout because it lies over flp; LoadPlayer and resizeEvent place it by hand.
  // The filled background hides the view beneath.
  lblWait = new QLabel(QStringLiteral("正在加载资源，请稍候......"), this);
  lblWait->setObjectName(QStringLiteral("lblWait"));
  lblWait->setTextFormat(Qt::PlainText);
  lblWait->setAlignment(Qt::AlignCenter);
  lblWait->setAutoFillBackground(true);
  lblWait->hide();
  connect(flp, &QWebEngineView::titleChanged, this, [this](const QString& title) {
    // Playing, or a movie that cannot play: either way there is nothing more to wait for.
    if (title.startsWith(QStringLiteral("qov:"))) lblWait->hide();
  });
  // A page that failed to load never runs the script that sets its title, so the waiting text has
  // to be removed here.
  connect(flp, &QWebEngineView::loadFinished, this, [this](bool ok) {
    if (!ok) lblWait->hide();
  });
  FScreen = flp;

  actPlay = new QAction(QStringLiteral("播放"), this);
  actPlay->setObjectName(QStringLiteral("actPlay"));
  actPause = new QAction(QStringLiteral("暂停"), this);
  actPause->setObjectName(QStringLiteral("actPause"));
  actStop = new QAction(QStringLiteral("停止"), this);
  actStop->setObjectName(QStringLiteral("actStop"));
  actVoice = new QAction(this);
  actVoice->setObjectName(QStringLiteral("actVoice"));
  SetImage(btnPlay, kImagePlay, QStringLiteral("播放影片"));
  SetImage(btnPause, kImagePause, QStringLiteral("暂停影片播放"));
  SetImage(btnStop, kImageStop, QStringLiteral("终止影片播放"));
  SetImage(btnVoice, kImageSound, QStringLiteral("静音"));
  btnPause->setCheckable(true);

  connect(btnPlay, &QToolButton::clicked, this, &TfrmNewFlash::actPlayExecute);
  connect(btnPause, &QToolButton::clicked, this, &TfrmNewFlash::actPauseExecute);
  connect(btnStop, &QToolButton::clicked, this, &TfrmNewFlash::actStopExecute);
  connect(btnVoice, &QToolButton::clicked, this, &TfrmNewFlash::actVoiceExecute);
  // The actions and the buttons share their slots, so btnPlay's image follows whichever of them
  // was used.
  connect(actPlay, &QAction::triggered, this, &TfrmNewFlash::actPlayExecute);
  connect(actPause, &QAction::triggered, this, &TfrmNewFlash::actPauseExecute);
  connect(actStop, &QAction::triggered, this, &TfrmNewFlash::actStopExecute);
  connect(actVoice, &QAction::triggered, this, &TfrmNewFlash::actVoiceExecute);
  // Divided by 100.0 to get a fraction: 50 becomes qovVolume(0.5), where whole-number division
  // would give 0. arg writes the decimal point independently of the user's locale, as the script
  // needs.
  connect(trbVoice, &QSlider::valueChanged, this,
          [this](int value) { Run(QStringLiteral("qovVolume(%1)").arg(value / 100.0)); });
  connect(trbZoom, &QSlider::valueChanged, this, &TfrmNewFlash::trbZoomChange);
  connect(btn1, &QToolButton::clicked, this, &TfrmNewFlash::btn1Click);
  frmNewFlash = this;
}

TfrmNewFlash::~TfrmNewFlash() {
  // The body of the destructor runs before Qt deletes the child widgets, so page still exists
  // here.
  if (!page->PlayerUrl.isEmpty()) TFlashSchemeHandler::Instance()->Forget(page->PlayerUrl);
}

int TfrmNewFlash::ImageOf(const QToolButton* button) {
  return button->property(kImageProperty).toInt();
}

void TfrmNewFlash::SetImage(QToolButton* button, int image, const QString& hint) {
  button->setProperty(kImageProperty, image);
  button->setIcon(style()->standardIcon(PixmapOf(image)));
  button->setToolTip(hint);
}

// The script runs asynchronously and its result is not awaited; callers set their buttons without
// knowing whether the page obeyed.
void TfrmNewFlash::Run(const QString& script) {
  if (FScreen) FScreen->page()->runJavaScript(script);
}

void TfrmNewFlash::LoadPlayer() {
  // The old token is given up first, so a viewer holds one registration at a time however often it
  // loads. PlayerUrl then has to be renewed before load, because the page accepts that exact
  // address only.
  if (!page->PlayerUrl.isEmpty()) TFlashSchemeHandler::Instance()->Forget(page->PlayerUrl);
  page->PlayerUrl = TFlashSchemeHandler::Instance()->RegisterMovie(fFlashFile);
  FPlayerFreed = false;
  lblWait->setGeometry(flp->geometry());
  lblWait->show();
  lblWait->raise();
  flp->load(page->PlayerUrl);
}

void TfrmNewFlash::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // isHidden tells whether the label itself was hidden, not whether it can be seen, so it also
  // follows resizes that come before the viewer is shown.
  if (!lblWait->isHidden()) lblWait->setGeometry(flp->geometry());
}

void TfrmNewFlash::OpenMovie(const QString& fileName) {
  // Stored before LoadPlayer reads it, and kept so that RestoreScreen can register the same movie
  // again.
  fFlashFile = fileName;
  LoadPlayer();
}

void TfrmNewFlash::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The page starts the movie by itself, so the first press of btnPlay has to mean pause.
  SetImage(btnPlay, kImagePause, QStringLiteral("暂停影片"));
}

void TfrmNewFlash::actPlayExecute() {
  // The image names what a press will do: the play image means the movie is not running.
  if (ImageOf(btnPlay) == kImagePlay) {
    // After a stop the player was freed: the page makes a new one, never using the freed one.
    Run(QStringLiteral("qovPlay()"));
    FPlayerFreed = false;
    SetImage(btnPlay, kImagePause, QStringLiteral("暂停影片"));
  } else {
    Run(QStringLiteral("qovPause()"));
    SetImage(btnPlay, kImagePlay, QStringLiteral("播放影片"));
  }
}

void TfrmNewFlash::actPauseExecute() {
  Run(QStringLiteral("qovPause()"));
  // A click toggles a checkable button before this slot runs, so a second click would release it
  // although the movie is still paused; this keeps it down.
  btnPause->setChecked(true);
  btnPlay->setDown(false);
}

void TfrmNewFlash::actStopExecute() {
  Run(QStringLiteral("qovStop()"));
  FPlayerFreed = true;
  fLastPosition = 0;
  // The page has no player now, and qovPause would do nothing; with the play image the next press
  // calls qovPlay, which makes a new one.
  SetImage(btnPlay, kImagePlay, QStringLiteral("播放影片"));
}

void TfrmNewFlash::actVoiceExecute() {
  // The button has already toggled when clicked arrives, so isChecked gives the new state. The
  // disabled slider cannot end the mute by being moved, and it keeps its value: at 50, unmuting
  // sends 0.5 again.
  if (btnVoice->isChecked()) {
    SetImage(btnVoice, kImageMuted, QStringLiteral("取消静音"));
    trbVoice->setEnabled(false);
    Run(QStringLiteral("qovVolume(0)"));
  } else {
    SetImage(btnVoice, kImageSound, QStringLiteral("静音"));
    trbVoice->setEnabled(true);
    Run(QStringLiteral("qovVolume(%1)").arg(trbVoice->value() / 100.0));
  }
}

void TfrmNewFlash::trbZoomChange() {
  // Position -2 sends qovZoom(0.25), which makes the player 200 pixels wide on a stage of 800.
  Run(QStringLiteral("qovZoom(%1)").arg(ZoomFactor(trbZoom->value())));
}

void TfrmNewFlash::btn1Click() {
  const QString file = QovGetOpenFileName(this, QString(), QString(), QStringLiteral("Flash (*.swf)"));
  // An empty name leaves the current movie as it is.
  if (file.isEmpty()) return;
  OpenMovie(file);
}

void TfrmNewFlash::ChangeScreen(QWebEngineView* aNewScreen) {
  if (!aNewScreen) return;
  // FScreen still names the old view here, so the stop reaches the player that is running. After
  // the switch it would go to the new view and the old movie would play on.
  actStopExecute();
  auto* other = new TFlashPage(aNewScreen);
  // The registration is shared, not repeated: the new view plays under the viewer's existing
  // token, from the beginning since its page makes its own player. The token ends for both when
  // this viewer forgets it.
  other->PlayerUrl = page->PlayerUrl;
  aNewScreen->setPage(other);
  FScreen = aNewScreen;
  aNewScreen->load(other->PlayerUrl);
  FPlayerFreed = false;
}

void TfrmNewFlash::RestoreScreen() {
  imgVideo->hide();
  // Stops the movie on the borrowed view, so it must come before FScreen changes. It also sets the
  // play image, which is why the pause image is put back only at the end, once LoadPlayer has
  // started the movie again.
  actStopExecute();
  FScreen = flp;
  LoadPlayer();
  SetImage(btnPlay, kImagePause, QStringLiteral("暂停影片"));
}
