// The MIDI tempo reader: durations across tempo changes, times back to ticks, and files it refuses.
#include <gtest/gtest.h>

#include <QFile>

#include "MidiTempoMap.h"
#include "TestEnv.h"

namespace {

// Checks TMidiTempoMap on a small fixture: ticks to time and back across a tempo change, then
// refusal of altered copies of the same bytes. Read returns no bytes when the file cannot be
// opened, which Parse refuses, so a missing fixture fails the first test at its assertion.
QByteArray Read(const QString& name) {
  QFile f(qovtest::DataDir() + QStringLiteral("/media/") + name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(MidiTempoMap, TheFixtureLastsTwoSecondsAcrossItsTempoChange) {
  TMidiTempoMap map;
  ASSERT_TRUE(map.Parse(Read(QStringLiteral("two-tempos.mid"))));
  EXPECT_EQ(map.TicksPerQuarter(), 96);
  EXPECT_EQ(map.LastTick(), 288);
  EXPECT_EQ(map.DurationMicros(), 2000000);
  // With 96 ticks to the quarter, the first 192 ticks take 500000 microseconds a quarter, 1000000
  // in all. From there 48 ticks take 500000, so a quarter lasts 1000000 and tick 288 falls at
  // 2000000.
  const std::pair<qint64, qint64> ticks[] = {
      {0, 0}, {96, 500000}, {192, 1000000}, {240, 1500000}, {288, 2000000}};
  for (auto [tick, micros] : ticks) {
    SCOPED_TRACE(tick);
    EXPECT_EQ(map.TickToMicros(tick), micros);
    EXPECT_EQ(map.MicrosToTick(micros), tick);
  }
  // A time past the end gives the last tick.
  EXPECT_EQ(map.MicrosToTick(9000000), 288);
}

TEST(MidiTempoMap, RefusesWhatIsNotATickBasedMidiFile) {
  const QByteArray good = Read(QStringLiteral("two-tempos.mid"));
  QByteArray smpte = good;
  // Bytes 12 and 13 hold the header's division; a set top bit means SMPTE frames instead of ticks
  // per quarter.
  smpte[12] = char(0xE7);  // SMPTE division
  QByteArray zeroDivision = good;
  zeroDivision[12] = 0;
  zeroDivision[13] = 0;
  const std::pair<const char*, QByteArray> refused[] = {{"empty", {}},
                                                        {"riff", QByteArray("RIFF....WAVEfmt ")},
                                                        {"short header", good.left(10)},
                                                        {"smpte", smpte},
                                                        {"zero division", zeroDivision}};
  for (const auto& [name, bytes] : refused) {
    SCOPED_TRACE(name);
    TMidiTempoMap map;
    EXPECT_FALSE(map.Parse(bytes));
  }
  // A track cut short keeps what was read before the cut.
  TMidiTempoMap cut;
  ASSERT_TRUE(cut.Parse(good.left(good.size() - 12)));
  EXPECT_LT(cut.LastTick(), 288);
  EXPECT_GE(cut.DurationMicros(), 0);
}

}  // namespace
