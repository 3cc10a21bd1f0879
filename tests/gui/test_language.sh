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

# Rows of the navy highlight in one column of the open list, as "first last".
navy_rows()
{
    import -window root -crop 1x300+$((wx + 200))+$((wy + 90)) +repage -depth 8 txt:- |
        awk -F'[,:]' 'tolower($0) ~ /#000040/ { y = $2; if (first == "") first = y; last = y }
                      END { print first, last }'
}

# Each item is as high as the box, 20 pixels: the highlight fills it less
# one pixel on each side, and moves 20 pixels from one item to the next.
# The list may take a moment to open the first time: its names in their own
# scripts load the CJK fonts then.
highlighted() { [ -n "$(navy_rows)" ]; }
xdotool mousemove $((wx + 100)) $((wy + 96 + 1 * 20 + 10))
wait_until 5 highlighted || fail "no highlight under the second item"
sleep 0.2
read -r first1 last1 < <(navy_rows)
[ $((last1 - first1 + 1)) = 18 ] || fail "highlight is $((last1 - first1 + 1)) pixels high, expected 18 (a 20-pixel item)"

# Hover the third item (German) so it is highlighted.
xdotool mousemove $((wx + 100)) $((wy + 96 + 2 * 20 + 10))
sleep 0.3
read -r first2 last2 < <(navy_rows)
[ $((first2 - first1)) = 20 ] || fail "items are $((first2 - first1)) pixels apart, expected 20"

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
wid=$(wait_for_window "Update-Programm$DEMO_SUFFIX" 5) || fail "title did not follow the language: $(xdotool getwindowname "$WIN")"
[ "$wid" = "$WIN" ] || fail "another window"
quit_with $LEFT_BUTTON # Abbrechen
echo PASS
