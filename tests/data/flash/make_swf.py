#!/usr/bin/env python3
"""Writes the SWF fixtures of the Flash viewer's tests byte by byte. Run from this folder.

shapes.swf        a 200 x 150 stage, background #3366CC, a red rectangle at 50..150 x 40..110 px
geturl-file.swf   the background, and a frame action that asks to open file:///etc/hostname
damaged.swf       the header of a compressed movie, then noise where the zlib stream should be
"""
import struct


class Bits:
    def __init__(self):
        self.bits = []

    def u(self, value, n):
        for i in range(n - 1, -1, -1):
            self.bits.append((value >> i) & 1)

    def s(self, value, n):
        self.u(value & ((1 << n) - 1), n)

    def bytes(self):
        b = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, b[i:i + 8])), 2) for i in range(0, len(b), 8))


def rect(xmin, xmax, ymin, ymax, n=15):
    b = Bits()
    b.u(n, 5)
    for v in (xmin, xmax, ymin, ymax):
        b.s(v, n)
    return b.bytes()


def tag(code, body):
    if len(body) < 63:
        return struct.pack("<H", (code << 6) | len(body)) + body
    return struct.pack("<HI", (code << 6) | 0x3F, len(body)) + body


def swf(tags):
    body = rect(0, 4000, 0, 3000) + struct.pack("<HH", 12 << 8, 1) + b"".join(tags) + tag(0, b"")
    return b"FWS" + bytes([6]) + struct.pack("<I", 8 + len(body)) + body


BACKGROUND = tag(9, bytes([0x33, 0x66, 0xCC]))


def red_rectangle():
    shape = struct.pack("<H", 1) + rect(1000, 3000, 800, 2200)
    shape += bytes([1, 0x00, 0xFF, 0x00, 0x00])  # one solid fill: red
    shape += bytes([0])                          # no line styles
    shape += bytes([0x10])                       # 1 fill bit, 0 line bits
    b = Bits()
    b.u(0, 1); b.u(0, 1); b.u(0, 1); b.u(1, 1); b.u(0, 1); b.u(1, 1)  # style change: fill style 1, move
    b.u(15, 5); b.s(1000, 15); b.s(800, 15)
    b.u(1, 1)                                    # fill style 1 = the red fill
    for dx, dy in ((2000, 0), (0, 1400), (-2000, 0), (0, -1400)):
        b.u(1, 1); b.u(1, 1); b.u(13, 4); b.u(1, 1); b.s(dx, 15); b.s(dy, 15)
    b.u(0, 1); b.u(0, 5)                         # end of shape
    shape += b.bytes()
    place = bytes([0x02]) + struct.pack("<HH", 1, 1)
    return [tag(2, shape), tag(26, place)]


def get_url(url, target=b"_self"):
    payload = url + b"\0" + target + b"\0"
    return tag(12, bytes([0x83]) + struct.pack("<H", len(payload)) + payload + b"\0")


def main():
    open("shapes.swf", "wb").write(swf([BACKGROUND] + red_rectangle() + [tag(1, b"")]))
    open("geturl-file.swf", "wb").write(swf([BACKGROUND, get_url(b"file:///etc/hostname"), tag(1, b"")]))
    # A compressed movie whose zlib stream is noise.
    open("damaged.swf", "wb").write(b"CWS" + bytes([10]) + struct.pack("<I", 100000) + bytes(range(7, 60)))


if __name__ == "__main__":
    main()
