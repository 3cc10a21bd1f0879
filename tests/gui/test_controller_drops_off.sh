#!/usr/bin/env bash
# A controller that drops off the bus as it takes a SectionStart and is back
# 200 ms later under the same node, in the same state, and that would answer
# 0xFC without checking that every section arrived: the update ends Failed,
# never Complete, and the controller that came back gets no report. The
# program for real controllers (hidapi bridge) over the emulated bus.
set -u
source "$(dirname "$0")/lib.sh"

for report in 2 5; do
    start_real KLV_SIM_DROP_AT=$report:200 KLV_SIM_LAX_FINISH=1
    leave_language_screen # OK: Ready
    click "$WIN" right-button # Start
    wait_until 10 trace_has "^UNPLUG" || fail "the controller never left (report $report)"
    wait_until 5 icon_visible "$WIN" || fail "no Failed screen after the controller left at report $report"
    wait_until 5 eval '[ "$(grep -c "^PLUG" "$TRACE")" -ge 2 ]' || fail "the controller did not come back"
    sleep 1
    icon_visible "$WIN" || fail "the Failed screen did not stay"
    sed -n '/^UNPLUG/,$p' "$TRACE" | grep -q '^OUT ' && fail "a report went out after the controller left at $report"
    [ "$(grep -c '^OUT ' "$TRACE")" = "$report" ] || fail "not the $report reports before it left"
    quit_with right-button # OK
done
echo PASS
