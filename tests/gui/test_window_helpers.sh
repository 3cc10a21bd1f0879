#!/usr/bin/env bash
# The window tests' own helpers never wait without a bound and never act on a
# window that has gone: the program's first window (JUCE's own frame, no
# title bar, replaced a moment later) and another process's window are not
# taken for the program's; a pixel of a window that has gone is no answer,
# at once; a call that overruns its limit fails the test, from a subshell
# too, saying in which step and where, with a screenshot; and a test that
# overruns its own limit is ended the same way.
set -u
source "$(dirname "$0")/lib.sh"

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
STARTED=""
trap 'kill $STARTED 2> /dev/null; rm -rf "$work"' EXIT

stand_in()
{
    python3 "$here/stand_in_window.py" "$@" &
    STAND_IN=$!
    STARTED+=" $STAND_IN"
}

# Runs a script of its own (sourcing lib.sh, as a test) with a time limit;
# sets OUT and STATUS.
run_script()
{
    local limit="$1"
    shift
    env -u KLV_TEST_PID -u KLV_STEP_FILE -u KLV_HUNG_FILE KLV_FAILURE_DIR="$work/shots" \
        timeout "$limit" "$@" > "$work/out" 2>&1
    STATUS=$?
    OUT=$(cat "$work/out")
    [ $STATUS = 124 ] && fail "$* still running after $limit s: $OUT"
}

# A failed run said what was asked, and its screenshot is there.
expect_reported()
{
    local what="$1" shot
    shift
    [ "$STATUS" = 1 ] || fail "$what: exit status $STATUS, expected 1: $OUT"
    for part in "$@"; do
        grep -qF -- "$part" <<< "$OUT" || fail "$what: no '$part' in: $OUT"
    done
    shot=$(sed -n 's/^  screenshot: //p' <<< "$OUT")
    [ -s "$shot" ] || fail "$what: no screenshot at '$shot': $OUT"
}

# A window without a title bar, as JUCE's first one, is not the program's;
# nor is a window of another process with the title.
stand_in "Updater Program" --undecorated
undecorated=$STAND_IN
wait_until 10 bash -c "xdotool search --onlyvisible --name '^Updater Program\$' > /dev/null" ||
    fail "the stand-in window did not show"
wait_for_window "Updater Program" 2 > /dev/null && fail "a window without a title bar was taken for the program's"
stand_in "Updater Program"
framed=$STAND_IN
id=$(wait_for_window "Updater Program" 10) || fail "the framed window was not found"
[ "$(xprop -id "$id" _NET_WM_PID | sed 's/.*= //')" = "$framed" ] || fail "found a window of another process"
wait_for_window "Updater Program" 2 "$undecorated" > /dev/null && fail "a window of another process was taken"
[ "$(wait_for_window "Updater Program" 2 "$framed")" = "$id" ] || fail "the window of the process given was not found"

# A window that has gone: no pixel and no icon, at once (import, asked for a
# window that does not exist, waits for a click).
kill "$framed"
wait_until 5 window_gone "$id" || fail "the stand-in window stayed"
start=$SECONDS
read -r r g b < <(pixel_at "$id" 10 10)
[ -z "${r:-}" ] || fail "a pixel of a window that has gone: $r $g $b"
icon_visible "$id" && fail "an icon in a window that has gone"
pixel_at "" 10 10 > /dev/null && fail "a pixel of no window"
[ $((SECONDS - start)) -le 5 ] || fail "reading a window that has gone took $((SECONDS - start)) s"
[ -s "$KLV_HUNG_FILE" ] && fail "a call overran: $(cat "$KLV_HUNG_FILE")"

# A call that overruns its limit fails the test with the step, the place
# and a screenshot: in the test's shell, in a subshell, in a child shell.
cat > "$work/hangs.sh" << EOF
source "$here/lib.sh"
step "reading a window that is not there"
case "\$1" in
shell) import -window 0x1234567 info:- ;;
subshell) colour=\$(import -window 0x1234567 info:-) ;;
child) bash -c 'source "$here/lib.sh"; import -window 0x1234567 info:-' ;;
esac
echo "went on"
EOF
for where in shell subshell child; do
    run_script 30 env KLV_X_LIMIT=2 bash "$work/hangs.sh" "$where"
    expect_reported "a hung import in the $where" "did not end within 2 s" \
        "in step: reading a window that is not there" "hangs.sh:"
    grep -q "went on" <<< "$OUT" && fail "the test went on after a hung import in the $where"
done

# A test that overruns its own limit is ended, with its step and a
# screenshot of its display.
cat > "$work/sleeps.sh" << EOF
source "$here/lib.sh"
step "sleeping for ever"
sleep 1000$$
EOF
run_script 30 env KLV_TEST_LIMIT=3 bash "$here/run_in_xvfb.sh" "$work/sleeps.sh"
expect_reported "a test that overran" "sleeps did not end within 3 s" "in step: sleeping for ever"
pgrep -f "sleep 1000$$" > /dev/null && fail "the overrunning test's processes were left running"
echo PASS
