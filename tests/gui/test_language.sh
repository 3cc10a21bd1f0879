#!/usr/bin/env bash
# The language list: opened by mouse, every available language listed, the
# item under the mouse white on navy; choosing German changes the title;
# Cancel ends the program.
set -u
source "$(dirname "$0")/lib.sh"

start_demo

click "$WIN" language-box
sleep 0.5

# Rows of the navy highlight in the middle column of the open list, as
# "first last" ("- -" for none).
navy_rows()
{
    local first last
    read -r first last _ < <(klvwindow colour-rows "$WIN" language-list-column "#000040")
    echo "$first $last"
}

# Each item is as high as the box, 20 pixels: the highlight fills it less
# one pixel on each side, and moves 20 pixels from one item to the next.
# The list may take a moment to open the first time: its names in their own
# scripts load the CJK fonts then.
highlighted() { [ "$(navy_rows)" != "- -" ]; }
move_to "$WIN" language-row-1
wait_until 5 highlighted || fail "no highlight under the second item"
sleep 0.2
read -r first1 last1 < <(navy_rows)
[ $((last1 - first1 + 1)) = 18 ] || fail "highlight is $((last1 - first1 + 1)) pixels high, expected 18 (a 20-pixel item)"

# Hover the third item (German) so it is highlighted.
move_to "$WIN" language-row-2
sleep 0.3
read -r first2 last2 < <(navy_rows)
[ $((first2 - first1)) = 20 ] || fail "items are $((first2 - first1)) pixels apart, expected 20"

[ -n "${KLV_SCREENSHOT_DIR:-}" ] && window_picture "$WIN" language-list "$KLV_SCREENSHOT_DIR/language-list.png"
read -r _ _ navy < <(klvwindow colour-rows "$WIN" language-list "#000040")
read -r _ _ white < <(klvwindow colour-rows "$WIN" language-list "#FFFFFF")
[ "${navy:-0}" -gt 1000 ] || fail "no navy highlight in the open list (${navy:-no} pixels)"
[ "${white:-0}" -gt 1000 ] || fail "no white list background (${white:-no} pixels)"

# The highlighted third item is German (the project's install script
# installs every locale): choose it.
xdotool click 1
wid=$(wait_for_window "Update-Programm$DEMO_SUFFIX" 5) || fail "title did not follow the language: $(xdotool getwindowname "$WIN")"
[ "$wid" = "$WIN" ] || fail "another window"
quit_with left-button # Abbrechen
echo PASS
