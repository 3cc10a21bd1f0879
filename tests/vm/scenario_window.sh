#!/usr/bin/env bash
# The window program for real controllers (build/bin, the hidapi bridge, as it
# is) in Xvfb in the test machine, against the kernel's KLV-R4: the Ready
# screen as the demo shows it for a controller at the same version, a whole
# update to the completion screen, and an unplug mid-data to the Failed
# screen. Run through tests/gui/run_in_xvfb.sh; $1 is the update file.
set -u
# shellcheck source=tests/vm/guest-lib.sh
source "$(dirname "$0")/guest-lib.sh"
# shellcheck source=tests/gui/lib.sh
source "$repo/tests/gui/lib.sh"
# shellcheck source=tests/vm/window-lib.sh
source "$(dirname "$0")/window-lib.sh"
upd=$1
export KLV_BUILD_DIR=$build KLV_BIN_DIR=$build/bin
# The machine is emulated (TCG): the program starts and ends more slowly.
export KLV_WINDOW_LIMIT=60 KLV_QUIT_LIMIT=10 KLV_FAILURE_DIR=$out
program_log()
{
    [ -s "${dir:-}/stderr" ] && sed 's/^/  program: /' "$dir/stderr"
}

# The program from a folder of its own with the update file; sets PID, WIN.
start_program()
{
    local bin=$1 bridge=$2
    shift 2
    dir=$(mktemp -d)
    cp "$bin/KLVUpdateProgram" "$bin/$bridge" "$dir/" && cp "$upd" "$dir/KLV-R4_UP.upd" || fail "cannot copy the program"
    cd "$dir" || fail "no folder"
    env LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= "$@" ./KLVUpdateProgram 2> "$dir/stderr" &
    PID=$!
    WIN=$(wait_for_window "$title" "$KLV_WINDOW_LIMIT" "$PID") ||
        fail "no window$(process_running "$PID" || echo ': the program ended first')"
    sleep 1
}

client_area()
{
    window_picture "$WIN" client "$1" || fail "cannot read the window"
}

part "the demo's Ready screen for a simulated controller at 1.02, for comparison"
title="Updater Program (Demo)"
start_program "$build/demo" libhidbridge_sim.so KLV_SIM_FIRMWARE=102
leave_language_screen
client_area "$out/ready-demo.png"
quit_with left-button # Close

part "the real program's Ready screen for the kernel's KLV-R4 at 1.02"
title="Updater Program"
TRACE="$out/window.trace"
start_controller 102 "$TRACE"
start_program "$build/bin" libhidbridge.so
leave_language_screen
expect_ready_as_demo ready

part "Start: the whole update to the completion screen"
update_to_completion
[ -s "$dir/stderr" ] && fail "the program complained: $(cat "$dir/stderr")"
quit_with right-button
stop_controller

part "unplugged at the 20th report: the Failed screen"
KLV_SIM_UNPLUG_AFTER=20 start_controller 100 "$TRACE"
start_program "$build/bin" libhidbridge.so
expect_failed_after_unplug_at_20
quit_with right-button
stop_controller
echo "window scenarios passed"
