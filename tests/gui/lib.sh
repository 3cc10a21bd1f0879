# Helpers for the tests of the real program in a real window.
# KLV_BIN_DIR and KLV_BUILD_DIR come from CTest.
#
# The window's places and pixels are the window driver's
# (tests/window/klvwindow.py), by name from the program's own layout.
#
# No step of a test waits without a bound: every call of an X client or of
# ImageMagick's import has a time limit (the functions of those names below,
# and the driver's own), and every wait for the program is a wait_until,
# wait_for_window or wait_for_exit with its own. A test that fails says which
# step it was in and where in the script, and keeps a screenshot of the
# display of that moment.

# Time limit in seconds of one call of an X client; of the program's start
# until its window shows; of its end after its last button.
export KLV_X_LIMIT=${KLV_X_LIMIT:-20}
export KLV_WINDOW_LIMIT=${KLV_WINDOW_LIMIT:-15}
export KLV_QUIT_LIMIT=${KLV_QUIT_LIMIT:-1}

# The test's own shell: helpers that run in subshells or in child shells
# (wait_until bash -c ...) tell it of a call that overran its limit.
if [ -z "${KLV_TEST_PID:-}" ]; then
    export KLV_TEST_PID=$$
    trap 'fail "an X client did not end in time"' USR1
fi
# The current step and the calls that overran, in files, so that steps and
# calls of subshells count too. run_in_xvfb.sh reads the step when the whole
# test overruns.
export KLV_STEP_FILE=${KLV_STEP_FILE:-${XDG_RUNTIME_DIR:-/tmp}/klv-step.$KLV_TEST_PID}
export KLV_HUNG_FILE=${KLV_HUNG_FILE:-$KLV_STEP_FILE.hung}

# Names the step the test is in (a line of the step file).
step()
{
    [ "$$" = "$KLV_TEST_PID" ] && echo "$*" > "$KLV_STEP_FILE"
    return 0
}

# Screenshots of failed tests stay in KLV_FAILURE_DIR, by default
# gui-failures/ in the build folder. Prints the file's path.
screenshot()
{
    local dir="${KLV_FAILURE_DIR:-${KLV_BUILD_DIR:-${TMPDIR:-/tmp}}/gui-failures}" name file
    name=$(basename "${KLV_TEST_NAME:-$0}" .sh)
    mkdir -p "$dir" 2> /dev/null || return 1
    file="$dir/$name-$(date +%Y%m%d-%H%M%S)-$$.png"
    # The root window is never gone, so import never waits for a click here.
    timeout -k 2 10 import -window root "$file" 2> /dev/null || return 1
    echo "$file"
}

# Where the test was when it failed: "script:line (function)", innermost
# first, without fail's own frames.
call_site()
{
    local i where=""
    for ((i = 1; i < ${#BASH_SOURCE[@]}; i++)); do
        case "${FUNCNAME[$i]}" in fail | run_bounded) continue ;; esac
        where+="${where:+ < }$(basename "${BASH_SOURCE[$i]}"):${BASH_LINENO[$((i - 1))]}"
        case "${FUNCNAME[$i]}" in main | source) ;; *) where+=" (${FUNCNAME[$i]})" ;; esac
    done
    echo "$where"
}

# Fails the test: the message, the step, where, the calls that overran and
# a screenshot of the display.
fail()
{
    trap - USR1
    echo "FAIL: $*" >&2
    [ -s "$KLV_STEP_FILE" ] && echo "  in step: $(cat "$KLV_STEP_FILE")" >&2
    echo "  at: $(call_site)" >&2
    [ -s "$KLV_HUNG_FILE" ] && sed 's/^/  overran: /' "$KLV_HUNG_FILE" >&2
    [ -s "${PROGRAM_STDERR:-}" ] && sed 's/^/  program: /' "$PROGRAM_STDERR" >&2
    local shot
    if [ -n "${DISPLAY:-}" ] && shot=$(screenshot); then
        echo "  screenshot: $shot" >&2
    fi
    exit 1
}

# Runs a command with a time limit in seconds; one that overruns fails the
# test (the test's shell fails when the current command of it ends).
run_bounded()
{
    local limit="$1" status
    shift
    timeout -k 2 "$limit" "$@"
    status=$?
    if [ $status = 124 ] || [ $status = 137 ]; then
        echo "'$*' did not end within $limit s" >> "$KLV_HUNG_FILE"
        if [ "$BASHPID" = "$KLV_TEST_PID" ]; then
            fail "'$1' did not end within $limit s"
        fi
        kill -USR1 "$KLV_TEST_PID" 2> /dev/null
    fi
    return $status
}

