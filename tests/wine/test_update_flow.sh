#!/usr/bin/env bash
# The Windows program under Wine, the whole job by mouse: OK, Start, the
# progress bar, Complete; the simulated hidbridge.dll's trace holds exactly
# the reports the update file prescribes, and Close ends the program with 0.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

start_wine_program "Updater Program$DEMO_SUFFIX" KLV_SIM_DELAY_MS=1
trace_has "^OUT " && fail "reports before Start"

click "$WIN" right-button # OK
# The Ready screen: the language box (white) has gone.
wait_until 10 language_screen_gone "$WIN" || fail "no Ready screen after OK"
sleep 0.3
click "$WIN" right-button # Start
wait_until 10 trace_has "^OUT f0" || fail "no UpdateStart after Start"

# The progress bar fills from the left.
wait_until 20 klvwindow shows "$WIN" progress || fail "progress bar never showed progress"

wait_until 60 trace_has "^IN fc" || fail "the update never finished"
sleep 0.5
python3 "$here/../gui/check_trace.py" KLV-R4_UP.upd "$TRACE" 100 || fail "trace differs"

quit_wine_with right-button # Close on the Complete screen
echo PASS
