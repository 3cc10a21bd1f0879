#!/usr/bin/env bash
# The Windows program for real controllers (build-windows/bin: its
# hidbridge.dll on hidapi's Windows backend, as it is) under Wine in Xvfb in
# the test machine, against the kernel's KLV-R4, which Wine's HID bus driver
# presents from its hidraw node: the Ready screen as the Windows demo shows
# it under Wine for a controller at the same version, and a whole update to
# the completion screen; then klvupd.exe (build-windows/bin, with the same
# hidbridge.dll) from a command line: the device list and a whole update of
# another KLV-R4, every report it received checked against the update file. Run through tests/gui/run_in_xvfb.sh; $1 is the
# update file, $2 the Wine prefix made on the host (tests/vm/lib.sh,
# vm_wine_prefix), $3 the Windows build.
set -u
# shellcheck source=tests/vm/guest-lib.sh
source "$(dirname "$0")/guest-lib.sh"
# shellcheck source=tests/gui/lib.sh
source "$repo/tests/gui/lib.sh"
# shellcheck source=tests/vm/window-lib.sh
source "$(dirname "$0")/window-lib.sh"
upd=$1
host_prefix=$2
windows_build=$3
# The emulated machine is slow (TCG), and Wine's first program also starts
# its services.
export KLV_WINDOW_LIMIT=90 KLV_QUIT_LIMIT=20 KLV_FAILURE_DIR=$out
program_log()
{
    [ -s "${dir:-}/wine.log" ] && tail -n 20 "$dir/wine.log" | sed 's/^/  wine: /'
}

# Debian's Wine has no preloader: a fixed address layout keeps a Wine process
# from finding the place of its shared user data taken (as in
# scripts/test-windows.sh).
fixed_layout=(setarch "$(uname -m)" --addr-no-randomize)

part "a KLV-R4 at 1.02, plugged in before Wine starts"
# Wine's HID bus driver learns of devices that come later from udevd, which
# the machine does not run. Wine names a hidraw device's product as the
# kernel names the HID device: manufacturer and product string together;
# without a manufacturer string that is the product string alone, as Windows
# gives it.
TRACE="$out/wine.trace"
start_controller 102 "$TRACE" --manufacturer ""
node=$(hidraw_node KLV-R4 0102)
echo "the kernel names it: $(sed -n 's/^HID_NAME=//p' "/sys/class/hidraw/${node##*/}/device/uevent")"

part "the Wine prefix: the host's, its files linked, the registry copied"
# The prefix's files are Wine's DLLs (600 MB), read only; Wine rewrites its
# registry files, so those are copies.
export WINEPREFIX=/tmp/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's server runs only in a prefix of its user's own: the host's prefix is
# a normal user's where the test command runs as one.
mkdir -p "$WINEPREFIX" && cp -as "$host_prefix/." "$WINEPREFIX/" && rm "$WINEPREFIX"/*.reg &&
    cp "$host_prefix"/*.reg "$WINEPREFIX/" && chown "$(id -u):$(id -g)" "$WINEPREFIX" ||
    fail "cannot make the prefix from $host_prefix"
"${fixed_layout[@]}" timeout 30 wineserver -p || fail "wineserver did not start"

part "Wine's services start (its HID bus driver among them)"
"${fixed_layout[@]}" timeout 200 wine wineboot > "$out/wineboot.log" 2>&1 ||
    fail "wineboot did not end within 200 s: $(tail -n 5 "$out/wineboot.log")"

# The program from a folder of its own with the update file; sets PID, WIN.
start_program()
{
    local from=$1 bridge=$2
    shift 2
    dir=$(mktemp -d)
    cp "$from/KLVUpdateProgram.exe" "$from/$bridge" "$dir/" && cp "$upd" "$dir/KLV-R4_UP.upd" ||
        fail "cannot copy the program"
    cd "$dir" || fail "no folder"
    env LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= "$@" \
        "${fixed_layout[@]}" timeout 600 wine ./KLVUpdateProgram.exe > "$dir/wine.log" 2>&1 &
    PID=$!
    # Not by process: the window is Wine's process's, a child of timeout.
    WIN=$(wait_for_window "$title" "$KLV_WINDOW_LIMIT") ||
        fail "no window$(process_running "$PID" || echo ': the program ended first')"
    sleep 1
}

# The client area once it is the same twice a second apart (Wine paints the
# screen after the language screen in steps).
client_area()
{
    local last
    last=$(mktemp --suffix=.png)
    window_picture "$WIN" client "$last" || fail "cannot read the window"
    for _ in $(seq 10); do
        sleep 1
        window_picture "$WIN" client "$1" || fail "cannot read the window"
        [ "$(klvwindow differ "$1" "$last")" = 0 ] && return 0
        cp "$1" "$last"
    done
    fail "the window still changed after 10 s"
}

part "the Windows demo's Ready screen for a simulated controller at 1.02, for comparison"
title="Updater Program (Demo)"
start_program "$windows_build/demo" hidbridge_sim.dll KLV_SIM_FIRMWARE=102
leave_language_screen
client_area "$out/wine-ready-demo.png"
quit_with left-button # Close

part "the real program's Ready screen for the kernel's KLV-R4 at 1.02"
title="Updater Program"
start_program "$windows_build/bin" hidbridge.dll
leave_language_screen
expect_ready_as_demo wine-ready

part "Start: the whole update to the completion screen"
update_to_completion
grep -q '^hidbridge:' "$dir/wine.log" && fail "the bridge complained: $(grep '^hidbridge:' "$dir/wine.log")"
quit_with right-button
stop_controller

part "klvupd.exe flash: a whole update of a KLV-R4 at 1.02 from the command line"
# A controller plugged in after Wine's services started stays unseen
# (no udevd, see above): Wine starts again with this one attached.
"${fixed_layout[@]}" timeout 30 wineserver -k
"${fixed_layout[@]}" timeout 30 wineserver -w
TRACE="$out/wine-klvupd.trace"
start_controller 102 "$TRACE" --manufacturer ""
"${fixed_layout[@]}" timeout 30 wineserver -p || fail "wineserver did not start again"
"${fixed_layout[@]}" timeout 200 wine wineboot > "$out/wineboot-klvupd.log" 2>&1 ||
    fail "wineboot did not end within 200 s: $(tail -n 5 "$out/wineboot-klvupd.log")"
dir=$(mktemp -d)
cp "$windows_build/bin/klvupd.exe" "$windows_build/bin/hidbridge.dll" "$dir/" && cp "$upd" "$dir/KLV-R4_UP.upd" ||
    fail "cannot copy klvupd.exe"
cd "$dir" || fail "no folder"
expect_exit 120 wine-klvupd-devices 0 "${fixed_layout[@]}" wine ./klvupd.exe devices
grep -Eq '^1 +13 +KLV-R4 +0x0102 +1\.02 +ready' "$out/wine-klvupd-devices.log" ||
    fail "klvupd.exe devices has no ready KLV-R4 at 1.02: $(cat "$out/wine-klvupd-devices.log")"
expect_exit 180 wine-klvupd-flash 0 "${fixed_layout[@]}" wine ./klvupd.exe flash --yes KLV-R4_UP.upd
grep -q '^controller 1: completed' "$out/wine-klvupd-flash.log" ||
    fail "klvupd.exe flash did not complete: $(cat "$out/wine-klvupd-flash.log")"
check_trace "$upd" "$TRACE" 102
stop_controller
echo "Wine scenario passed"
