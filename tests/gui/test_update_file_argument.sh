#!/usr/bin/env bash
# Where the update file comes from, and what the user is told when there is
# none: without a usable KLV-R4_UP.upd beside the program the update-file
# error screen adds a line below its text (and writes it once to standard
# error) naming the folder and what was wrong (not there, a folder in its
# place, a failed check); a file named as the argument, by a relative path
# from where it was started, is the one the update sends; and a later start
# with a file, from another folder, hands that file to the running program,
# whose error screen then gives way to the Ready screen.
set -u
source "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
STARTED=""
trap 'kill -9 $STARTED 2> /dev/null; rm -rf "$work"' EXIT
program="$work/program"
mkdir -p "$program" "$work/elsewhere/files" "$work/other"
cp "$KLV_BUILD_DIR/demo/KLVUpdateProgram" "$KLV_BUILD_DIR/demo/libhidbridge_sim.so" "$program/"
sample="$KLV_BUILD_DIR/demo/KLV-R4_UP.upd"
title="Updater Program$DEMO_SUFFIX"
error_line="There is an error in the update file."

# Starts the program copy with the arguments given, from the folder FROM (the
# program's own by default); its standard error in $work/err, its trace in
# $TRACE. Sets PID and WIN.
start_from()
{
    local from="$1"
    shift
    step "starting the program from $from with: $*"
    TRACE=$(mktemp -p "$work")
    PROGRAM_STDERR="$work/err"
    (
        cd "$from" || exit 1
        exec env LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= KLV_SIM_TRACE="$TRACE" "$program/KLVUpdateProgram" "$@" \
            2> "$PROGRAM_STDERR"
    ) &
    PID=$!
    STARTED+=" $PID"
    WIN=$(wait_for_window "$title" "$KLV_WINDOW_LIMIT" "$PID") ||
        fail "no window$(process_running "$PID" || echo ': the program ended first')"
    sleep 0.5
}

error_said() { grep -qF "$error_line" "$PROGRAM_STDERR"; }

# OK on the language screen, then the update-file error with its line on
# screen, and on standard error exactly once the words expected.
expect_file_error()
{
    local words="$1"
    click "$WIN" right-button # OK
    wait_until 5 icon_visible "$WIN" || fail "no update-file error screen"
    wait_until 5 hint_shown || fail "no line below the update-file error (ink $(hint_ink)/1000)"
    wait_until 5 error_said || fail "nothing on standard error: $(cat "$PROGRAM_STDERR")"
    sleep 1 # the screen stays; nothing more is said
    [ "$(grep -cF "$error_line" "$PROGRAM_STDERR")" = 1 ] || fail "not said once: $(cat "$PROGRAM_STDERR")"
    grep -qF "KLVUpdateProgramDemo: $error_line $words" "$PROGRAM_STDERR" ||
        fail "standard error does not say '$words': $(cat "$PROGRAM_STDERR")"
    grep -qF "can also be opened with this program (Open with" "$PROGRAM_STDERR" ||
        fail "standard error does not say how to open a file: $(cat "$PROGRAM_STDERR")"
}

# Start, the progress, Complete, and the trace holds exactly what FILE
# prescribes.
update_to_the_end()
{
    local file="$1"
    click "$WIN" right-button # Start
    wait_until 5 trace_has "^OUT f0" || fail "no UpdateStart after Start"
    wait_until 60 trace_has "^IN fc" || fail "the update never finished"
    sleep 0.5
    icon_visible "$WIN" && fail "warning icon on the Complete screen"
    python3 "$(dirname "$0")/check_trace.py" "$file" "$TRACE" 100 || fail "trace differs from $file"
    quit_with right-button
}

step "no update file beside the program"
start_from "$program"
expect_file_error "KLV-R4_UP.upd was not found in the folder: $program An update file"
quit_with right-button

step "a folder in the update file's place"
mkdir "$program/KLV-R4_UP.upd"
start_from "$program"
expect_file_error "KLV-R4_UP.upd in this folder is not a regular file: $program"
quit_with right-button
rmdir "$program/KLV-R4_UP.upd"

step "a file whose first section's data was changed"
python3 - "$sample" "$program/KLV-R4_UP.upd" << 'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[36 + 36] ^= 0xFF  # the first byte of section 1's data
open(sys.argv[2], "wb").write(data)
PY
start_from "$program"
expect_file_error "KLV-R4_UP.upd did not pass a check: the checksum of section 1 does not match."
quit_with right-button

# The damaged file stays beside the program: the argument takes its place.
step "a file named by a path relative to where the program is started"
head -c 5000 /dev/urandom > "$work/data.bin"
"$KLV_BIN_DIR/klvupd" build -o "$work/elsewhere/files/my firmware.upd" --firmware-version 107 \
    --section 1:Y:"$work/data.bin" --section 3:Y:"$sample" > /dev/null || fail "cannot build the test file"
start_from "$work/elsewhere" "files/my firmware.upd"
leave_language_screen
icon_visible "$WIN" && fail "no Ready screen with the file named as the argument: $(cat "$PROGRAM_STDERR")"
error_said && fail "an update-file error with a usable argument: $(cat "$PROGRAM_STDERR")"
update_to_the_end "$work/elsewhere/files/my firmware.upd"

step "a later start hands its file to the running program"
rm "$program/KLV-R4_UP.upd"
start_from "$program"
first=$PID
first_trace=$TRACE
expect_file_error "KLV-R4_UP.upd was not found in the folder: $program"
(cd "$work/elsewhere" && exec env LANG=en_US.UTF-8 "$program/KLVUpdateProgram" "files/my firmware.upd") \
    > "$work/second.out" 2>&1 &
second=$!
STARTED+=" $second"
wait_for_exit "$second" 10 || fail "the later start did not end"
[ "$EXIT_CODE" = 0 ] || fail "the later start ended with $EXIT_CODE: $(cat "$work/second.out")"
[ "$(find_windows "$title" | wc -l)" = 1 ] || fail "more than one window"
# The simulated controller is there: the new file's screen is Ready.
gone() { ! icon_visible "$WIN"; }
wait_until 5 gone || fail "the update-file error stayed after a usable file was handed over"
PID=$first
TRACE=$first_trace
update_to_the_end "$work/elsewhere/files/my firmware.upd"
echo PASS
