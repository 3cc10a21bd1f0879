# Helpers for the tests of the Windows program under Wine, on top of the
# Linux window tests' own (window search, clicks, pixels, trace checks).
# scripts/test-windows.sh sets KLV_WINE_DEMO_DIR (the demo program, the
# simulated hidbridge_sim.dll and a sample update file), KLV_WINE_BIN_DIR (the
# program for real controllers and its hidbridge.dll), KLV_WINE_PACKAGES_DIR
# (the bundles and installers) and the Wine
# environment (WINEPREFIX, WINEDEBUG, WINEDLLOVERRIDES).
source "$(dirname "${BASH_SOURCE[0]}")/../gui/lib.sh"

# Every Wine call has a time limit, so a hung program cannot stall the run.
WINE_LIMIT=${KLV_WINE_LIMIT:-90}

# The Windows path of a Unix file, through Wine's Z: drive.
windows_path()
{
    echo "Z:${1//\//\\}"
}

# Starts the program from the demo folder (or KLV_WINE_PROGRAM_DIR when set)
# under Wine with the environment given (after LANG=en_US.UTF-8 and a fresh
# trace of the simulated controller); sets PID, WIN and TRACE. The window
# title is the first argument. Wine's own messages go to WINE_LOG when it is
# set.
start_wine_program()
{
    local title="$1"
    shift
    step "starting the Windows program under Wine"
    cd "${KLV_WINE_PROGRAM_DIR:-$KLV_WINE_DEMO_DIR}" || fail "no folder with the Windows program"
    TRACE=$(mktemp)
    # Wine's messages go to the log, or stay on this script's stderr (a
    # redirection to /dev/stderr would truncate a log file behind it).
    exec 3>&2
    [ -n "${WINE_LOG:-}" ] && exec 3> "$WINE_LOG"
    env LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= KLV_SIM_TRACE="$(windows_path "$TRACE")" "$@" \
        timeout "$WINE_LIMIT" wine ./KLVUpdateProgram.exe 2>&3 3>&- &
    PID=$!
    STARTED+=" $PID"
    trap 'kill $STARTED 2> /dev/null; rm -f "$TRACE"' EXIT
    WIN=$(wait_for_window "$title" 30) || fail "no window titled '$title'"
    sleep 0.5
}

# Starts the program once more and expects it to end by itself with exit code 0.
second_start_exits()
{
    step "starting the Windows program a second time"
    timeout "$WINE_LIMIT" wine ./KLVUpdateProgram.exe &
    local second=$!
    wait_for_exit "$second" 20 || fail "second start still running after 20 s"
    [ "$EXIT_CODE" = 0 ] || fail "second start exited with $EXIT_CODE"
}

# Clicks the button that ends the program (right-button or left-button) and
# expects exit code 0 (Wine takes a moment longer than Linux to end a
# process).
quit_wine_with()
{
    click "$WIN" "$1"
    step "waiting for the program to end"
    wait_for_exit "$PID" 5 || fail "program still running 5 s after the last button"
    [ "$EXIT_CODE" = 0 ] || fail "program exited with $EXIT_CODE"
    wait_until 5 window_gone "$WIN" || fail "the window stayed after the program ended"
}

# True while the language screen (its white language box) shows.
language_screen()
{
    language_box_shown "$WIN"
}

# OK on the language screen once it has painted, and again only while it
# still shows: on a busy machine Wine may drop a click that comes before the
# window takes input. Ends on the screen after it (with the warning icon when
# there is no controller).
press_ok_on_language_screen()
{
    wait_until 10 language_screen || fail "no language screen"
    for _ in 1 2 3; do
        click "$WIN" right-button # OK
        wait_until 5 icon_visible "$WIN" && break
        language_screen || break
    done
}
