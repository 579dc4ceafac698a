#!/usr/bin/env python3
"""Draws the 16x16 program icon, a small wind-speed dial, and writes it as
zym-usb.png (the Linux desktop icon) and zym-usb.ico (the Windows program
icon: one 16x16 image, 24-bit BGR with a 1-bit AND mask). Only the standard
library is used, so the picture can be redrawn on any machine:

    python3 resources/make_icon.py
"""
import math
import os
import struct
import zlib

SIZE = 16
HERE = os.path.dirname(os.path.abspath(__file__))

RING = (32, 56, 96)
FACE = (244, 246, 250)
TICK = (32, 56, 96)
GREEN = (46, 160, 67)
AMBER = (230, 160, 30)
RED = (208, 40, 40)
NEEDLE = (24, 24, 24)
HUB = (24, 24, 24)


def draw():
    """Returns SIZE rows of SIZE pixels; None is transparent."""
    px = [[None] * SIZE for _ in range(SIZE)]
    cx = cy = 7.5
    for y in range(SIZE):
        for x in range(SIZE):
            d = math.hypot(x - cx, y - cy)
            if d <= 7.7:
                px[y][x] = RING if d > 6.3 else FACE
    # Coloured scale on the upper three quarters: calm, fresh, strong.
    for y in range(SIZE):
        for x in range(SIZE):
            d = math.hypot(x - cx, y - cy)
            if 4.6 < d <= 6.0:
                a = math.degrees(math.atan2(cy - y, x - cx))  # 0 = right, 90 = up
                # The scale runs clockwise from lower left (225) to lower right (-45).
                t = (225 - a) % 360
                if t <= 270:
                    px[y][x] = GREEN if t < 150 else AMBER if t < 215 else RED
    # Needle from the hub towards the upper right, like a fresh breeze.
    ang = math.radians(40)
    for i in range(0, 60):
        r = i / 10.0
        x = int(round(cx + r * math.cos(ang)))
        y = int(round(cy - r * math.sin(ang)))
        px[y][x] = NEEDLE
    for y in (7, 8):
        for x in (7, 8):
            px[y][x] = HUB
    return px


def png(px):
    raw = b""
    for row in px:
        raw += b"\0" + b"".join(
            bytes(c + (255,)) if c else b"\0\0\0\0" for c in row)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    ihdr = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(px):
    # Bitmap rows run bottom-up; XOR image in BGR, transparent pixels black.
    xor = b""
    for row in reversed(px):
        xor += b"".join(bytes((c[2], c[1], c[0])) if c else b"\0\0\0"
                        for c in row)
    # AND mask: 1 = transparent, rows padded to 32 bits.
    mask = b""
    for row in reversed(px):
        bits = 0
        for x, c in enumerate(row):
            if c is None:
                bits |= 0x8000 >> x
        mask += struct.pack(">H", bits) + b"\0\0"
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 24, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 24, len(image),
                        6 + 16)
    return icondir + entry + image


def main():
    px = draw()
    with open(os.path.join(HERE, "zym-usb.png"), "wb") as f:
        f.write(png(px))
    with open(os.path.join(HERE, "zym-usb.ico"), "wb") as f:
        f.write(ico(px))


if __name__ == "__main__":
    main()
