// The media player on media that the ffmpeg command makes at set-up and a hand-written MIDI file:
// what the file-opened event gives, the first frame, the end, seeking, the held position bar, volume
// and mute, the aspect button, files that do not open, and the clock without a sound device.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <functional>
#include <memory>

#include "TestEnv.h"
#include "UnitFunctionsUi.h"
#include "uPlayer.h"

namespace {

// One row is both the recipe for a file and what the player should report for it. video adds the
// picture input and tells whether frames and the aspect button are expected; size is the expected
// frame size, empty for sound.
struct Media {
  const char* name;
  QStringList codecs;  // empty: not made, a fixture of tests/data
  bool video;
  QSize size;
};

// Both inputs are generated and last two seconds, which is where the expected duration of 2000000
// microseconds and the bar's maximum of 2 come from.
const QStringList kVideoIn{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2"};
const QStringList kSoundIn{"-f", "lavfi", "-i", "sine=frequency=440:duration=2"};

// The 3gp row scales to 176x144 because H.263 allows only a few fixed picture sizes and 160x120 is
// not one of them; its expected size differs for the same reason.
const QList<Media>& Table() {
  static const QList<Media> table{
      {"clip.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}, true, {160, 120}},
      {"clip.flv", {"-c:v", "flv", "-c:a", "libmp3lame", "-ar", "44100"}, true, {160, 120}},
      {"clip.wmv", {"-c:v", "wmv2", "-c:a", "wmav2"}, true, {160, 120}},
      {"clip.rmvb", {"-f", "rm", "-c:v", "rv20", "-c:a", "ac3"}, true, {160, 120}},
      {"clip.mkv", {"-c:v", "mpeg4", "-c:a", "libvorbis"}, true, {160, 120}},
      {"clip.avi", {"-c:v", "mpeg4", "-c:a", "libmp3lame"}, true, {160, 120}},
      {"clip.3gp",
       {"-s", "176x144", "-c:v", "h263", "-c:a", "aac", "-ar", "8000", "-ac", "1"},
       true,
       {176, 144}},
      {"tone.mp3", {"-c:a", "libmp3lame"}, false, {}},
      {"tone.wav", {"-c:a", "pcm_s16le"}, false, {}},
      {"tone.wma", {"-c:a", "wmav2"}, false, {}},
      {"tone.aac", {"-c:a", "aac"}, false, {}},
      {"tone.flac", {"-c:a", "flac"}, false, {}},
      {"two-tempos.mid", {}, false, {}},
  };
  return table;
}

// The files are made once per process, on the first call, and later calls reuse them. Both statics
// live until the program ends, when the directory is removed.
QString MediaDir() {
  static QTemporaryDir dir;
  static const bool made = [] {
    for (const Media& m : Table()) {
      // A row without codecs is a ready file, copied beside the generated ones so that every test
      // finds its media in one place.
      if (m.codecs.isEmpty()) {
        QFile::copy(qovtest::DataDir() + "/media/" + m.name, dir.filePath(m.name));
        continue;
      }
      QStringList args{"-y", "-loglevel", "error"};
      // The order matters to ffmpeg: inputs come first, then the options for the output, then the
      // output path last. A film has two inputs, picture and sound; a sound file has only the
      // second.
      if (m.video) args += kVideoIn;
      args += kSoundIn;
      args += m.codecs;
      args += {"-shortest", dir.filePath(m.name)};
      QProcess ffmpeg;
      ffmpeg.start("ffmpeg", args);
      ffmpeg.waitForFinished(60000);
    }
    // The value itself is unused; it lets the initialiser of a static run the loop exactly once.
    return true;
  }();
  (void)made;
  return dir.path();
}

QString MediaFile(const char* name) {
  return MediaDir() + "/" + name;
}

// Message boxes are recorded and answered by default, so the tests can count them and none waits
// for a user.
struct PlayerFixture : ::testing::Test {
  QList<TMsgBoxCall> boxes;
  void SetUp() override {
    SetMsgBoxHook([this](const TMsgBoxCall& call) {
      boxes.append(call);
      return DefaultMsgBoxAnswer(call);
    });
  }
  // The hook captures the fixture, so it is removed before the fixture goes away.
  void TearDown() override { SetMsgBoxHook({}); }
};

// A player together with what its engine has reported so far. The slots capture this, so an object
// must stay at its address: it is kept as a local or behind a unique_ptr and not moved.
struct Playing {
  std::unique_ptr<TfrmPlayer> form = std::make_unique<TfrmPlayer>();
  qint64 duration = -1;
  QSize frameSize;
  bool painted = false;
  bool ended = false;
  explicit Playing(const QString& file) {
    // The slots are connected before PlayVideo, so an event sent during the opening is not missed.
    QObject::connect(form->Player(), &TMediaEngine::FileOpened, [this](qint64 d, const QSize& s) {
      duration = d;
      frameSize = s;
    });
    // painted and ended only ever go from false to true. The end in particular is a passing state,
    // after which the player returns to the start, so a later look at the state would not show it.
    QObject::connect(form->Player(), &TMediaEngine::FrameReady,
                     [this](const QImage& f) { painted |= !f.isNull(); });
    QObject::connect(form->Player(), &TMediaEngine::StateChanged,
                     [this](TMediaEngine::TPlayState s) { ended |= s == TMediaEngine::TPlayState::End; });
    form->resize(480, 360);
    form->PlayVideo(file);
    form->show();
  }
};

TEST_F(PlayerFixture, EveryKindOpensShowsItsFirstFrameAndReturnsToTheStartAtTheEnd) {
  // All players run at the same time, so the test takes about as long as one file and not
  // thirteen. The unique_ptr keeps each address fixed while the vector grows.
  std::vector<std::unique_ptr<Playing>> all;
  for (const Media& m : Table()) all.push_back(std::make_unique<Playing>(MediaFile(m.name)));
  // A timeout does not stop the test, so the loop below can name the files that did not end.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return std::all_of(all.begin(), all.end(), [](const auto& p) { return p->ended; }); }, 20000));
  for (int i = 0; i < Table().size(); ++i) {
    const Media& m = Table()[i];
    const Playing& p = *all[i];
    SCOPED_TRACE(m.name);
    EXPECT_TRUE(p.ended) << p.form->Player()->Position() << " dev " << p.form->Player()->SoundDeviceOpen();
    // Times are in microseconds. Encoders work in whole frames and may pad the sound, so 0.15 s
    // either way is allowed.
    EXPECT_NEAR(p.duration, 2000000, 150000);
    EXPECT_EQ(p.frameSize, m.video ? m.size : QSize());
    EXPECT_EQ(p.painted, m.video);
    EXPECT_EQ(TfrmPlayer::ImageOf(p.form->btnPlay), TfrmPlayer::kImagePlay);
    EXPECT_EQ(p.form->btnPlay->toolTip(), QStringLiteral("播放影片"));
    // The end is a pause at the start, not a stop: the play image is back, but the file stays open
    // and Stop stays enabled.
    EXPECT_TRUE(p.form->Player()->IsPaused());
    EXPECT_LT(p.form->Player()->Position(), 200000);
    EXPECT_TRUE(p.form->btnStop->isEnabled());
    // The bar counts whole seconds, so 2000000 microseconds give a maximum of 2.
    EXPECT_EQ(p.form->trbProcess->maximum(), 2);
    // Back at the start with the bar and the time, not where the film ended.
    EXPECT_EQ(p.form->trbProcess->value(), 0);
    EXPECT_EQ(p.form->pnlTimer->text(), QStringLiteral("00:00:00|00:00:02"));
    // An MP3 (and any sound) shows no aspect button; a film does.
    EXPECT_EQ(p.form->btnFull->isVisible(), m.video);
  }
  EXPECT_TRUE(boxes.isEmpty());
}

// A player that is a window of its own stays in front while it plays and goes back among the
// other windows on pause and stop; embedded, it leaves its holder's window as it was.
TEST_F(PlayerFixture, AsAWindowOfItsOwnThePlayerStaysInFrontOnlyWhilePlaying) {
  // Both the widget's flags and those of the native window must agree, since the second are what
  // the window system acts on. windowHandle is null until the native window exists, so it is
  // tested first.
  const auto onTop = [](QWidget* w) {
    return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) && w->windowHandle() &&
           w->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
  };
  {
    Playing p(MediaFile("clip.mp4"));
    TfrmPlayer* f = p.form.get();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.painted; }, 10000));
    EXPECT_TRUE(onTop(f));
    // The steps build on each other and must stay in this order: the same actPauseExecute pauses a
    // playing film and resumes a paused one.
    const struct {
      const char* step;
      std::function<void()> act;
      bool inFront;
    } steps[] = {
        {"pause", [f] { f->actPauseExecute(); }, false},
        {"resume", [f] { f->actPauseExecute(); }, true},
        {"stop", [f] { f->actStopExecute(); }, false},
        {"play again", [f] { f->actPlayExecute(); }, true},
    };
    for (const auto& s : steps) {
      SCOPED_TRACE(s.step);
      s.act();
      // Polled and not checked at once, so the flag may also change after the call has returned.
      EXPECT_TRUE(QTest::qWaitFor([&] { return onTop(f) == s.inFront; }, 10000));
      // Qt hides a widget when its window flags are set, so this proves that the player is still
      // on screen after the switch.
      EXPECT_TRUE(f->isVisible());
    }
  }
  QWidget holder;
  holder.resize(480, 360);
  // The holder owns this player and deletes it, so there is no delete here.
  auto* embedded = new TfrmPlayer(&holder);
  // Plain widget flags put the player inside its holder. Setting them hides it, hence the show
  // further down.
  embedded->setWindowFlags(Qt::Widget);
  bool playing = false;
  QObject::connect(embedded->Player(), &TMediaEngine::StateChanged,
                   [&](TMediaEngine::TPlayState s) { playing |= s == TMediaEngine::TPlayState::Play; });
  embedded->PlayVideo(MediaFile("clip.mp4"));
  holder.show();
  embedded->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return playing; }, 10000));
  EXPECT_FALSE(holder.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(holder.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  // Stopped while playing still exists, because the slot above writes to it.
  embedded->actStopExecute();
}

TEST_F(PlayerFixture, SeekingAndTheHeldPositionBar) {
  Playing p(MediaFile("clip.mp4"));
  TfrmPlayer& form = *p.form;
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.painted; }, 10000));
  form.pnlVideo->setFocus();
  form.actPlayExecute();  // pause
  // Paused, the position changes only through the bar, so exact values can be compared below.
  ASSERT_TRUE(form.Player()->IsPaused());
  const QImage first = form.pnlVideo->Frame();

  // Held: the bar moves but nothing seeks.
  form.trbProcess->setSliderDown(true);
  // While the slider is down this is only a preview: the bar stands at 1 s but the position must
  // still be under 0.5 s.
  form.trbProcess->setValue(1);
  QTest::qWait(0);
  EXPECT_LT(form.Player()->Position(), 500000);
  // Let go: the player seeks to the bar, and the frame there is shown although paused.
  QSignalSpy frames(form.Player(), &TMediaEngine::FrameReady);
  // This emits sliderReleased, as letting go of the mouse would. The spy already exists by then,
  // so even a frame that comes at once is counted.
  form.trbProcess->setSliderDown(false);
  // The bar's 1 means 1000000 microseconds, and the position takes that value at once, before the
  // new frame arrives.
  EXPECT_EQ(form.Player()->Position(), 1000000);
  ASSERT_TRUE(frames.wait(10000));
  EXPECT_NE(form.pnlVideo->Frame(), first);
  // Position events while the program moves the bar do not seek again.
  form.FTrackChanging = true;
  // With FTrackChanging set, a change of value counts as the program's own. Without it, moving the
  // bar to follow playback would itself cause a seek, here back to 0.
  form.trbProcess->setValue(0);
  form.FTrackChanging = false;
  EXPECT_EQ(form.Player()->Position(), 1000000);
}

