/*
 * Plays a media file in a frameless form: the engine supplies frames, a panel paints them, and
 * buttons and sliders steer. PlayVideo just records the file; showing the form or pressing play
 * opens it through actPlayExecute. The engine's signals then bring back duration, position, state
 * and frames. The image number kept on btnPlay, together with IsPause, decides whether a press
 * opens the file or toggles pause. FTrackChanging marks slider moves made by code, so that they do
 * not become seeks. Changing the panel stops playback, reopens the file and seeks back to the
 * saved second.
 */
#include "uPlayer.h"

#include <QWindow>

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "UnitFunctionsUi.h"
#include "uFileDialog.h"

QPointer<TfrmPlayer> frmPlayer;

namespace {

// Dynamic property holding a button's image number. It doubles as state: on btnPlay it tells
// whether the next press plays or pauses.
const char* kImageProperty = "qovImageIndex";

QStyle::StandardPixmap PixmapOf(int image) {
  switch (image) {
    case TfrmPlayer::kImagePause:
      return QStyle::SP_MediaPause;
    case TfrmPlayer::kImageStop:
      return QStyle::SP_MediaStop;
    case TfrmPlayer::kImageSound:
      return QStyle::SP_MediaVolume;
    case TfrmPlayer::kImageMuted:
      return QStyle::SP_MediaVolumeMuted;
    default:
      return QStyle::SP_MediaPlay;
  }
}

const char* kToolBarAction = "qovToolBarAction";

QToolButton* AddButton(QToolBar* bar, const char* name) {
  auto* button = new QToolButton(bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setProperty(kToolBarAction, QVariant::fromValue<QObject*>(bar->addWidget(button)));
  return button;
}

// A widget on a tool bar is shown and hidden through the bar's action for it.
void SetShown(QWidget* widget, bool shown) {
  if (auto* action = qobject_cast<QAction*>(widget->property(kToolBarAction).value<QObject*>())) {
    action->setVisible(shown);
  } else {
    widget->setVisible(shown);
  }
}

const QString kOpenFilter = QStringLiteral(
    "Video/Audio/Picture Files (*.flv *.mp4 *.rmvb *.rm *.wmv *.avi *.mkv *.3gp *.f4v *.mov *.mpg *.mpeg "
    "*.mp3 *.wav *.wma *.mid *.midi *.aac *.flac *.ogg *.jpg *.jpeg *.png *.bmp *.gif)");

}  // namespace

TVideoPanel::TVideoPanel(QWidget* parent) : QWidget(parent) {
  // With this attribute Qt does not clear the background before a paint, so paintEvent has to
  // cover the whole rectangle itself; its black fill does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(16, 16);
}

void TVideoPanel::SetFrame(const QImage& frame) {
  FFrame = frame;
  update();
}

// The hint is watched through an event filter because its visibility and place decide where the
// picture goes. The old hint is released first, so it stops causing repaints here.
void TVideoPanel::SetHint(QWidget* hint) {
  if (FHint) FHint->removeEventFilter(this);
  FHint = hint;
  if (FHint) FHint->installEventFilter(this);
  update();
}

// The panel's rectangle less the hint's strip: a visible hint whose last row is y = 29 makes the
// picture start at y = 30. If the hint fills the panel, qMin holds the top at the bottom row,
// which leaves one row.
QRect TVideoPanel::PictureArea() const {
  QRect area = rect();
  // The hint keeps its strip: a picture drawn under it would hide part of its words.
  if (FHint && FHint->isVisible()) area.setTop(qMin(area.bottom(), FHint->geometry().bottom() + 1));
  return area;
}

// Fits the frame into the picture area with its proportions kept and centres it in the space left
// over. A 1920x1080 frame in an 800x600 area at the origin becomes 800x450, drawn at x = 0, y =
// (600 - 450) / 2 = 75.
QRect TVideoPanel::FrameRect() const {
  if (FFrame.isNull()) return QRect();
  const QRect area = PictureArea();
  const QSize size = FFrame.size().scaled(area.size(), Qt::KeepAspectRatio);
  return QRect(
      QPoint(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2),
      size);
}

void TVideoPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (FFrame.isNull()) return;
  painter.drawImage(FrameRect(), FFrame);
}

bool TVideoPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FHint) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Resize:
        update();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TVideoPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
}

void TVideoPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit Resized(size());
}

