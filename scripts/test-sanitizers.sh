#!/usr/bin/env bash
# The tests again under AddressSanitizer + UndefinedBehaviorSanitizer (every
# unit test), and under ThreadSanitizer (the threaded parts: the device link
# with the simulated controller, the update controller, the transfer).
# A finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
# JUCE itself is not instrumented: its containers carry no ASan annotations.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_container_overflow=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"

run_variant()
{
    local name="$1" sanitize="$2" labels="$3"
    local dir="build-$name"
    echo "== $name build"
    # Release, as the plain build: its JUCE objects come from ccache.
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DKLV_SANITIZE="$sanitize" > /dev/null
    # Only the test executables of the chosen subsystems, and what they link.
    local targets=()
    for label in $labels; do
        targets+=(--target "klv_${label}_tests")
    done
    cmake --build "$dir" -j"$jobs" "${targets[@]}"
    echo "== $name tests"
    (cd "$dir" && env -u DISPLAY ctest --output-on-failure -j"$jobs" -L "^($(echo $labels | tr ' ' '|'))\$")
}

asan_labels=$(cd tests/unit && ls -d */ | tr -d / | tr '\n' ' ')
run_variant asan address "$asan_labels"
run_variant tsan thread "device bridge controller transfer"
