#!/usr/bin/env bash
# Builds the program and runs it: from build/demo/ against the simulated
# controller and a sample update file when that folder exists, otherwise from
# build/bin/ (which waits for a real controller). Installs and builds only
# what the program needs: no tests.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh run

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKLV_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)"

if [ -x build/demo/KLVUpdateProgram ]; then
    export KLV_SIM_DELAY_MS=${KLV_SIM_DELAY_MS:-2}
    exec build/demo/KLVUpdateProgram "$@"
fi
exec build/bin/KLVUpdateProgram "$@"
