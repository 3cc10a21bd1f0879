#!/usr/bin/env bash
# klvupd flash with a 16 MiB update against the simulated controller
# answering at once: time per report against the window program's
# round-trip floor (bench/roundtrip, measured in the same run), and its CPU
# and peak memory. See measure.py.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BENCH_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --target klv_bench_roundtrip klv_bench_quiet_sim klvupd klvupd_demo hidbridge_sim -j"$(nproc)" > /dev/null
python3 "$root/bench/flash/measure.py" "$build" "$@"
