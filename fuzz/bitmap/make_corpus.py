#!/usr/bin/env python3
"""Writes the seed bitmaps for the bitmap fuzzer into corpus/ beside this file."""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from corpus import write_corpus  # noqa: E402  (fuzz/corpus.py)


def bitmap(width, height, bits, rows=None, fill=0x5A):
    row_length = ((bits // 8) * max(width, 0) + 3) & ~3
    rows = height if rows is None else rows
    pixels = bytes((fill + i) & 0xFF for i in range(row_length * max(rows, 0)))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    return header + info + pixels


SEEDS = {
    "rgb-3x2.bmp": bitmap(3, 2, 24),
    "rgb-1x1.bmp": bitmap(1, 1, 24),
    "argb-4x3.bmp": bitmap(4, 3, 32),
    "argb-clear-2x2.bmp": bitmap(2, 2, 32, fill=0),
    "truncated-rows.bmp": bitmap(5, 4, 24, rows=3),
    "top-down.bmp": bitmap(3, -2, 24, rows=2),
    "eight-bit.bmp": bitmap(4, 2, 8),
    "wide-one-row.bmp": bitmap(300, 1, 24),
}


def main():
    write_corpus(__file__, SEEDS)


if __name__ == "__main__":
    main()
