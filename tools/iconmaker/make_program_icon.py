#!/usr/bin/env python3
"""Draws the program's own icon (for the desktop menu, the window manager and
the Windows executable) and writes it as PNG files and one Windows .ico.

A blue rounded square with a white upward arrow standing on a white bar: new
firmware going up into a device. Every pixel is sampled 4 x 4 times, so edges
are anti-aliased. The .ico holds the 16, 32, 48 and 256 pixel pictures as PNG
images, which Windows reads since Vista.

Usage: make_program_icon.py [output-folder]   (default: resources/icons)
Writes klv-r4-updater-<size>.png for 48, 64, 128 and 256 pixels and
klv-r4-updater.ico. Needs only the Python standard library.
"""

import os
import struct
import sys
import zlib

SAMPLES = 4
PNG_SIZES = (48, 64, 128, 256)
ICO_SIZES = (16, 32, 48, 256)

TOP = (52, 120, 212)     # background gradient, top
BOTTOM = (22, 64, 140)   # background gradient, bottom
WHITE = (255, 255, 255)

# Shapes in the unit square (0..1, y downwards).
MARGIN = 0.04
CORNER = 0.18
ARROW_HEAD = ((0.5, 0.16), (0.24, 0.46), (0.76, 0.46))
ARROW_SHAFT = (0.40, 0.45, 0.60, 0.68)  # left, top, right, bottom
BAR = (0.20, 0.74, 0.80, 0.84)
BAR_RADIUS = 0.05


def in_rounded_rect(x, y, rect, radius):
    left, top, right, bottom = rect
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def in_triangle(x, y, corners):
    (ax, ay), (bx, by), (cx, cy) = corners
    d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
    d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
    d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
    negative = d1 < 0 or d2 < 0 or d3 < 0
    positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (negative and positive)


def sample(x, y):
    """Colour and opacity of one point."""
    if not in_rounded_rect(x, y, (MARGIN, MARGIN, 1 - MARGIN, 1 - MARGIN), CORNER):
        return (0, 0, 0), 0.0
    if (in_triangle(x, y, ARROW_HEAD) or in_rounded_rect(x, y, ARROW_SHAFT, 0.0)
            or in_rounded_rect(x, y, BAR, BAR_RADIUS)):
        return WHITE, 1.0
    t = (y - MARGIN) / (1 - 2 * MARGIN)
    return tuple(a + (b - a) * t for a, b in zip(TOP, BOTTOM)), 1.0


def render(size):
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour, alpha = sample((px + (sx + 0.5) / SAMPLES) / size,
                                           (py + (sy + 0.5) / SAMPLES) / size)
                    r += colour[0] * alpha
                    g += colour[1] * alpha
                    b += colour[2] * alpha
                    a += alpha
            if a > 0:
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / SAMPLES ** 2)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(rows, size):
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", zlib.compress(raw, 9))
            + png_chunk(b"IEND", b""))


def encode_ico(pngs):
    """An .ico whose images are PNG files; pngs is a list of (size, bytes)."""
    out = struct.pack("<HHH", 0, 1, len(pngs))
    offset = 6 + 16 * len(pngs)
    for size, data in pngs:
        dimension = 0 if size >= 256 else size  # 0 means 256
        out += struct.pack("<BBBBHHII", dimension, dimension, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in pngs)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "icons")
    os.makedirs(folder, exist_ok=True)
    pngs = {size: encode_png(render(size), size) for size in sorted(set(PNG_SIZES + ICO_SIZES))}
    for size in PNG_SIZES:
        with open(os.path.join(folder, "klv-r4-updater-%d.png" % size), "wb") as f:
            f.write(pngs[size])
    with open(os.path.join(folder, "klv-r4-updater.ico"), "wb") as f:
        f.write(encode_ico([(size, pngs[size]) for size in ICO_SIZES]))


if __name__ == "__main__":
    main()
