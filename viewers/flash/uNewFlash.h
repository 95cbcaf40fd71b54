#pragma once
// The Flash viewer "frmNewFlash": a SWF movie played by the Ruffle player inside a WebEngine page,
// with the (hidden) tool bar of play, pause, stop, mute, volume and zoom.
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QSlider;
class QToolBar;
class QToolButton;
class QWebEngineView;

// The movie's page: it shows only the player page; an address the movie asks for goes to the desktop's
// browser when it is http or https and nowhere otherwise.
class TFlashPage : public QWebEnginePage {
  Q_OBJECT
 public:
  explicit TFlashPage(QObject* parent);
  QUrl PlayerUrl;
  // Where web addresses go (the desktop's browser; tests watch it).
  static std::function<void(const QUrl&)>& OpenExternal();

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;
};

class TfrmNewFlash : public QWidget {
  Q_OBJECT
 public:
  enum TImage { kImagePlay = 15, kImagePause = 29, kImageStop = 30, kImageSound = 34, kImageMuted = 35 };

  explicit TfrmNewFlash(QWidget* parent = nullptr);
  ~TfrmNewFlash() override;

  // The factory's creation: fFlashFile := file, movie := file, play.
  void OpenMovie(const QString& fileName);
  void actPlayExecute();
  void actPauseExecute();
  // Frees the player: a later play makes a new one.
  void actStopExecute();
  void actVoiceExecute();
  void trbZoomChange();
  void btn1Click();
  // Moves the player to another view and back; it starts again from the beginning there.
  void ChangeScreen(QWebEngineView* aNewScreen);
  void RestoreScreen();

  static int ImageOf(const QToolButton* button);

  QWebEngineView* flp = nullptr;
  TFlashPage* page = nullptr;
  QLabel* imgVideo = nullptr;
  // Over the movie until it plays: the first movie of a run waits seconds for the web engine.
  QLabel* lblWait = nullptr;
  QToolBar* ToolBar4 = nullptr;
  QToolButton* btnPlay = nullptr;
  QToolButton* btnPause = nullptr;
  QToolButton* btnStop = nullptr;
  QToolButton* btnVoice = nullptr;
  QSlider* trbVoice = nullptr;
  QSlider* trbZoom = nullptr;
  QToolButton* btn1 = nullptr;
  QAction* actPlay = nullptr;
  QAction* actPause = nullptr;
  QAction* actStop = nullptr;
  QAction* actVoice = nullptr;
  int fLastPosition = 0;
  QString fFlashFile;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SetImage(QToolButton* button, int image, const QString& hint);
  void Run(const QString& script);
  void LoadPlayer();

  QPointer<QWebEngineView> FScreen;
  bool FPlayerFreed = false;
};

extern QPointer<TfrmNewFlash> frmNewFlash;
