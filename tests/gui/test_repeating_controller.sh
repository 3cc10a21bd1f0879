#!/usr/bin/env bash
# A controller that sends every answer twice: the copy is never taken for
# the answer to the next report, so the update ends Complete with every
# report the update file prescribes, none skipped. The program for real
# controllers (hidapi bridge) over the emulated controller.
set -u
source "$(dirname "$0")/lib.sh"

start_real KLV_SIM_REPEAT_ANSWERS=1
click_at "$WIN" $RIGHT_BUTTON # OK: Ready
sleep 0.3
click_at "$WIN" $RIGHT_BUTTON # Start
wait_until 5 trace_has "^OUT f0" || fail "no UpdateStart after Start"
wait_until 60 trace_has "^IN fc" || fail "the update never finished: $(tail -n 3 "$TRACE" | cut -c 1-12)"
sleep 1
icon_visible "$WIN" && fail "the Failed screen"
python3 "$(dirname "$0")/check_trace.py" KLV-R4_UP.upd "$TRACE" 100 || fail "trace differs"
[ "$(grep -c '^IN ' "$TRACE")" = $((2 * $(grep -c '^OUT ' "$TRACE"))) ] || fail "not every answer came twice"
[ -s "$REAL_DIR/stderr" ] && fail "the program or the bridge complained: $(cat "$REAL_DIR/stderr")"
quit_with $RIGHT_BUTTON # OK
echo PASS
