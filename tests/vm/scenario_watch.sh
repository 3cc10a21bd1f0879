#!/usr/bin/env bash
# klvupd flash --watch against the kernel's KLV-R4, as a bench uses it: one
# controller plugged in, updated, restarted into its new firmware and
# unplugged, then a second one plugged in and updated, each once, with the
# log; Ctrl-C ends the watch.
# usage: scenario_watch.sh UPDATE_FILE (firmware 1.03)
# shellcheck source=tests/vm/guest-lib.sh
source "$(dirname "$0")/guest-lib.sh"
upd=$1
log="$out/watch-bench.log"
events="$out/watch.json"

# Waits up to 120 s for the log to hold $1 lines.
wait_for_log_lines()
{
    for _ in $(seq 1200); do
        [ "$(cat "$log" 2> /dev/null | wc -l)" -ge "$1" ] && return 0
        sleep 0.1
    done
    fail "the log did not reach $1 lines within 120 s: $(cat "$log" 2> /dev/null)"
}

step "flash --watch: a first controller at 1.02 plugged in, updated, restarted, unplugged"
"$klvupd" flash --watch --json --log "$log" "$upd" > "$events" 2> "$out/watch.err" &
watch_pid=$!
KLV_SIM_RESTART_MS=300 start_controller 102 "$out/watch-1.trace"
first=$(hidraw_node)
wait_for_log_lines 1
wait_for_controller 103
stop_controller
check_trace "$upd" "$out/watch-1.trace" 102

step "flash --watch: a second controller at 1.00 plugged in and updated"
KLV_SIM_RESTART_MS=300 start_controller 100 "$out/watch-2.trace"
second=$(hidraw_node)
wait_for_log_lines 2
wait_for_controller 103
kill -INT "$watch_pid"
status=0
wait "$watch_pid" || status=$?
stop_controller
[ "$status" = 0 ] || fail "the watch ended with status $status: $(cat "$out/watch.err")"
check_trace "$upd" "$out/watch-2.trace" 100

step "flash --watch: one log line and one completed event per controller, nothing more"
python3 - "$log" "$events" "$first" "$second" << 'PY' || fail "the log or the events are not one per controller"
import json, sys
log, events, first, second = sys.argv[1:]
lines = [json.loads(l) for l in open(log)]
got = [(l["controller"], l["path"], l["versionBefore"], l["versionAfter"], l["outcome"]) for l in lines]
want = [(1, first, 102, 103, "completed"), (2, second, 100, 103, "completed")]
assert got == want, got
stream = [json.loads(l) for l in open(events)]
assert [e["controller"] for e in stream if e["event"] in ("found", "started", "completed")] == [1, 1, 1, 2, 2, 2], stream
assert stream[-1] == {"event": "summary", "updated": 2, "upToDate": 0, "failed": 0, "interrupted": 0}, stream[-1]
PY
echo "klvupd watch scenario passed"
