/*
 * Plays sound, video and MIDI files: a worker thread decodes or renders ahead into two queues, the
 * SDL callback takes the sound, and a timer in the UI thread takes the pictures. The sound handed
 * to the device drives the clock that Present compares frame times with; without a device or
 * sound, a system timer does. One mutex guards the queues, the clock state and the seek request.
 * Open prepares everything before the worker starts, and Stop joins the worker before CloseAll
 * frees anything.
 */
#include "TMediaEngine.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <SDL2/SDL.h>
#include <fluidsynth.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "MidiTempoMap.h"

namespace {

// The worker checks the queue limits before it takes a packet, not for each frame, so one packet
// can carry a queue somewhat past them.
constexpr size_t kMaxVideoFrames = 4;
// Under a second of sound waits in the queue.
constexpr size_t kMaxAudioSamples = TMediaEngine::kSampleRate * 2 / 2;
constexpr qint64 kPositionEveryMicros = 50000;
constexpr qint64 kOpenTimeoutMs = 10000;

struct TVideoFrame {
  qint64 Pts = 0;
  QImage Image;
};

bool LooksLikeMidi(const QString& fileName) {
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if (suffix == QStringLiteral("mid") || suffix == QStringLiteral("midi")) return true;
  QFile f(fileName);
  return f.open(QIODevice::ReadOnly) && f.read(4) == "MThd";
}

}  // namespace

struct TMediaEngine::Impl {
  // FFmpeg and FluidSynth objects: the worker thread uses them while it runs, the UI thread only before
  // it starts and after it was joined.
  AVFormatContext* Fmt = nullptr;
  AVCodecContext* VideoDec = nullptr;
  AVCodecContext* AudioDec = nullptr;
  int VideoIndex = -1, AudioIndex = -1;
  SwsContext* Sws = nullptr;
  SwrContext* Swr = nullptr;
  qint64 StartMicros = 0;
  qint64 DurationMicros = 0;
  QSize FrameSize;
  bool Midi = false;
  fluid_settings_t* FluidSettings = nullptr;
  fluid_synth_t* Synth = nullptr;
  fluid_player_t* FluidPlayer = nullptr;
  TMidiTempoMap Tempo;
  QElapsedTimer OpenClock;

  std::thread Worker;
  mutable std::mutex Mutex;
  std::condition_variable Wake;
  // The fields from here to Muted are shared by the UI thread, the worker and the sound callback,
  // and change under Mutex. Open and CloseAll write them without it, at times when neither the
  // worker nor the sound device runs.
  bool StopFlag = false;
  bool Paused = false;
  bool Eof = false;
  qint64 SeekTarget = -1;
  // Raised by each Seek. The worker copies it before decoding and compares it before queueing, so
  // that a frame decoded for the old position does not land in the emptied queues.
  quint64 SeekGeneration = 0;
  std::deque<TVideoFrame> Video;
  std::deque<qint16> Audio;
  QSize Screen;
  int Aspect = 0;
  int Volume = 64;
  bool Muted = false;

  SDL_AudioDeviceID Device = 0;
  bool SdlAudio = false;
  std::atomic<qint64> PlayedFrames{0};
  qint64 ClockBase = 0;  // the time of the first sample or tick after the last seek
  QElapsedTimer SystemClock;
  qint64 SystemElapsedAtPause = 0;

  bool AudioClocked() const { return Device != 0 && (AudioIndex >= 0 || Midi); }

  // Gives the playing time in microseconds; the caller holds Mutex. kSampleRate sample pairs make
  // one second, so with ClockBase at 10000000 after a seek, that many pairs give 11000000. On the
  // system timer, SystemElapsedAtPause keeps the time up to the last pause, and the running timer
  // is added while not paused.
  qint64 Clock() const {
    if (AudioClocked()) return ClockBase + PlayedFrames.load() * 1000000 / kSampleRate;
    const qint64 running = Paused || !SystemClock.isValid()
                               ? SystemElapsedAtPause
                               : SystemElapsedAtPause + SystemClock.nsecsElapsed() / 1000;
    return ClockBase + running;
  }

  // FFmpeg calls this during blocking work and gives up when it returns non-zero. OpenMedia
  // invalidates OpenClock once the streams are known, so the limit of ten seconds covers the
  // opening and not the playback.
  static int Interrupt(void* opaque) {
    auto* self = static_cast<Impl*>(opaque);
    return self->OpenClock.isValid() && self->OpenClock.elapsed() > kOpenTimeoutMs;
  }

