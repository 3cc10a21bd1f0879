#!/usr/bin/env bash
# Texts are drawn whatever fonts are installed: with none of the families
# the program prefers, and when the usual folders for its font links are
# taken by someone else or cannot be made.
set -u
source "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
trap 'kill -9 $STARTED 2> /dev/null; rm -rf "$work" "${TRACE:-}"' EXIT

# Starts the program in Japanese with the environment given; sets PID, WIN.
start_japanese()
{
    cd "$KLV_BUILD_DIR/demo" || fail "no demo folder"
    env LANG=ja_JP.UTF-8 LC_ALL= LC_MESSAGES= "$@" ./KLVUpdateProgram &
    PID=$!
    STARTED+=" $PID"
    WIN=$(wait_for_window "アップデートプログラム（デモ版）" "$KLV_WINDOW_LIMIT" "$PID") ||
        fail "no window titled in Japanese"
    sleep 0.5
}

# 1. Only the URW fonts: no Liberation Sans, Arimo or DejaVu Sans.
start_demo JUCE_FONT_PATH=/usr/share/fonts/opentype/urw-base35 XDG_CACHE_HOME="$work/cache1"
expect_texts_drawn "$WIN" "URW fonts only"
quit_with left-button

# 2. Japanese, with the link folder in the cache and the one in the temporary
# folder both made by someone else first (one open to everyone, one another
# user's): neither is used, and the Japanese texts still find a face that draws them.
mkdir -p "$work/cache2/KLVUpdateProgram/font-collections" "$work/tmp/KLVUpdateProgram-font-collections-$(id -u)"
chmod 777 "$work/cache2/KLVUpdateProgram/font-collections"
taken="$work/tmp/KLVUpdateProgram-font-collections-$(id -u)"
if [ "$(id -u)" = 0 ]; then
    chown nobody "$taken" && chmod 700 "$taken" # another user's own folder
else
    chmod 777 "$taken"
fi
start_japanese XDG_CACHE_HOME="$work/cache2" TMPDIR="$work/tmp"
expect_texts_drawn "$WIN" "Japanese, link folders taken"
[ -z "$(ls -A "$work/cache2/KLVUpdateProgram/font-collections")" ] || fail "links made in a folder open to others"
[ -z "$(ls -A "$taken")" ] || fail "links made in a folder open to others"
quit_with left-button
leftover=$(find "$work/tmp" -maxdepth 1 -name 'KLVUpdateProgram-fonts-*')
[ -z "$leftover" ] || fail "the program's own link folder was left behind: $leftover"

# 3. Home not writable: the cache folder cannot be made at all.
start_japanese XDG_CACHE_HOME=/proc/no-such-folder TMPDIR="$work/tmp"
expect_texts_drawn "$WIN" "Japanese, cache not writable"
quit_with left-button

# 4. At start JUCE reads only the font files of the first screen's faces, the
# rest when the language list needs them: the screen and
# the list (every language's name in its own face) look the same as when
# JUCE reads every font first, as it does when JUCE_FONT_PATH names the
# folders. In a Latin, a Cyrillic and a Chinese language (whose face is in a
# collection, which the program looks for among every font).
every_folder="/usr/share/fonts;/usr/local/share/fonts;$HOME/.local/share/fonts;$HOME/.fonts"

# Sets SCREEN and LIST to checksums of the client area and of the open
# language list.
first_screen_and_list()
{
    local locale="$1" title="$2"
    shift 2
    cd "$KLV_BUILD_DIR/demo" || fail "no demo folder"
    env LANG="$locale" LC_ALL= LC_MESSAGES= XDG_CACHE_HOME="$work/cache4" "$@" ./KLVUpdateProgram &
    PID=$!
    STARTED+=" $PID"
    WIN=$(wait_for_window "$title" "$KLV_WINDOW_LIMIT" "$PID") || fail "$locale: no window '$title'"
    SCREEN=$(window_picture "$WIN" client ppm:- | md5sum)
    click "$WIN" language-box
    xdotool mousemove 0 0
    sleep 1
    LIST=$(window_picture "$WIN" language-list ppm:- | md5sum)
    xdotool key Escape
    quit_with left-button
}

# The demo's titles, which say that it is the demo in their language.
for case in "en_US.UTF-8|Updater Program (Demo)" "ru_RU.UTF-8|Программа обновления (демоверсия)" \
    "zh_TW.UTF-8|更新程式（示範版）"; do
    locale=${case%%|*}
    title=${case#*|}
    first_screen_and_list "$locale" "$title"
    screen=$SCREEN list=$LIST
    first_screen_and_list "$locale" "$title" JUCE_FONT_PATH="$every_folder"
    [ "$screen" = "$SCREEN" ] || fail "$locale: the first screen differs from the one drawn with every font read"
    [ "$list" = "$LIST" ] || fail "$locale: the language list differs from the one drawn with every font read"
done
echo PASS
