#!/usr/bin/env python3
"""Draws the program icon, a small wind-speed dial, from one description of
its shapes (DIAL below, in the units of a 16x16 grid) at every size it is
needed in, with the standard library only:

    python3 resources/make_icon.py
        zym-usb.png and zym-usb.ico beside this script: the program's own
        16x16 icon (the window's, and the Windows program file's: one 16x16
        image, 24-bit BGR with a 1-bit AND mask)
    python3 resources/make_icon.py --hicolor DIR
        DIR/NxN/apps/zym-usb.png for each size of SIZES and
        DIR/scalable/apps/zym-usb.svg: the freedesktop icon theme's layout
    python3 resources/make_icon.py --ico FILE
        one .ico with the sizes Windows shows in menus and lists (ICO_SIZES)

Each pixel is the average of SAMPLES x SAMPLES points of the shapes, except at
16x16, where a single point per pixel keeps the one-pixel needle and ring
sharp instead of smearing them over two pixels.
"""
import math
import os
import struct
import sys
import zlib

GRID = 16
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
ICO_SIZES = (16, 24, 32, 48, 256)
SAMPLES = 4
HERE = os.path.dirname(os.path.abspath(__file__))

RING = (32, 56, 96)
FACE = (244, 246, 250)
GREEN = (46, 160, 67)
AMBER = (230, 160, 30)
RED = (208, 40, 40)
BLACK = (24, 24, 24)

# The dial's shapes, painted in this order. The centre is (8, 8); the scale
# runs clockwise through 270 degrees from the lower left, t counting from its
# start; the needle points to the upper right, like a fresh breeze.
CENTRE = 8.0
DIAL = {
    "rim": 7.7,  # the outer edge; the ring lies between FACE_RADIUS and it
    "face": 6.3,
    "scale": (4.6, 6.0),  # inner and outer radius of the coloured band
    "bands": ((0, 150, GREEN), (150, 215, AMBER), (215, 270, RED)),  # t from, to
    "needle": (40.0, 5.9, 1.0),  # angle (0 = right, 90 = up), length, width
    "hub": 1.1,
}


def scale_angle(t):
    """The direction, in degrees (0 = right, 90 = up), of the point t degrees
    along the scale."""
    return 225.0 - t


def colour_at(x, y):
    """The dial's colour at the point (x, y) of the grid (y down); None
    outside it."""
    dx, dy = x - CENTRE, CENTRE - y
    d = math.hypot(dx, dy)
    if d > DIAL["rim"]:
        return None
    colour = RING if d > DIAL["face"] else FACE
    inner, outer = DIAL["scale"]
    if inner < d <= outer:
        t = (225.0 - math.degrees(math.atan2(dy, dx))) % 360.0
        for start, end, band in DIAL["bands"]:
            if start <= t < end or (t == end == 270):
                colour = band
    angle, length, width = DIAL["needle"]
    ux, uy = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    along = dx * ux + dy * uy
    across = abs(-dx * uy + dy * ux)
    if 0.0 <= along <= length and across <= width / 2:
        colour = BLACK
    if d <= DIAL["hub"]:
        colour = BLACK
    return colour


def draw(size):
    """size rows of size RGBA pixels."""
    samples = 1 if size <= GRID else SAMPLES
    unit = GRID / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = covered = 0
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((px + (sx + 0.5) / samples) * unit,
                                  (py + (sy + 0.5) / samples) * unit)
                    if c:
                        r, g, b, covered = r + c[0], g + c[1], b + c[2], covered + 1
            if covered:
                row.append((round(r / covered), round(g / covered), round(b / covered),
                            round(255 * covered / samples ** 2)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def svg():
    """The same shapes as a scalable picture."""
    def point(radius, t):
        a = math.radians(scale_angle(t))
        return "%.3f %.3f" % (CENTRE + radius * math.cos(a), CENTRE - radius * math.sin(a))

    def rgb(c):
        return "#%02x%02x%02x" % c

    inner, outer = DIAL["scale"]
    parts = [
        '<circle cx="8" cy="8" r="%g" fill="%s"/>' % (DIAL["rim"], rgb(RING)),
        '<circle cx="8" cy="8" r="%g" fill="%s"/>' % (DIAL["face"], rgb(FACE)),
    ]
    for start, end, band in DIAL["bands"]:
        large = 1 if end - start > 180 else 0
        parts.append('<path d="M %s A %g %g 0 %d 1 %s L %s A %g %g 0 %d 0 %s Z" fill="%s"/>' %
                     (point(outer, start), outer, outer, large, point(outer, end),
                      point(inner, end), inner, inner, large, point(inner, start), rgb(band)))
    angle, length, width = DIAL["needle"]
    a = math.radians(angle)
    parts.append('<line x1="8" y1="8" x2="%.3f" y2="%.3f" stroke="%s" stroke-width="%g"/>' %
                 (CENTRE + length * math.cos(a), CENTRE - length * math.sin(a), rgb(BLACK),
                  width))
    parts.append('<circle cx="8" cy="8" r="%g" fill="%s"/>' % (DIAL["hub"], rgb(BLACK)))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
            'viewBox="0 0 16 16">\n  <title>zym-usb</title>\n  ' + "\n  ".join(parts) +
            "\n</svg>\n")


def png(rows):
    size = len(rows)
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def and_mask(rows):
    """1 = transparent; bottom-up rows padded to 32 bits."""
    size = len(rows)
    stride = (size + 31) // 32 * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return mask


def bitmap(rows, bits):
    """A DIB as icons hold it: header, bottom-up BGR (24 bits, transparent
    black) or BGRA (32 bits) pixels, AND mask."""
    size = len(rows)
    if bits == 24:
        pixels = b"".join(b"".join(bytes((p[2], p[1], p[0])) if p[3] else b"\0\0\0"
                                   for p in row) for row in reversed(rows))
    else:
        pixels = b"".join(b"".join(bytes((p[2], p[1], p[0], p[3])) for p in row)
                          for row in reversed(rows))
    mask = and_mask(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def ico(images):
    """An .ico of (size, bit count, image bytes) entries."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b""
    for size, bits, image in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, bits, len(image),
                                 offset + len(data))
        data += image
    return directory + data


def write(path, data):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "wb" if isinstance(data, bytes) else "w") as f:
        f.write(data)


def main(argv):
    if not argv:
        rows = draw(GRID)
        if any(0 < p[3] < 255 for row in rows for p in row):
            raise SystemExit("the 16x16 icon has half-transparent pixels: a 1-bit mask cannot")
        write(os.path.join(HERE, "zym-usb.png"), png(rows))
        write(os.path.join(HERE, "zym-usb.ico"), ico([(GRID, 24, bitmap(rows, 24))]))
    elif len(argv) == 2 and argv[0] == "--hicolor":
        for size in SIZES:
            write(os.path.join(argv[1], "%dx%d" % (size, size), "apps", "zym-usb.png"),
                  png(draw(size)))
        write(os.path.join(argv[1], "scalable", "apps", "zym-usb.svg"), svg())
    elif len(argv) == 2 and argv[0] == "--ico":
        # Vista and later read the 256 pixel image as PNG, the small ones as bitmaps.
        write(argv[1], ico([(size, 32, png(draw(size)) if size == 256 else
                             bitmap(draw(size), 32)) for size in ICO_SIZES]))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
