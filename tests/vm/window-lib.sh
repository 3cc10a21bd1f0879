# shellcheck shell=bash
# Sourced by the scenarios of the window programs in the test machine, after
# tests/gui/lib.sh.

# OK on the language screen. The emulated machine is slow, more so when the
# host is busy: the program may place its window once more well after it
# first stood still, and a click sent before lands beside the button. So the
# window must have stood still for 2 s, and the next screen has 30 s.
leave_language_screen()
{
    local place now
    place=$(window_geometry "$WIN")
    for _ in $(seq 15); do
        sleep 2
        now=$(window_geometry "$WIN")
        [ "$now" = "$place" ] && break
        place=$now
    done
    click_at "$WIN" $RIGHT_BUTTON
    wait_until 30 language_screen_gone "$WIN" ||
        fail "still the language screen 30 s after OK (the window was at $place, is at $(window_geometry "$WIN"))"
}
