#!/usr/bin/env bash
# Builds and runs the round-trip benchmark (see RoundTripBench.cpp).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BENCH_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --target klv_bench_roundtrip hidbridge_sim -j"$(nproc)" > /dev/null
env -u DISPLAY "$build/bench/klv_bench_roundtrip" "$@"
