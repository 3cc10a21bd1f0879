#!/usr/bin/env bash
# The Windows program: cross-builds it with MinGW-w64 in build-windows, runs
# its unit tests under Wine (the bridge's over the emulated HID bus among
# them), then the real KLVUpdateProgram.exe under Wine in Xvfb with openbox
# (tests/wine/test_*.sh): the demo program from build-windows/demo with the
# simulated hidbridge_sim.dll and a sample update file, and the program for
# real controllers from build-windows/bin with its hidbridge.dll on hidapi;
# then the .zip bundles and the installer, installed and uninstalled.
# Wine runs in a throwaway prefix and every Wine call has a time limit.
# Exits non-zero on any failure. --build-only: the build alone (scripts/test.sh
# builds ahead of the tests); the tests find their cases under Wine when they
# run (tests/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# Debian's Wine starts without a preloader, which would reserve the fixed
# addresses a Windows process needs (its shared user data at 0x7ffe0000)
# before Linux lays the process out: with a randomised layout, about one Wine
# process in several thousand finds that place taken and dies as it starts
# ("failed to map the shared user data: c0000018"). The whole stage runs with
# a fixed layout, as the preloader would give it.
if [ -z "${KLV_FIXED_LAYOUT:-}" ]; then
    KLV_FIXED_LAYOUT=1 exec setarch "$(uname -m)" --addr-no-randomize bash "$root/scripts/$(basename "$0")" "$@"
fi

./scripts/install-windows-deps.sh
source scripts/lib.sh
build_only=0
[ "${1:-}" != --build-only ] || build_only=1

jobs=$(nproc)
build=${KLV_WINDOWS_BUILD_DIR:-build-windows}
linux_build=${KLV_BUILD_DIR:-build}
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

echo "== Cross-build in $build"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DKLV_MINGW_PREFIX="$(klv_mingw_prefix)" -DCMAKE_BUILD_TYPE=Release > /dev/null
test_targets=$(cmake --build "$build" --target help | grep -o 'klv_[a-z]*_tests' | sort -u)
# shellcheck disable=SC2086 # one word per target
cmake --build "$build" -j"$jobs" --target klv_demo KLVUpdateProgram klvupd klvupd_demo $test_targets
[ "$build_only" = 0 ] || exit 0

# Wine: a prefix of this run's own, quiet, without the .NET and HTML engines
# it would otherwise offer to install. The unit tests run off screen.
WINEPREFIX=$(mktemp -d /tmp/klv-wine.XXXXXX)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
cleanup()
{
    timeout 30 wineserver -k 2> /dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

echo "== Wine prefix $WINEPREFIX"
# One server for all of it: test discovery and the unit tests start many
# short Wine processes.
timeout 30 wineserver -p
timeout 180 wineboot -i > /dev/null 2>&1 || {
    echo "wineboot failed" >&2
    exit 1
}
# The language table's Windows fonts, as Debian's fonts of the same kind.
for pair in "Arial=Liberation Sans" "SimHei=Noto Sans CJK SC" "BatangChe=Noto Serif CJK KR" \
    "MS UI Gothic=Noto Sans CJK JP"; do
    timeout 60 wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${pair%%=*}" /t REG_SZ \
        /d "${pair#*=}" /f > /dev/null
done

echo "== Unit tests under Wine"
# Wine's error messages are on, and a test that fails says its exit status
# and how long it ran (tests/wine/run_under_wine.sh): a Windows process that
# dies before its first line of output is then not a mystery.
unit_failed=0
(cd "$build" && WINEDEBUG=-all,err+all timeout 900 ctest --output-on-failure -j"$jobs" --timeout 120) ||
    unit_failed=1

# The sample update file, written by the Linux build's klvupd (its sections
# as in the Linux demo, smaller): sections 1, 3 and 6 marked, 2 not, 4 not
# but forced for the simulated controller's firmware 1.00.
klvupd="$linux_build/bin/klvupd"
if [ ! -x "$klvupd" ]; then
    cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=Release > /dev/null
    cmake --build "$linux_build" -j"$jobs" --target klvupd
fi
demo="$root/$build/demo"
data=$(mktemp -d)
section_args=()
for entry in 1:Y:8000 2:N:2000 3:Y:4000 4:N:200 6:Y:3000; do
    IFS=: read -r number mark length <<< "$entry"
    yes "KLV-R4 sample firmware, section $number." | head -c "$length" > "$data/section$number.bin" || true
    section_args+=(--section "$number:$mark:$data/section$number.bin")
done
"$klvupd" build -o "$demo/KLV-R4_UP.upd" --firmware-version 102 "${section_args[@]}" > /dev/null
rm -rf "$data"

# The window tests find the program's places in the Linux build's layout: the
# same code lays out the Windows program.
cmake --build "$linux_build" -j"$jobs" --target klv_screen_layout > /dev/null
export KLV_LAYOUT="$root/$linux_build/screen-layout.json"

echo "== Windows bundles"
# The .zip folders and installers, for real controllers and as a demo:
# tests/wine/test_installer.sh checks them.
cmake --build "$build" --target bundles > /dev/null

echo "== The program under Wine"
failed=0
passed=0
# Each window test has a time limit of its own (run_in_xvfb.sh): one that
# overruns it says in which step, and every failed test keeps a screenshot of
# its display in gui-failures/ of the Windows build.
run_wine_test()
{
    # A fresh wineserver for each display: Wine's desktop process stays bound
    # to the display it started on.
    timeout 30 wineserver -k 2> /dev/null || true
    timeout 30 wineserver -w 2> /dev/null || true
    KLV_WINE_DEMO_DIR="$demo" KLV_WINE_BIN_DIR="$root/$build/bin" KLV_WINE_PACKAGES_DIR="$root/$build/packages" \
        KLV_FAILURE_DIR="$root/$build/gui-failures" KLV_TEST_LIMIT=280 \
        timeout 300 bash tests/gui/run_in_xvfb.sh "$1"
}

for script in tests/wine/test_*.sh; do
    status=0
    run_wine_test "$script" || status=$?
    if [ "$status" = 0 ]; then
        echo "passed: $script"
        passed=$((passed + 1))
    else
        echo "FAILED: $script (exit status $status)"
        failed=$((failed + 1))
    fi
done
echo "Windows program under Wine: $passed of $((passed + failed)) window tests passed"
[ "$unit_failed" = 0 ] || echo "Windows unit tests under Wine FAILED"
[ "$failed" = 0 ] && [ "$unit_failed" = 0 ]
