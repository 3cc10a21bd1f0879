#!/usr/bin/env bash
# The Windows program under Wine on a Windows without the language table's
# optional CJK faces (SimHei, BatangChe, MS UI Gothic), as most installations
# outside those languages are, but with the system's own faces for those
# scripts: every language is still drawn, in the system's face, as large as
# the Latin texts. The look's tests run in that prefix, then a Japanese
# screen's labels and the language list's CJK names show ink, as high as
# Latin letters or higher.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

replacements='HKCU\Software\Wine\Fonts\Replacements'
named_faces=("SimHei=Noto Sans CJK SC" "BatangChe=Noto Serif CJK KR" "MS UI Gothic=Noto Sans CJK JP")
system_faces=("Microsoft YaHei UI=Noto Sans CJK SC" "Microsoft JhengHei UI=Noto Sans CJK TC"
    "Malgun Gothic=Noto Sans CJK KR" "Yu Gothic UI=Noto Sans CJK JP")

set_replacement()
{
    timeout 60 wine reg add "$replacements" /v "${1%%=*}" /t REG_SZ /d "${1#*=}" /f > /dev/null
}

# The prefix as scripts/test-windows.sh made it, for the tests after this one.
restore_faces()
{
    local pair
    for pair in "${system_faces[@]}"; do
        timeout 60 wine reg delete "$replacements" /v "${pair%%=*}" /f > /dev/null 2>&1
    done
    for pair in "${named_faces[@]}"; do
        set_replacement "$pair"
    done
}
# start_wine_program sets an EXIT trap of its own: every EXIT trap puts the
# faces back as well, also when the program fails to start.
trap()
{
    if [ "$#" = 2 ] && [ "$2" = EXIT ]; then
        builtin trap "$1; restore_faces" EXIT
    else
        builtin trap "$@"
    fi
}
trap : EXIT

step "hiding the named faces, showing the system's"
for pair in "${named_faces[@]}"; do
    timeout 60 wine reg delete "$replacements" /v "${pair%%=*}" /f > /dev/null 2>&1
done
for pair in "${system_faces[@]}"; do
    set_replacement "$pair" || fail "could not register ${pair%%=*}"
done

# Each CJK name maps to the system's face for its script, which draws every
# language name with real glyphs, as large and as dark as the Latin names.
step "the look's tests with the named faces hidden"
look_tests="$KLV_WINE_DEMO_DIR/../tests/klv_look_tests.exe"
[ -f "$look_tests" ] || fail "no $look_tests"
(cd "$(dirname "$look_tests")" && env -u DISPLAY timeout "$WINE_LIMIT" wine ./klv_look_tests.exe \
    --gtest_filter='TypefaceMapping.*:LanguageList.*' --gtest_brief=1) ||
    fail "the look's tests failed with the named faces hidden"

# The Japanese language screen: heading, body and both button labels (and
# the demo's title in Japanese, which the window is found by).
start_wine_program "アップデートプログラム（デモ版）" LANG=ja_JP.UTF-8
wait_until 10 language_screen || fail "no language screen in Japanese"
expect_texts_drawn "$WIN" Japanese
read -r japanese_heading _ < <(ink_in "$WIN" heading-line)
quit_wine_with left-button # 閉じる

# The open language list in English: each name in its row below the box, the
# CJK names (rows 8 to 11) with ink as high as the
# Latin names without descenders (Deutsch, Italiano, Nederlands) or higher.
start_wine_program "Updater Program$DEMO_SUFFIX"
wait_until 10 language_screen || fail "no language screen"
# The Japanese heading is as high as a Latin capital or higher: the English
# heading's first letters, "La", are a capital's height.
read -r capital _ < <(ink_in "$WIN" heading-start)
[ "${capital:-0}" -gt 6 ] || fail "the English heading is not drawn ($capital rows of ink)"
[ "${japanese_heading:-0}" -ge "$capital" ] ||
    fail "the Japanese heading is smaller than a Latin capital ($japanese_heading rows, $capital)"
click "$WIN" language-box
xdotool mousemove 0 0
list_open()
{
    klvwindow shows "$WIN" language-list
}
wait_until 5 list_open || fail "the language list did not open"
sleep 1
latin=0
for row in 2 4 5; do
    read -r rows _ < <(ink_in "$WIN" "language-name-$row")
    [ "${rows:-0}" -gt "$latin" ] && latin=$rows
done
[ "$latin" -gt 6 ] || fail "the Latin names are not drawn ($latin rows of ink)"
for row in 8 9 10 11; do
    read -r rows n _ < <(ink_in "$WIN" "language-name-$row")
    [ "${n:-0}" -gt 20 ] || fail "the list's row $row is blank ($n dark pixels)"
    [ "${rows:-0}" -ge "$latin" ] || fail "the list's row $row is smaller than the Latin names ($rows rows, $latin)"
done
# English again, which closes the list.
click "$WIN" language-row-0
list_closed() { ! list_open; }
wait_until 5 list_closed || fail "the language list stayed open"
quit_wine_with left-button # Cancel
echo PASS
