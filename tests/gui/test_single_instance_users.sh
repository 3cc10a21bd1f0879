#!/usr/bin/env bash
# One instance per user: two users on one machine each run their own, a
# second start of either reaches only its own, and no other user can block,
# replace or talk to a user's instance.
set -u
source "$(dirname "$0")/lib.sh"

if [ "$(id -u)" != 0 ]; then
    echo "SKIP: acting as other users needs root"
    exit 0
fi

export LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES=
program="$KLV_BIN_DIR/KLVUpdateProgram"
other=65534                 # nobody
third=$((40000 + $$ % 10000)) # a user with no account at all
hostile_folder="/tmp/KLVUpdateProgram-$third"
STARTED=""
trap 'kill -9 $STARTED 2> /dev/null; rm -rf "$other_runtime" "$third_home" "$hostile_folder"' EXIT

as_user()
{
    local uid="$1"
    shift
    setpriv --reuid="$uid" --regid="$uid" --clear-groups "$@"
}

windows()
{
    find_windows "Updater Program" | wc -l
}

wait_for_windows()
{
    wait_until 15 bash -c "[ \$(find_windows 'Updater Program' | wc -l) -ge $1 ]"
}

# A start that must end at once with exit code 0 and no window of its own.
expect_handed_over()
{
    local what="$1" count
    shift
    count=$(windows)
    "$@" &
    local pid=$!
    wait_for_exit "$pid" 2 || fail "$what: still running after 2 s"
    [ "$EXIT_CODE" = 0 ] || fail "$what: exit code $EXIT_CODE"
    sleep 0.5
    [ "$(windows)" = "$count" ] || fail "$what: a window appeared"
}

other_runtime=$(mktemp -d)
chown "$other:$other" "$other_runtime"
chmod 700 "$other_runtime"
third_home=$(mktemp -d)
chown "$third:$third" "$third_home"

"$program" &
STARTED+=" $!"
wait_for_windows 1 || fail "no window for the first user"

# Another user runs an instance of their own beside the first user's.
as_user $other env XDG_RUNTIME_DIR="$other_runtime" HOME="$other_runtime" "$program" &
STARTED+=" $!"
wait_for_windows 2 || fail "the second user's start opened no window"

# A second start of either user reaches that user's own instance.
expect_handed_over "second start of the other user" \
    as_user $other env XDG_RUNTIME_DIR="$other_runtime" HOME="$other_runtime" "$program"
expect_handed_over "second start of the first user" "$program"

# The other user cannot talk to the first user's instance.
sock="$XDG_RUNTIME_DIR/KLVUpdateProgram.sock"
[ -S "$sock" ] || fail "no instance socket in the runtime folder"
as_user $other /usr/bin/python3 -c "
import socket, sys
s = socket.socket(socket.AF_UNIX)
try:
    s.connect(sys.argv[1])
except OSError:
    sys.exit(0)
sys.exit(1)" "$sock" || fail "another user could connect to the instance socket"

# Without a runtime folder the rule lives in /tmp/KLVUpdateProgram-<uid>. If
# another user made that folder first, the program still starts, on its own,
# and keeps nothing in that folder.
as_user $other mkdir -m 777 "$hostile_folder"
as_user $other chmod 777 "$hostile_folder"
as_user $third env -u XDG_RUNTIME_DIR HOME="$third_home" "$program" 2> "$third_home/stderr" &
STARTED+=" $!"
wait_for_windows 3 || fail "a folder made by another user kept the program from starting"
[ -z "$(ls -A "$hostile_folder")" ] || fail "the program used a folder of another user"
grep -q "single-instance" "$third_home/stderr" || fail "the program did not say it runs without the single-instance check"

# JUCE's lock file in /var/tmp, held by another user, must not matter. Held in
# a private mount namespace, so that nothing else on this machine meets it.
if unshare --mount --propagation private true 2> /dev/null; then
    kill -9 $STARTED 2> /dev/null
    wait 2> /dev/null
    STARTED=""
    unshare --mount --propagation private bash -s "$program" "$other" << 'INNER' || fail "a lock in /var/tmp held by another user kept the program from starting"
set -u
program="$1" other="$2"
mount -t tmpfs -o mode=1777 tmpfs /var/tmp || { echo "note: /var/tmp could not be replaced; the held lock was not tried" >&2; exit 0; }
# JUCE's lock is a POSIX record lock (fcntl), which lockf takes.
setpriv --reuid="$other" --regid="$other" --clear-groups /usr/bin/python3 -c "
import fcntl, os, time
fd = os.open('/var/tmp/juceAppLock_KLVUpdateProgram', os.O_RDWR | os.O_CREAT, 0o644)
fcntl.lockf(fd, fcntl.LOCK_EX)
time.sleep(30)" > /dev/null 2>&1 &
holder=$!
sleep 0.5
"$program" &
pid=$!
wait_for_window "Updater Program" 15 "$pid" > /dev/null
found=$?
kill -9 "$pid" "$holder" 2> /dev/null
wait 2> /dev/null
exit $found
INNER
else
    echo "note: no mount namespace here; the test of a held /var/tmp lock was left out"
fi

echo PASS
