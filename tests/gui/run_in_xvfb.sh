#!/usr/bin/env bash
# Runs one GUI test script under its own Xvfb server with the openbox window
# manager: without a window manager there is no native title bar and
# always-on-top has no effect.
set -u
script="$1"
shift

# A display of its own, from :90 up (the program falls back to :0 when
# DISPLAY is unset, so a test server must never be :0). Xvfb's lock file
# decides between runs that start together: the loser's server ends at once
# and it tries the next number.
xvfb=""
for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 1 50); do
        kill -0 "$xvfb" 2> /dev/null || break
        DISPLAY=":$n" xdpyinfo > /dev/null 2>&1 && break
        sleep 0.1
    done
    if kill -0 "$xvfb" 2> /dev/null; then
        display=":$n"
        break
    fi
done
[ -n "${display:-}" ] || { echo "no free display for Xvfb" >&2; exit 1; }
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
