#!/usr/bin/env bash
# Only a regular file is an update file. A FIFO named KLV-R4_UP.upd beside
# the executable gives the window at once and the update-file error, and so
# does klvupd inspect (exit 2, at once). A file whose size keeps changing
# while the program starts never crashes it: every start shows its window
# and ends normally.
set -u
source "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
STARTED=""
CHANGER=""
trap 'kill -9 $STARTED $CHANGER 2> /dev/null; rm -rf "$work"' EXIT

cp "$KLV_BUILD_DIR/demo/KLVUpdateProgram" "$KLV_BUILD_DIR/demo/libhidbridge_sim.so" "$work/"

start_here()
{
    cd "$work" || fail "no folder"
    env LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= ./KLVUpdateProgram &
    PID=$!
    STARTED+=" $PID"
}

# A FIFO that nobody writes to.
mkfifo "$work/KLV-R4_UP.upd"
start_here
WIN=$(wait_for_window "Updater Program$DEMO_SUFFIX" 10 "$PID") || fail "no window with a FIFO in the update file's place"
sleep 0.5
click "$WIN" right-button # OK
wait_until 3 icon_visible "$WIN" || fail "no update-file error for a FIFO"
quit_with right-button

timeout 5 "$KLV_BIN_DIR/klvupd" inspect "$work/KLV-R4_UP.upd" 2> "$work/err"
code=$?
[ $code = 124 ] && fail "klvupd inspect waited on the FIFO"
[ $code = 2 ] || fail "klvupd inspect on a FIFO exited with $code"
grep -q "is a FIFO (named pipe), not a regular file" "$work/err" || fail "klvupd said: $(cat "$work/err")"
rm "$work/KLV-R4_UP.upd"

# A valid file of a few MiB, made whole and cut short again and again.
head -c $((6 << 20)) /dev/urandom > "$work/data.bin"
"$KLV_BIN_DIR/klvupd" build -o "$work/whole.upd" --firmware-version 102 --section 1:Y:"$work/data.bin" > /dev/null \
    || fail "cannot build the test file"
cp "$work/whole.upd" "$work/KLV-R4_UP.upd"
python3 - "$work/whole.upd" "$work/KLV-R4_UP.upd" << 'PY' &
import os, random, sys, time
whole = open(sys.argv[1], "rb").read()
fd = os.open(sys.argv[2], os.O_WRONLY)
r = random.Random(3)
while True:
    os.pwrite(fd, whole, 0)
    time.sleep(r.random() * 0.001)
    os.ftruncate(fd, r.randrange(len(whole) // 2))
PY
CHANGER=$!

# A program that maps the file died of SIGBUS in about a third of the starts.
for run in $(seq 1 15); do
    start_here
    if ! WIN=$(wait_for_window "Updater Program$DEMO_SUFFIX" 15 "$PID"); then
        process_running "$PID" && fail "start $run: no window"
        wait "$PID"
        fail "start $run: the program died before its window showed (exit $?)"
    fi
    sleep 0.3
    click "$WIN" right-button # OK: Ready or the update-file error, whichever it read
    sleep 0.3
    if icon_visible "$WIN"; then
        quit_with right-button
    else
        quit_with left-button
    fi
done
echo PASS