TfrmPlayer::TfrmPlayer(QWidget* parent) : QWidget(parent), FPlayer(new TMediaEngine(this)) {
  setObjectName(QStringLiteral("frmPlayer"));
  setWindowFlag(Qt::FramelessWindowHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* top = new QHBoxLayout;
  sToolBar1 = new QToolBar(this);
  sToolBar1->setObjectName(QStringLiteral("sToolBar1"));
  btnPlay = AddButton(sToolBar1, "btnPlay");
  btnPause = AddButton(sToolBar1, "btnPause");
  SetShown(btnPause, false);
  btnStop = AddButton(sToolBar1, "btnStop");
  trbProcess = new QSlider(Qt::Horizontal, sToolBar1);
  trbProcess->setObjectName(QStringLiteral("trbProcess"));
  trbProcess->setToolTip(QStringLiteral("左右拖动调整播放进度"));
  trbProcess->setMinimumWidth(200);
  trbProcess->setProperty(kToolBarAction, QVariant::fromValue<QObject*>(sToolBar1->addWidget(trbProcess)));
  top->addWidget(sToolBar1, 1);
  sToolBar2 = new QToolBar(this);
  sToolBar2->setObjectName(QStringLiteral("sToolBar2"));
  btnVoice = AddButton(sToolBar2, "btnVoice");
  btnVoice->setCheckable(true);
  trbVoice = new QSlider(Qt::Horizontal, sToolBar2);
  trbVoice->setObjectName(QStringLiteral("trbVoice"));
  trbVoice->setToolTip(QStringLiteral("左右拖动调整音量大小 "));
  trbVoice->setRange(0, TMediaEngine::kMaxVolume);
  trbVoice->setPageStep(10);
  trbVoice->setValue(64);
  trbVoice->setMaximumWidth(120);
  sToolBar2->addWidget(trbVoice);
  btnFull = AddButton(sToolBar2, "btnFull");
  btnFull->setCheckable(true);
  btnFull->setToolTip(QStringLiteral("最大化"));
  btnFull->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
  btn4 = AddButton(sToolBar2, "btn4");
  SetShown(btn4, false);
  top->addWidget(sToolBar2);
  pnlTimer = new QLabel(kPlayerTimerZero, this);
  pnlTimer->setObjectName(QStringLiteral("pnlTimer"));
  top->addWidget(pnlTimer);
  layout->addLayout(top);

  pnlVideo = new TVideoPanel(this);
  pnlVideo->setObjectName(QStringLiteral("pnlVideo"));
  auto* videoLayout = new QVBoxLayout(pnlVideo);
  sLabel1 = new QLabel(QStringLiteral("点击此处面板可暂停/继续播放"), pnlVideo);
  sLabel1->setObjectName(QStringLiteral("sLabel1"));
  sLabel1->setStyleSheet(QStringLiteral("color: #c0c0c0"));
  // A panel narrower than the hint wraps it instead of cutting it off; a click on it is the
  // panel's.
  sLabel1->setWordWrap(true);
  sLabel1->setAttribute(Qt::WA_TransparentForMouseEvents);
  sLabel1->hide();
  videoLayout->addWidget(sLabel1, 0, Qt::AlignTop);
  videoLayout->addStretch(1);
  pnlVideo->SetHint(sLabel1);
  imgVideo = new QLabel(pnlVideo);
  imgVideo->setObjectName(QStringLiteral("imgVideo"));
  imgVideo->setScaledContents(true);
  imgVideo->hide();
  layout->addWidget(pnlVideo, 1);

  actPlay = new QAction(QStringLiteral("播放"), this);
  actPlay->setObjectName(QStringLiteral("actPlay"));
  actPause = new QAction(QStringLiteral("暂停"), this);
  actPause->setObjectName(QStringLiteral("actPause"));
  actPause->setToolTip(QStringLiteral("暂停影片播放"));
  actStop = new QAction(QStringLiteral("停止"), this);
  actStop->setObjectName(QStringLiteral("actStop"));
  actVoice = new QAction(this);
  actVoice->setObjectName(QStringLiteral("actVoice"));
  tmrProcess = new QTimer(this);
  tmrProcess->setObjectName(QStringLiteral("tmrProcess"));
  tmrProcess->setInterval(50);

  SetImage(btnPlay, kImagePlay, QStringLiteral("播放影片"));
  SetImage(btnStop, kImageStop, QStringLiteral("终止影片播放"));
  SetImage(btnVoice, kImageSound, QStringLiteral("音量(静音)"));
  btnPause->setIcon(style()->standardIcon(PixmapOf(kImagePause)));
  // Nothing is open yet. actPlayExecute enables these controls after a successful open and
  // actStopExecute disables them; btnPlay is not among them, since it starts playback.
  EnableControls(false);
  SetShown(btnFull, false);

  connect(btnPlay, &QToolButton::clicked, this, &TfrmPlayer::actPlayExecute);
  connect(btnStop, &QToolButton::clicked, this, &TfrmPlayer::actStopExecute);
  connect(actPlay, &QAction::triggered, this, &TfrmPlayer::actPlayExecute);
  connect(actPause, &QAction::triggered, this, &TfrmPlayer::actPauseExecute);
  connect(actStop, &QAction::triggered, this, &TfrmPlayer::actStopExecute);
  connect(btn4, &QToolButton::clicked, this, &TfrmPlayer::btn4Click);
  // A tracking slider emits valueChanged during a drag too; trbProcessChange drops those calls
  // because the left button is still down.
  connect(trbProcess, &QSlider::valueChanged, this, &TfrmPlayer::trbProcessChange);
  // A drag seeks once, where the button is let go.
  connect(trbProcess, &QSlider::sliderReleased, this, &TfrmPlayer::trbProcessChange);
  connect(trbVoice, &QSlider::valueChanged, this, [this](int value) { FPlayer->SetVolume(value); });
  connect(btnVoice, &QToolButton::toggled, this, [this](bool down) {
    FPlayer->SetMute(down);
    trbVoice->setEnabled(!down && btnVoice->isEnabled());
    SetImage(btnVoice, down ? kImageMuted : kImageSound,
             down ? QStringLiteral("音量(取消静音)") : QStringLiteral("音量(静音)"));
  });
  connect(btnFull, &QToolButton::toggled, this, [this](bool down) {
    FPlayer->SetAspectRatio(down ? -1 : 0);
    btnFull->setToolTip(down ? QStringLiteral("原始大小") : QStringLiteral("最大化"));
  });
  connect(pnlVideo, &TVideoPanel::Clicked, this, &TfrmPlayer::pnlVideoClick);
  connect(pnlVideo, &TVideoPanel::Resized, this, [this](const QSize& size) {
    // While another panel is the screen, resizing this one must not change the engine's picture
    // size. FScreenControl turns null when that panel is destroyed, and this panel's size counts
    // again.
    if (FScreenControl == pnlVideo || !FScreenControl) FPlayer->SetScreenSize(size);
  });
  // Last step of ChangeScreen and RestoreScreen, run once per start. FTrackChanging is not set
  // here on purpose of the seek: the value change has to reach trbProcessChange.
  connect(tmrProcess, &QTimer::timeout, this, [this] {
    tmrProcess->stop();
    trbProcess->setValue(fLastPosition);
  });
  FPlayer->SetVolume(trbVoice->value());
  AttachEngine();
  FScreenControl = pnlVideo;
  frmPlayer = this;
}

// Stops the engine and cuts its signals while the form's members still exist; the engine, a child
// object, is deleted later by the base class.
TfrmPlayer::~TfrmPlayer() {
  FormCloseQuery();
}

int TfrmPlayer::ImageOf(const QToolButton* button) {
  return button->property(kImageProperty).toInt();
}

void TfrmPlayer::SetImage(QToolButton* button, int image, const QString& hint) {
  button->setProperty(kImageProperty, image);
  button->setIcon(style()->standardIcon(PixmapOf(image)));
  button->setToolTip(hint);
}

void TfrmPlayer::EnableControls(bool on) {
  btnPause->setEnabled(on);
  btnStop->setEnabled(on);
  btnVoice->setEnabled(on);
  btnFull->setEnabled(on);
  trbProcess->setEnabled(on);
  trbVoice->setEnabled(on && !btnVoice->isChecked());
}

void TfrmPlayer::AttachEngine() {
  connect(FPlayer, &TMediaEngine::FileOpened, this, &TfrmPlayer::OnFileOpened);
  connect(FPlayer, &TMediaEngine::PositionChanged, this, &TfrmPlayer::OnPosition);
  connect(FPlayer, &TMediaEngine::StateChanged, this, &TfrmPlayer::OnState);
  connect(FPlayer, &TMediaEngine::FrameReady, this, [this](const QImage& frame) {
    if (FScreenControl) FScreenControl->SetFrame(frame);
  });
}

// Starts nothing: if the form is already showing, the caller has to start playback, as
// btnOpenClick does. A path that is not an existing file returns false and leaves fsFile
// unchanged.
bool TfrmPlayer::PlayVideo(const QString& aFile) {
  if (!QFileInfo(aFile).isFile()) return false;
  fsFile = aFile;
  FScreenControl = pnlVideo;
  return true;
}

void TfrmPlayer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  IsPause = false;
  const int code = GetKnownExtIndex(fsFile);
  SetShown(btnFull, !(code >= 41 && code <= 46));
  if (!fsFile.isEmpty() && QFileInfo(fsFile).isFile()) actPlayExecute();
}

