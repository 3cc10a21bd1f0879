#!/usr/bin/env python3
"""console.py [--interrupt-at TEXT]... COMMAND ARGS...: runs a Windows
program under Wine with a terminal for its console, as a user at a command
prompt has, and writes what the terminal showed to standard output (the
bytes as they came, Wine's cursor sequences and all). Each --interrupt-at
presses Ctrl-C once TEXT has shown (a second one waits for its own TEXT
after the first press). Ends with the program's exit status; 124 when it
has not ended within 120 s."""
import os
import pty
import select
import signal
import sys
import time

presses = []
args = sys.argv[1:]
while len(args) >= 2 and args[0] == "--interrupt-at":
    presses.append(args[1].encode())
    args = args[2:]

pid, terminal = pty.fork()
if pid == 0:
    os.execvp(args[0], args)

shown = b""
seen = 0  # what the next press looks for comes after what the last one saw
deadline = time.monotonic() + 120
while time.monotonic() < deadline:
    ready, _, _ = select.select([terminal], [], [], 0.1)
    if ready:
        try:
            data = os.read(terminal, 4096)
        except OSError:  # the program has ended and closed the terminal
            break
        if not data:
            break
        shown += data
    if presses:
        at = shown.find(presses[0], seen)
        if at >= 0:
            seen = at + len(presses[0])
            presses.pop(0)
            os.write(terminal, b"\x03")
else:
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    sys.stdout.buffer.write(shown)
    sys.exit(124)

_, status = os.waitpid(pid, 0)
sys.stdout.buffer.write(shown)
sys.exit(os.waitstatus_to_exitcode(status))
