/*
 * Reads a MIDI file into a list of tempo changes and uses it to convert between ticks and
 * microseconds. Parse has to succeed first; until then both conversions return 0. It walks the
 * tracks with a bounded Reader, gathers their tempo changes, then sorts and merges them into one
 * list. The conversions go through that list section by section, since the length of a tick
 * changes with the tempo.
 */
#include "MidiTempoMap.h"

#include <algorithm>

namespace {

// A cursor that does not read past end: a read beyond it gives 0 and clears ok. Nothing sets ok
// again, so several reads can be checked once afterwards.
struct Reader {
  const uchar* p;
  const uchar* end;
  bool ok = true;
  quint32 Byte() {
    if (p >= end) {
      ok = false;
      return 0;
    }
    return *p++;
  }
  quint32 Be(int n) {
    quint32 v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | Byte();
    return v;
  }
  // A variable-length quantity: at most four bytes.
  quint32 Vlq() {
    // Seven bits come from each byte, highest first, and a clear top bit marks the last one: 0x81
    // 0x48 gives 1 * 128 + 72 = 200.
    quint32 v = 0;
    for (int i = 0; i < 4; ++i) {
      const quint32 b = Byte();
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) return v;
    }
    ok = false;
    return v;
  }
  void Skip(quint64 n) {
    if (quint64(end - p) < n) {
      ok = false;
      p = end;
    } else {
      p += n;
    }
  }
};

}  // namespace

bool TMidiTempoMap::Parse(const QByteArray& bytes) {
  FDivision = 0;
  FLastTick = 0;
  FTempos.clear();
  Reader r{reinterpret_cast<const uchar*>(bytes.constData()),
           reinterpret_cast<const uchar*>(bytes.constData()) + bytes.size()};
  if (bytes.left(4) != "MThd") return false;
  r.Skip(4);
  const quint32 headerLength = r.Be(4);
  if (!r.ok || headerLength < 6) return false;
  r.Be(2);  // format
  const int tracks = int(r.Be(2));
  const quint32 division = r.Be(2);
  if (!r.ok || division == 0 || (division & 0x8000)) return false;
  r.Skip(headerLength - 6);
  FDivision = int(division);
  QList<TMidiTempoChange> tempos;
  for (int t = 0; t < tracks && r.ok && r.p + 8 <= r.end; ++t) {
    const quint32 id = r.Be(4);
    const quint32 length = r.Be(4);
    // A length that runs past the end of the file is cut to what is there, so the events of a
    // truncated track are still read.
    const uchar* trackEnd = length <= quint32(r.end - r.p) ? r.p + length : r.end;
    if (id != 0x4D54726B) {  // not "MTrk": skipped
      r.p = trackEnd;
      continue;
    }
    Reader tr{r.p, trackEnd};
    qint64 tick = 0;
    quint32 status = 0;
    while (tr.ok && tr.p < tr.end) {
      tick += tr.Vlq();
      quint32 b = tr.Byte();
      if (b < 0x80) {
        // Running status: the byte is the first data byte.
        if (!status) break;
        --tr.p;
        b = status;
      }
      if (b == 0xFF) {
        const quint32 type = tr.Byte();
        const quint32 len = tr.Vlq();
        if (type == 0x51 && len == 3) {
          const qint64 mpq = tr.Be(3);
          if (mpq > 0) tempos.append({tick, mpq});
        } else {
          tr.Skip(len);
        }
        if (type == 0x2F) break;
      } else if (b == 0xF0 || b == 0xF7) {
        tr.Skip(tr.Vlq());
      } else if (b >= 0x80 && b < 0xF0) {
        status = b;
        tr.Skip((b & 0xF0) == 0xC0 || (b & 0xF0) == 0xD0 ? 1 : 2);
      } else {
        break;  // system common messages have no place in a file
      }
      if (tr.ok) FLastTick = std::max(FLastTick, tick);
    }
    r.p = trackEnd;
  }
  // The tracks were read one after another, so their changes are not yet in time order. The stable
  // sort keeps the reading order within one tick, and the loop below lets the last of them win.
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const TMidiTempoChange& a, const TMidiTempoChange& b) { return a.Tick < b.Tick; });
  // This tempo holds until the first change; a change at tick 0 replaces it.
  FTempos.append({0, 500000});
  for (const auto& change : tempos) {
    if (change.Tick == FTempos.last().Tick) {
      FTempos.last().MicrosPerQuarter = change.MicrosPerQuarter;
    } else {
      FTempos.append(change);
    }
  }
  return true;
}

qint64 TMidiTempoMap::TickToMicros(qint64 tick) const {
  if (FDivision <= 0) return 0;
  double micros = 0;
  // With 480 ticks per quarter, 480000 microseconds from tick 0 and 240000 from tick 960, tick
  // 1440 gives 960 * 1000 + 480 * 500 = 1200000.
  for (int i = 0; i < FTempos.size(); ++i) {
    const qint64 from = FTempos[i].Tick;
    if (tick <= from) break;
    const qint64 to = i + 1 < FTempos.size() ? std::min(tick, FTempos[i + 1].Tick) : tick;
    micros += double(to - from) * FTempos[i].MicrosPerQuarter / FDivision;
  }
  return qint64(micros);
}

qint64 TMidiTempoMap::MicrosToTick(qint64 micros) const {
  if (FDivision <= 0 || micros <= 0) return 0;
  double left = double(micros);
  for (int i = 0; i < FTempos.size(); ++i) {
    const double perTick = double(FTempos[i].MicrosPerQuarter) / FDivision;
    if (i + 1 < FTempos.size()) {
      const double span = double(FTempos[i + 1].Tick - FTempos[i].Tick) * perTick;
      // The way back for the same map: 1200000 covers the first section's 960000, and the 240000
      // left at 500 per tick add 480 ticks to 960, which gives 1440.
      if (left >= span) {
        left -= span;
        continue;
      }
    }
    return std::min(FLastTick, FTempos[i].Tick + qint64(left / perTick));
  }
  return FLastTick;
}
