#!/usr/bin/env bash
# Under Wine, as Windows users get it: the zipped program for real
# controllers carries no update file (its README.txt says where one goes),
# and past the language screen its update-file error adds a line, on screen
# and on standard error, naming the folder it looked in (the Windows path)
# and how else to open a file. Given an update file as its argument, as
# Explorer's "Open with" does, it reads that one: no update-file error, the
# not-connected screen alone. The demo started with a file of another
# version (relative to its working folder) sends that file, report by report.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

work=$(mktemp -d)
trap 'kill $STARTED 2> /dev/null; rm -rf "$work"' EXIT
packages=${KLV_WINE_PACKAGES_DIR:?}
real_zip=$(ls "$packages"/klv-r4-updater-[0-9]*-windows-x64.zip) || fail "no .zip for real controllers"
(cd "$work" && cmake -E tar xf "$real_zip") || fail "cannot unpack $real_zip"
folder=$(dirname "$(find "$work" -name KLVUpdateProgram.exe)")
[ -e "$folder/KLV-R4_UP.upd" ] && fail "the .zip carries an update file"
# Its README.txt says where the update file goes and how else to open one.
readme=$(tr -d '\r' < "$folder/README.txt" | tr '\n' ' ' | tr -s ' ')
for words in "reads KLV-R4_UP.upd from this folder, beside KLVUpdateProgram.exe" '"Open with"' \
    "drop the file on KLVUpdateProgram.exe"; do
    [[ $readme == *"$words"* ]] || fail "README.txt does not say '$words': $readme"
done
error_line="There is an error in the update file."

error_said() { grep -qF "$error_line" "$WINE_LOG"; }

step "the zipped program for real controllers, no update file"
KLV_WINE_PROGRAM_DIR=$folder
WINE_LOG="$work/stderr"
start_wine_program "Updater Program"
press_ok_on_language_screen
icon_visible "$WIN" || fail "no update-file error screen"
wait_until 10 hint_shown || fail "no line below the update-file error (ink $(hint_ink)/1000)"
wait_until 5 error_said || fail "nothing on standard error: $(cat "$WINE_LOG")"
expected="KLVUpdateProgram: $error_line KLV-R4_UP.upd was not found in the folder: $(windows_path "$folder") An update file can also be opened with this program (Open with"
grep -qiF "$expected" "$WINE_LOG" || fail "standard error does not say '$expected': $(cat "$WINE_LOG")"
[ "$(grep -cF "$error_line" "$WINE_LOG")" = 1 ] || fail "not said once: $(cat "$WINE_LOG")"
quit_wine_with right-button # OK

# The file elsewhere, named by its whole Windows path as Explorer does; a
# space in the path, as in "Downloads\KLV-R4 firmware".
step "the same program with an update file as its argument"
mkdir -p "$work/KLV-R4 firmware"
cp "$KLV_WINE_DEMO_DIR/KLV-R4_UP.upd" "$work/KLV-R4 firmware/firmware 1.02.upd"
WINE_LOG="$work/stderr-argument"
(
    cd "$folder" || exit 1
    env LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= timeout "$WINE_LIMIT" \
        wine ./KLVUpdateProgram.exe "$(windows_path "$work/KLV-R4 firmware/firmware 1.02.upd")" 2> "$WINE_LOG"
) &
PID=$!
STARTED+=" $PID"
WIN=$(wait_for_window "Updater Program" 30) || fail "no window with an update file as the argument"
sleep 0.5
press_ok_on_language_screen
icon_visible "$WIN" || fail "no not-connected screen"
sleep 1
error_said && fail "an update-file error with a usable argument: $(cat "$WINE_LOG")"
[ "$(hint_ink)" -le 2 ] || fail "a line below the not-connected screen (ink $(hint_ink)/1000)"
quit_wine_with right-button # Close

# The demo from a folder of its own without its sample file, and a file of
# another version named relative to the working folder.
step "the demo with a file of version 1.07 named relative to its working folder"
demo="$work/demo"
mkdir -p "$demo/files"
cp "$KLV_WINE_DEMO_DIR/KLVUpdateProgram.exe" "$KLV_WINE_DEMO_DIR/hidbridge_sim.dll" "$demo/"
python3 - "$KLV_WINE_DEMO_DIR/KLV-R4_UP.upd" "$demo/files/newer.upd" << 'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[20:23] = b"107"  # the version, which no checksum covers
open(sys.argv[2], "wb").write(data)
PY
TRACE=$(mktemp -p "$work")
WINE_LOG="$work/stderr-demo"
(
    cd "$demo" || exit 1
    env LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= KLV_SIM_TRACE="$(windows_path "$TRACE")" timeout "$WINE_LIMIT" \
        wine ./KLVUpdateProgram.exe 'files\newer.upd' 2> "$WINE_LOG"
) &
PID=$!
STARTED+=" $PID"
WIN=$(wait_for_window "Updater Program$DEMO_SUFFIX" 30) || fail "no demo window"
sleep 0.5
wait_until 10 language_screen || fail "no language screen"
click "$WIN" right-button # OK
not_language_screen() { ! language_screen; }
wait_until 10 not_language_screen || fail "still the language screen 10 s after OK"
sleep 0.5
icon_visible "$WIN" && fail "no Ready screen with the file named as the argument: $(cat "$WINE_LOG")"
click "$WIN" right-button # Start
wait_until 60 trace_has "^IN fc" || fail "the update never finished"
python3 "$here/../gui/check_trace.py" "$demo/files/newer.upd" "$TRACE" 100 || fail "trace differs from the argument's file"
wait_until 10 right_button_shown "$WIN" || fail "no Complete screen after the update"
quit_wine_with right-button
echo PASS
