#pragma once
// The timing of a standard MIDI file: its division, tempo changes and last event, so that the player
// knows the duration and can turn a time into ticks for a seek. Reads outside bytes: fuzzed.
#include <QByteArray>
#include <QList>

struct TMidiTempoChange {
  qint64 Tick = 0;
  qint64 MicrosPerQuarter = 500000;
};

class TMidiTempoMap {
 public:
  // False for bytes that are not a MIDI file with ticks per quarter note (SMPTE time is not supported).
  bool Parse(const QByteArray& bytes);

  qint64 LastTick() const { return FLastTick; }
  int TicksPerQuarter() const { return FDivision; }
  qint64 TickToMicros(qint64 tick) const;
  qint64 MicrosToTick(qint64 micros) const;
  qint64 DurationMicros() const { return TickToMicros(FLastTick); }

 private:
  int FDivision = 0;
  qint64 FLastTick = 0;
  QList<TMidiTempoChange> FTempos;  // sorted by tick, the first at tick 0
};
