#!/usr/bin/env bash
# Runs one GUI test script under its own Xvfb server with the openbox window
# manager: without a window manager there is no native title bar and
# always-on-top has no effect.
set -u
script="$1"
shift

# Xvfb picks a free display itself (-displayfd): runs that start at the same
# moment never take the same one.
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$displayfile" > /dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do
    [ -s "$displayfile" ] && break
    sleep 0.1
done
display=":$(head -n 1 "$displayfile")"
rm -f "$displayfile"
export DISPLAY="$display"

for _ in $(seq 1 50); do
    xdpyinfo > /dev/null 2>&1 && break
    sleep 0.1
done

openbox > /dev/null 2>&1 &
wm=$!
for _ in $(seq 1 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id" && break
    sleep 0.1
done

# Each test gets its own private runtime folder, so single-instance sockets
# of different tests never meet.
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"

bash "$script" "$@"
rc=$?

kill "$wm" 2> /dev/null
kill "$xvfb" 2> /dev/null
wait "$wm" "$xvfb" 2> /dev/null
rm -rf "$runtime"
exit $rc
