#!/usr/bin/env bash
# Builds and runs the idle benchmark (see measure.sh) under its own Xvfb
# server with the openbox window manager, as the window tests run.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BENCH_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --target KLVUpdateProgram klv_demo klv_bench_minimal_window klv_bench_firstframe \
    -j"$(nproc)" > /dev/null
KLV_BUILD_DIR="$build" bash "$root/tests/gui/run_in_xvfb.sh" "$root/bench/idle/measure.sh" "$@"