TEST_F(PlayerFixture, AMidiFileSeeksThroughItsTempoMapAndEnds) {
  Playing p(MediaFile("two-tempos.mid"));
  TfrmPlayer& form = *p.form;
  ASSERT_TRUE(form.Player()->IsOpen());
  EXPECT_EQ(p.duration, 2000000);
  // The slider is not held here, so the change of value seeks immediately.
  form.trbProcess->setValue(1);  // one second: the tick where the second tempo begins
  EXPECT_EQ(form.Player()->Position(), 1000000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.ended; }, 10000));
  EXPECT_TRUE(form.Player()->IsPaused());
  EXPECT_LT(form.Player()->Position(), 200000);
}

TEST_F(PlayerFixture, VolumeMuteAndAspect) {
  Playing p(MediaFile("clip.mp4"));
  TfrmPlayer& form = *p.form;
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.painted; }, 10000));
  EXPECT_EQ(form.trbVoice->maximum(), 128);
  EXPECT_EQ(form.trbVoice->pageStep(), 10);
  form.trbVoice->setValue(100);
  // The bar's value is the engine's volume with no conversion between them.
  EXPECT_EQ(form.Player()->Volume(), 100);
  form.btnVoice->click();
  EXPECT_TRUE(form.Player()->Muted());
  // Muting also locks the volume bar, and the tooltip names what the next click will do, not the
  // present state.
  EXPECT_FALSE(form.trbVoice->isEnabled());
  EXPECT_EQ(TfrmPlayer::ImageOf(form.btnVoice), TfrmPlayer::kImageMuted);
  EXPECT_EQ(form.btnVoice->toolTip(), QStringLiteral("音量(取消静音)"));
  form.btnVoice->click();
  EXPECT_FALSE(form.Player()->Muted());
  EXPECT_TRUE(form.trbVoice->isEnabled());
  EXPECT_EQ(form.btnVoice->toolTip(), QStringLiteral("音量(静音)"));

  // Measured before the button is used, as both waits compare frame sizes with it.
  const QSize panel = form.pnlVideo->size();
  QSignalSpy frames(form.Player(), &TMediaEngine::FrameReady);
  form.btnFull->click();
  EXPECT_EQ(form.btnFull->toolTip(), QStringLiteral("原始大小"));
  // The first click stretches the frame to the whole panel without regard to its shape. Only the
  // newest frame is compared, since frames of the old size may still arrive after the click.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !frames.isEmpty() && frames.last().at(0).value<QImage>().size() == panel; }, 10000));
  form.btnFull->click();
  EXPECT_EQ(form.btnFull->toolTip(), QStringLiteral("最大化"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Back to the film's own 4:3 shape, as large as the panel allows: a panel of 480 x 300
        // would give 400 x 300.
        return frames.last().at(0).value<QImage>().size() ==
               QSize(160, 120).scaled(panel, Qt::KeepAspectRatio);
      },
      10000));

  // Unlike the end of the film, a stop disables the controls, zeroes both times and removes the
  // frame.
  form.actStopExecute();
  EXPECT_FALSE(form.btnStop->isEnabled());
  EXPECT_FALSE(form.trbProcess->isEnabled());
  EXPECT_EQ(form.pnlTimer->text(), QStringLiteral("00:00:00|00:00:00"));
  EXPECT_TRUE(form.pnlVideo->Frame().isNull());
}

