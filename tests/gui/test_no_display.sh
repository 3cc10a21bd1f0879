#!/usr/bin/env bash
# Started without a usable display, the program says on standard error that
# it needs one and ends with status 1: with DISPLAY unset and with DISPLAY
# naming a server that does not exist.
set -u
source "$(dirname "$0")/lib.sh"

# A display number with neither a socket nor a lock file.
for n in $(seq 300 400); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        nowhere=":$n"
        break
    fi
done

check_without_display()
{
    local what="$1"
    shift
    local err
    err=$(mktemp)
    env "$@" timeout 20 "$KLV_BIN_DIR/KLVUpdateProgram" > /dev/null 2> "$err"
    local rc=$?
    local message
    message=$(cat "$err")
    rm -f "$err"
    [ "$rc" = 1 ] || fail "$what: exit status $rc, expected 1 (stderr: $message)"
    echo "$message" | grep -qi "display" || fail "$what: no word about the display on stderr: '$message'"
}

check_without_display "DISPLAY unset" -u DISPLAY
check_without_display "DISPLAY=$nowhere" DISPLAY="$nowhere"

# Nothing of a single instance is left behind that would stop a later start
# on a real display.
"$KLV_BIN_DIR/KLVUpdateProgram" &
pid=$!
trap 'kill $pid 2> /dev/null' EXIT
wait_for_window "Updater Program" "$KLV_WINDOW_LIMIT" "$pid" > /dev/null || fail "no window on the real display afterwards"
echo PASS
