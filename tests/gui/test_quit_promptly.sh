#!/usr/bin/env bash
# Quitting waits for nothing: not for a client of the instance socket that
# trickles bytes; Ctrl+C outside an update ends the program at once.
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
quit_with left-button # Cancel on the language screen
kill $client 2> /dev/null

# Ctrl+C on the Ready screen ends the program at once, as Close would (during
# an update it is refused: test_interrupt_during_update.sh).
start_demo
click "$WIN" right-button # OK: Ready
sleep 0.3
kill -INT $PID
wait_for_exit $PID 1 || fail "program still running a second after Ctrl+C on the Ready screen"
[ "$EXIT_CODE" = 0 ] || fail "program exited with $EXIT_CODE"

echo PASS
