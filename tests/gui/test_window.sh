#!/usr/bin/env bash
# The real program in a real window: size, position, stacking, title and the
# single-instance rule.
set -u
source "$(dirname "$0")/lib.sh"

export LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES=
"$KLV_BIN_DIR/KLVUpdateProgram" &
pid=$!
trap 'kill $pid 2> /dev/null' EXIT

id=$(wait_for_window "Updater Program" "$KLV_WINDOW_LIMIT" "$pid") || fail "no window titled 'Updater Program'"
sleep 0.5

# The client area as the layout the window tests click in has it.
read -r x y w h < <(window_geometry "$id")
read -r _ _ layout_w layout_h < <(klvwindow place client)
[ "$w" = "$layout_w" ] && [ "$h" = "$layout_h" ] || fail "client area is ${w}x${h}, expected ${layout_w}x$layout_h"

# Centred with its frame: the window manager's title bar and borders
# (_NET_FRAME_EXTENTS: left, right, top, bottom) around the client area, the
# whole in the middle of the 1280x1024 screen. Wait a moment for the frame.
extents=""
end=$((SECONDS + 5))
until [ -n "$extents" ]; do
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2> /dev/null | sed -n 's/.*= *//p' | tr -d ,)
    [ $SECONDS -ge $end ] && fail "the window manager gave the window no frame"
    [ -z "$extents" ] && sleep 0.1
done
read -r left right top bottom <<< "$extents"
[ "$top" -gt 0 ] || fail "no title bar above the window: extents $extents"
# The program centres its window again once it has been framed: wait for
# that (bounded), then check.
frame_offset()
{
    local x y w h
    read -r x y w h < <(window_geometry "$id")
    [ -n "${h:-}" ] || return 1
    FRAME="$((w + left + right))x$((h + top + bottom))+$((x - left))+$((y - top))"
    DX=$((2 * (x - left) + w + left + right - 1280))
    DY=$((2 * (y - top) + h + top + bottom - 1024))
}
centred()
{
    frame_offset && [ "$DX" -ge -2 ] && [ "$DX" -le 2 ] && [ "$DY" -ge -2 ] && [ "$DY" -le 2 ]
}
wait_until 5 centred
frame_offset || fail "the window has gone"
[ "$DX" -ge -2 ] && [ "$DX" -le 2 ] || fail "frame $FRAME not centred horizontally"
[ "$DY" -ge -2 ] && [ "$DY" -le 2 ] || fail "frame $FRAME not centred vertically"

xprop -id "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "window is not always on top"

# No close, minimise or maximise button and not resizable: the only window
# function offered to the window manager is moving it (Motif hints: functions
# field 0x4).
motif=$(xprop -id "$id" _MOTIF_WM_HINTS)
echo "$motif" | grep -q "= 0x3, 0x4," || fail "unexpected window functions: $motif"

# A second start ends within 2 seconds with exit code 0 and opens no window.
# Another window takes the focus first.
xmessage -geometry +10+10 "other window" &
other=$!
wait_until 15 find_window "xmessage" > /dev/null || fail "helper window did not appear"
xdotool search --name "^xmessage\$" windowactivate --sync 2> /dev/null || true
"$KLV_BIN_DIR/KLVUpdateProgram" &
second=$!
wait_for_exit "$second" 2 || fail "second start still running after 2 s"
[ "$EXIT_CODE" = 0 ] || fail "second start exited with $EXIT_CODE"
count=$(xdotool search --onlyvisible --name "^Updater Program\$" | wc -l)
[ "$count" -le 1 ] || fail "a second window appeared"

# The first window comes back to the front, active.
end=$((SECONDS + 3))
until [ "$(xdotool getactivewindow 2> /dev/null)" = "$id" ]; do
    [ $SECONDS -ge $end ] && fail "first window was not brought to the front"
    sleep 0.1
done

kill $other 2> /dev/null

# A close request from the window manager (openbox closes the active window on
# Alt+F4) leaves the window open.
xdotool windowactivate --sync "$id" key alt+F4
sleep 0.5
kill -0 $pid 2> /dev/null || fail "program ended on a close request"
xdotool search --onlyvisible --name "^Updater Program\$" > /dev/null || fail "window vanished on close request"

# A killed instance leaves its lock and socket behind; the next start must
# still open its window, and later starts must still reach it.
kill -9 $pid
wait $pid 2> /dev/null
"$KLV_BIN_DIR/KLVUpdateProgram" &
pid=$!
wait_for_window "Updater Program" "$KLV_WINDOW_LIMIT" "$pid" > /dev/null || fail "no window after a killed instance"
"$KLV_BIN_DIR/KLVUpdateProgram" &
second=$!
wait_for_exit "$second" 2 || fail "second start after restart still running after 2 s"
[ "$EXIT_CODE" = 0 ] || fail "second start after restart exited with $EXIT_CODE"

echo "PASS"
