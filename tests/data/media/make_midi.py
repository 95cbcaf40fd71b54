#!/usr/bin/env python3
"""Writes two-tempos.mid by hand: format 0, 96 ticks per quarter note; two notes at 120 bpm
(500,000 us per quarter) then, after a tempo change at tick 192, one note at 60 bpm. Duration:
192 ticks x 500,000 / 96 + 96 ticks x 1,000,000 / 96 = 2 s. Run from this folder."""
import struct

def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)

events = b""
events += vlq(0) + b"\xFF\x51\x03" + (500000).to_bytes(3, "big")
events += vlq(0) + b"\xC0\x00"                 # piano
events += vlq(0) + b"\x90\x3C\x60"             # C4 on
events += vlq(96) + b"\x80\x3C\x40"            # off at tick 96
events += vlq(0) + b"\x90\x40\x60"             # E4 on (running status not used)
events += vlq(96) + b"\x80\x40\x40"            # off at tick 192
events += vlq(0) + b"\xFF\x51\x03" + (1000000).to_bytes(3, "big")
events += vlq(0) + b"\x90\x43\x60"             # G4 on
events += vlq(96) + b"\x80\x43\x40"            # off at tick 288
events += vlq(0) + b"\xFF\x2F\x00"
data = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(events)) + events
open("two-tempos.mid", "wb").write(data)
