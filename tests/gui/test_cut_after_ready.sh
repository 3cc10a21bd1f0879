#!/usr/bin/env bash
# What is sent is what was checked: the update file cut short after the Ready
# screen (inside the third section, the second one sent) gives section 1
# whole, then no report of section 3 at all, UpdateFinish polls, and the
# Failed screen. A file changed by one byte in section 1 sends no section.
set -u
source "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
STARTED=""
trap 'kill -9 $STARTED 2> /dev/null; rm -rf "$work"' EXIT

cp "$KLV_BUILD_DIR/demo/KLVUpdateProgram" "$KLV_BUILD_DIR/demo/libhidbridge_sim.so" "$work/"
cp "$KLV_BUILD_DIR/demo/KLV-R4_UP.upd" "$work/original.upd"

# Where the sections lie, from klvupd: "N  Y/N  length  checksum  data-at".
read -r s1_length < <("$KLV_BIN_DIR/klvupd" inspect "$work/original.upd" | awk '$1 == 1 { print $3 }')
read -r s3_at < <("$KLV_BIN_DIR/klvupd" inspect "$work/original.upd" | awk '$1 == 3 { print $5 }')
[ -n "$s1_length" ] && [ -n "$s3_at" ] || fail "cannot read the demo file's sections"

run_to_failed()
{
    cd "$work" || fail "no folder"
    cp "$work/original.upd" "$work/KLV-R4_UP.upd"
    TRACE=$(mktemp -p "$work")
    env LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= KLV_SIM_TRACE="$TRACE" KLV_SIM_DELAY_MS=1 ./KLVUpdateProgram &
    PID=$!
    STARTED+=" $PID"
    WIN=$(wait_for_window "Updater Program$DEMO_SUFFIX" "$KLV_WINDOW_LIMIT" "$PID") || fail "no window"
    sleep 0.5
    leave_language_screen # OK: Ready, the file checked
    icon_visible "$WIN" && fail "no Ready screen"

    "$@" # change the file

    click "$WIN" right-button # Start
    wait_until 5 trace_has "^OUT f0" || fail "no UpdateStart after Start"
    wait_until 60 icon_visible "$WIN" || fail "no Failed screen"
    trace_has "^OUT f103\|^OUT f303" && fail "a report of the cut section was sent"
}

cut_inside_section_3()
{
    truncate -s $((s3_at + 1000)) "$work/KLV-R4_UP.upd"
}

# Section 1 (UpdateStart, SectionStart and its data reports) went out whole
# and as checked; after it only UpdateFinish polls.
run_to_failed cut_inside_section_3
reports=$((1 + 1 + (s1_length + 61) / 62))
python3 "$(dirname "$0")/check_trace.py" "$work/original.upd" "$TRACE" 100 --failed-after $reports \
    || fail "trace differs"
quit_with right-button # OK on Failed

change_section_1()
{
    printf '\x00' | dd of="$work/KLV-R4_UP.upd" bs=1 seek=500 conv=notrunc status=none
}

run_to_failed change_section_1
trace_has "^OUT f1\|^OUT f3" && fail "a section was sent from a changed file"
python3 "$(dirname "$0")/check_trace.py" "$work/original.upd" "$TRACE" 100 --failed-after 1 || fail "trace differs"
quit_with right-button
echo PASS
