#!/usr/bin/env bash
# Unplugging: on the Ready screen it gives NotConnected with the icon and
# Close ends the program; during the transfer it ends Failed about ten
# seconds later.
set -u
source "$(dirname "$0")/lib.sh"

start_demo KLV_SIM_UNPLUG_AT_MS=2500
click_at "$WIN" $RIGHT_BUTTON # OK: Ready
sleep 0.3
icon_visible "$WIN" && fail "icon on the Ready screen"
wait_until 10 icon_visible "$WIN" || fail "no NotConnected screen after the unplug"
quit_with $RIGHT_BUTTON # Close

start_demo KLV_SIM_DELAY_MS=1 KLV_SIM_UNPLUG_AFTER=20
click_at "$WIN" $RIGHT_BUTTON
sleep 0.3
click_at "$WIN" $RIGHT_BUTTON # Start
wait_until 10 trace_has "^UNPLUG" || fail "the controller never left"
unplugged=$SECONDS
wait_until 20 icon_visible "$WIN" || fail "no Failed screen"
elapsed=$((SECONDS - unplugged))
[ $elapsed -ge 8 ] && [ $elapsed -le 13 ] || fail "Failed after ${elapsed} s, expected about 10"
python3 "$(dirname "$0")/check_trace.py" KLV-R4_UP.upd "$TRACE" 100 --failed-after 20 || fail "trace differs"
quit_with $RIGHT_BUTTON # OK
echo PASS
