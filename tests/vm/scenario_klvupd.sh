#!/usr/bin/env bash
# klvupd against the kernel's KLV-R4: the device list, whole updates with the
# controller restarting into its new firmware, a refusal, no answer and a
# reset.
# usage: scenario_klvupd.sh UPDATE_FILE (firmware 1.03)
# shellcheck source=tests/vm/guest-lib.sh
source "$(dirname "$0")/guest-lib.sh"
upd=$1

step "klvupd devices lists the KLV-R4 at firmware 1.02"
start_controller 102 "$out/devices.trace"
node=$(hidraw_node)
expect_exit 30 devices 0 "$klvupd" devices
grep -Eq '^[0-9]+ +[0-9]+ +KLV-R4 +0x0102 +1\.02 +ready' "$out/devices.log" ||
    fail "the list has no ready KLV-R4 at 1.02: $(cat "$out/devices.log")"
grep -q "^ *$node\$" "$out/devices.log" || fail "the list does not name $node"
stop_controller

step "flash: a whole update, the controller restarting within a millisecond of Done"
KLV_SIM_LEAVE_AFTER_DONE_MS=0 KLV_SIM_RESTART_MS=300 start_controller 102 "$out/flash.trace"
expect_exit 120 flash 0 "$klvupd" flash --yes "$upd"
check_trace "$upd" "$out/flash.trace" 102
grep -q '^RESTART 103' "$out/flash.trace" || fail "the controller did not restart into 1.03"
wait_for_controller 103
stop_controller

step "flash: the fourth section forced for 1.00, the restart 500 ms after Done"
KLV_SIM_LEAVE_AFTER_DONE_MS=500 KLV_SIM_RESTART_MS=300 start_controller 100 "$out/flash-late.trace"
expect_exit 120 flash-late 0 "$klvupd" flash --yes "$upd"
check_trace "$upd" "$out/flash-late.trace" 100
wait_for_controller 103
stop_controller

step "flash: the controller refuses the first data report with an error code"
KLV_SIM_CODE_AT=3:0xE5 start_controller 102 "$out/refused.trace"
expect_exit 120 refused 1 "$klvupd" flash --yes "$upd"
check_trace "$upd" "$out/refused.trace" 102 --failed-after 3
stop_controller

step "flash: no answer to the first SectionStart: failed after 10 s, then UpdateFinish"
KLV_SIM_SILENT_AT=2 start_controller 102 "$out/silent.trace"
expect_exit 60 silent 1 "$klvupd" flash --yes "$upd"
check_trace "$upd" "$out/silent.trace" 102 --failed-after 2
stop_controller

step "flash: the controller resets at the fifth report, then a second flash"
start_controller 102 "$out/reset.trace" --reset-at 5
expect_exit 120 reset 1 "$klvupd" flash --yes "$upd"
grep -q '^RESET' "$out/reset.trace" || fail "the controller did not reset"
wait_for_controller 102
[ "$(hidraw_node)" = "$node" ] || fail "after the reset the KLV-R4 is at $(hidraw_node), not $node"
expect_exit 120 after-reset 0 "$klvupd" flash --yes "$upd"
# The second update's reports: from its UpdateStart on.
awk '/^OUT f0/ { n++ } n == 2' "$out/reset.trace" > "$out/after-reset.trace"
check_trace "$upd" "$out/after-reset.trace" 102
stop_controller
echo "klvupd scenarios passed"
