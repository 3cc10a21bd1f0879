#!/usr/bin/env bash
# Starts a command in a fresh root (mounted by tests/fresh/lib.sh's
# mount_root) on the Xvfb of tests/gui/run_in_xvfb.sh, and checks the window
# a new user would see: the program's window titled "Updater Program" (the
# demo's with " (Demo)", KLV_WINDOW_TITLE) on the
# language screen, its texts drawn (ink where the heading, the line below it
# and both button labels stand, on a light background), its places taken
# from this machine's build (KLV_LAYOUT). Saves a screenshot.
#
#   window_in_root.sh ROOT SCREENSHOT LOG TIMEOUT COMMAND...
#
# TIMEOUT bounds the wait for the window in seconds (the run command installs
# and builds first). The command's output goes to LOG. Exits non-zero with
# the reason on any failure; the command is ended either way.
set -u
here=$(dirname "$0")
source "$here/../gui/lib.sh"
source "$here/lib.sh"

root="$1" shot="$2" log="$3" timeout="$4"
shift 4
title=${KLV_WINDOW_TITLE:-Updater Program}

# A process group of its own, so that the command and everything it started
# in the root end together.
set -m
in_root "$root" "$@" < /dev/null > "$log" 2>&1 &
PID=$!
set +m
trap 'kill -KILL -- -$PID 2> /dev/null' EXIT

end=$((SECONDS + timeout))
WIN=""
while [ -z "$WIN" ]; do
    kill -0 "$PID" 2> /dev/null || { wait "$PID"; fail "the command ended with status $? before any window (see $log)"; }
    [ $SECONDS -lt $end ] || fail "no window titled '$title' within $timeout s (see $log)"
    WIN=$(wait_for_window "$title" 5)
done
sleep 1
window_picture "$WIN" client "$shot" || fail "no screenshot of the window"

read -r _ _ width height < <(window_geometry "$WIN")
read -r _ _ client_width client_height < <(klvwindow place client)
[ "$width" = "$client_width" ] && [ "$height" = "$client_height" ] ||
    fail "window of ${width}x$height, not ${client_width}x$client_height (screenshot: $shot)"
# The screen itself is light: dark pixels stand only where text is.
read -r _ dark share < <(ink_in "$WIN" client)
[ "${share:-1000}" -lt 125 ] || fail "the window is dark all over (${dark:-no} dark pixels; screenshot: $shot)"
expect_texts_drawn "$WIN" "the language screen" "; screenshot: $shot"
echo "window '$title' with its texts ($dark dark pixels; screenshot: $shot)"
