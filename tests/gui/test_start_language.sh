#!/usr/bin/env bash
# The start-up language follows the user's default language: German when a
# German locale is installed, English otherwise.
set -u
source "$(dirname "$0")/lib.sh"

expected="Updater Program"
locale -a 2> /dev/null | grep -qi '^de_' && expected="Update-Programm"

env LANG=de_DE.UTF-8 LC_ALL= LC_MESSAGES= "$KLV_BIN_DIR/KLVUpdateProgram" &
pid=$!
trap 'kill $pid 2> /dev/null' EXIT
wait_for_window "$expected" "$KLV_WINDOW_LIMIT" "$pid" > /dev/null || fail "no window titled '$expected'"
echo PASS
