#!/usr/bin/env bash
# Builds the program and every test, then runs them all: unit and component
# tests off screen, the real program under Xvfb, the sanitizer builds and the
# fuzz targets. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh all

jobs=$(nproc)

# Every build of this run (plain, sanitizers, fuzz) compiles JUCE with the
# same flags: ccache compiles it once.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
build=${KLV_BUILD_DIR:-build}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKLV_BUILD_TESTS=ON
cmake --build "$build" -j"$jobs"

# Unit tests need no display; tests of the real window start their own Xvfb.
(cd "$build" && env -u DISPLAY ctest --output-on-failure -j"$jobs")

for extra in scripts/test-*.sh; do
    [ -e "$extra" ] || continue
    echo "== $extra"
    bash "$extra"
done
