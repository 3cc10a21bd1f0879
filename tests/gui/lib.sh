# Helpers for the tests of the real program in a real window.
# KLV_BIN_DIR and KLV_BUILD_DIR come from CTest.

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

# Waits until a visible window with the given title exists; prints its id.
wait_for_window()
{
    local title="$1" timeout="${2:-15}" id
    local end=$((SECONDS + timeout))
    while [ $SECONDS -lt $end ]; do
        id=$(xdotool search --onlyvisible --name "^${title}\$" 2> /dev/null | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Client-area geometry of a window: "x y width height" in root coordinates.
window_geometry()
{
    xwininfo -id "$1" | awk '
        /Absolute upper-left X/ { x = $4 }
        /Absolute upper-left Y/ { y = $4 }
        /Width:/ { w = $2 }
        /Height:/ { h = $2 }
        END { print x, y, w, h }'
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

# Clicks at a point given in the window's client coordinates.
click_at()
{
    local id="$1" x="$2" y="$3"
    xdotool mousemove --window "$id" "$x" "$y" click 1
}

# Button centres in the 406 x 156 client area.
RIGHT_BUTTON="336 126"
LEFT_BUTTON="226 126"
LANGUAGE_BOX="203 86"

# Colour of one pixel of a window, as "r g b".
pixel_at()
{
    local id="$1" x="$2" y="$3"
    import -window "$id" -crop "1x1+$x+$y" +repage -depth 8 \
        -format '%[fx:int(255*r+0.5)] %[fx:int(255*g+0.5)] %[fx:int(255*b+0.5)]\n' info:- 2> /dev/null
}

# True when the warning icon shows: the yellow face inside the icon square.
icon_visible()
{
    local id="$1" r g b
    read -r r g b < <(pixel_at "$id" 40 65)
    [ "${r:-0}" -gt 200 ] && [ "${g:-0}" -gt 180 ] && [ "${b:-255}" -lt 120 ]
}

# Waits until a condition command succeeds.
wait_until()
{
    local timeout="$1"
    shift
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
start_demo()
{
    cd "$KLV_BUILD_DIR/demo" || fail "no demo folder"
    TRACE=$(mktemp)
    env LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= KLV_SIM_TRACE="$TRACE" "$@" ./KLVUpdateProgram &
    PID=$!
    STARTED+=" $PID"
    trap 'kill -9 $STARTED 2> /dev/null; rm -f "$TRACE"' EXIT
    WIN=$(wait_for_window "Updater Program") || fail "no window"
    sleep 0.5
}

# Clicks the button that ends the program and expects exit code 0 within a
# second of the button's release (a button acts on release).
quit_with()
{
    xdotool mousemove --window "$WIN" "$1" "$2" mousedown 1
    sleep 0.1
    xdotool mouseup 1
    wait_for_exit "$PID" 1 || fail "program still running a second after the last button"
    [ "$EXIT_CODE" = 0 ] || fail "program exited with $EXIT_CODE"
}

# Starts the program for real controllers (build/bin: the hidapi bridge) from
# a folder of its own with the demo's update file, with the emulated HID bus
# preloaded in hidapi's place; sets PID, WIN, TRACE and CONTROL (a file whose
# lines the emulator takes as commands: unplug, plug, reset, interrupt).
start_real()
{
    REAL_DIR=$(mktemp -d)
    cp "$KLV_BIN_DIR/KLVUpdateProgram" "$KLV_BIN_DIR/libhidbridge.so" "$KLV_BUILD_DIR/demo/KLV-R4_UP.upd" \
        "$REAL_DIR/" || fail "cannot copy the program"
    cd "$REAL_DIR" || fail "no folder"
    TRACE=$(mktemp)
    CONTROL="$REAL_DIR/control"
    env LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= KLV_SIM_TRACE="$TRACE" KLV_EMU_CONTROL="$CONTROL" \
        KLV_EMU_DIR="$REAL_DIR/dev" LD_PRELOAD="$KLV_BUILD_DIR/tests/libklvhidemu.so" "$@" \
        ./KLVUpdateProgram 2> "$REAL_DIR/stderr" &
    PID=$!
    STARTED+=" $PID"
    trap 'kill -9 $STARTED 2> /dev/null; rm -rf "$TRACE" "$REAL_DIR"' EXIT
    WIN=$(wait_for_window "Updater Program") || fail "no window"
    sleep 0.5
}

# Tells the emulated HID bus of start_real to do something; waits until it has.
emulator_do()
{
    echo "$1" > "$CONTROL"
    wait_until 5 trace_has "^CONTROL $1" || fail "the emulator did not take '$1'"
}

# With a program started to leave at report 20 (KLV_SIM_UNPLUG_AFTER=20):
# OK, Start, and the Failed screen about ten seconds after the controller
# left, with the first 20 reports as the update file prescribes.
expect_failed_after_unplug_at_20()
{
    click_at "$WIN" $RIGHT_BUTTON
    sleep 0.3
    click_at "$WIN" $RIGHT_BUTTON # Start
    wait_until 10 trace_has "^UNPLUG" || fail "the controller never left"
    local unplugged=$SECONDS elapsed
    wait_until 20 icon_visible "$WIN" || fail "no Failed screen"
    elapsed=$((SECONDS - unplugged))
    [ $elapsed -ge 8 ] && [ $elapsed -le 13 ] || fail "Failed after ${elapsed} s, expected about 10"
    python3 "$(dirname "${BASH_SOURCE[0]}")/check_trace.py" KLV-R4_UP.upd "$TRACE" 100 --failed-after 20 \
        || fail "trace differs"
}
