#!/usr/bin/env bash
# The program for real controllers when the system refuses it a thread (a
# task limit, too little address space): tests/threads' shim makes the N-th
# thread it asks for fail, for every N that an update reaches (over the
# emulated HID bus, a second controller plugged in mid-update, the updated
# one coming back after its restart). Never an abort: the update completes
# whole, or the screen says Failed or Not connected and nothing is sent, and
# standard error says which thread was refused; or, without a thread at
# start, the program says so and ends with exit code 1.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

SHIM="$KLV_BUILD_DIR/tests/libklvrefusethread.so"
EMULATOR="$KLV_BUILD_DIR/tests/libklvhidemu.so"
work=$(mktemp -d)
STARTED=""
trap 'kill -9 $STARTED 2> /dev/null; rm -rf "$work"' EXIT

# A small update file: one section, about 50 reports.
head -c 3000 /dev/urandom > "$work/section"
"$KLV_BIN_DIR/klvupd" build -o "$work/KLV-R4_UP.upd" --firmware-version 102 --section "1:Y:$work/section" > /dev/null ||
    fail "cannot build the update file"
# shellcheck disable=SC2034 # start_real's
UPDATE_FILE="$work/KLV-R4_UP.upd"

# Every thread the program asks for, known by the functions that ask for it
# (the shim's log names them, innermost first), and what its refusal ends
# in: the outcome and the words on standard error.
#   complete      the update runs whole and the screen says so
#   failed        Start gives the Failed screen; nothing is sent
#   notconnected  the controller is never found; nothing is sent
#   nostart       no window: exit code 1
refused="the system refused a new thread"
ROLES=(
    "probe#canStartThread#nostart#cannot start: $refused"
    "listener#SingleInstance#complete#$refused to hear later starts; starting without the single-instance check"
    "reader at start#Bridge7tryOpen.*Bridge5start#complete#"
    "reader opened later#Bridge7tryOpen.*Bridge5watch#complete#"
    "watcher#Bridge5start#notconnected#the device bridge did not start ($refused)"
    # JUCE's timer thread, which JUCE starts from a message of its loop.
    "timer#4juce6Thread11startThread.*InternalMessageQueue#complete#"
    # The worker, started by Start.
    "worker#4juce6Thread11startThread.*(okClicked|sendClickMessage)#failed#the update did not start ($refused)"
)

# The role of a line of the shim's log: "name#pattern#outcome#words".
role_of()
{
    local role rest
    for role in "${ROLES[@]}"; do
        rest=${role#*#}
        [[ $1 =~ ${rest%%#*} ]] && { echo "$role"; return 0; }
    done
    fail "a thread the table does not know: $1"
}

# Runs the program with thread N refused (0: none); sets LOG.
run_with_refused()
{
    local n="$1" outcome="$2" words="$3"
    LOG="$work/threads-$n"
    local env=(KLV_SIM_DELAY_MS=5 KLV_SIM_RESTART_MS=50 KLV_THREAD_LOG="$LOG" KLV_REFUSE_THREAD="$n"
        LD_PRELOAD="$EMULATOR:$SHIM")

    if [ "$outcome" = nostart ]; then
        step "thread $n refused: the program ends at once"
        (cd "$work" && cp "$KLV_BIN_DIR/KLVUpdateProgram" "$KLV_BIN_DIR/libhidbridge.so" . &&
            exec env LANG=en_US.UTF-8 "${env[@]}" ./KLVUpdateProgram 2> "$work/stderr") &
        PID=$!
        wait_for_exit "$PID" 20 || fail "thread $n refused: still running"
        [ "$EXIT_CODE" = 1 ] || fail "thread $n refused: exit code $EXIT_CODE, not 1"
        grep -qF "$words" "$work/stderr" || fail "thread $n refused: it said $(cat "$work/stderr")"
        return
    fi

    start_real "${env[@]}"
    leave_language_screen
    case $outcome in
        notconnected)
            wait_until 5 icon_visible "$WIN" || fail "thread $n refused: no Not-connected screen"
            sleep 1.5 # the bridge would have looked again
            icon_visible "$WIN" || fail "thread $n refused: a controller was found"
            ;;
        failed)
            wait_until 5 bash -c "! (source '$here/lib.sh'; icon_visible $WIN)" ||
                fail "thread $n refused: no Ready screen"
            click "$WIN" right-button # Start
            wait_until 5 icon_visible "$WIN" || fail "thread $n refused: no Failed screen after Start"
            ;;
        complete)
            wait_until 5 bash -c "! (source '$here/lib.sh'; icon_visible $WIN)" ||
                fail "thread $n refused: no Ready screen"
            click "$WIN" right-button # Start
            wait_until 5 trace_has "^OUT f0" || fail "thread $n refused: no UpdateStart after Start"
            emulator_do plug
            wait_until 20 trace_has "^IN fc" || fail "thread $n refused: the update never finished"
            # Back from its restart and opened again (its second OPEN after its UNPLUG).
            wait_until 10 bash -c "sed -n '/^UNPLUG/,\$p' '$TRACE' | grep -q '^OPEN.*hidraw0'" ||
                fail "thread $n refused: the updated controller was not opened again"
            sleep 1
            icon_visible "$WIN" && fail "thread $n refused: not the Complete screen"
            python3 "$here/check_trace.py" KLV-R4_UP.upd "$TRACE" 100 || fail "thread $n refused: trace differs"
            ;;
    esac
    [ "$outcome" = complete ] || ! trace_has "^OUT" || fail "thread $n refused: a report went out"
    [ -z "$words" ] || grep -qF "$words" "$PROGRAM_STDERR" ||
        fail "thread $n refused: it said '$(cat "$PROGRAM_STDERR")', not '$words'"
    quit_with right-button
}

# Which threads a whole update asks for.
run_with_refused 0 complete ""
mapfile -t asked < "$LOG"
names=""
for line in "${asked[@]}"; do
    names+="$(role_of "$line" | cut -d'#' -f1), "
done
expected="probe, listener, reader at start, watcher, timer, worker, reader opened later, reader opened later, "
[ "$names" = "$expected" ] || fail "the threads asked for: $names not $expected"

for ((n = 1; n <= ${#asked[@]}; n++)); do
    role=$(role_of "${asked[$((n - 1))]}")
    IFS='#' read -r _ _ outcome words <<< "$role"
    run_with_refused "$n" "$outcome" "$words"
    refused=$(sed -n "${n}p" "$LOG")
    [[ $refused == "$n refused "* ]] || fail "thread $n was not the one refused: $refused"
    [ "$(role_of "$refused")" = "$role" ] || fail "thread $n was another thread this time: $refused"
done
echo PASS
