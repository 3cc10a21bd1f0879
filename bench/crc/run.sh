#!/usr/bin/env bash
# Benchmarks of the update file reading, all measured in this one run:
#  1. sectionChecksum on 16 MiB of random data against Python's
#     binascii.crc_hqx (the same CRC-16/XMODEM, in C) on the same size;
#     goal: at least 4x its throughput.
#  2. `klvupd inspect` on an update file of the largest valid size
#     (340 + 0xFFFFFF bytes) against `cat FILE > /dev/null`; goal: within 1.1x.
#     Beside them the floor of any reader that copies the file out of the
#     system's cache and checks it, klv_bench_read (positioned reads of
#     128 KiB and the checksum, nothing else): how far above it klvupd is
#     is what the program's own code costs.
# Usage: bench/crc/run.sh   (BENCH_BUILD_DIR picks the build folder, default build/)
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BENCH_BUILD_DIR:-$root/build}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}" CCACHE_NOHASHDIR=1

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target klv_bench_crc klv_bench_read klvupd -j2 >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "== CRC throughput, 16 MiB"
results="$("$build/bench/klv_bench_crc")"
echo "$results"
ours="$(head -n 1 <<<"$results")"
python3 - "$ours" <<'PY'
import binascii, os, re, sys, time

size = 16 << 20
data = os.urandom(size)
binascii.crc_hqx(data, 0)
times = []
for _ in range(int(os.environ.get("ROUNDS", "7"))):
    start = time.perf_counter()
    binascii.crc_hqx(data, 0)
    times.append(time.perf_counter() - start)
times.sort()
python = size / (1 << 20) / times[len(times) // 2]
ours = float(re.search(r"([0-9.]+) MiB/s", sys.argv[1]).group(1))
print(f"binascii.crc_hqx: {python:.1f} MiB/s (median of {len(times)} runs)")
print(f"ratio: {ours / python:.1f}x (goal: at least 4x) -> {'met' if ours >= 4 * python else 'MISSED'}")
PY

echo
echo "== klvupd inspect against cat, largest valid update file"
head -c $((0xFFFFFF)) /dev/urandom >"$work/data.bin"
"$build/bin/klvupd" build -o "$work/KLV-R4_UP.upd" --firmware-version 999 --section 1:Y:"$work/data.bin" >/dev/null
python3 - "$build/bin/klvupd" "$work/KLV-R4_UP.upd" "$build/bench/klv_bench_read" <<'PY'
import os, subprocess, sys, time

klvupd, path, floor = sys.argv[1], sys.argv[2], sys.argv[3]
commands = {"klvupd inspect": [klvupd, "inspect", path], "cat": ["cat", path],
            "read and checksum alone": [floor, path]}
times = {name: [] for name in commands}

def run(argv):
    start = time.perf_counter()
    code = subprocess.run(argv, stdout=subprocess.DEVNULL).returncode
    elapsed = time.perf_counter() - start
    if code != 0:
        sys.exit(f"{argv} exited with {code}")
    return elapsed

for argv in commands.values():  # the file is now in the page cache for both
    run(argv)
rounds = int(os.environ.get("ROUNDS", "31"))
for _ in range(rounds):  # interleaved, so load from others hits both alike
    for name, argv in commands.items():
        times[name].append(run(argv))

median = {name: sorted(t)[len(t) // 2] for name, t in times.items()}
print(f"file: {os.path.getsize(path)} bytes")
for name, t in median.items():
    print(f"{name}: {t * 1000:.2f} ms (median of {rounds} runs)")
ratio = median["klvupd inspect"] / median["cat"]
floor = median["read and checksum alone"]
print(f"ratio: {ratio:.2f}x of cat (goal: within 1.1x) -> {'met' if ratio <= 1.1 else 'MISSED'}")
print(f"floor: {floor / median['cat']:.2f}x of cat; klvupd inspect is {median['klvupd inspect'] / floor:.2f}x of it")
PY
