#!/usr/bin/env bash
# Quitting waits for nothing: not for a client of the instance socket that
# trickles bytes, not for a transfer that still runs when the program is told
# to quit.
set -u
source "$(dirname "$0")/lib.sh"

# A local client of the demo's instance socket sends one byte every 0.9 s
# and never finishes its message.
start_demo
python3 - "$XDG_RUNTIME_DIR/KLVUpdateProgramDemo.sock" << 'EOF_CLIENT' &
import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
try:
    while True:
        s.send(b"K")
        time.sleep(0.9)
except OSError:
    pass
EOF_CLIENT
client=$!
STARTED+=" $client"
sleep 1
kill -0 $client 2> /dev/null || fail "the trickling client could not connect"
quit_with $LEFT_BUTTON # Cancel on the language screen
kill $client 2> /dev/null

# Ctrl+C in the middle of an update: JUCE quits the application while the
# worker waits for the controller's answer.
start_demo KLV_SIM_DELAY_MS=200
click_at "$WIN" $RIGHT_BUTTON # OK: Ready
sleep 0.3
click_at "$WIN" $RIGHT_BUTTON # Start
wait_until 10 trace_has "^OUT f3" || fail "no section data sent"
kill -INT $PID
wait_for_exit $PID 1 || fail "program still running a second after Ctrl+C during the update"
[ "$EXIT_CODE" = 0 ] || fail "program exited with $EXIT_CODE"

echo PASS