TEST_F(PlayerFixture, FilesThatDoNotOpenLeaveTheControlsDisabled) {
  QTemporaryDir dir;
  QFile mp4(MediaFile("clip.mp4"));
  ASSERT_TRUE(mp4.open(QIODevice::ReadOnly));
  // ffmpeg writes the index of an MP4 at its end unless told otherwise, so the first third of the
  // file has lost it.
  const QByteArray bytes = mp4.readAll();
  const std::pair<const char*, QByteArray> broken[] = {{"truncated.mp4", bytes.left(bytes.size() / 3)},
                                                       {"garbage.avi", QByteArray(4096, 'x')},
                                                       {"empty.mp3", {}}};
  {
    TfrmPlayer form;
    // A missing file is reported by the return value alone, with no message. The broken files
    // below exist, so PlayVideo returns true for them and the failure shows as one message box.
    EXPECT_FALSE(form.PlayVideo(dir.filePath("missing.mp4")));
    form.show();
    EXPECT_FALSE(form.btnStop->isEnabled());
    EXPECT_TRUE(boxes.isEmpty());
  }
  for (const auto& [name, content] : broken) {
    SCOPED_TRACE(name);
    boxes.clear();
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    // Closed before the player opens it, so that the content has really reached the file.
    f.close();
    // A new form for each file, so disabled controls cannot be left over from the case before.
    TfrmPlayer form;
    ASSERT_TRUE(form.PlayVideo(f.fileName()));
    form.show();
    EXPECT_FALSE(form.btnStop->isEnabled());
    EXPECT_FALSE(form.trbProcess->isEnabled());
    EXPECT_EQ(TfrmPlayer::ImageOf(form.btnPlay), TfrmPlayer::kImagePlay);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("打开文件失败"));
  }
}

