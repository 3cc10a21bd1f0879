#!/usr/bin/env bash
# The whole job, driven by mouse clicks: OK, Start, the progress bar, Complete,
# and the trace holds exactly the reports the update file prescribes.
set -u
source "$(dirname "$0")/lib.sh"

start_demo KLV_SIM_DELAY_MS=1
trace_has "^OUT " && fail "reports before Start"

leave_language_screen # OK: Ready
icon_visible "$WIN" && fail "warning icon on the Ready screen"
click "$WIN" right-button # Start
wait_until 5 trace_has "^OUT f0" || fail "no UpdateStart after Start"

# The progress bar fills from the left.
wait_until 10 klvwindow shows "$WIN" progress || fail "progress bar never showed progress"

wait_until 60 trace_has "^IN fc" || fail "the update never finished"
sleep 0.5
icon_visible "$WIN" && fail "warning icon on the Complete screen"
python3 "$(dirname "$0")/check_trace.py" KLV-R4_UP.upd "$TRACE" 100 || fail "trace differs"

quit_with right-button
echo PASS
