#!/usr/bin/env bash
# The language list: opened by mouse, every available language listed, the
# item under the mouse white on navy; choosing German changes the title;
# Cancel ends the program.
set -u
source "$(dirname "$0")/lib.sh"

start_demo
read -r wx wy _ _ < <(window_geometry "$WIN")

click_at "$WIN" $LANGUAGE_BOX
sleep 0.5
# Hover the third item (German) so it is highlighted.
xdotool mousemove $((wx + 100)) $((wy + 96 + 2 * 20 + 10))
sleep 0.3

shot=$(mktemp --suffix=.png)
import -window root -crop 366x260+$((wx + 20))+$((wy + 96)) +repage "$shot"
[ -n "${KLV_SCREENSHOT_DIR:-}" ] && cp "$shot" "$KLV_SCREENSHOT_DIR/language-list.png"

navy=$(convert "$shot" -depth 8 txt:- | grep -ci "#000040")
white=$(convert "$shot" -depth 8 txt:- | grep -ci "#FFFFFF")
rm -f "$shot"
[ "$navy" -gt 1000 ] || fail "no navy highlight in the open list ($navy pixels)"
[ "$white" -gt 1000 ] || fail "no white list background ($white pixels)"

# The highlighted third item is German (the project's install script
# installs every locale): choose it.
xdotool click 1
wid=$(wait_for_window "Update-Programm" 5) || fail "title did not follow the language: $(xdotool getwindowname "$WIN")"
[ "$wid" = "$WIN" ] || fail "another window"
quit_with $LEFT_BUTTON # Abbrechen
echo PASS
