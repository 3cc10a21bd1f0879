#!/usr/bin/env python3
"""Writes the seed corpus for the update file fuzzer: small valid files and
files broken in each way the checker knows. Run from anywhere; it writes
into corpus/ beside this script."""

import binascii
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from corpus import write_corpus  # noqa: E402  (fuzz/corpus.py)


def section(data=b"", mark=b"N", tag=b"KLV-R4 ", stored=None, length=None):
    crc = binascii.crc_hqx(data, 0)  # CRC-16/XMODEM
    header = bytearray(b" " * 36)
    header[0:7] = tag
    header[15:16] = mark
    header[20:24] = b"%04X" % crc
    header[32:36] = struct.pack("<I", len(data) if length is None else length)
    return bytes(header) + data + struct.pack("<H", crc if stored is None else stored)


def update_file(version=b"102", sections=None, tail=b""):
    header = bytearray(b" " * 36)
    header[20:23] = version
    sections = sections or {}
    body = b"".join(sections.get(i, section()) for i in range(8))
    return bytes(header) + body + tail


def main():
    first = bytes((i * 37 + 11) & 0xFF for i in range(100))
    last = bytes((i * 91 + 5) & 0xFF for i in range(28))
    reference = {0: section(first, b"Y"), 7: section(last, b"Y")}

    seeds = {
        "valid_reference": update_file(sections=reference),
        "valid_trailing_bytes": update_file(sections=reference, tail=b"\x00\x01\x02\x03\x04"),
        "valid_all_empty": update_file(),
        "valid_version_000": update_file(b"000", reference),
        "valid_lowercase_mark": update_file(sections={0: section(first, b"y"), 3: section(b"abc", b"Y")}),
        "bad_tag_section5": update_file(sections={**reference, 4: section(tag=b"klv-r4 ")}),
        "bad_checksum_section8": update_file(sections={**reference, 7: section(last, b"Y", stored=0xBEEF)}),
        "bad_length_24bit": update_file(sections={**reference, 2: section(length=0x1000000)}),
        "bad_length_huge": update_file(sections={**reference, 2: section(length=0xFFFFFF)}),
        "cut_inside_section1": update_file(sections=reference)[:120],
        "cut_in_last_checksum": update_file(sections=reference)[:467],
        "short_header": b" " * 20 + b"10",
    }

    write_corpus(__file__, seeds)


if __name__ == "__main__":
    main()