TEST_F(PlayerFixture, TimeAdvancesWithTheDummyDeviceAndWithoutAnyDevice) {
  for (const char* driver : {"dummy", "no-such-driver"}) {
    SCOPED_TRACE(driver);
    // SDL reads this variable when it starts its audio, so it must be set before the player is
    // made.
    qputenv("SDL_AUDIODRIVER", driver);
    Playing p(MediaFile("tone.mp3"));
    EXPECT_EQ(p.form->Player()->SoundDeviceOpen(), QByteArray(driver) == "dummy");
    QSignalSpy positions(p.form->Player(), &TMediaEngine::PositionChanged);
    // Even when no device opens, the clock must run on: the position has to pass 0.3 s with either
    // driver.
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.form->Player()->Position() > 300000; }, 10000));
    EXPECT_GT(positions.size(), 1);
    EXPECT_TRUE(boxes.isEmpty());
  }
  // The variable belongs to the whole process, so the dummy driver is put back for the tests that
  // follow.
  qputenv("SDL_AUDIODRIVER", "dummy");
}

TEST_F(PlayerFixture, ClosingDetachesAndStopsTheEngine) {
  auto form = std::make_unique<TfrmPlayer>();
  form->PlayVideo(MediaFile("clip.avi"));
  form->show();
  ASSERT_TRUE(form->Player()->IsOpen());
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(form->Player()->IsOpen());
  form.reset();
  // Running the event loop after the form is freed gives any leftover event the chance to show
  // itself.
  QTest::qWait(0);  // nothing queued reaches the freed form
}

