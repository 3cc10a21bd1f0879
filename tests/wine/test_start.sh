#!/usr/bin/env bash
# The Windows program under Wine: the start-up language comes from the user's
# default language (Wine maps LANG=de_DE.UTF-8 to German, 0x0407), a second
# start ends with exit code 0 and the first instance is told, and the screen
# repaints after a click.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

# Wine's window trace of the first instance shows how it answers a second start.
WINE_LOG=$(mktemp)
start_wine_program "Update-Programm$DEMO_SUFFIX" LANG=de_DE.UTF-8 WINEDEBUG=-all,+win
trap 'kill $STARTED 2> /dev/null; rm -f "$TRACE" "$WINE_LOG"' EXIT

# A second start opens no window, ends with 0, and the running instance is
# told: it brings its window to the top (BringWindowToTop, which Wine traces
# as a move to the top without moving or sizing). Wine does not hand an X
# window the focus on that call, so the active window is not checked here.
sleep 2
before=$(wc -l < "$WINE_LOG")
second_start_exits
count=$(xdotool search --onlyvisible --name "^Update-Programm \(Demo\)\$" | wc -l)
[ "$count" = 1 ] || fail "$count windows titled 'Update-Programm (Demo)'"
told()
{
    tail -n +"$((before + 1))" "$WINE_LOG" | grep -q 'NtUserSetWindowPos hwnd .*, after (nil), 0,0 (0x0), flags 00000003'
}
wait_until 10 told || {
    tail -n +"$((before + 1))" "$WINE_LOG" | grep SetWindowPos >&2
    fail "the first instance was not brought to the top"
}

# The language box (white) gives way to the Ready screen's background once
# OK is clicked: the window repaints under Wine.
language_box_shown "$WIN" || fail "no language box on the first screen ($(colour_at "$WIN" language-box-blank))"
click "$WIN" right-button
wait_until 5 language_screen_gone "$WIN" || fail "the window did not repaint after OK"
xdotool search --onlyvisible --name "^Update-Programm \(Demo\)\$" > /dev/null || fail "German title lost on the Ready screen"

quit_wine_with left-button # Schließen
echo PASS
