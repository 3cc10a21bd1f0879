#!/usr/bin/env bash
# The whole job, driven by mouse clicks: OK, Start, the progress bar, Complete,
# and the trace holds exactly the reports the update file prescribes.
set -u
source "$(dirname "$0")/lib.sh"

start_demo KLV_SIM_DELAY_MS=1
trace_has "^OUT " && fail "reports before Start"

leave_language_screen # OK: Ready
icon_visible "$WIN" && fail "warning icon on the Ready screen"
click_at "$WIN" $RIGHT_BUTTON # Start
wait_until 5 trace_has "^OUT f0" || fail "no UpdateStart after Start"

# The progress bar, at 20, 76, 366, 20, fills from the left.
wait_until 10 bash -c "source '$(dirname "$0")/lib.sh'; read -r r g b < <(pixel_at $WIN 30 86); [ \"\${r:-0}\" -gt 60 ]" \
    || fail "progress bar never showed progress"

wait_until 60 trace_has "^IN fc" || fail "the update never finished"
sleep 0.5
icon_visible "$WIN" && fail "warning icon on the Complete screen"
python3 "$(dirname "$0")/check_trace.py" KLV-R4_UP.upd "$TRACE" 100 || fail "trace differs"

quit_with $RIGHT_BUTTON
echo PASS
