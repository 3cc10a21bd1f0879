#!/usr/bin/env bash
# A controller that reboots into its new firmware the moment it has answered
# the last UpdateFinish with 0xFC leaves the bus before the program has read
# that answer: the update still ends on the Complete screen, with every report
# the update file prescribes. The program for real controllers (hidapi
# bridge) over the emulated controller, on a host slow enough to read each
# report 2 ms after it came, so the bridge notices the controller gone before
# the program asks for the answer. Twice: how the threads meet then varies.
set -u
source "$(dirname "$0")/lib.sh"

# The progress bar (dark) is gone: a final screen.
progress_bar_gone()
{
    klvwindow shows "$WIN" no-progress-bar
}

for run in 1 2; do
    start_real KLV_EMU_READ_DELAY_MS=2 KLV_SIM_LEAVE_AFTER_DONE_MS=0 KLV_SIM_RESTART_MS=300
    click "$WIN" right-button # OK: Ready
    sleep 0.3
    click "$WIN" right-button # Start
    wait_until 5 trace_has "^OUT f0" || fail "run $run: no UpdateStart after Start"
    wait_until 60 trace_has "^IN fc" || fail "run $run: the update never finished"
    wait_until 20 progress_bar_gone || fail "run $run: still on the Updating screen"

    # Gone at once after its answer, back later with the new firmware.
    grep -A1 '^IN fc' "$TRACE" | tail -n 1 | grep -q '^UNPLUG' \
        || fail "run $run: the controller did not leave right after 0xFC"
    wait_until 10 bash -c "grep -A100 '^IN fc' '$TRACE' | grep -q '^PLUG'" \
        || fail "run $run: the controller did not come back"
    sleep 0.5

    icon_visible "$WIN" && fail "run $run: the Failed screen, not Complete, after the controller left with its 0xFC"
    python3 "$(dirname "$0")/check_trace.py" KLV-R4_UP.upd "$TRACE" 100 || fail "run $run: trace differs"
    [ -s "$REAL_DIR/stderr" ] && fail "run $run: the program or the bridge complained: $(cat "$REAL_DIR/stderr")"
    quit_with right-button # OK
    rm -rf "$TRACE" "$REAL_DIR"
done
echo PASS
