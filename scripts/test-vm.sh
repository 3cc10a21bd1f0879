#!/usr/bin/env bash
# The programs for real controllers against a KLV-R4 made by the Linux
# kernel: a QEMU machine running Debian's own kernel, with the host's root
# read-only over 9p (the build tree's programs and Debian's libhidapi-hidraw
# as they are, nothing preloaded), where a USB gadget on dummy_hcd is the
# controller and usbhid with hidraw make its /dev/hidraw node
# (docs/device.md). The Windows program runs there under Wine, cross-built
# as scripts/test-windows.sh builds it, in a Wine prefix made here. Each
# scenario runs in a fresh machine with a time limit; the machine's files
# stay in build/vm/NAME. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

./scripts/install-deps.sh test
source scripts/lib.sh

build=${KLV_BUILD_DIR:-build}
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# --build-only: what can be made ahead of the tests (scripts/test.sh), while
# the plain build's tests run: the Windows build and the machine's kernel,
# not the plain build's programs.
build_only=0
[ "${1:-}" != --build-only ] || build_only=1
if [ $build_only = 0 ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKLV_BUILD_TESTS=ON > /dev/null
    cmake --build "$build" -j"$(nproc)" --target klvupd hidbridge_hidapi KLVUpdateProgram klv_demo klv_gadget_controller \
        klv_screen_layout > /dev/null
fi

# KLV_VM_SCENARIOS="scenario_udev ..." runs only those.
wanted()
{
    [[ " ${KLV_VM_SCENARIOS:-$1} " == *" $1 "* ]]
}

# The Windows program for the Wine scenario, cross-built as
# scripts/test-windows.sh builds it.
windows_build=${KLV_WINDOWS_BUILD_DIR:-build-windows}
if wanted scenario_wine; then
    ./scripts/install-windows-deps.sh
    cmake -S . -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
        -DKLV_MINGW_PREFIX="$(klv_mingw_prefix)" -DCMAKE_BUILD_TYPE=Release > /dev/null
    cmake --build "$windows_build" -j"$(nproc)" --target klv_demo KLVUpdateProgram klvupd > /dev/null
fi

# shellcheck source=tests/vm/lib.sh
source tests/vm/lib.sh
vm_prepare
[ $build_only = 0 ] || exit 0
# Under the build tree, not /tmp: the machine has a /tmp of its own.
vm_work="$root/$build/vm"
rm -rf "$vm_work"
mkdir -p "$vm_work/files"
vm_probe_accel
if wanted scenario_wine; then
    vm_wine_prefix "$vm_work/wine-prefix"
fi

# The update file: firmware 1.03; sections 1, 3, 5 and 6 marked, of them one
# of 63 bytes (a last report with one data byte) and one of 62 (one report);
# 2 and 4 not (4 forced for a controller at 1.00).
upd="$vm_work/files/KLV-R4_UP.upd"
section_args=()
for entry in 1:Y:2000 2:N:500 3:Y:63 4:N:300 5:Y:62 6:Y:700; do
    IFS=: read -r number mark length <<< "$entry"
    head -c "$length" /dev/urandom > "$vm_work/files/section$number.bin"
    section_args+=(--section "$number:$mark:$vm_work/files/section$number.bin")
done
"$build/bin/klvupd" build -o "$upd" --firmware-version 103 "${section_args[@]}" > /dev/null

failed=0
passed=0
run_scenario()
{
    local name=$1 limit=$2
    shift 2
    wanted "$name" || return 0
    local runner=(bash)
    # The window scenarios run in a display of their own.
    [ "${KLV_VM_XVFB:-0}" = 1 ] && runner=(bash "$root/tests/gui/run_in_xvfb.sh")
    if printf '%q ' "${runner[@]}" "$root/tests/vm/$name.sh" "$@" | vm_run "$name" "$limit"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
}

run_scenario scenario_klvupd 300 "$upd"
run_scenario scenario_watch 120 "$upd"
run_scenario scenario_udev 120 "$upd"
KLV_VM_XVFB=1 run_scenario scenario_window 300 "$upd"
KLV_VM_XVFB=1 run_scenario scenario_wine 600 "$upd" "$vm_work/wine-prefix" "$root/$windows_build"

echo "Real-controller programs in the test machine: $passed passed, $failed failed"
[ "$failed" = 0 ]