// The hint "点击此处面板可暂停/继续播放" shows its whole text above the picture, whatever the
// panel's shape: the picture is drawn below it and a narrow panel wraps it.
TEST_F(PlayerFixture, TheHintShowsWholeAboveThePicture) {
  struct Case {
    const char* name;
    QSize form;
  } const cases[] = {
      {"a panel about the picture's shape", {480, 360}},
      {"a wide low panel", {900, 260}},
      {"a tall panel narrower than the hint", {120, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Playing p(MediaFile("clip.mp4"));
    // Replaces the size Playing has set, before the event loop runs and the first frame is
    // awaited.
    p.form->resize(c.form);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.painted; }, 10000));
    // Gives the layout time to settle at the new size before anything is measured.
    QTest::qWait(100);
    QLabel* hint = p.form->sLabel1;
    TVideoPanel* panel = p.form->pnlVideo;
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), QStringLiteral("点击此处面板可暂停/继续播放"));
    EXPECT_TRUE(panel->rect().contains(hint->geometry())) << hint->geometry().width();
    // Its whole text fits the room it has: one line, or the lines it wraps into.
    const int needed = hint->wordWrap() ? hint->heightForWidth(hint->width()) : hint->sizeHint().height();
    EXPECT_LE(needed, hint->height());
    // A hint on one line must fit in width as well; a wrapped one was measured by its height for
    // the width it has.
    if (!hint->wordWrap()) {
      EXPECT_LE(hint->sizeHint().width(), hint->width());
    }
    const QRect picture = panel->FrameRect();
    // An empty rectangle intersects nothing, so without this check the next one would pass with no
    // picture at all.
    EXPECT_FALSE(picture.isEmpty());
    EXPECT_FALSE(picture.intersects(hint->geometry()))
        << picture.x() << "," << picture.y() << " " << picture.width() << "x" << picture.height();
    // What is drawn there is the hint's text on the panel's black, not the picture.
    const QImage shot = panel->grab(hint->geometry()).toImage();
    int lit = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QRgb px = shot.pixel(x, y);
        // Grey has nearly equal channels, so text and its smoothed edges pass: (200, 200, 200)
        // gives 0. A pure red pixel of the test picture gives 255 and fails.
        EXPECT_LE(qAbs(qRed(px) - qGreen(px)) + qAbs(qGreen(px) - qBlue(px)), 40) << x << "," << y;
        lit += qGray(px) > 60;
        // Stops at the first failure; a picture under the hint would otherwise report one for
        // nearly every pixel.
        if (HasFailure()) return;
      }
    // A black area passes the colour check too, so at least one bright pixel must prove that text
    // was drawn.
    EXPECT_GT(lit, 0);
  }
  EXPECT_TRUE(boxes.isEmpty());
}

}  // namespace
