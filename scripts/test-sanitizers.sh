#!/usr/bin/env bash
# The tests again under AddressSanitizer + UndefinedBehaviorSanitizer (every
# unit test), and under ThreadSanitizer (the threaded parts: the device link
# with the simulated controller, the update controller, the transfer,
# klvupd's flash session with its workers and output writers). In
# both, the window program itself (build/bin with the hidapi bridge over the
# emulated HID bus, build/demo with the simulated controller) runs the window
# tests of its threads' work: a whole update, an unplug mid-transfer, a reset
# under the same node, a file cut short during the transfer. A finding fails
# the run.
#
# --build-only: the builds alone (scripts/test.sh builds ahead of the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=0
[ "${1:-}" != --build-only ] || build_only=1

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
    # The test executables of the chosen subsystems, and what they link; both
    # programs, the demo's update file, the emulated HID bus and the window's
    # layout.
    local targets=(--target KLVUpdateProgram KLVUpdateProgramDemo klv_demo klvhidemu klv_screen_layout)
    for label in $labels; do
        targets+=(--target "klv_${label}_tests")
    done
    cmake --build "$dir" -j"$jobs" "${targets[@]}"
    [ $build_only = 0 ] || return 0
    echo "== $name tests"
    (cd "$dir" && env -u DISPLAY ctest --output-on-failure -j"$jobs" -L "^($(echo $labels | tr ' ' '|'))\$")
    echo "== $name window tests"
    local start=$SECONDS
    # The sanitizers slow the start and the end (the leak check) of the
    # program: longer bounds for its window and its exit.
    (cd "$dir" && env -u DISPLAY KLV_WINDOW_LIMIT=60 KLV_QUIT_LIMIT=15 ctest --output-on-failure --no-tests=error \
        -R "^gui\.($(echo $window_tests | tr ' ' '|'))\$")
    echo "== $name window tests: $((SECONDS - start)) s"
}

window_tests="test_update_flow test_unplug test_real_controller test_cut_after_ready"

asan_labels=$(cd tests/unit && ls -d */ | tr -d / | tr '\n' ' ')
run_variant asan address "$asan_labels"
run_variant tsan thread "device simulator hidbridge hidapi controller transfer klvupd"
