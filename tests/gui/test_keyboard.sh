#!/usr/bin/env bash
# The whole job without a mouse: the arrow keys open and move in the language
# list from the start (the box is the first control), Tab reaches the
# language box and the buttons in reading order, Enter is OK on the language
# screen unless Cancel has the focus, Space and Enter press the focused
# button, a screen that a key led to gives its default button the focus, and
# the focused control shows a mark that a mouse user never sees.
# Escape, and Enter on Cancel, end the program from the language screen.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

# The dark dots of a button's focus mark (left-button or right-button).
mark_on()
{
    dark_at "$WIN" "$1-focus" 60
}

# The language box's frame: 1 px grey without the focus, 2 px dark with it.
box_focused()
{
    dark_at "$WIN" language-box-focus 100
}

# The white language box is gone (any screen after the first).
box_gone()
{
    language_screen_gone "$WIN"
}

# Keys go to the active window: one pressed before the window manager has
# activated the new window reaches nobody, as for a user.
window_active()
{
    [ "$(xdotool getactivewindow 2> /dev/null)" = "$WIN" ]
}

key()
{
    xdotool key --window "$WIN" "$@"
    sleep 0.3
}

# A key that ends the program: pressed into its window, released apart. The
# window is gone before a release sent to it, and xdotool, failing there,
# would leave the key held down in the X server, repeating into whatever
# window comes next.
last_key()
{
    xdotool keydown --window "$WIN" "$1" 2> /dev/null
    xdotool keyup "$1" 2> /dev/null
}

start_demo KLV_SIM_DELAY_MS=1
wait_until 5 window_active || fail "the window never became active"

# A mouse user's screen: no control has the focus, no mark.
box_focused && fail "the language box shows a focus mark before any key"
mark_on right-button && fail "OK shows a focus mark before any key"

# The title, which follows the language.
title_is_not()
{
    [ "$(xdotool getwindowname "$WIN" 2> /dev/null)" != "$1" ]
}

# The open list covers the window's grey below the box.
list_open()
{
    klvwindow shows "$WIN" language-list
}

# Down opens the list and it stays open; two more Downs move off the
# current language (JUCE may first clear the highlight when the mouse is
# elsewhere, so the first of them can land on it again), Enter picks.
pick_another_language()
{
    local title
    title=$(xdotool getwindowname "$WIN")
    key Down
    wait_until 5 list_open || fail "Down did not open the language list"
    sleep 1
    list_open || fail "the language list closed by itself"
    key Down
    key Down
    key Return
    wait_until 5 title_is_not "$title" || fail "the language did not change from the keyboard"
    WIN_TITLE=$(xdotool getwindowname "$WIN")
}

# Before any Tab, and after the window has sat still for a while as it does
# while a user reads it: the arrows open the list and pick another
# language, and the box has the focus from then on.
sleep 3.5
pick_another_language
echo "language chosen with the arrows at once: window titled '$WIN_TITLE'"
wait_until 3 box_focused || fail "the language box has no focus mark after the arrows"

key Tab
wait_until 3 mark_on left-button || fail "Tab did not go from the language box to Cancel (left)"
box_focused && fail "the language box kept its mark"
key Tab
wait_until 3 mark_on right-button || fail "the third Tab did not reach OK (right)"
mark_on left-button && fail "Cancel kept its mark"
key shift+Tab shift+Tab
wait_until 3 box_focused || fail "Shift+Tab did not go back to the language box"

# From the focused box as well.
pick_another_language
echo "language chosen from the keyboard: window titled '$WIN_TITLE'"

# Enter on the language screen is OK: the Ready screen, the box gone.
key Return
wait_until 3 box_gone || fail "Enter on the language screen was not OK"
trace_has "^OUT " && fail "reports before Start"

# The box had the focus and is gone: the focus moved to the default button
# (Start, right); Tab goes to Close (left) and back; Space presses Start.
wait_until 3 mark_on right-button || fail "no focus on Start after the language screen"
key Tab
wait_until 3 mark_on left-button || fail "Tab did not reach Close on the Ready screen"
key Tab
wait_until 3 mark_on right-button || fail "Tab did not come back to Start"
key space
wait_until 5 trace_has "^OUT f0" || fail "Space on Start did not start the update"

wait_until 60 trace_has "^IN fc" || fail "the update never finished"
sleep 0.5
python3 "$here/check_trace.py" KLV-R4_UP.upd "$TRACE" 100 || fail "trace differs"

# The Complete screen's only button has the focus; Enter ends the program.
wait_until 3 mark_on right-button || fail "no focus on the Complete screen's button"
last_key Return
wait_for_exit "$PID" 2 || fail "Enter on the Complete screen did not end the program"
[ "$EXIT_CODE" = 0 ] || fail "program exited with $EXIT_CODE"

# Enter on the language screen before any other key is OK as well, and the
# Ready screen's default button, Start, then has the focus: Space presses it.
start_demo KLV_SIM_DELAY_MS=1
wait_until 5 window_active || fail "the window never became active"
key Return
wait_until 3 box_gone || fail "Enter with nothing focused was not OK"
wait_until 3 mark_on right-button || fail "no focus on Start after Enter on the language screen"
mark_on left-button && fail "Close shows a focus mark beside Start"
key space
wait_until 5 trace_has "^OUT f0" || fail "Space after Enter on the language screen did not start the update"
wait_until 60 trace_has "^IN fc" || fail "the update after Enter and Space never finished"
wait_until 3 mark_on right-button || fail "no focus on the Complete screen's button after Enter and Space"
last_key Return
wait_for_exit "$PID" 2 || fail "Enter on the Complete screen did not end the program"
[ "$EXIT_CODE" = 0 ] || fail "program exited with $EXIT_CODE"

# A click on OK is no key: the Ready screen shows no focus mark.
start_demo
wait_until 5 window_active || fail "the window never became active"
click "$WIN" right-button
wait_until 3 box_gone || fail "the click on OK did not lead on"
sleep 0.5
mark_on right-button && fail "Start shows a focus mark after a click"
mark_on left-button && fail "Close shows a focus mark after a click"
quit_with left-button

# Escape on the language screen is Cancel.
start_demo
wait_until 5 window_active || fail "the window never became active"
last_key Escape
wait_for_exit "$PID" 2 || fail "Escape did not end the program"
[ "$EXIT_CODE" = 0 ] || fail "program exited with $EXIT_CODE after Escape"

# Enter with Cancel focused on the language screen is Cancel, not OK.
start_demo
wait_until 5 window_active || fail "the window never became active"
key Tab Tab
wait_until 3 mark_on left-button || fail "two Tabs did not reach Cancel (left)"
last_key Return
wait_for_exit "$PID" 2 || fail "Enter on Cancel did not end the program"
[ "$EXIT_CODE" = 0 ] || fail "program exited with $EXIT_CODE after Enter on Cancel"
echo PASS
