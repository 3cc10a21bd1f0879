#!/usr/bin/env bash
# Started by name through PATH from another folder, the program reads the
# update file beside its executable and never the working directory's: with
# an invalid file beside the executable and a valid one in the working
# directory it shows the update-file error (the warning icon), and the other
# way round it shows Ready.
set -u
source "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
STARTED=""
trap 'kill -9 $STARTED 2> /dev/null; rm -rf "$work"' EXIT

# The program's folder, as build/demo has it, and another folder to start in.
mkdir "$work/program" "$work/elsewhere"
cp "$KLV_BUILD_DIR/demo/KLVUpdateProgram" "$KLV_BUILD_DIR/demo/libhidbridge_sim.so" "$work/program/"
valid="$KLV_BUILD_DIR/demo/KLV-R4_UP.upd"
# The same file with one bit of section 1's data changed: its checksum fails.
python3 - "$valid" "$work/invalid.upd" << 'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[100] ^= 1
open(sys.argv[2], "wb").write(data)
PY
"$KLV_BIN_DIR/klvupd" inspect "$valid" > /dev/null || fail "the demo file is not valid"
"$KLV_BIN_DIR/klvupd" inspect "$work/invalid.upd" > /dev/null && fail "the changed file is still valid"

# Starts the program by its bare name, found on PATH, from the folder given.
start_by_name()
{
    cd "$1" || fail "no folder $1"
    TRACE=$(mktemp -p "$work")
    env PATH="$work/program:$PATH" LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= KLV_SIM_TRACE="$TRACE" \
        KLVUpdateProgram &
    PID=$!
    STARTED+=" $PID"
    WIN=$(wait_for_window "Updater Program$DEMO_SUFFIX" "$KLV_WINDOW_LIMIT" "$PID") || fail "no window"
    sleep 0.5
}

# Invalid beside the executable, valid in the working directory.
cp "$work/invalid.upd" "$work/program/KLV-R4_UP.upd"
cp "$valid" "$work/elsewhere/KLV-R4_UP.upd"
start_by_name "$work/elsewhere"
click "$WIN" right-button # OK
wait_until 3 icon_visible "$WIN" \
    || fail "Ready with the working directory's file: the invalid file beside the executable was not the one read"
quit_with right-button # OK on the update-file error

# Valid beside the executable, invalid in the working directory.
cp "$valid" "$work/program/KLV-R4_UP.upd"
cp "$work/invalid.upd" "$work/elsewhere/KLV-R4_UP.upd"
start_by_name "$work/elsewhere"
click "$WIN" right-button # OK
sleep 0.5
icon_visible "$WIN" && fail "the update-file error with a valid file beside the executable"
quit_with left-button # Close on Ready

# And from the program's own folder through a relative path, the same.
start_by_name "$work"
click "$WIN" right-button
sleep 0.5
icon_visible "$WIN" && fail "the update-file error when started from the folder above"
quit_with left-button
echo PASS
