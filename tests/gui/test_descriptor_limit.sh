#!/usr/bin/env bash
# The limit on open files: a low soft limit is raised to the hard one at
# start, and the program runs as usual; a hard limit too low for it (ulimit
# -n 12) ends it at start with a line that says so and exit code 1, never a
# crash (JUCE's fonts end the process when a font file cannot be opened) nor
# a window without its texts.
set -u
source "$(dirname "$0")/lib.sh"

STARTED=""
trap 'kill -9 $STARTED 2> /dev/null; rm -f "$errors"' EXIT
errors=$(mktemp)
cd "$KLV_BUILD_DIR/demo" || fail "no demo folder"

# Starts the demo with the hard and the soft limit given; sets PID.
start_limited()
{
    step "starting the demo with open files limited to $2 (hard limit $1)"
    (ulimit -Sn "$2" && ulimit -Hn "$1" &&
        exec env LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= ./KLVUpdateProgram 2> "$errors") &
    PID=$!
    STARTED+=" $PID"
}

# Share of dark pixels where the language screen's heading and line are.
text_ink()
{
    local share
    read -r _ _ share < <(ink_in "$WIN" texts 128)
    echo "${share:-0}"
}

# A hard limit the program cannot work with, for every count of files
# around what it holds at start.
for n in 8 10 11 12 16 20; do
    start_limited "$n" "$n"
    wait_for_exit "$PID" 20 || fail "ulimit -n $n: still running"
    [ "$EXIT_CODE" = 1 ] || fail "ulimit -n $n: exit code $EXIT_CODE, not 1 ($(cat "$errors"))"
    grep -q "cannot start: the limit on open files (ulimit -n) leaves it fewer than" "$errors" ||
        fail "ulimit -n $n: it said '$(cat "$errors")'"
done

# A soft limit of 12 under a hard one of 512: raised to it, and the texts
# show. (Under 1024: JUCE raises the limit itself, but in steps of 1024.)
start_limited 512 12
WIN=$(wait_for_window "Updater Program$DEMO_SUFFIX" "$KLV_WINDOW_LIMIT" "$PID") ||
    fail "no window with a soft limit of 12: $(cat "$errors")"
read -r soft hard < <(awk '/^Max open files/ { print $4, $5 }' "/proc/$PID/limits")
[ "$soft $hard" = "512 512" ] || fail "open files limited to $soft (hard limit $hard), not 512"
ink() { [ "$(text_ink)" -gt 20 ]; }
wait_until 5 ink || fail "no text on the language screen (ink $(text_ink)/1000)"
leave_language_screen
quit_with left-button # Cancel on the Ready screen
echo PASS
