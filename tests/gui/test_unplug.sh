#!/usr/bin/env bash
# Unplugging: on the Ready screen it gives NotConnected with the icon and
# Close ends the program; during the transfer it ends Failed at once, and
# nothing more is sent.
set -u
source "$(dirname "$0")/lib.sh"

# The unplug comes 5 s after the start: the Ready screen is checked only
# while the trace shows it has not come yet (a loaded machine may take that
# long to show the window and take the click).
start_demo KLV_SIM_UNPLUG_AT_MS=5000
leave_language_screen # OK: Ready
if ! trace_has "^UNPLUG" && icon_visible "$WIN" && ! trace_has "^UNPLUG"; then
    fail "icon on the Ready screen"
fi
wait_until 10 icon_visible "$WIN" || fail "no NotConnected screen after the unplug"
quit_with right-button # Close

start_demo KLV_SIM_DELAY_MS=1 KLV_SIM_UNPLUG_AFTER=20
expect_failed_after_unplug_at_20
quit_with right-button # OK
echo PASS
