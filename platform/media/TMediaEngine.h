#pragma once
// The player engine: opens a file with FFmpeg (or a MIDI file with FluidSynth), decodes on a worker
// thread into small bounded queues, plays the sound through SDL2 and hands out frames scaled to the
// screen size, clocked by the sound (or by the system clock when there is no sound device).
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

#include <memory>

class TMediaEngine : public QObject {
  Q_OBJECT
 public:
  enum class TPlayState { Play, Resume, Pause, Step, Stop, End };
  Q_ENUM(TPlayState)

  static constexpr int kMaxVolume = 128;  // SDL's mix maximum
  static constexpr int kSampleRate = 44100;

  explicit TMediaEngine(QObject* parent = nullptr);
  ~TMediaEngine() override;

  // Opens and starts playing; FileOpened follows at once. False when the file is missing or cannot be
  // opened (nothing plays then).
  bool Open(const QString& fileName);
  // Stops and joins the worker; StateChanged(Stop).
  void Stop();
  void TogglePause();
  // Any frame, not only key frames: decoding goes on from the key frame before to the time asked.
  void Seek(qint64 micros);
  void SetVolume(int volume);
  int Volume() const { return FVolume; }
  void SetMute(bool mute);
  bool Muted() const { return FMuted; }
  // -1: the picture fills the screen size; 0: it keeps its own aspect inside it.
  void SetAspectRatio(int aspect);
  void SetScreenSize(const QSize& size);

  bool IsOpen() const;
  bool IsPaused() const { return FPaused; }
  bool HasVideo() const;
  bool SoundDeviceOpen() const;
  qint64 Duration() const;
  QSize FrameSize() const;
  qint64 Position() const;
  QImage CaptureFrame() const { return FLastFrame; }

 signals:
  void FileOpened(qint64 durationMicros, const QSize& frameSize);
  // At most about twenty a second.
  void PositionChanged(qint64 micros);
  void StateChanged(TMediaEngine::TPlayState state);
  void FrameReady(const QImage& frame);

 private:
  struct Impl;
  void Present();

  std::unique_ptr<Impl> FImpl;
  QTimer FTicker;
  QImage FLastFrame;
  int FVolume = 64;
  bool FMuted = false;
  bool FPaused = false;
  bool FEnded = false;
  qint64 FLastPositionSent = -1;
};
