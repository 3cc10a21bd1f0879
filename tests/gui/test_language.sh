#!/usr/bin/env bash
# Choosing a language in the list changes the title; Cancel ends the program.
set -u
source "$(dirname "$0")/lib.sh"

start_demo
click_at "$WIN" $LANGUAGE_BOX
sleep 0.5
# The list is open on English; two steps down is German (all twelve locales
# are installed by the project's install script).
xdotool key Down Down Return
wid=$(wait_for_window "Update-Programm" 5) || fail "title did not follow the language: $(xdotool getwindowname "$WIN")"
[ "$wid" = "$WIN" ] || fail "another window"
quit_with $LEFT_BUTTON # Abbrechen
echo PASS
