#!/usr/bin/env bash
# The updater's cost while it waits, against a minimal JUCE window app
# (MinimalWindowApp.cpp, same JUCE) measured in the same run:
#  - CPU time of all its threads over IDLE_SECONDS (10) on the not-connected
#    and the Ready screen, each against a run of the minimal app just before
#    it, with the wake-ups per second of each thread;
#    (median of ROUNDS (3) alternating runs: one run alone is too noisy on a
#    shared machine);
#  - the time from start to the first frame drawn (FirstFrame.c), median of
#    FRAME_RUNS (10) alternating starts of each, and of the minimal app
#    drawing one line of text (JUCE reads every font file for the first text
#    drawn).
# IDLE_SECONDS=0 measures the first frame alone.
# Goals: idle CPU at most 1.1 times the floor's, first frame at most 1.5x.
set -u
build="$KLV_BUILD_DIR"
seconds="${IDLE_SECONDS:-10}"
runs="${FRAME_RUNS:-10}"
rounds="${ROUNDS:-3}"
settle=2
minimal="$build/bench/klv_bench_minimal_window"
firstframe="$build/bench/klv_bench_firstframe"
cd "$build/demo" || exit 1

# Per thread: "tid name switches cpu-ns"; switches (voluntary and not) count
# its wake-ups, schedstat's first field its CPU time.
threads()
{
    for t in /proc/"$1"/task/*; do
        printf '%s %s %s %s\n' "${t##*/}" "$(tr ' ' _ < "$t/comm")" \
            "$(awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n }' "$t/status")" \
            "$(cut -d' ' -f1 "$t/schedstat")"
    done | sort
}

# Prints the CPU milliseconds the process used over $seconds and a line per
# thread with its wake-ups per second.
idle_cost()
{
    local pid="$1" before after
    before=$(threads "$pid")
    sleep "$seconds"
    after=$(threads "$pid")
    join <(echo "$before") <(echo "$after") | awk -v s="$seconds" '
        { cpu += ($7 - $4) / 1e6; line = line sprintf ("      %-16s %6.1f wake-ups/s %7.1f ms\n", $2, ($6 - $3) / s, ($7 - $4) / 1e6) }
        END { printf "%.1f\n%s", cpu, line }'
}

# Starts a program through the first-frame timer; sets PID and FRAME_MS.
start()
{
    read -r PID FRAME_MS < <("$firstframe" "$@")
}

stop()
{
    kill "$PID" 2> /dev/null
    wait "$PID" 2> /dev/null
    # The updater's single-instance socket may linger a moment after it.
    sleep 0.3
}

# Presses OK on the language screen of the updater's window.
press_ok()
{
    local win
    win=$(xdotool search --onlyvisible --pid "$PID" 2> /dev/null | head -n 1)
    xdotool mousemove --window "$win" 336 126 click 1 mousemove 0 0
}

median()
{
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

floor_then()
{
    local screen="$1" floors=() programs=() floor program
    shift
    for _ in $(seq 1 "$rounds"); do
        start "$minimal"
        sleep "$settle"
        floor=$(idle_cost "$PID")
        floors+=("$(echo "$floor" | head -n 1)")
        stop

        start ./KLVUpdateProgram
        sleep 1
        env "$@" true
        press_ok
        sleep "$settle"
        program=$(idle_cost "$PID")
        programs+=("$(echo "$program" | head -n 1)")
        stop
    done

    local f p
    f=$(median "${floors[@]}")
    p=$(median "${programs[@]}")
    printf '%s: median %s ms CPU in %s s (runs: %s), floor %s ms (runs: %s), ratio %s (goal <= 1.1)\n' "$screen" \
        "$p" "$seconds" "${programs[*]}" "$f" "${floors[*]}" \
        "$(awk -v p="$p" -v f="$f" 'BEGIN { printf "%.2f", p / f }')"
    echo "    updater, last run:"
    echo "$program" | tail -n +2
    echo "    minimal app, last run:"
    echo "$floor" | tail -n +2
}

if [ "$seconds" != 0 ]; then
    export KLV_SIM_CONNECTED=0
    floor_then "Not connected"
    export KLV_SIM_CONNECTED=1
    floor_then "Ready"
fi

frames_program=()
frames_minimal=()
frames_text=()
for _ in $(seq 1 "$runs"); do
    start ./KLVUpdateProgram
    frames_program+=("$FRAME_MS")
    stop
    start "$minimal"
    frames_minimal+=("$FRAME_MS")
    stop
    start "$minimal" --text
    frames_text+=("$FRAME_MS")
    stop
done
mp=$(median "${frames_program[@]}")
mm=$(median "${frames_minimal[@]}")
mt=$(median "${frames_text[@]}")
printf 'First frame: median %s ms, minimal app %s ms, ratio %s (goal <= 1.5), %s starts each\n' "$mp" "$mm" \
    "$(awk -v p="$mp" -v f="$mm" 'BEGIN { printf "%.2f", p / f }')" "$runs"
printf '             minimal app with one line of text %s ms: ratio %s\n' "$mt" \
    "$(awk -v p="$mp" -v f="$mt" 'BEGIN { printf "%.2f", p / f }')"
