#!/usr/bin/env bash
# Every benchmark once, with few rounds, so that none rots unnoticed: each
# must build, run to its end and print its figures. No timing is asserted
# here (the machine is shared and a smoke run is short); the figures to
# quote come from bench/*/run.sh run alone, with their default rounds.
set -euo pipefail
cd "$(dirname "$0")/.."

export BENCH_BUILD_DIR="${KLV_BUILD_DIR:-$PWD/build}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

smoke()
{
    local name=$1 start=$SECONDS
    shift
    echo "== bench: $name"
    "$@" || { echo "bench $name failed" >&2; return 1; }
    echo "== bench: $name: $((SECONDS - start)) s"
}

smoke crc env ROUNDS=3 bench/crc/run.sh
smoke roundtrip bench/roundtrip/run.sh 2000
smoke flash bench/flash/run.sh 2000
smoke idle env IDLE_SECONDS=1 FRAME_RUNS=2 ROUNDS=1 bench/idle/run.sh
