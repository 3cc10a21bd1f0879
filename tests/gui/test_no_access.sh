#!/usr/bin/env bash
# A KLV-R4 that is attached but that this user may not open (no udev rule)
# is still "not connected", and the screen says why and what to do, from
# what the device bridge knows; with no controller at all it says only that
# it is not connected.
set -u
source "$(dirname "$0")/lib.sh"

start_real KLV_EMU_DENIED=1
click "$WIN" right-button # OK
wait_until 5 icon_visible "$WIN" || fail "no not-connected screen with a controller this user may not open"
wait_until 5 hint_shown || fail "no line on why the attached controller cannot be used (ink $(hint_ink)/1000)"
quit_with right-button # Close

# No controller at all: nothing below the line.
start_real KLV_SIM_CONTROLLERS=0
click "$WIN" right-button
wait_until 5 icon_visible "$WIN" || fail "no not-connected screen without a controller"
sleep 1.5 # one more look at the bridge
[ "$(hint_ink)" -le 2 ] || fail "a hint with no controller attached (ink $(hint_ink)/1000)"
quit_with right-button
echo PASS
