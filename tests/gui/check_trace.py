#!/usr/bin/env python3
"""Checks the simulated controller's trace against the update file: every
output report the program wrote, byte for byte, in order.

usage: check_trace.py UPDATE_FILE TRACE_FILE CONTROLLER_FIRMWARE [--failed-after N]

Without --failed-after the update must be whole: UpdateStart, every marked
section (the fourth forced for controllers at 1.00 or older), then UpdateFinish
polls ending with the controller's 0xFC. With --failed-after N the first N
reports must match and the rest must be UpdateFinish polls.
"""
import struct
import sys


def read_file(path):
    data = open(path, "rb").read()
    version = (data[20] - 0x30) * 100 + (data[21] - 0x30) * 10 + (data[22] - 0x30)
    sections, pos = [], 36
    for _ in range(8):
        mark = data[pos + 15] == ord("Y")
        length = struct.unpack_from("<I", data, pos + 32)[0]
        payload = data[pos + 36 : pos + 36 + length]
        checksum = struct.unpack_from("<H", data, pos + 36 + length)[0]
        sections.append([mark, length, checksum, payload])
        pos += 38 + length
    return version, len(data) - 340, sections


def expected_reports(path, firmware):
    version, total, sections = read_file(path)
    if 1 <= firmware <= 100:
        sections[3][0] = True
    start = bytearray(64)
    start[0] = 0xF0
    start[2] = (version >> 4) & 0xFF
    start[3] = (version << 4) & 0xFF
    start[4:7] = total.to_bytes(3, "little")
    for i, (mark, length, checksum, _) in enumerate(sections):
        e = 7 + 6 * i
        start[e] = (i + 1) | (0x80 if mark else 0)
        start[e + 1 : e + 4] = length.to_bytes(3, "little")
        start[e + 4 : e + 6] = checksum.to_bytes(2, "little")
    reports = [bytes(start)]
    for i, (mark, length, _, payload) in enumerate(sections):
        if not mark:
            continue
        reports.append(bytes([0xF1, i + 1]) + bytes(62))
        for j in range(0, length, 62):
            piece = payload[j : j + 62]
            reports.append(bytes([0xF3, i + 1]) + piece + b"\xff" * (62 - len(piece)))
    return reports


def main():
    args = sys.argv[1:]
    failed_after = None
    if "--failed-after" in args:
        k = args.index("--failed-after")
        failed_after = int(args[k + 1])
        del args[k : k + 2]
    upd, trace, firmware = args[0], args[1], int(args[2])

    lines = open(trace).read().split("\n")
    out = [bytes.fromhex(l[4:]) for l in lines if l.startswith("OUT ")]
    inputs = [bytes.fromhex(l[3:]) for l in lines if l.startswith("IN ")]
    finish = bytes([0xF2]) + bytes(63)
    expected = expected_reports(upd, firmware)

    if failed_after is not None:
        expected = expected[:failed_after]
    if out[: len(expected)] != expected:
        for n, (a, b) in enumerate(zip(out, expected)):
            if a != b:
                sys.exit(f"report {n + 1} differs:\n  got      {a.hex()}\n  expected {b.hex()}")
        sys.exit(f"{len(out)} reports written, expected at least {len(expected)}")
    polls = out[len(expected) :]
    if (not polls and failed_after is None) or any(p != finish for p in polls):
        sys.exit(f"after the sections: {len(polls)} reports, not all UpdateFinish")
    if failed_after is None and (not inputs or inputs[-1][0] != 0xFC):
        sys.exit("the controller never answered 0xFC")
    print(f"trace ok: {len(expected)} reports, then {len(polls)} UpdateFinish polls")


if __name__ == "__main__":
    main()
