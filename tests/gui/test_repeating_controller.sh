#!/usr/bin/env bash
# A controller that sends every answer twice: a copy is never taken for a
# refusal of the next report, so the update ends Complete with every
# report the update file prescribes, none skipped. The program for real
# controllers (hidapi bridge) over the emulated controller.
set -u
source "$(dirname "$0")/lib.sh"

# Each copy right after its answer, and each copy 1 to 100 ms late, when the
# next report has gone out (as a real controller's repeat comes).
for repeat in KLV_SIM_REPEAT_ANSWERS=1 "KLV_SIM_DELAY_MS=1 KLV_SIM_REPEAT_AFTER_MS=1-100"; do
    start_real $repeat # split: one setting or two
    click "$WIN" right-button # OK: Ready
    sleep 0.3
    click "$WIN" right-button # Start
    wait_until 5 trace_has "^OUT f0" || fail "no UpdateStart after Start ($repeat)"
    wait_until 60 trace_has "^IN fc" || fail "the update never finished ($repeat): $(tail -n 3 "$TRACE" | cut -c 1-12)"
    sleep 1
    icon_visible "$WIN" && fail "the Failed screen ($repeat)"
    python3 "$(dirname "$0")/check_trace.py" KLV-R4_UP.upd "$TRACE" 100 || fail "trace differs ($repeat)"
    [ "$(grep -c '^IN ' "$TRACE")" = $((2 * $(grep -c '^OUT ' "$TRACE"))) ] || fail "not every answer came twice ($repeat)"
    [ -s "$REAL_DIR/stderr" ] && fail "the program or the bridge complained ($repeat): $(cat "$REAL_DIR/stderr")"
    quit_with right-button # OK
done
echo PASS