// The image on btnPlay shows what a press will do. With the play image, IsPause false means that
// nothing is open, so the file is opened; IsPause true means that it is open but halted, so it
// resumes. With the pause image, the press pauses.
void TfrmPlayer::actPlayExecute() {
  if (fsFile.isEmpty() || !QFileInfo(fsFile).isFile()) return;
  if (ImageOf(btnPlay) == kImagePlay) {
    SetImage(btnPlay, kImagePause, QStringLiteral("暂停影片播放"));
    if (IsPause) {
      FPlayer->TogglePause();
    } else {
      if (FScreenControl) FPlayer->SetScreenSize(FScreenControl->size());
      if (!FPlayer->Open(fsFile)) {
        // A file FFmpeg cannot open is treated like a missing one: the controls stay disabled.
        SetImage(btnPlay, kImagePlay, QStringLiteral("播放影片"));
        MsgError(kPlayerOpenFailedMsg);
        return;
      }
      // From here on the flag means that a file is open, not that it is paused. A failed open
      // leaves it false, so the next press tries again.
      IsPause = true;
      EnableControls(true);
    }
  } else {
    SetImage(btnPlay, kImagePlay, QStringLiteral("播放影片"));
    FPlayer->TogglePause();
  }
  sLabel1->show();
}

void TfrmPlayer::actPauseExecute() {
  FPlayer->TogglePause();
}

