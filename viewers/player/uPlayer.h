#pragma once
// The media player "frmPlayer": the picture panel, play/pause, stop, the position bar, mute, volume,
// the aspect button and the time text elapsed|duration. Playing starts when the form is shown.
#include <QPointer>
#include <QWidget>

#include "TMediaEngine.h"

class QAction;
class QLabel;
class QSlider;
class QTimer;
class QToolBar;
class QToolButton;

inline const QString kPlayerOpenFailedMsg = QStringLiteral("打开文件失败");
inline const QString kPlayerTimerZero = QStringLiteral("00:00:00|00:00:00");

// The picture: the engine's frames painted centred on black; a click is the form's pause toggle.
class TVideoPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TVideoPanel(QWidget* parent = nullptr);
  void SetFrame(const QImage& frame);
  const QImage& Frame() const { return FFrame; }
  // The hint shown at the panel's top: while it is visible the picture is drawn below it, never
  // over it.
  void SetHint(QWidget* hint);
  // Where the picture may go, and where the current frame is drawn (empty without one).
  QRect PictureArea() const;
  QRect FrameRect() const;

 signals:
  void Clicked();
  void Resized(const QSize& size);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QImage FFrame;
  QPointer<QWidget> FHint;
};

class TfrmPlayer : public QWidget {
  Q_OBJECT
 public:
  enum TImage { kImagePlay = 15, kImagePause = 29, kImageStop = 30, kImageSound = 34, kImageMuted = 35 };

  explicit TfrmPlayer(QWidget* parent = nullptr);
  ~TfrmPlayer() override;

  // Nothing for a missing file; otherwise the file plays when the form is shown.
  bool PlayVideo(const QString& aFile);
  void ChangeScreen(TVideoPanel* aNewScreen);
  void RestoreScreen();
  void btnOpenClick();
  void btn4Click();
  void actPlayExecute();
  void actPauseExecute();
  void actStopExecute();
  // Ends playing and detaches the engine's events; true: the form may close.
  bool FormCloseQuery();

  TMediaEngine* Player() const { return FPlayer; }
  static int ImageOf(const QToolButton* button);

  TVideoPanel* pnlVideo = nullptr;
  QLabel* sLabel1 = nullptr;
  QLabel* imgVideo = nullptr;
  QToolBar* sToolBar1 = nullptr;
  QToolBar* sToolBar2 = nullptr;
  QToolButton* btnPlay = nullptr;
  QToolButton* btnPause = nullptr;
  QToolButton* btnStop = nullptr;
  QSlider* trbProcess = nullptr;
  QToolButton* btnVoice = nullptr;
  QSlider* trbVoice = nullptr;
  QToolButton* btnFull = nullptr;
  QToolButton* btn4 = nullptr;
  QLabel* pnlTimer = nullptr;
  QAction* actPlay = nullptr;
  QAction* actPause = nullptr;
  QAction* actStop = nullptr;
  QAction* actVoice = nullptr;
  QTimer* tmrProcess = nullptr;

  QString fsDuration;
  int fiID = 0;
  qint64 FDuration = 0;
  bool FTrackChanging = false;
  QPointer<TVideoPanel> FScreenControl;
  int fLastPosition = 0;
  bool IsPause = false;
  QString fsFile;
  int trbProcessSelEnd = 0;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetImage(QToolButton* button, int image, const QString& hint);
  void EnableControls(bool on);
  void AttachEngine();
  void OnFileOpened(qint64 duration, const QSize& frameSize);
  void OnPosition(qint64 micros);
  void OnState(TMediaEngine::TPlayState state);
  void StayOnTop(bool on);
  void trbProcessChange();
  void pnlVideoClick();
  bool IsLeftButtonDown() const;

  TMediaEngine* FPlayer = nullptr;
};

extern QPointer<TfrmPlayer> frmPlayer;