  static void AudioCallback(void* userdata, Uint8* stream, int len) {
    auto* self = static_cast<Impl*>(userdata);
    // Silence comes first, because SDL_MixAudioFormat adds to what the buffer holds, and a short
    // queue leaves the rest of it unwritten.
    SDL_memset(stream, 0, size_t(len));
    const size_t wanted = size_t(len) / sizeof(qint16);
    std::vector<qint16> chunk;
    int volume = 0;
    {
      std::lock_guard lock(self->Mutex);
      // Clearing the lowest bit keeps left and right together: with 7 values queued, 6 are taken.
      const size_t n = std::min(wanted, self->Audio.size()) & ~size_t(1);
      chunk.assign(self->Audio.begin(), self->Audio.begin() + qsizetype(n));
      self->Audio.erase(self->Audio.begin(), self->Audio.begin() + qsizetype(n));
      volume = self->Muted ? 0 : self->Volume;
    }
    self->Wake.notify_one();
    if (chunk.empty()) return;
    SDL_MixAudioFormat(stream, reinterpret_cast<const Uint8*>(chunk.data()), AUDIO_S16SYS,
                       Uint32(chunk.size() * sizeof(qint16)), volume);
    // Counts queued sound and not the silence around it, so the clock stands still while the queue
    // is empty and the picture waits for the sound.
    self->PlayedFrames += qint64(chunk.size() / 2);
  }

