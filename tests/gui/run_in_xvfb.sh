#!/usr/bin/env bash
# Runs one GUI test script under its own Xvfb server with the openbox window
# manager: without a window manager there is no native title bar and
# always-on-top has no effect.
set -u
script="$1"
shift

# Whatever ends this script (the test's end, a failure to start, a signal
# such as an outer time limit) ends the test, the window manager and the
# server with it.
xvfb=""
wm=""
test_pid=""
runtime=""
wm_log=""
xvfb_log=""
cleanup()
{
    [ -n "$test_pid" ] && kill -KILL -- "-$test_pid" 2> /dev/null
    [ -n "$wm" ] && kill "$wm" 2> /dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null
    wait 2> /dev/null
    rm -rf "$runtime" "$wm_log" "$xvfb_log"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# A display of its own, from :90 up (the program falls back to :0 when
# DISPLAY is unset, so a test server must never be :0). Xvfb's lock file
# decides between runs that start together: it holds the winner's process
# id, and the loser's server ends and it tries the next number (a server that
# answers on the number may be the winner's, so the answer alone does not
# tell). On a loaded machine a server takes seconds to start. -noreset: by
# default the server resets when its last client leaves, as xdpyinfo does
# below, and a client that connects during the reset (openbox, next) is
# refused.
display=""
xvfb_log=$(mktemp)
for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset > "$xvfb_log" 2>&1 &
    xvfb=$!
    end=$((SECONDS + 30))
    while kill -0 "$xvfb" 2> /dev/null && [ $SECONDS -lt $end ]; do
        if [ "$(tr -d ' \n' 2> /dev/null < "/tmp/.X$n-lock")" = "$xvfb" ] &&
            DISPLAY=":$n" timeout 10 xdpyinfo > /dev/null 2>&1; then
            display=":$n"
            break
        fi
        sleep 0.1
    done
    [ -n "$display" ] && break
    kill "$xvfb" 2> /dev/null
    wait "$xvfb" 2> /dev/null
done
[ -n "$display" ] || { echo "no free display for Xvfb" >&2; exit 1; }
export DISPLAY="$display"

# The window manager, up before the test starts: a window it has not framed
# has no title bar, and the tests wait for the program's framed window.
wm_log=$(mktemp)
openbox > "$wm_log" 2>&1 &
wm=$!
end=$((SECONDS + 30))
until timeout 10 xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"; do
    if ! kill -0 "$wm" 2> /dev/null || [ $SECONDS -ge $end ]; then
        echo "FAIL: openbox did not start on $display: $(cat "$wm_log")" >&2
        echo "  Xvfb $xvfb: $(kill -0 "$xvfb" 2> /dev/null && echo running || echo ended);" \
            "lock file: $(tr -d ' \n' 2> /dev/null < "/tmp/.X${display#:}-lock");" \
            "xdpyinfo: $(timeout 10 xdpyinfo > /dev/null 2>&1 && echo answers || echo fails);" \
            "Xvfb said: $(cat "$xvfb_log")" >&2
        exit 1
    fi
    sleep 0.1
done

# Each test gets its own private runtime folder, so single-instance sockets
# of different tests never meet.
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"

# The test in a process group of its own, with a time limit when
# KLV_TEST_LIMIT gives one in seconds (CTest's window tests have one below
# CTest's own): a test that overruns it is told where it was (the step its
# helpers last named, see lib.sh), the display is kept as a screenshot, and
# then the whole group ends.
export KLV_TEST_NAME
KLV_TEST_NAME=$(basename "$script" .sh)
export KLV_STEP_FILE="$runtime/step"
limit=${KLV_TEST_LIMIT:-}
setsid bash "$script" "$@" &
test_pid=$!
end=$((SECONDS + ${limit:-0}))
while kill -0 "$test_pid" 2> /dev/null && { [ -z "$limit" ] || [ $SECONDS -lt $end ]; }; do
    sleep 0.2
done
overran=0
if kill -0 "$test_pid" 2> /dev/null; then
    overran=1
    echo "FAIL: $KLV_TEST_NAME did not end within $limit s" >&2
    [ -s "$KLV_STEP_FILE" ] && echo "  in step: $(cat "$KLV_STEP_FILE")" >&2
    [ -s "$KLV_STEP_FILE.hung" ] && sed 's/^/  overran: /' "$KLV_STEP_FILE.hung" >&2
    source "$(dirname "$0")/lib.sh"
    shot=$(screenshot) && echo "  screenshot: $shot" >&2
    kill -TERM -- "-$test_pid" 2> /dev/null
    sleep 1
    kill -KILL -- "-$test_pid" 2> /dev/null
fi
wait "$test_pid"
rc=$?
[ $overran = 1 ] && rc=1
exit $rc
