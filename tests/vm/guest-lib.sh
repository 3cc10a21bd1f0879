# shellcheck shell=bash
# Sourced by the scenarios that run in the test machine (tests/vm/*.sh):
# the KLV-R4 made by the kernel's USB gadget stack, and steps that fail
# naming themselves.
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${KLV_BUILD:-$repo/build}
out=/run/klv-out
klvupd="$build/bin/klvupd"
current_step=""
controller_pid=""

step()
{
    current_step="$*"
    echo "== $current_step ($(date +%T))"
}

fail()
{
    echo "FAILED in step '$current_step': $*"
    exit 1
}

# The hidraw node of the USB device whose product string is $1 (KLV-R4 by
# default) and, when given, whose bcdDevice is $2; empty when none.
hidraw_node()
{
    local product=${1:-KLV-R4} bcd=${2:-} node usb
    for node in /sys/class/hidraw/hidraw*; do
        [ -e "$node" ] || continue
        usb=$(readlink -f "$node/device/../..")
        [ "$(cat "$usb/product" 2> /dev/null)" = "$product" ] || continue
        [ -z "$bcd" ] || [ "$(cat "$usb/bcdDevice")" = "$bcd" ] || continue
        echo "/dev/${node##*/}"
        return 0
    done
}

# Waits up to 20 s for a KLV-R4 with firmware version $1 (102 is 1.02).
wait_for_controller()
{
    local bcd node
    bcd=$(printf '%04d' "$1")
    for _ in $(seq 200); do
        node=$(hidraw_node KLV-R4 "$bcd")
        [ -n "$node" ] && [ -e "$node" ] && return 0
        sleep 0.1
    done
    fail "no KLV-R4 with firmware $1 (bcdDevice $bcd) appeared within 20 s"
}

# Plugs in a KLV-R4 with firmware version $1, tracing to $2; the KLV_SIM_*
# variables and further options ($3...) choose its faults.
start_controller()
{
    local version=$1 trace=$2
    shift 2
    rm -f "$trace"
    KLV_SIM_FIRMWARE=$version "$build/tests/klv_gadget_controller" --udc dummy_udc.0 --trace "$trace" "$@" &
    controller_pid=$!
    wait_for_controller "$version"
}

stop_controller()
{
    [ -n "$controller_pid" ] || return 0
    kill "$controller_pid"
    wait "$controller_pid" || fail "the controller program ended with status $?"
    controller_pid=""
}

# Runs a command within $1 seconds, its output in $out/$2.log; fails unless
# it exits with status $3.
expect_exit()
{
    local limit=$1 log="$out/$2.log" want=$3 status=0
    shift 3
    timeout -k 5 "$limit" "$@" > "$log" 2>&1 || status=$?
    if [ "$status" != "$want" ]; then
        sed 's/^/   | /' "$log"
        [ "$status" = 124 ] && fail "'$*' did not end within $limit s"
        fail "'$*' ended with status $status, not $want"
    fi
}

# Every report of the controller's trace $2 against what the update file $1
# prescribes for a controller at firmware $3 (further options: check_trace.py's).
# The controller also notes a report of another length than 64 bytes, and an
# answer the host never took.
check_trace()
{
    python3 "$repo/tests/gui/check_trace.py" "$@" || fail "the reports the controller received differ (trace $2)"
    ! grep -E '^(BADLENGTH|UNSENT)' "$2" || fail "a report of a wrong length, or an answer not taken (trace $2)"
}