# The X clients the tests call, each call bounded. ImageMagick's import,
# given a window that no longer exists (or no window), waits for a mouse
# click instead of ending: the helpers below only ever give it the root
# window.
xdotool() { run_bounded "$KLV_X_LIMIT" xdotool "$@"; }
xwininfo() { run_bounded "$KLV_X_LIMIT" xwininfo "$@"; }
xprop() { run_bounded "$KLV_X_LIMIT" xprop "$@"; }
import() { run_bounded "$KLV_X_LIMIT" import "$@"; }
# Child shells of a test (bash -c ...) bound their calls too.
export -f run_bounded fail step screenshot call_site xdotool xwininfo xprop import

# The program's windows: visible, with exactly this title, framed by the
# window manager with a title bar, and, when a process id is given, that
# process's (JUCE sets _NET_WM_PID). The program first shows its window
# with JUCE's own frame and then replaces it by one under the native title
# bar; and the window of a program that has just ended can still be listed
# a moment after its end (window ids are reused as well). Prints their ids.
find_windows()
{
    local title="$1" pid="${2:-}" id top bottom pattern
    # The title as it is: "(Demo)" is no regular-expression group.
    pattern=$(printf '%s' "$title" | sed 's/[][\.*^$()+?{}|]/\\&/g')
    for id in $(xdotool search --all --onlyvisible ${pid:+--pid "$pid"} --name "^${pattern}\$" 2> /dev/null); do
        # _NET_FRAME_EXTENTS: left, right, top, bottom; a title bar makes the
        # top the widest.
        read -r _ _ top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS 2> /dev/null | sed -n 's/.*= *//p' | tr -d ,)
        [ "${top:-0}" -gt "${bottom:-0}" ] && echo "$id"
    done
    return 0
}

# The first of them; fails when there is none.
find_window()
{
    local ids
    ids=$(find_windows "$@")
    [ -n "$ids" ] && echo "${ids%%$'\n'*}"
}

# True while a process runs (an ended child that its shell has not waited
# for yet is a zombie, which kill -0 still finds).
process_running()
{
    local state
    state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$1/status" 2> /dev/null)
    [ -n "$state" ] && [ "$state" != Z ]
}

# Waits until the program's window shows (see find_window) and stands still:
# the program moves it once more when the window manager has framed it, and
# a click sent before that lands where the window no longer is. Prints its
# id. Given the program's process id, it gives up as soon as that has ended.
wait_for_window()
{
    local title="$1" timeout="${2:-$KLV_WINDOW_LIMIT}" pid="${3:-}" id place last=""
    step "waiting up to $timeout s for the window '$title'"
    local end=$((SECONDS + timeout))
    while [ $SECONDS -lt $end ]; do
        # The same window at the same place twice, 0.3 s apart.
        if id=$(find_window "$title" "$pid") && place="$id $(window_geometry "$id")"; then
            if [ "$place" = "$last" ]; then
                echo "$id"
                return 0
            fi
            last=$place
            sleep 0.3
            continue
        fi
        last=""
        [ -n "$pid" ] && ! process_running "$pid" && return 1
        sleep 0.1
    done
    return 1
}

# True once a window no longer exists (or for no window: xwininfo without
# an id waits for a click on a window).
window_gone()
{
    [ -z "$1" ] || ! xwininfo -id "$1" > /dev/null 2>&1
}

# Client-area geometry of a window: "x y width height" in root coordinates.
window_geometry()
{
    local info
    [ -n "$1" ] || return 1
    info=$(xwininfo -id "$1" 2> /dev/null) || return 1
    awk '
        /Absolute upper-left X/ { x = $4 }
        /Absolute upper-left Y/ { y = $4 }
        /Width:/ { w = $2 }
        /Height:/ { h = $2 }
        END { print x, y, w, h }' <<< "$info"
}

# Milliseconds on the wall clock.
now_ms()
{
    local t=${EPOCHREALTIME/[.,]/}
    echo $((t / 1000))
}

# Waits for a child process to end within a time limit in seconds (fractions
# allowed), measured to the millisecond; sets EXIT_CODE.
# Not for use in $(...): only this shell can wait for its own children.
wait_for_exit()
{
    local pid="$1" limit_ms
    limit_ms=$(awk -v s="$2" 'BEGIN { printf "%d", s * 1000 }')
    local end=$(($(now_ms) + limit_ms))
    while kill -0 "$pid" 2> /dev/null; do
        [ "$(now_ms)" -ge $end ] && return 1
        sleep 0.01
    done
    wait "$pid"
    EXIT_CODE=$?
    return 0
}

