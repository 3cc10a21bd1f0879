#!/usr/bin/env python3
"""Draws the program's warning icon and writes it as a PNG.

A 56 x 55 RGBA picture, 8 bits per channel, not interlaced: an upright
triangle with rounded corners that fills the width, a yellow face, a black
rim about three pixels wide with a semi-transparent grey edge outside it,
and a black exclamation mark (a bar that narrows downwards and a dot).
Every pixel is sampled 8 x 8 times, so edges are anti-aliased.

Usage: make_warning_icon.py [output.png]   (default: resources/warning.png)
Needs only the Python standard library.
"""

import math
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 56, 55
SAMPLES = 8

FACE = (225, 208, 64, 255)
RIM = (0, 0, 0, 255)
EDGE = (96, 96, 96, 128)
MARK = (0, 0, 0, 255)

# The triangle's corners before rounding; the rounding pulls the outline in
# by CORNER_RADIUS, so the corners lie a little outside the picture and the
# rounded outline still touches its left, right and bottom borders.
CORNER_RADIUS = 3.0
APEX = (28.0, -3.0)
BASE_LEFT = (-2.6, 55.0)
BASE_RIGHT = (58.6, 55.0)

EDGE_WIDTH = 1.0   # grey, outside the rim
RIM_WIDTH = 3.0

# The exclamation mark: a bar from BAR_TOP to BAR_BOTTOM whose width shrinks
# from BAR_TOP_WIDTH to BAR_BOTTOM_WIDTH, with round ends, and a round dot.
MARK_X = 28.0
BAR_TOP, BAR_BOTTOM = 19.0, 37.5
BAR_TOP_WIDTH, BAR_BOTTOM_WIDTH = 6.4, 3.4
DOT_Y, DOT_RADIUS = 45.5, 3.3


def segment_distance(p, a, b):
    ax, ay = a
    bx, by = b
    px, py = p
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def inset_triangle(corners, inset):
    """The triangle whose edges lie `inset` further inside."""
    # Scaling about the incentre by (r - inset) / r, r the inradius, moves
    # every edge inwards by inset.
    a = math.dist(corners[1], corners[2])
    b = math.dist(corners[0], corners[2])
    c = math.dist(corners[0], corners[1])
    p = a + b + c
    ix = (a * corners[0][0] + b * corners[1][0] + c * corners[2][0]) / p
    iy = (a * corners[0][1] + b * corners[1][1] + c * corners[2][1]) / p
    s = p / 2.0
    area = math.sqrt(s * (s - a) * (s - b) * (s - c))
    r = area / s
    k = (r - inset) / r
    return [(ix + (x - ix) * k, iy + (y - iy) * k) for x, y in corners]


def inside_triangle(p, corners):
    sign = None
    for i in range(3):
        ax, ay = corners[i]
        bx, by = corners[(i + 1) % 3]
        cross = (bx - ax) * (p[1] - ay) - (by - ay) * (p[0] - ax)
        s = cross >= 0
        if sign is None:
            sign = s
        elif s != sign:
            return False
    return True


CORE = inset_triangle([APEX, BASE_LEFT, BASE_RIGHT], CORNER_RADIUS)


def depth(p):
    """Signed distance from the rounded outline, positive inside."""
    edges = [segment_distance(p, CORE[i], CORE[(i + 1) % 3]) for i in range(3)]
    nearest = min(edges)
    core_depth = nearest if inside_triangle(p, CORE) else -nearest
    return core_depth + CORNER_RADIUS


def in_mark(p):
    x, y = p
    if BAR_TOP <= y <= BAR_BOTTOM:
        t = (y - BAR_TOP) / (BAR_BOTTOM - BAR_TOP)
        half = (BAR_TOP_WIDTH + (BAR_BOTTOM_WIDTH - BAR_TOP_WIDTH) * t) / 2.0
        if abs(x - MARK_X) <= half:
            return True
    if math.hypot(x - MARK_X, y - BAR_TOP) <= BAR_TOP_WIDTH / 2.0:
        return True
    if math.hypot(x - MARK_X, y - BAR_BOTTOM) <= BAR_BOTTOM_WIDTH / 2.0:
        return True
    return math.hypot(x - MARK_X, y - DOT_Y) <= DOT_RADIUS


def sample(p):
    d = depth(p)
    if d < 0.0:
        return (0, 0, 0, 0)
    if d < EDGE_WIDTH:
        return EDGE
    if d < EDGE_WIDTH + RIM_WIDTH:
        return RIM
    return MARK if in_mark(p) else FACE


def render():
    rows = []
    for py in range(HEIGHT):
        row = bytearray()
        for px in range(WIDTH):
            # Average with premultiplied colours, then store straight alpha.
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    r, g, b, a = sample((px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES))
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha < 0.5:
                row += bytes(4)
                continue
            colour = [round(acc[i] / acc[3]) for i in range(3)]
            row += bytes(colour + [round(alpha)])
        rows.append(bytes(row))
    return rows


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(rows):
    # Colour type 6 (RGBA), 8 bits, no interlace; filter 0 on every row.
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
            + png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "..", "resources", "warning.png")
    out = sys.argv[1] if len(sys.argv) > 1 else default
    with open(out, "wb") as f:
        f.write(encode_png(render()))


if __name__ == "__main__":
    main()
