#!/usr/bin/env bash
# The program killed (kill -9) in the middle of an update, then started
# again with the controller still plugged in: the controller, which keeps
# the earlier update (KLV_EMU_KEEP_STATE), refuses the start, and the Failed
# screen adds a line below its text on what to do. A failure later in the
# update shows the Failed screen without it.
set -u
source "$(dirname "$0")/lib.sh"

DEV=$(mktemp -d)
start_real KLV_EMU_KEEP_STATE=1 KLV_EMU_DIR="$DEV" KLV_SIM_DELAY_MS=2
leave_language_screen
click "$WIN" right-button # Start
wait_until 10 trace_has "^OUT f3" || fail "no section data sent"
step "killing the program mid-update"
kill -9 "$PID"
wait "$PID" 2> /dev/null

start_real KLV_EMU_KEEP_STATE=1 KLV_EMU_DIR="$DEV"
leave_language_screen
click "$WIN" right-button # Start
wait_until 10 icon_visible "$WIN" || fail "no Failed screen after the start was refused"
trace_has "^IN e0" || fail "the controller did not refuse the start"
wait_until 5 hint_shown 2 || fail "no line on the earlier update below the Failed text (ink $(hint_ink 2)/1000)"
quit_with right-button # OK
rm -rf "$DEV"

start_real KLV_SIM_CODE_AT=3:0xE5
leave_language_screen
click "$WIN" right-button # Start
wait_until 10 icon_visible "$WIN" || fail "no Failed screen after a refused section"
[ "$(hint_ink 2)" -le 2 ] || fail "a line below the Failed text for a refused section (ink $(hint_ink 2)/1000)"
quit_with right-button
echo PASS
