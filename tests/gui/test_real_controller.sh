#!/usr/bin/env bash
# The program for real controllers (build/bin, hidapi bridge) over an emulated
# KLV-R4 in hidapi's place: a whole update; a reset on the Ready screen (the
# controller comes back under the same node); an unplug mid-section.
set -u
source "$(dirname "$0")/lib.sh"

start_real KLV_SIM_DELAY_MS=1
leave_language_screen # OK: Ready
icon_visible "$WIN" && fail "warning icon on the Ready screen"

# A reset: gone and back within a poll, under the same node. The screen goes
# to NotConnected and back to Ready, and the update then runs whole.
emulator_do reset
wait_until 5 icon_visible "$WIN" || fail "no NotConnected screen after the reset"
wait_until 5 bash -c "! (source '$(dirname "$0")/lib.sh'; icon_visible $WIN)" || fail "not Ready again after the reset"
[ "$(grep -c '^PLUG' "$TRACE")" = 2 ] || fail "the controller did not come back"

click "$WIN" right-button # Start
wait_until 5 trace_has "^OUT f0" || fail "no UpdateStart after Start"
wait_until 60 trace_has "^IN fc" || fail "the update never finished"
sleep 0.5
icon_visible "$WIN" && fail "warning icon on the Complete screen"
python3 "$(dirname "$0")/check_trace.py" KLV-R4_UP.upd "$TRACE" 100 || fail "trace differs"
grep -q '^BADWRITE' "$TRACE" && fail "a write that is not report id 0 and 64 bytes"
[ -s "$REAL_DIR/stderr" ] && fail "the bridge complained: $(cat "$REAL_DIR/stderr")"
quit_with right-button

# Unplugged during a section: Failed at once, nothing more sent, as with
# the simulated controller.
start_real KLV_SIM_DELAY_MS=1 KLV_SIM_UNPLUG_AFTER=20
expect_failed_after_unplug_at_20
quit_with right-button
echo PASS
