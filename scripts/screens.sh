#!/usr/bin/env bash
# Renders every screen in all twelve languages to PNG files (default folder:
# build/screens), for translators and reviewers.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screens}")
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build --target klvscreens klv_demo -j"$(nproc)"
(cd build/demo && env -u DISPLAY ./klvscreens "$out" KLV-R4_UP.upd)
