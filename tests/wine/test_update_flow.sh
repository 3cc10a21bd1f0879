#!/usr/bin/env bash
# The Windows program under Wine, the whole job by mouse: OK, Start, the
# progress bar, Complete; the simulated hidbridge.dll's trace holds exactly
# the reports the update file prescribes, and Close ends the program with 0.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

start_wine_program "Updater Program$DEMO_SUFFIX" KLV_SIM_DELAY_MS=1
trace_has "^OUT " && fail "reports before Start"

click_at "$WIN" $RIGHT_BUTTON # OK
# The Ready screen: the language box (white) has gone.
wait_until 10 bash -c "source '$here/lib.sh'; read -r r g b < <(wine_pixel_at $WIN 300 86); [ \"\${r:-255}\" -lt 240 ]" ||
    fail "no Ready screen after OK"
sleep 0.3
click_at "$WIN" $RIGHT_BUTTON # Start
wait_until 10 trace_has "^OUT f0" || fail "no UpdateStart after Start"

# The progress bar, at 20, 76, 366, 20, fills from the left.
wait_until 20 bash -c "source '$here/lib.sh'; read -r r g b < <(wine_pixel_at $WIN 30 86); [ \"\${r:-0}\" -gt 60 ]" ||
    fail "progress bar never showed progress"

wait_until 60 trace_has "^IN fc" || fail "the update never finished"
sleep 0.5
python3 "$here/../gui/check_trace.py" KLV-R4_UP.upd "$TRACE" 100 || fail "trace differs"

quit_wine_with $RIGHT_BUTTON # Close on the Complete screen
echo PASS
