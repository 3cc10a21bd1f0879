#!/usr/bin/env bash
# The Windows program under Wine without a mouse: Tab reaches the language
# box (its focus frame shows), Enter on the language screen is OK, whether
# the box has the focus or nothing has, and hands the focus to Start, Space
# starts the update, and Enter on the Complete screen ends the program with 0.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

# The language box's navy focus frame, 1 px inside its left edge.
box_focused()
{
    dark_at "$WIN" language-box-focus 100
}

# The dotted focus mark inside the right-hand button.
right_button_focused()
{
    dark_at "$WIN" right-button-focus 60
}

# Keys as a keyboard types them (XTEST), into the program's active window.
key()
{
    step "pressing $*"
    xdotool windowactivate --sync "$WIN" > /dev/null 2>&1
    xdotool key "$@"
    sleep 0.5
}

start_wine_program "Updater Program$DEMO_SUFFIX" KLV_SIM_DELAY_MS=1
wait_until 10 language_screen || fail "no language screen"
box_focused && fail "a focus frame before any key"

key Tab
wait_until 5 box_focused || fail "Tab did not reach the language box"
key Return
not_language_screen() { ! language_screen; }
wait_until 10 not_language_screen || fail "Enter on the language screen was not OK"
trace_has "^OUT " && fail "reports before Start"

# The box had the focus and is gone: the default button, Start, has it.
wait_until 5 right_button_focused || fail "no focus on Start after the language screen"
key space
wait_until 10 trace_has "^OUT f0" || fail "Space on Start did not start the update"
wait_until 60 trace_has "^IN fc" || fail "the update never finished"
sleep 0.5
python3 "$here/../gui/check_trace.py" KLV-R4_UP.upd "$TRACE" 100 || fail "trace differs"

wait_until 5 right_button_focused || fail "no focus on the Complete screen's button"
key Return
step "waiting for the program to end"
wait_for_exit "$PID" 5 || fail "Enter on the Complete screen did not end the program"
[ "$EXIT_CODE" = 0 ] || fail "program exited with $EXIT_CODE"

# Enter before any other key is OK too, and the Ready screen's default
# button, Start, then has the focus: Space presses it.
start_wine_program "Updater Program$DEMO_SUFFIX" KLV_SIM_DELAY_MS=1
wait_until 10 language_screen || fail "no language screen"
key Return
wait_until 10 not_language_screen || fail "Enter with nothing focused was not OK"
wait_until 5 right_button_focused || fail "no focus on Start after Enter on the language screen"
key space
wait_until 10 trace_has "^OUT f0" || fail "Space after Enter on the language screen did not start the update"
wait_until 60 trace_has "^IN fc" || fail "the update after Enter and Space never finished"
wait_until 5 right_button_focused || fail "no focus on the Complete screen's button after Enter and Space"
key Return
step "waiting for the program to end"
wait_for_exit "$PID" 5 || fail "Enter on the Complete screen did not end the program"
[ "$EXIT_CODE" = 0 ] || fail "program exited with $EXIT_CODE"
echo PASS
