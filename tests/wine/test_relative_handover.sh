#!/usr/bin/env bash
# Under Wine, where JUCE hands a later start's command line over as Windows
# gave it: a second start from another folder with an update file named
# relative to that folder ends with exit code 0, and the running demo,
# waiting on its update-file error (no file beside it), reads that file, not
# one of the same name in its own folder, and sends it, report by report.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

work=$(mktemp -d)
trap 'kill $STARTED 2> /dev/null; rm -rf "$work"' EXIT
demo="$work/demo"
elsewhere="$work/elsewhere"
mkdir -p "$demo/files" "$elsewhere/files"
cp "$KLV_WINE_DEMO_DIR/KLVUpdateProgram.exe" "$KLV_WINE_DEMO_DIR/hidbridge_sim.dll" "$demo/"
# The file of version 1.07 in the second start's folder; the demo's own
# folder has a damaged one at the same relative path.
python3 - "$KLV_WINE_DEMO_DIR/KLV-R4_UP.upd" "$elsewhere/files/newer.upd" "$demo/files/newer.upd" << 'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[20:23] = b"107"  # the version, which no checksum covers
open(sys.argv[2], "wb").write(data)
data[36 + 36] ^= 0xFF  # the first byte of section 1's data
open(sys.argv[3], "wb").write(data)
PY

KLV_WINE_PROGRAM_DIR=$demo
WINE_LOG="$work/stderr"
start_wine_program "Updater Program$DEMO_SUFFIX"
press_ok_on_language_screen
icon_visible "$WIN" || fail "no update-file error screen without a file"

step "a second start from another folder, with files\\newer.upd"
(cd "$elsewhere" && exec timeout "$WINE_LIMIT" wine "$demo/KLVUpdateProgram.exe" 'files\newer.upd') \
    > "$work/second.out" 2>&1 &
second=$!
wait_for_exit "$second" 20 || fail "second start still running after 20 s"
[ "$EXIT_CODE" = 0 ] || fail "second start exited with $EXIT_CODE: $(cat "$work/second.out")"
count=$(xdotool search --onlyvisible --name "^Updater Program \(Demo\)\$" | wc -l)
[ "$count" = 1 ] || fail "$count demo windows"
gone() { ! icon_visible "$WIN"; }
wait_until 10 gone || fail "the update-file error stayed after the file was handed over: $(cat "$WINE_LOG")"

click "$WIN" right-button # Start
wait_until 60 trace_has "^IN fc" || fail "the update never finished"
python3 "$here/../gui/check_trace.py" "$elsewhere/files/newer.upd" "$TRACE" 100 ||
    fail "trace differs from the second start's file"
wait_until 10 right_button_shown "$WIN" || fail "no Complete screen after the update"
quit_wine_with right-button
echo PASS
