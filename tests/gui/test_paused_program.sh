#!/usr/bin/env bash
# The program stopped for 11 s (SIGSTOP, as Ctrl-Z would) while the answer
# to report 2 is due at 3 s: on resuming it takes that answer, since the
# time limit measures the controller's silence and not the program's own
# pause, and the update ends Complete with every report the file prescribes.
set -u
source "$(dirname "$0")/lib.sh"

start_real KLV_SIM_DELAY_AT=2:3000
leave_language_screen # OK: Ready
click "$WIN" right-button # Start
wait_until 5 eval '[ "$(grep -c "^OUT " "$TRACE")" -ge 2 ]' || fail "report 2 never went out"
kill -STOP "$PID"
sleep 11
kill -CONT "$PID"
wait_until 60 trace_has "^IN fc" || fail "the update never finished: $(tail -n 3 "$TRACE" | cut -c 1-12)"
sleep 1
icon_visible "$WIN" && fail "the Failed screen"
python3 "$(dirname "$0")/check_trace.py" KLV-R4_UP.upd "$TRACE" 100 || fail "trace differs"
quit_with right-button # OK
echo PASS
