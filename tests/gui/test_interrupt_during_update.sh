#!/usr/bin/env bash
# Ctrl+C in the terminal that started the program (SIGINT): while an update
# runs it is refused, with one line on stderr each time, and the update goes
# on to Complete whole; on the final screen it ends the program with 0, as
# the button would.
set -u
source "$(dirname "$0")/lib.sh"

said()
{
    grep -c "the firmware update is running and must not be interrupted" "$REAL_DIR/stderr"
}

start_real KLV_SIM_DELAY_MS=2
click "$WIN" right-button # OK: Ready
sleep 0.3
click "$WIN" right-button # Start
wait_until 10 trace_has "^OUT f3" || fail "no section data sent"

for n in 1 2; do
    kill -INT $PID
    wait_until 5 bash -c "[ \"\$(grep -c 'must not be interrupted' '$REAL_DIR/stderr')\" -ge $n ]" \
        || fail "no word on stderr after Ctrl+C number $n: $(cat "$REAL_DIR/stderr")"
    sleep 0.5
    kill -0 $PID 2> /dev/null || { wait $PID; fail "the program ended on Ctrl+C during the update (exit $?)"; }
done
[ "$(said)" = 2 ] || fail "expected one line per Ctrl+C: $(cat "$REAL_DIR/stderr")"
[ "$(wc -l < "$REAL_DIR/stderr")" = 2 ] || fail "other words on stderr: $(cat "$REAL_DIR/stderr")"

wait_until 90 trace_has "^IN fc" || fail "the update never finished"
sleep 1
icon_visible "$WIN" && fail "the update failed after Ctrl+C"
python3 "$(dirname "$0")/check_trace.py" KLV-R4_UP.upd "$TRACE" 100 || fail "trace differs"

# On the Complete screen Ctrl+C ends the program at once.
kill -INT $PID
wait_for_exit $PID 1 || fail "program still running a second after Ctrl+C on the Complete screen"
[ "$EXIT_CODE" = 0 ] || fail "program exited with $EXIT_CODE after Ctrl+C on the Complete screen"
[ "$(said)" = 2 ] || fail "refused on the Complete screen: $(cat "$REAL_DIR/stderr")"
echo PASS
