#!/usr/bin/env bash
# The test command. Builds the program and every test, then runs them all in
# stages: the plain build, its unit, component and window tests (ctest), and
# every scripts/test-*.sh (packages, fresh Debian roots, fuzz targets,
# sanitizer builds, the test machine, Windows under Wine).
#
# Every stage runs, whatever the one before did; a stage that cannot run
# here (as a normal user: missing packages, no user namespaces) is skipped
# with one line saying why. The end lists each stage with what it cost.
# Exits non-zero when a stage failed; as root or in CI (CI=true), where
# everything can run, also when one was skipped.
#
# As root it installs the missing packages (scripts/install-deps.sh all); as
# a normal user it installs nothing on this machine.
#
# --quick: for everyday work, the plain build and its tests without the
# window tests (a few minutes once ccache is warm).
#
# Two cores are kept busy: the later stages' builds (scripts/test-*.sh
# --build-only) run ahead at the lowest priority, one after the other, while
# the tests of the earlier stages run, which mostly wait for windows, a
# virtual machine or the network: the fresh Debian root (mostly a download)
# from the start, the others once the plain build is done. A stage starts
# once its own build ahead has ended; no build ahead touches a folder that a
# running test uses. Their output: $build/test-command/ahead-*.log;
# KLV_BUILD_AHEAD=0 builds each stage in its turn.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

jobs=$(nproc)
# Every build of this run (plain, sanitizers, fuzz, the fresh roots' run
# command) compiles with paths relative to the checkout: ccache compiles
# each object once.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
build=${KLV_BUILD_DIR:-build}
logs="$PWD/$build/test-command"

# The stages after the plain build's tests, in this order; a
# scripts/test-*.sh not named here runs after them.
order=(packages fresh-root fuzz sanitizers vm windows)
# The stages built ahead: the fresh Debian root from the start (it mostly
# downloads), the others once the plain build is done, in this order (Windows
# before the test machine, whose stage builds in the Windows build folder too).
early=(fresh-root)
ahead=(fuzz sanitizers windows vm)

# The builds ahead (scripts/test.sh --ahead NAME...): each stage's log and,
# once it has ended, its exit status and seconds.
if [ "${1:-}" = --ahead ]; then
    shift
    export KLV_STAGE_NOTE="" # the main run's stages write theirs
    for name in "$@"; do
        start=$SECONDS
        status=0
        nice -n 19 bash "scripts/test-$name.sh" --build-only > "$logs/ahead-$name.log" 2>&1 < /dev/null || status=$?
        echo "$status $((SECONDS - start))" > "$logs/ahead-$name.status"
    done
    exit 0
fi

strict=0
{ [ "$(id -u)" -eq 0 ] || [ "${CI:-}" = true ]; } && strict=1

results=()
passed=0
failed=0
skipped=0
KLV_STAGE_NOTE=$(mktemp)
export KLV_STAGE_NOTE
lanes=()
cleanup()
{
    # The builds ahead end with the run.
    local pid
    for pid in "${lanes[@]}"; do
        kill -TERM -- -"$pid" 2> /dev/null
    done
    rm -f "$KLV_STAGE_NOTE"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# stage NAME COMMAND...: runs one stage and notes how it ended.
stage()
{
    local name="$1" start=$SECONDS status=0 note
    shift
    echo "== $name"
    : > "$KLV_STAGE_NOTE"
    ("$@") || status=$?
    note=$(head -n 1 "$KLV_STAGE_NOTE")
    local took=$((SECONDS - start))
    if [ $status = 0 ]; then
        results+=("$(printf '%5d s  passed   %s%s' $took "$name" "$EXTRA")")
        passed=$((passed + 1))
    elif [ $status = "$KLV_SKIPPED" ] && [ $strict = 0 ]; then
        results+=("$(printf '%5d s  skipped  %s: %s' $took "$name" "${note:-no reason given}")")
        skipped=$((skipped + 1))
    else
        [ $status = "$KLV_SKIPPED" ] && note="skipped, which only a normal user's run may: ${note:-no reason given}"
        results+=("$(printf '%5d s  FAILED   %s%s' $took "$name" "${note:+: $note}")")
        failed=$((failed + 1))
    fi
    EXTRA=""
    return 0
}
EXTRA=""

plain_build()
{
    ./scripts/install-deps.sh test || exit
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKLV_BUILD_TESTS=ON &&
        cmake --build "$build" -j"$jobs"
}

unit_tests()
{
    [ -f "$build/CTestTestfile.cmake" ] || skip_stage "no build to test"
    # Unit tests need no display; tests of the real window start their own Xvfb.
    cd "$build" && env -u DISPLAY ctest --output-on-failure -j"$jobs" "$@"
}

# Starts a lane of builds ahead: a process group of its own (set -m), which
# the cleanup ends whole.
start_lane()
{
    [ "${KLV_BUILD_AHEAD:-1}" = 1 ] || return 0
    set -m
    bash scripts/test.sh --ahead "$@" < /dev/null &
    lanes+=($!)
    set +m
}

lanes_running()
{
    local pid
    for pid in "${lanes[@]}"; do
        kill -0 "$pid" 2> /dev/null && return 0
    done
    return 1
}

# Waits for the build ahead of stage NAME, if it has one; notes its time.
wait_ahead()
{
    local name="$1" status seconds
    [[ " ${early[*]} ${ahead[*]} " == *" $name "* ]] && [ ${#lanes[@]} -gt 0 ] || return 0
    if [ ! -f "$logs/ahead-$name.status" ]; then
        echo "== waiting for the build ahead of $name ($logs/ahead-$name.log)"
        while [ ! -f "$logs/ahead-$name.status" ] && lanes_running; do
            sleep 2
        done
    fi
    read -r status seconds < "$logs/ahead-$name.status" 2> /dev/null || return 0
    EXTRA=" (built ahead in $seconds s$([ "$status" = 0 ] || echo ", exit status $status: the stage builds again"))"
}

if [ "${1:-}" = --quick ]; then
    stage "plain build ($build)" plain_build
    stage "unit and component tests (ctest, without the window tests)" unit_tests -E '^gui\.'
    printf '%s\n' "${results[@]}"
    echo "stages: $passed passed, $failed failed, $skipped skipped"
    [ $failed = 0 ] && [ $skipped = 0 ]
    exit
fi

# As root the missing packages are installed; as a normal user they are
# listed, and each stage that needs them is skipped.
stage "packages (scripts/install-deps.sh all)" ./scripts/install-deps.sh all
mkdir -p "$logs"
rm -f "$logs"/ahead-*
start_lane "${early[@]}"
stage "plain build ($build)" plain_build
start_lane "${ahead[@]}"

stage "unit, component and window tests (ctest)" unit_tests

names=("${order[@]}")
for extra in scripts/test-*.sh; do
    name=$(basename "$extra" .sh)
    name=${name#test-}
    [[ " ${names[*]} " == *" $name "* ]] || names+=("$name")
done
for name in "${names[@]}"; do
    [ -f "scripts/test-$name.sh" ] || continue
    wait_ahead "$name"
    stage "$name (scripts/test-$name.sh)" bash "scripts/test-$name.sh"
done

echo "== What ran"
printf '%s\n' "${results[@]}"
echo "stages: $passed passed, $failed failed, $skipped skipped"
[ $failed = 0 ]