  bool OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SdlAudio = true;
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &Impl::AudioCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    return Device != 0;
  }

  // Also cleans up after an open that failed halfway, so each step copes with what was not
  // created. The worker must be joined before. The device goes first, because closing it ends the
  // callback that reads Audio; then the player goes before the synth it plays on, and the synth
  // before its settings.
  void CloseAll() {
    if (Device) SDL_CloseAudioDevice(Device);
    Device = 0;
    if (SdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SdlAudio = false;
    if (FluidPlayer) delete_fluid_player(FluidPlayer);
    if (Synth) delete_fluid_synth(Synth);
    if (FluidSettings) delete_fluid_settings(FluidSettings);
    FluidPlayer = nullptr;
    Synth = nullptr;
    FluidSettings = nullptr;
    avcodec_free_context(&VideoDec);
    avcodec_free_context(&AudioDec);
    if (Fmt) avformat_close_input(&Fmt);
    sws_freeContext(Sws);
    Sws = nullptr;
    swr_free(&Swr);
    VideoIndex = AudioIndex = -1;
    Midi = false;
    DurationMicros = 0;
    FrameSize = QSize();
    Video.clear();
    Audio.clear();
    Eof = false;
    SeekTarget = -1;
    PlayedFrames = 0;
    ClockBase = 0;
    SystemElapsedAtPause = 0;
    SystemClock.invalidate();
  }

  AVCodecContext* OpenDecoder(int index) {
    const AVStream* stream = Fmt->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    if (!dec || avcodec_parameters_to_context(dec, stream->codecpar) < 0) {
      avcodec_free_context(&dec);
      return nullptr;
    }
    dec->thread_count = 2;
    dec->pkt_timebase = stream->time_base;
    // A failed open leaves dec null, as avcodec_free_context clears the pointer, and the caller
    // reads null as a stream it cannot use.
    if (avcodec_open2(dec, codec, nullptr) < 0) avcodec_free_context(&dec);
    return dec;
  }

  bool OpenMedia(const QString& fileName) {
    Fmt = avformat_alloc_context();
    Fmt->interrupt_callback = {&Impl::Interrupt, this};
    OpenClock.start();
    const QByteArray path = QFile::encodeName(fileName);
    if (avformat_open_input(&Fmt, path.constData(), nullptr, nullptr) < 0) {
      Fmt = nullptr;
      return false;
    }
    if (avformat_find_stream_info(Fmt, nullptr) < 0) return false;
    OpenClock.invalidate();
    int video = av_find_best_stream(Fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // Cover art in a music file shows up as a video stream with one attached picture. Leaving it
    // out makes the file play as sound alone.
    if (video >= 0 && (Fmt->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC)) video = -1;
    const int audio = av_find_best_stream(Fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (video >= 0 && (VideoDec = OpenDecoder(video))) VideoIndex = video;
    if (audio >= 0 && (AudioDec = OpenDecoder(audio))) AudioIndex = audio;
    if (VideoIndex < 0 && AudioIndex < 0) return false;
    if (VideoDec && (VideoDec->width <= 0 || VideoDec->height <= 0)) return false;
    if (AudioDec) {
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      if (swr_alloc_set_opts2(&Swr, &stereo, AV_SAMPLE_FMT_S16, kSampleRate, &AudioDec->ch_layout,
                              AudioDec->sample_fmt, AudioDec->sample_rate, 0, nullptr) < 0 ||
          swr_init(Swr) < 0) {
        // Sound that cannot be converted is given up and the picture plays alone; without a
        // picture the open fails.
        avcodec_free_context(&AudioDec);
        AudioIndex = -1;
        if (VideoIndex < 0) return false;
      }
    }
    StartMicros = Fmt->start_time != AV_NOPTS_VALUE ? Fmt->start_time : 0;
    DurationMicros = Fmt->duration != AV_NOPTS_VALUE && Fmt->duration > 0 ? Fmt->duration : 0;
    if (VideoDec) FrameSize = QSize(VideoDec->width, VideoDec->height);
    return true;
  }

  bool OpenMidi(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return false;
    if (!Tempo.Parse(f.read(16 * 1024 * 1024))) return false;
    Midi = true;
    FluidSettings = new_fluid_settings();
    fluid_settings_setnum(FluidSettings, "synth.sample-rate", kSampleRate);
    // The player follows the samples we render, not the wall clock.
    fluid_settings_setstr(FluidSettings, "player.timing-source", "sample");
    fluid_settings_setint(FluidSettings, "synth.lock-memory", 0);
    Synth = new_fluid_synth(FluidSettings);
    if (!Synth || fluid_synth_sfload(Synth, QOV_GM_SOUNDFONT, 1) == FLUID_FAILED) return false;
    FluidPlayer = new_fluid_player(Synth);
    const QByteArray path = QFile::encodeName(fileName);
    if (!FluidPlayer || fluid_player_add(FluidPlayer, path.constData()) != FLUID_OK) return false;
    if (fluid_player_play(FluidPlayer) != FLUID_OK) return false;
    DurationMicros = Tempo.DurationMicros();
    return true;
  }

  bool Full() const { return Video.size() >= kMaxVideoFrames || Audio.size() >= kMaxAudioSamples; }

  // An aspect of -1 fills the screen and may distort; otherwise the frame is fitted in, so
  // 1920x1080 on a screen of 800x800 gives 800x450. The lower bound of 1x1 keeps a very flat
  // picture from ending with a height of 0.
  QSize TargetSize(const QSize& screen, int aspect) const {
    if (!screen.isValid() || screen.isEmpty()) return FrameSize;
    if (aspect == -1) return screen;
    return FrameSize.scaled(screen, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  }

  // Turns a frame's timestamp into microseconds from the start of the file, or -1 when it has
  // none. A timestamp of 180000 in units of 1/90000 second is 2000000; with a StartMicros of
  // 500000 the result is 1500000.
  qint64 PtsMicros(const AVFrame* frame, int index) const {
    const qint64 ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) return -1;
    return av_rescale_q(ts, Fmt->streams[index]->time_base, AV_TIME_BASE_Q) - StartMicros;
  }

  void PushVideo(const AVFrame* frame, quint64 generation, qint64 discardUntil) {
    const qint64 pts = PtsMicros(frame, VideoIndex);
    // A seek goes back to a place at or before the target from which decoding can start. With a
    // target of 10000000 and a start at 8000000, the frames of those two seconds are decoded but
    // dropped here.
    if (pts >= 0 && pts < discardUntil) return;
    QSize screen;
    int aspect;
    {
      std::lock_guard lock(Mutex);
      screen = Screen;
      aspect = Aspect;
    }
    // Scaling runs outside the lock, since the sound callback and the UI thread would otherwise
    // wait for it.
    const QSize target = TargetSize(screen, aspect);
    Sws = sws_getCachedContext(Sws, frame->width, frame->height, AVPixelFormat(frame->format), target.width(),
                               target.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!Sws) return;
    QImage image(target, QImage::Format_RGB32);
    if (image.isNull()) return;
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(Sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    std::lock_guard lock(Mutex);
    if (generation != SeekGeneration) return;
    // A frame without a timestamp gets time 0, so Present treats it as due at once.
    Video.push_back({qMax<qint64>(0, pts), std::move(image)});
  }

  void PushAudio(const AVFrame* frame, quint64 generation, qint64 discardUntil) {
    // Without a sound device nothing would take the sound out of the queue: the system clock runs.
    if (!Device) return;
    const qint64 pts = PtsMicros(frame, AudioIndex);
    // Sound gets 100 ms of tolerance, as a frame that starts before the target may reach past it.
    // For a target of 10000000, a frame at 9950000 is kept and one at 9890000 is dropped.
    if (pts >= 0 && pts + 100000 < discardUntil) return;
    const int outCount = swr_get_out_samples(Swr, frame->nb_samples);
    if (outCount <= 0) return;
    std::vector<qint16> out(size_t(outCount) * 2);
    uint8_t* dst = reinterpret_cast<uint8_t*>(out.data());
    // outCount is an upper bound; got is the real number of sample pairs, so just got * 2 values
    // are queued below.
    const int got = swr_convert(Swr, &dst, outCount, const_cast<const uint8_t**>(frame->extended_data),
                                frame->nb_samples);
    if (got <= 0) return;
    std::lock_guard lock(Mutex);
    if (generation != SeekGeneration) return;
    Audio.insert(Audio.end(), out.begin(), out.begin() + got * 2);
  }

  // Sends one packet and takes out whatever frames are ready, which may be none or several. A null
  // packet tells the decoder that the input has ended and makes it give up the frames it still
  // holds.
  void Decode(AVCodecContext* dec, const AVPacket* packet, AVFrame* frame, quint64 generation,
              qint64 discardUntil) {
    if (avcodec_send_packet(dec, packet) < 0) return;
    while (avcodec_receive_frame(dec, frame) == 0) {
      if (dec == VideoDec) {
        PushVideo(frame, generation, discardUntil);
      } else {
        PushAudio(frame, generation, discardUntil);
      }
      av_frame_unref(frame);
    }
  }

  void Run() {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    qint64 discardUntil = 0;
    quint64 generation = 0;
    std::vector<qint16> synth(2048);
    for (;;) {
      qint64 seek = -1;
      {
        std::unique_lock lock(Mutex);
        // Sleeps while a queue is full or the file has ended; a stop or a seek gets through in
        // both cases.
        Wake.wait(lock, [this] { return StopFlag || SeekTarget >= 0 || (!Eof && !Full()); });
        if (StopFlag) break;
        if (SeekTarget >= 0) {
          seek = SeekTarget;
          SeekTarget = -1;
        }
        // Read under the same lock as SeekTarget, so it belongs to the seek about to be carried
        // out.
        generation = SeekGeneration;
      }
      if (seek >= 0) {
        discardUntil = seek;
        if (Midi) {
          fluid_player_seek(FluidPlayer, int(Tempo.MicrosToTick(seek)));
          // Notes sounding at the old place could otherwise go on, since the jump skips their
          // note-off events.
          fluid_synth_all_notes_off(Synth, -1);
        } else {
          av_seek_frame(Fmt, -1, seek + StartMicros, AVSEEK_FLAG_BACKWARD);
          // The decoders still hold data from before the jump. Flushing drops it and also lets a
          // decoder that was drained at the end of the file accept packets again.
          if (VideoDec) avcodec_flush_buffers(VideoDec);
          if (AudioDec) avcodec_flush_buffers(AudioDec);
        }
        continue;
      }
      if (Midi) {
        if (fluid_player_get_status(FluidPlayer) == FLUID_PLAYER_DONE) {
          std::lock_guard lock(Mutex);
          Eof = true;
          continue;
        }
        // Renders 1024 pairs into one interleaved buffer, left values at 0, 2, 4 and right ones at
        // 1, 3, 5. This rendering is also what moves the player forward.
        fluid_synth_write_s16(Synth, int(synth.size() / 2), synth.data(), 0, 2, synth.data(), 1, 2);
        std::lock_guard lock(Mutex);
        if (generation == SeekGeneration && Device) Audio.insert(Audio.end(), synth.begin(), synth.end());
        continue;
      }
      const int read = av_read_frame(Fmt, packet);
      if (read < 0) {
        // The end (or a damaged rest): what the decoders hold still comes out.
        if (VideoDec) Decode(VideoDec, nullptr, frame, generation, discardUntil);
        if (AudioDec) Decode(AudioDec, nullptr, frame, generation, discardUntil);
        std::lock_guard lock(Mutex);
        // A seek that arrived during the drain has cleared Eof and is still waiting to be carried
        // out; setting Eof for the old generation would mark the new position as ended.
        if (generation == SeekGeneration) Eof = true;
        continue;
      }
      if (packet->stream_index == VideoIndex) {
        Decode(VideoDec, packet, frame, generation, discardUntil);
      } else if (packet->stream_index == AudioIndex) {
        Decode(AudioDec, packet, frame, generation, discardUntil);
      }
      av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
  }
};

TMediaEngine::TMediaEngine(QObject* parent) : QObject(parent), FImpl(new Impl) {
  FTicker.setInterval(10);
  connect(&FTicker, &QTimer::timeout, this, &TMediaEngine::Present);
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  av_log_set_level(AV_LOG_ERROR);
}

TMediaEngine::~TMediaEngine() {
  FTicker.stop();
  if (FImpl->Worker.joinable()) {
    {
      std::lock_guard lock(FImpl->Mutex);
      FImpl->StopFlag = true;
    }
    FImpl->Wake.notify_all();
    FImpl->Worker.join();
  }
  FImpl->CloseAll();
}

bool TMediaEngine::Open(const QString& fileName) {
  if (IsOpen()) Stop();
  if (!QFileInfo(fileName).isFile()) return false;
  Impl& d = *FImpl;
  const bool opened = LooksLikeMidi(fileName) ? d.OpenMidi(fileName) : d.OpenMedia(fileName);
  if (!opened) {
    d.CloseAll();
    return false;
  }
  d.StopFlag = false;
  d.Paused = false;
  // The engine keeps volume and mute in fields of its own, so values set before a file is open or
  // while another one played carry over.
  d.Volume = FVolume;
  d.Muted = FMuted;
  FPaused = false;
  FEnded = false;
  FLastPositionSent = -1;
  FLastFrame = QImage();
  d.SeekGeneration = 0;
  // A sound device that will not open is no error: the system clock runs the picture then.
  if (d.AudioIndex >= 0 || d.Midi) d.OpenDevice();
  d.SystemClock.start();
  d.Worker = std::thread([&d] { d.Run(); });
  // SDL opens a device paused, so no sound is asked for until this call.
  if (d.Device) SDL_PauseAudioDevice(d.Device, 0);
  FTicker.start();
  emit FileOpened(d.DurationMicros, d.FrameSize);
  emit StateChanged(TPlayState::Play);
  return true;
}

void TMediaEngine::Stop() {
  Impl& d = *FImpl;
  FTicker.stop();
  // Read before CloseAll clears the state, so that StateChanged goes out just when a file was
  // open.
  const bool wasOpen = IsOpen();
  if (d.Device) SDL_PauseAudioDevice(d.Device, 1);
  if (d.Worker.joinable()) {
    {
      std::lock_guard lock(d.Mutex);
      d.StopFlag = true;
    }
    d.Wake.notify_all();
    d.Worker.join();
  }
  d.CloseAll();
  FLastFrame = QImage();
  FPaused = false;
  if (wasOpen) emit StateChanged(TPlayState::Stop);
}

bool TMediaEngine::IsOpen() const {
  return FImpl->Fmt || FImpl->Midi;
}
bool TMediaEngine::HasVideo() const {
  return FImpl->VideoIndex >= 0;
}
bool TMediaEngine::SoundDeviceOpen() const {
  return FImpl->Device != 0;
}
qint64 TMediaEngine::Duration() const {
  return FImpl->DurationMicros;
}
QSize TMediaEngine::FrameSize() const {
  return FImpl->FrameSize;
}

qint64 TMediaEngine::Position() const {
  std::lock_guard lock(FImpl->Mutex);
  return FImpl->Clock();
}

void TMediaEngine::TogglePause() {
  if (!IsOpen()) return;
  Impl& d = *FImpl;
  {
    std::lock_guard lock(d.Mutex);
    if (!d.Paused) {
      // Saves the time run so far. On resuming, the timer restarts from zero and Clock adds the
      // two parts.
      d.SystemElapsedAtPause += d.SystemClock.nsecsElapsed() / 1000;
    } else {
      d.SystemClock.restart();
    }
    d.Paused = !d.Paused;
    FPaused = d.Paused;
  }
  if (d.Device) SDL_PauseAudioDevice(d.Device, FPaused ? 1 : 0);
  if (!FPaused && FEnded) FEnded = false;
  emit StateChanged(FPaused ? TPlayState::Pause : TPlayState::Resume);
}

void TMediaEngine::Seek(qint64 micros) {
  if (!IsOpen()) return;
  Impl& d = *FImpl;
  micros = qBound<qint64>(0, micros, d.DurationMicros > 0 ? d.DurationMicros : micros);
  {
    // The queues, the clock and the request change in one step, so that Present does not measure
    // old frames against the new time. Position answers with the new place at once, before the
    // worker has moved.
    std::lock_guard lock(d.Mutex);
    d.SeekTarget = micros;
    ++d.SeekGeneration;
    d.Video.clear();
    d.Audio.clear();
    d.Eof = false;
    d.PlayedFrames = 0;
    d.ClockBase = micros;
    d.SystemElapsedAtPause = 0;
    d.SystemClock.restart();
  }
  d.Wake.notify_all();
  FEnded = false;
  // The value -1 makes Present report the position again while playing, however small the jump
  // was.
  FLastPositionSent = -1;
}

void TMediaEngine::SetVolume(int volume) {
  FVolume = qBound(0, volume, kMaxVolume);
  std::lock_guard lock(FImpl->Mutex);
  FImpl->Volume = FVolume;
}

void TMediaEngine::SetMute(bool mute) {
  FMuted = mute;
  std::lock_guard lock(FImpl->Mutex);
  FImpl->Muted = mute;
}

void TMediaEngine::SetAspectRatio(int aspect) {
  std::lock_guard lock(FImpl->Mutex);
  FImpl->Aspect = aspect == -1 ? -1 : 0;
}

void TMediaEngine::SetScreenSize(const QSize& size) {
  std::lock_guard lock(FImpl->Mutex);
  // Applies to frames scaled from now on; those already queued keep their size.
  FImpl->Screen = size;
}

// Runs on each tick of FTicker. It takes what it needs under the mutex and emits after releasing
// it, because a slot may call Position or Seek, which lock the same mutex and would hang.
void TMediaEngine::Present() {
  Impl& d = *FImpl;
  QImage shown;
  bool ended = false;
  qint64 clock;
  {
    std::lock_guard lock(d.Mutex);
    clock = d.Clock();
    // While paused after a seek the first frame at the new place is still shown.
    const bool showFirst = d.Paused && FLastFrame.isNull();
    // Frames whose time has come: the latest is shown, the older (late) ones are dropped.
    while (!d.Video.empty() && (d.Video.front().Pts <= clock || showFirst)) {
      // In normal play, with the clock at 100000 and frames at 40000, 80000 and 120000, the second
      // one ends up in shown and the third stays queued.
      shown = std::move(d.Video.front().Image);
      d.Video.pop_front();
      if (showFirst) break;
    }
    if (d.Eof && d.Video.empty() && (d.Audio.empty() || !d.AudioClocked())) {
      // Without a sound clock the end comes when the clock passes the duration (or the last frame).
      ended = d.AudioClocked() || clock >= d.DurationMicros || d.VideoIndex >= 0;
    }
  }
  if (!shown.isNull()) {
    FLastFrame = shown;
    emit FrameReady(FLastFrame);
  }
  if (!FPaused && (FLastPositionSent < 0 || qAbs(clock - FLastPositionSent) >= kPositionEveryMicros)) {
    FLastPositionSent = clock;
    emit PositionChanged(d.DurationMicros > 0 ? qMin(clock, d.DurationMicros) : clock);
  }
  // The timer goes on after the end, so FEnded keeps the End state from being sent on each tick.
  if (ended && !FEnded && !FPaused) {
    FEnded = true;
    emit StateChanged(TPlayState::End);
  }
  // Taking frames out may have made the room the worker is waiting for.
  d.Wake.notify_one();
}