# The window driver (tests/window/klvwindow.py) finds the program's places
# by name in its own layout (klvscreens --layout) and reads a window as one
# image per question. Its X clients are bounded by KLV_X_LIMIT; one that
# overran is named in the hung-calls file and fails the test as run_bounded
# does.
export KLV_WINDOW_DRIVER=${KLV_WINDOW_DRIVER:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../window" && pwd)/klvwindow.py}

# One driver process answers a whole test's questions, its subshells' and
# child shells' too: a Python start per question would cost more than the
# question. The test's shell starts it with its first question; it ends with
# that shell.
start_driver()
{
    [ "$BASHPID" = "$KLV_TEST_PID" ] && [ "${KLV_DRIVER_FOR:-}" != "$KLV_TEST_PID" ] || return 0
    export KLV_DRIVER_FOR=$KLV_TEST_PID KLV_DRIVER_DIR KLV_DRIVER_PID=""
    KLV_DRIVER_DIR=$(mktemp -d "${XDG_RUNTIME_DIR:-/tmp}/klv-driver.XXXXXX") || return 0
    mkfifo "$KLV_DRIVER_DIR/requests" || return 0
    python3 "$KLV_WINDOW_DRIVER" serve "$KLV_DRIVER_DIR" "$KLV_TEST_PID" < /dev/null > /dev/null 2>&1 &
    # Questions go to it once it holds its FIFO open (one that nobody holds
    # drops what it was given); until then, and without it, each question
    # starts a driver of its own.
    local end=$((SECONDS + 5))
    while [ ! -e "$KLV_DRIVER_DIR/ready" ] && [ $SECONDS -lt $end ]; do sleep 0.01; done
    [ -e "$KLV_DRIVER_DIR/ready" ] && KLV_DRIVER_PID=$!
    return 0
}

# Asks the driver process; status 125 when it gave no answer.
klvwindow_ask()
{
    local reply="$KLV_DRIVER_DIR/reply.$BASHPID" answers requests status lines errors line i IFS=$'\t'
    [ -p "$reply" ] || mkfifo "$reply" 2> /dev/null || return 125
    # Both opened for reading and writing, which never waits for the other end.
    exec {answers}<> "$reply" {requests}<> "$KLV_DRIVER_DIR/requests" || return 125
    printf '%s\n' "$reply	${KLV_X_LIMIT:-}	${KLV_HUNG_FILE:-}	${KLV_LAYOUT:-}	${KLV_BUILD_DIR:-}	${DISPLAY:-}	$PATH	$PWD	$*" >&"$requests"
    exec {requests}>&-
    IFS=' '
    # Its X clients are bounded: three of them at most for one question.
    if read -r -t $((${KLV_X_LIMIT%.*} * 3 + 10)) status lines errors <&"$answers"; then
        for ((i = 0; i < lines; i++)); do IFS= read -r -t 5 line <&"$answers" && printf '%s\n' "$line"; done
        for ((i = 0; i < errors; i++)); do IFS= read -r -t 5 line <&"$answers" && printf '%s\n' "$line" >&2; done
    else
        status=125
        rm -f "$reply" # a late answer must not meet the next question
    fi
    exec {answers}<&-
    return "$status"
}

klvwindow()
{
    local status=125
    start_driver
    # A picture to standard output is bytes, not lines: asked directly.
    if { [ "$1" != image ] || [[ ${4:-} != *- ]]; } && [ -n "${KLV_DRIVER_PID:-}" ] && kill -0 "$KLV_DRIVER_PID" 2> /dev/null; then
        klvwindow_ask "$@"
        status=$?
    fi
    if [ $status = 125 ]; then
        python3 "$KLV_WINDOW_DRIVER" "$@"
        status=$?
    fi
    if [ $status = 124 ]; then
        [ "$BASHPID" = "$KLV_TEST_PID" ] && fail "$(tail -n 1 "$KLV_HUNG_FILE" 2> /dev/null)"
        kill -USR1 "$KLV_TEST_PID" 2> /dev/null
    fi
    return $status
}

# Clicks a named place of a window: right-button, left-button, language-box,
# language-row-N (the open list's row N)...
click()
{
    local id="$1" place="$2"
    step "click on the $place of window $id"
    [ -n "$id" ] || fail "cannot click on the $place: no window"
    klvwindow click "$id" "$place" || fail "cannot click on the $place: window $id is gone"
}

# Moves the mouse over a named place of a window.
move_to()
{
    local id="$1" place="$2"
    step "moving the mouse over the $place of window $id"
    klvwindow move "$id" "$place" || fail "cannot move the mouse over the $place: window $id is gone"
}

# Colour at a named point of a window, as "r g b"; nothing when the window
# has gone.
colour_at()
{
    klvwindow colour "$1" "$2"
}

# True when each channel at a named point of a window is below LIMIT: the
# dark marks of the focus. A window that has gone shows nothing dark.
dark_at()
{
    klvwindow dark "$1" "$2" "$3"
}

# Dark pixels in named boxes of a window (grey below LEVEL, 100 when not
# given: text in black or dark grey on the light screen), as "rows pixels
# thousandths" (the rows that hold any, their number, their share of the
# box), a line for each box, all read at once: ink_in ID NAME... [LEVEL].
ink_in()
{
    klvwindow ink "$@"
}

# Dark pixels, in thousandths, beside the icon below the screen's first
# LINES lines (1 by default) and above the buttons: where a screen's added
# line goes (why a controller cannot be used, what an error means).
hint_ink()
{
    local share
    read -r _ _ share < <(ink_in "$WIN" "beside-icon-below-${1:-1}" 128)
    echo "${share:-0}"
}
hint_shown() { [ "$(hint_ink "$@")" -gt 20 ]; }

# The language screen's texts are drawn: ink in the heading's first line, the
# body's, and both button labels, read at once. WHAT begins a failure's
# message, MORE ends it.
expect_texts_drawn()
{
    local id="$1" what="$2" more="${3:-}" box n
    local -a inks
    local boxes=(heading-line:20 body-line:20 left-button-label:10 right-button-label:10)
    mapfile -t inks < <(ink_in "$id" "${boxes[@]%:*}")
    for box in "${boxes[@]}"; do
        read -r _ n _ <<< "${inks[0]:-}"
        inks=("${inks[@]:1}")
        [ "${n:-0}" -gt "${box#*:}" ] || fail "$what: no text drawn in the ${box%:*} (${n:-no} dark pixels$more)"
    done
}

# A named box of a window as an image FILE (ImageMagick's formats: png:-
# writes PNG to standard output); status non-zero when the window has gone.
window_picture()
{
    klvwindow image "$1" "$2" "$3"
}

# True when the warning icon shows.
icon_visible()
{
    klvwindow shows "$1" icon
}

# True when the right-hand button shows (OK, Start or Close). The Updating
# screen has no button there, so a click meant for the final screen waits for
# this first.
right_button_shown()
{
    klvwindow shows "$1" right-button
}

# True while the language screen's white language box shows.
language_box_shown()
{
    klvwindow shows "$1" language-box
}

# True once the language screen's language box has gone (not when the
# window cannot be read).
language_screen_gone()
{
    klvwindow shows "$1" language-box
    [ $? = 1 ]
}

# OK on the language screen, and the screen after it shown: a click that
# follows comes, as a user's would, after what it acts on has appeared.
leave_language_screen()
{
    click "$WIN" right-button
    wait_until 5 language_screen_gone "$WIN" || fail "still the language screen 5 s after OK"
}

# Waits until a condition command succeeds.
wait_until()
{
    local timeout="$1"
    shift
    step "waiting up to $timeout s until: $*"
    local end=$((SECONDS + timeout))
    until "$@"; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.1
    done
}

trace_has()
{
    grep -q "$1" "$TRACE" 2> /dev/null
}

# Starts the demo program (simulated controller, sample file) with the
# environment given; sets PID and WIN.
# The demo says in its title that it is the demo.
DEMO_SUFFIX=" (Demo)"

start_demo()
{
    step "starting the demo program"
    cd "$KLV_BUILD_DIR/demo" || fail "no demo folder"
    TRACE=$(mktemp)
    launch_program "Updater Program$DEMO_SUFFIX" "" "$TRACE" "$@"
}

# Starts ./KLVUpdateProgram of the current folder in English, its trace in
# TRACE, with the environment given after the first three arguments: its
# window's title, a file for its standard error (empty: the test's) and what
# to remove when the test ends. Waits for the window; sets PID and WIN.
launch_program()
{
    local title=$1 errors=$2 leftovers=$3
    shift 3
    (
        [ -n "$errors" ] && exec 2> "$errors"
        exec env LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= KLV_SIM_TRACE="$TRACE" "$@" ./KLVUpdateProgram
    ) &
    PID=$!
    STARTED+=" $PID"
    # shellcheck disable=SC2064 # the files of this start, named now
    trap "kill -9 \$STARTED 2> /dev/null; rm -rf $leftovers" EXIT
    WIN=$(wait_for_window "$title" "$KLV_WINDOW_LIMIT" "$PID") ||
        fail "no window$(process_running "$PID" || echo ': the program ended first')"
    sleep 0.5
}

# Clicks the button that ends the program (right-button or left-button) and
# expects exit code 0 within a second of the button's release (a button acts
# on release; KLV_QUIT_LIMIT seconds when set, for the sanitizer builds'
# slower end), and its window gone.
quit_with()
{
    step "quitting with the $1"
    klvwindow press "$WIN" "$1" || fail "the window is gone before the last button"
    sleep 0.1
    xdotool mouseup 1
    wait_for_exit "$PID" "$KLV_QUIT_LIMIT" || fail "program still running $KLV_QUIT_LIMIT s after the last button"
    [ "$EXIT_CODE" = 0 ] || fail "program exited with $EXIT_CODE"
    wait_until 5 window_gone "$WIN" || fail "the window stayed after the program ended"
}

# Starts the program for real controllers (build/bin: the hidapi bridge) from
# a folder of its own with the demo's update file (or UPDATE_FILE when set),
# with the emulated HID bus preloaded in hidapi's place; sets PID, WIN, TRACE
# and CONTROL (a file whose lines the emulator takes as commands: unplug,
# plug, reset, interrupt).
start_real()
{
    step "starting the program for real controllers"
    REAL_DIR=$(mktemp -d)
    cp "$KLV_BIN_DIR/KLVUpdateProgram" "$KLV_BIN_DIR/libhidbridge.so" "$REAL_DIR/" &&
        cp "${UPDATE_FILE:-$KLV_BUILD_DIR/demo/KLV-R4_UP.upd}" "$REAL_DIR/KLV-R4_UP.upd" ||
        fail "cannot copy the program"
    cd "$REAL_DIR" || fail "no folder"
    TRACE=$(mktemp)
    CONTROL="$REAL_DIR/control"
    # In a sanitizer build the sanitizer's runtime must be the process's
    # first library, before the emulator.
    local preload="$KLV_BUILD_DIR/tests/libklvhidemu.so" runtime
    runtime=$(ldd ./KLVUpdateProgram | awk '$1 ~ /^lib[at]san\.so/ { print $3 }')
    [ -n "$runtime" ] && preload="$runtime:$preload"
    PROGRAM_STDERR="$REAL_DIR/stderr"
    launch_program "Updater Program" "$PROGRAM_STDERR" "$TRACE $REAL_DIR" KLV_EMU_CONTROL="$CONTROL" \
        KLV_EMU_DIR="$REAL_DIR/dev" LD_PRELOAD="$preload" "$@"
}

# Tells the emulated HID bus of start_real to do something; waits until it has.
emulator_do()
{
    step "emulator: $1"
    # Whole or not at all: the emulator reads the file and removes it, and
    # would lose a command it found empty between its creation and its line.
    echo "$1" > "$CONTROL.new" && mv "$CONTROL.new" "$CONTROL"
    wait_until 5 trace_has "^CONTROL $1" || fail "the emulator did not take '$1'"
}

# With a program started to leave at report 20 (KLV_SIM_UNPLUG_AFTER=20):
# OK, Start, and the Failed screen at once after the controller left, with
# the first 20 reports as the update file prescribes and nothing after them.
expect_failed_after_unplug_at_20()
{
    leave_language_screen
    click "$WIN" right-button # Start
    wait_until 10 trace_has "^UNPLUG" || fail "the controller never left"
    wait_until 3 icon_visible "$WIN" || fail "no Failed screen within 3 s of the unplug"
    python3 "$(dirname "${BASH_SOURCE[0]}")/check_trace.py" KLV-R4_UP.upd "$TRACE" 100 --failed-after 20 \
        || fail "trace differs"
    [ "$(grep -c '^OUT ' "$TRACE")" = 20 ] || fail "reports went out after the controller left"
}

# Child shells of a test (bash -c ...) find and read windows as the test
# does.
export -f find_windows find_window wait_for_window process_running window_geometry window_gone \
    start_driver klvwindow klvwindow_ask colour_at ink_in icon_visible right_button_shown language_box_shown language_screen_gone
