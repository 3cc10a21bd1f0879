#!/usr/bin/env bash
# The demo and the program for real controllers are two applications: with
# the demo open, the real program starts a window of its own (and the other
# way round), each with its own window class and the program's icon for the
# window manager; a second start of the demo still goes to the demo. Its
# title says that it is the demo, in the language on screen.
set -u
source "$(dirname "$0")/lib.sh"

# The visible window of a window class (exactly that class); prints its id.
window_of_class()
{
    local class="$1" id
    for id in $(xdotool search --onlyvisible --class "^${class}\$" 2> /dev/null); do
        echo "$id"
        return 0
    done
    return 1
}

# The window manager may hand on a smaller copy of the program's icon.
has_icon()
{
    xprop -id "$1" _NET_WM_ICON 2> /dev/null | grep -q "Icon ([0-9]* x [0-9]*)"
}

start_demo
DEMO_PID=$PID
wait_until 10 window_of_class KLVUpdateProgramDemo > /dev/null || fail "the demo's window has not the demo's class"
DEMO_WIN=$(window_of_class KLVUpdateProgramDemo)
has_icon "$DEMO_WIN" || fail "the demo's window has no icon"
[ "$(xdotool getwindowname "$DEMO_WIN")" = "Updater Program (Demo)" ] || fail "the demo's title does not say so"

# The real program, over the emulated device, with the demo open.
start_real
REAL_PID=$PID
wait_until 10 window_of_class KLVUpdateProgram > /dev/null || fail "the real program showed no window of its own"
REAL_WIN=$(window_of_class KLVUpdateProgram)
[ "$REAL_WIN" != "$DEMO_WIN" ] || fail "one window for both"
kill -0 "$REAL_PID" 2> /dev/null || fail "the real program ended with the demo open"
kill -0 "$DEMO_PID" 2> /dev/null || fail "the demo ended"
has_icon "$REAL_WIN" || fail "the real program's window has no icon"
xprop -id "$REAL_WIN" WM_CLASS | grep -q '"KLVUpdateProgram", "KLVUpdateProgram"' \
    || fail "the real program's class: $(xprop -id "$REAL_WIN" WM_CLASS)"

# A second demo goes to the first demo, not to the real program.
(cd "$KLV_BUILD_DIR/demo" && timeout 10 ./KLVUpdateProgram)
[ $? = 0 ] || fail "a second demo did not hand over to the first"
kill -0 "$DEMO_PID" 2> /dev/null && kill -0 "$REAL_PID" 2> /dev/null || fail "a program ended"
demo_active()
{
    [ "$(xdotool getactivewindow 2> /dev/null)" = "$DEMO_WIN" ]
}
wait_until 3 demo_active || fail "the demo was not raised by the second demo"

# Each ends by its own button.
WIN=$DEMO_WIN PID=$DEMO_PID quit_with left-button # Cancel
WIN=$REAL_WIN PID=$REAL_PID quit_with left-button

# In another language the demo says so in that language, as the rest of its
# title does (Chinese and Japanese in full-width brackets, without a space).
for case in "fr_FR.UTF-8|Programme de mise à jour (démo)" "ru_RU.UTF-8|Программа обновления (демоверсия)" \
    "zh_CN.UTF-8|更新程序（演示版）" "ja_JP.UTF-8|アップデートプログラム（デモ版）"; do
    step "the demo in ${case%%|*}"
    cd "$KLV_BUILD_DIR/demo" || fail "no demo folder"
    TRACE=$(mktemp)
    launch_program "${case#*|}" "" "$TRACE" LANG="${case%%|*}"
    quit_with left-button
done
echo PASS