// Brings the form back to its state before playing but keeps fsFile. With the play image restored
// and IsPause false, the next actPlayExecute opens the file from the start.
void TfrmPlayer::actStopExecute() {
  FPlayer->Stop();
  SetImage(btnPlay, kImagePlay, QStringLiteral("播放影片"));
  IsPause = false;
  EnableControls(false);
  FTrackChanging = true;
  trbProcess->setValue(0);
  FTrackChanging = false;
  trbProcessSelEnd = 0;
  pnlTimer->setText(kPlayerTimerZero);
  sLabel1->hide();
  if (FScreenControl) FScreenControl->SetFrame(QImage());
}

// The enabled state of btnStop tells whether a file is open; without one, a click must not flip
// the image.
void TfrmPlayer::pnlVideoClick() {
  if (!btnStop->isEnabled()) return;
  FPlayer->TogglePause();
  sLabel1->show();
  if (ImageOf(btnPlay) == kImagePlay) {
    SetImage(btnPlay, kImagePause, QStringLiteral("暂停影片播放"));
  } else {
    SetImage(btnPlay, kImagePlay, QStringLiteral("播放影片"));
  }
}

// The slider counts whole seconds: a duration of 90500000 microseconds gives a maximum of 90.
// FTrackChanging covers setRange as well, which can move the old value into the new range.
void TfrmPlayer::OnFileOpened(qint64 duration, const QSize&) {
  FDuration = duration;
  fsDuration = QStringLiteral("|") + FormatSecondsHMS(duration / 1000000);
  pnlTimer->setText(QStringLiteral("00:00:00") + fsDuration);
  trbProcess->setTickInterval(5);
  trbProcess->setTickPosition(QSlider::TicksBelow);
  FTrackChanging = true;
  trbProcess->setRange(0, int(qMin<qint64>(duration / 1000000, INT_MAX)));
  trbProcess->setValue(0);
  FTrackChanging = false;
  trbProcessSelEnd = 0;
  SetShown(trbProcess, duration > 0);
}

// The global button state is included, so a left press elsewhere in the application also counts,
// not just a drag of the handle.
bool TfrmPlayer::IsLeftButtonDown() const {
  return trbProcess->isSliderDown() || (QGuiApplication::mouseButtons() & Qt::LeftButton);
}

// Maps a time to a slider step by proportion: with maximum 90 and duration 90500000, a report of
// 45250000 gives 90 * 45250000 / 90500000 = 45. The step and the time text are updated even while
// a drag keeps the slider from following.
void TfrmPlayer::OnPosition(qint64 micros) {
  if (micros < 0 || FDuration <= 0) return;
  const qint64 maximum = trbProcess->maximum();
  // 64-bit: a long film at microsecond resolution overflows 32 bits.
  trbProcessSelEnd = int(maximum * micros / FDuration);
  if (!FTrackChanging && !IsLeftButtonDown()) {
    FTrackChanging = true;
    trbProcess->setValue(trbProcessSelEnd);
    FTrackChanging = false;
  }
  pnlTimer->setText(FormatSecondsHMS(trbProcessSelEnd) + fsDuration);
}

