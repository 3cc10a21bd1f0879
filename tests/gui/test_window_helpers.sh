#!/usr/bin/env bash
# The window tests' own helpers never wait without a bound and never act on a
# window that has gone: the program's first window (JUCE's own frame, no
# title bar, replaced a moment later) and another process's window are not
# taken for the program's; the window driver reads and clicks the places
# where the program's layout has them (against a window painted from the
# layout file, whose pixels are known); a pixel of a window that has gone is
# no answer, at once; a call that overruns its limit fails the test, from a
# subshell too and in the driver, saying in which step and where, with a
# screenshot; and a test that overruns its own limit is ended the same way.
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

# A window without the program's places shows none of them.
for thing in icon right-button language-box language-list; do
    klvwindow shows "$id" "$thing" && fail "a $thing in a plain window"
done
read -r _ n _ < <(ink_in "$id" heading-line)
[ "$n" = 0 ] || fail "ink in a plain window: $n dark pixels"

# The places of the layout as the driver finds them, in a window painted from
# the layout file itself: what shows, colours, ink and clicks.
layout=${KLV_LAYOUT:-$KLV_BUILD_DIR/screen-layout.json}
stand_in "Known pixels" --paint "$layout" --clicks "$work/clicks"
painted=$(wait_for_window "Known pixels" 10) || fail "the painted stand-in did not show"
wait_until 5 icon_visible "$painted" || fail "no icon where the layout has it"
for thing in right-button language-box; do
    klvwindow shows "$painted" "$thing" || fail "no $thing where the layout has it"
done
klvwindow shows "$painted" language-list && fail "an open language list in the painted window"
for case in "icon-face:255 221 0" "language-box:255 255 255" "language-box-blank:255 255 255" \
    "right-button:212 208 200" "left-button-focus:212 208 200" "right-button-shadow:0 0 0" "below-language-box:234 234 234"; do
    [ "$(colour_at "$painted" "${case%%:*}")" = "${case#*:}" ] ||
        fail "the ${case%%:*} is $(colour_at "$painted" "${case%%:*}"), painted ${case#*:}"
done
dark_at "$painted" right-button-shadow 60 || fail "the right button's shadow is not dark"
dark_at "$painted" right-button-focus 60 && fail "a focus mark on the painted right button"
# The heading's first line holds the 12 x 3 black bar at the heading's
# corner, and nothing else dark; the body's first line holds none.
read -r rows n _ < <(ink_in "$painted" heading-line)
[ "$rows $n" = "3 36" ] || fail "ink in the heading's first line: $rows rows, $n pixels; painted 3 rows of 36"
read -r rows n _ < <(ink_in "$painted" body-line)
[ "$rows $n" = "0 0" ] || fail "ink in the body's first line: $rows rows, $n pixels"
for place in right-button left-button language-box; do
    click "$painted" "$place"
done
clicked() { [ "$(wc -l < "$work/clicks")" -ge 3 ]; }
wait_until 5 clicked || fail "the painted window had $(wc -l < "$work/clicks") clicks"
[ "$(cat "$work/clicks")" = $'right-button\nleft-button\nlanguage-box' ] ||
    fail "clicks landed in: $(tr '\n' , < "$work/clicks")"
klvwindow place no-such-place > /dev/null 2>&1
[ $? = 2 ] || fail "a place not in the layout was found"

# A window that has gone: no pixel and no icon, at once (import, asked for a
# window that does not exist, waits for a click).
kill "$framed"
wait_until 5 window_gone "$id" || fail "the stand-in window stayed"
start=$SECONDS
read -r r g b < <(colour_at "$id" language-box)
[ -z "${r:-}" ] || fail "a pixel of a window that has gone: $r $g $b"
icon_visible "$id" && fail "an icon in a window that has gone"
colour_at "" language-box > /dev/null && fail "a pixel of no window"
[ $((SECONDS - start)) -le 5 ] || fail "reading a window that has gone took $((SECONDS - start)) s"
[ -s "$KLV_HUNG_FILE" ] && fail "a call overran: $(cat "$KLV_HUNG_FILE")"

# A call that overruns its limit fails the test with the step, the place
# and a screenshot: in the test's shell, in a subshell, in a child shell.
# The driver's reads hang through an import of their own that never ends
# (screenshots are taken as ever).
mkdir "$work/slow"
cat > "$work/slow/import" << EOF
#!/bin/sh
case "\$*" in *ppm:-*) exec sleep 2000$$ ;; esac
exec "$(type -P import)" "\$@"
EOF
chmod +x "$work/slow/import"
cat > "$work/hangs.sh" << EOF
source "$here/lib.sh"
step "reading a window that is not there"
case "\$1" in
shell) import -window 0x1234567 info:- ;;
subshell) colour=\$(import -window 0x1234567 info:-) ;;
child) bash -c 'source "$here/lib.sh"; import -window 0x1234567 info:-' ;;
driver) PATH="$work/slow:\$PATH" icon_visible "$painted" ;;
driver-subshell) colour=\$(PATH="$work/slow:\$PATH" colour_at "$painted" icon) ;;
esac
echo "went on"
EOF
for where in shell subshell child driver driver-subshell; do
    run_script 30 env KLV_X_LIMIT=2 bash "$work/hangs.sh" "$where"
    expect_reported "a hung import in the $where" "did not end within 2 s" \
        "in step: reading a window that is not there" "hangs.sh:"
    grep -q "went on" <<< "$OUT" && fail "the test went on after a hung import in the $where"
done
pgrep -f "sleep 2000$$" > /dev/null && fail "a hung import of the driver was left running"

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
