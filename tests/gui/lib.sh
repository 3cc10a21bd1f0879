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

# Waits for a child process to end within a time limit; sets EXIT_CODE.
# Not for use in $(...): only this shell can wait for its own children.
wait_for_exit()
{
    local pid="$1" timeout="$2"
    local end=$((SECONDS + timeout))
    while kill -0 "$pid" 2> /dev/null; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.05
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
