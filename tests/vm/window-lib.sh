# shellcheck shell=bash
# Sourced by the scenarios of the window programs in the test machine, after
# tests/gui/lib.sh, whose failure report it replaces: each scenario defines
# program_log, the end of its program's own output.

# The window driver's places, from the Linux build (the Windows program's
# layout is the same code).
export KLV_LAYOUT=$build/screen-layout.json

# The parts of a scenario; the window helpers name their own steps within.
part()
{
    current_step="$*"
    echo "== $current_step ($(date +%T))"
}

fail()
{
    echo "FAILED in step '$current_step' ($(cat "$KLV_STEP_FILE" 2> /dev/null)): $*"
    echo "  screenshot: $(screenshot)"
    program_log
    exit 1
}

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
    click "$WIN" right-button
    wait_until 30 language_screen_gone "$WIN" ||
        fail "still the language screen 30 s after OK (the window was at $place, is at $(window_geometry "$WIN"))"
}

# The Ready screen, saved as $out/NAME.png, pixel for pixel the demo's
# ($out/NAME-demo.png).
expect_ready_as_demo()
{
    local name=$1 differ
    client_area "$out/$name.png"
    differ=$(klvwindow differ "$out/$name.png" "$out/$name-demo.png")
    [ "$differ" = 0 ] ||
        fail "the Ready screen differs from the demo's in $differ pixels ($name.png, $name-demo.png)"
}

# Start on the Ready screen: every report of $upd in $TRACE, the controller
# restarting into 1.03, and the completion screen.
update_to_completion()
{
    click "$WIN" right-button
    wait_until 120 trace_has "^IN fc" || fail "the update never finished"
    wait_until 10 trace_has "^RESTART 103" || fail "the controller did not restart"
    sleep 1
    icon_visible "$WIN" && fail "the warning icon on the completion screen"
    check_trace "$upd" "$TRACE" 102
}