// The reverse of OnPosition: step 45 of 90 in a duration of 90500000 seeks to 45250000. A file
// shorter than one second has maximum 0 and returns before the division.
void TfrmPlayer::trbProcessChange() {
  if (FTrackChanging || IsLeftButtonDown()) return;
  const qint64 maximum = trbProcess->maximum();
  if (maximum <= 0) return;
  FPlayer->Seek(FDuration * trbProcess->value() / maximum);
}

void TfrmPlayer::OnState(TMediaEngine::TPlayState state) {
  using S = TMediaEngine::TPlayState;
  if (state == S::Play || state == S::Resume) StayOnTop(true);
  if (state == S::Pause || state == S::Step || state == S::Stop) StayOnTop(false);
  if (state != TMediaEngine::TPlayState::End) return;
  // At the end: back to the start, paused, ready to play again.
  FPlayer->Seek(0);
  // Toggling a player that is already paused would start it again, hence the test. IsPause stays
  // true, so the next press of play resumes the open file without reopening it.
  if (!FPlayer->IsPaused()) FPlayer->TogglePause();
  // A paused player reports no position: the bar and the time are put back to the start here.
  FTrackChanging = true;
  trbProcess->setValue(0);
  FTrackChanging = false;
  trbProcessSelEnd = 0;
  pnlTimer->setText(FormatSecondsHMS(0) + fsDuration);
  SetImage(btnPlay, kImagePlay, QStringLiteral("播放影片"));
  btnPlay->setDown(false);
  btnPlay->setEnabled(true);
}

void TfrmPlayer::StayOnTop(bool on) {
  // Only a player that is a window of its own (the viewer opened with no holder) has a layer to
  // change: embedded in a tab, the class's screen or the offline player, its window is its
  // holder's, which keeps its own.
  if (!isWindow() || windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
  const Qt::WindowFlags flags = windowFlags().setFlag(Qt::WindowStaysOnTopHint, on);
  // Told to the shown window as it is, not by making it anew: a new native window would come back
  // without its place and state, and would flicker at every pause.
  overrideWindowFlags(flags);
  if (windowHandle()) windowHandle()->setFlags(flags);
}

// Leaves a still of the current frame on the form's own panel and continues on the new one. The
// order matters: the frame and trbProcessSelEnd are read before actStopExecute, which stops the
// engine and zeroes the position. FScreenControl changes after the stop, so the panel being left
// is the one blanked. The reopened file then waits for tmrProcess to restore its position.
void TfrmPlayer::ChangeScreen(TVideoPanel* aNewScreen) {
  if (!aNewScreen) return;
  imgVideo->setPixmap(QPixmap::fromImage(FPlayer->CaptureFrame()));
  imgVideo->setGeometry(pnlVideo->PictureArea());
  imgVideo->show();
  imgVideo->stackUnder(sLabel1);
  fLastPosition = trbProcessSelEnd;
  actStopExecute();
  FScreenControl = aNewScreen;
  actPlayExecute();
  tmrProcess->start();
}

void TfrmPlayer::RestoreScreen() {
  fLastPosition = trbProcessSelEnd;
  imgVideo->hide();
  actStopExecute();
  FScreenControl = pnlVideo;
  actPlayExecute();
  tmrProcess->start();
}

// A cancelled dialog or an unusable path leaves the current playback alone. The stop resets
// btnPlay and IsPause; without it actPlayExecute could toggle the old file instead of opening the
// new one.
void TfrmPlayer::btnOpenClick() {
  const QString file = QovGetOpenFileName(this, QString(), QString(), kOpenFilter);
  if (file.isEmpty() || !PlayVideo(file)) return;
  actStopExecute();
  actPlayExecute();
}

void TfrmPlayer::btn4Click() {
  imgVideo->setPixmap(QPixmap::fromImage(FPlayer->CaptureFrame()));
}

// Runs from closeEvent and again from the destructor. The signals are cut before Stop, so a state
// change caused by stopping cannot reach OnState.
bool TfrmPlayer::FormCloseQuery() {
  // No engine event may reach the form once it goes.
  disconnect(FPlayer, nullptr, this, nullptr);
  FPlayer->Stop();
  return true;
}

void TfrmPlayer::closeEvent(QCloseEvent* event) {
  if (FormCloseQuery()) {
    event->accept();
  } else {
    event->ignore();
  }
}
