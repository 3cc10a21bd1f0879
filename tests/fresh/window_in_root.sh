#!/usr/bin/env bash
# Starts a command in a fresh root (mounted by tests/fresh/lib.sh's
# mount_root) on the Xvfb of tests/gui/run_in_xvfb.sh, and checks the window
# a new user would see: the program's window titled "Updater Program" (the
# demo's with " (Demo)", KLV_WINDOW_TITLE) on the
# language screen, its texts drawn (ink where the heading, the line below it
# and both button labels stand, on a light background). Saves a screenshot.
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
import -window "$WIN" "$shot" 2> /dev/null || fail "no screenshot of the window"

# Dark pixels (text in black or dark grey) in a box of the client area.
ink_in()
{
    local x="$1" y="$2" w="$3" h="$4"
    convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage -colorspace gray -depth 8 txt:- |
        awk -F'[()]' 'NR > 1 && $2 + 0 < 100 { n++ } END { print n + 0 }'
}

read -r _ _ width height < <(window_geometry "$WIN")
[ "$width" = 406 ] && [ "$height" = 156 ] || fail "window of ${width}x$height, not 406x156 (screenshot: $shot)"
# The screen itself is light: dark pixels stand only where text is.
dark=$(ink_in 0 0 406 156)
[ "$dark" -lt $((406 * 156 / 8)) ] || fail "the window is dark all over ($dark dark pixels; screenshot: $shot)"
for box in "heading 15 15 200 22 20" "line below 35 42 250 22 20" "left button 186 118 80 18 10" \
    "right button 296 118 80 18 10"; do
    read -r -a b <<< "$box"
    n=${#b[@]}
    name="${b[*]:0:n-5}"
    ink=$(ink_in "${b[@]:n-5:4}")
    [ "$ink" -gt "${b[n - 1]}" ] || fail "no text drawn in the $name ($ink dark pixels; screenshot: $shot)"
done
echo "window '$title' with its texts ($dark dark pixels; screenshot: $shot)"
