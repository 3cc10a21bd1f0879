#!/usr/bin/env bash
# The test command. Builds the program and every test, then runs them all in
# stages: the plain build, its unit, component and window tests (ctest), and
# every scripts/test-*.sh (fuzz targets, packages, fresh Debian roots,
# sanitizer builds, the test machine, Windows under Wine).
#
# Every stage runs, whatever the one before did; a stage that cannot run
# here (as a normal user: missing packages, no user namespaces) is skipped
# with one line saying why. The end lists each stage with what it cost.
# Exits non-zero when a stage failed; as root or in CI (CI=true), where
# everything is installed, also when one was skipped.
#
# As root it installs the missing packages (scripts/install-deps.sh all); as
# a normal user it installs nothing on this machine.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

jobs=$(nproc)
# Every build of this run (plain, sanitizers, fuzz, the fresh roots' run
# command) compiles with paths relative to the checkout: ccache compiles
# each object once.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
build=${KLV_BUILD_DIR:-build}
strict=0
{ [ "$(id -u)" -eq 0 ] || [ "${CI:-}" = true ]; } && strict=1

results=()
passed=0
failed=0
skipped=0
KLV_STAGE_NOTE=$(mktemp)
export KLV_STAGE_NOTE
trap 'rm -f "$KLV_STAGE_NOTE"' EXIT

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
        results+=("$(printf '%5d s  passed   %s' $took "$name")")
        passed=$((passed + 1))
    elif [ $status = "$KLV_SKIPPED" ] && [ $strict = 0 ]; then
        results+=("$(printf '%5d s  skipped  %s: %s' $took "$name" "${note:-no reason given}")")
        skipped=$((skipped + 1))
    else
        [ $status = "$KLV_SKIPPED" ] && note="skipped, which only a normal user's run may: ${note:-no reason given}"
        results+=("$(printf '%5d s  FAILED   %s%s' $took "$name" "${note:+: $note}")")
        failed=$((failed + 1))
    fi
    return 0
}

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
    cd "$build" && env -u DISPLAY ctest --output-on-failure -j"$jobs"
}

# As root the missing packages are installed; as a normal user they are
# listed, and each stage that needs them is skipped.
stage "packages (scripts/install-deps.sh all)" ./scripts/install-deps.sh all
stage "plain build ($build)" plain_build
stage "unit, component and window tests (ctest)" unit_tests
for extra in scripts/test-*.sh; do
    [ -e "$extra" ] || continue
    stage "$(basename "$extra" .sh | sed 's/^test-//') ($extra)" bash "$extra"
done

echo "== What ran"
printf '%s\n' "${results[@]}"
echo "stages: $passed passed, $failed failed, $skipped skipped"
[ $failed = 0 ]
