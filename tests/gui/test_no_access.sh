#!/usr/bin/env bash
# A KLV-R4 that is attached but that this user may not open (no udev rule)
# is still "not connected", and the screen says why and what to do, from
# what the device bridge knows; with no controller at all it says only that
# it is not connected.
set -u
source "$(dirname "$0")/lib.sh"

# Share of dark pixels below the not-connected line, beside the icon and
# above the Close button (105, 45, 281 x 60).
hint_ink()
{
    timeout 10 import -window "$WIN" -crop 281x60+105+45 +repage png:- 2> /dev/null |
        convert png:- -colorspace Gray -threshold 50% -format '%[fx:int(1000*(1-mean))]\n' info:- 2> /dev/null
}

start_real KLV_EMU_DENIED=1
click_at "$WIN" $RIGHT_BUTTON # OK
wait_until 5 icon_visible "$WIN" || fail "no not-connected screen with a controller this user may not open"
ink_hint() { [ "$(hint_ink)" -gt 20 ]; }
wait_until 5 ink_hint || fail "no line on why the attached controller cannot be used (ink $(hint_ink)/1000)"
quit_with $RIGHT_BUTTON # Close

# No controller at all: nothing below the line.
start_real KLV_SIM_CONTROLLERS=0
click_at "$WIN" $RIGHT_BUTTON
wait_until 5 icon_visible "$WIN" || fail "no not-connected screen without a controller"
sleep 1.5 # one more look at the bridge
[ "$(hint_ink)" -le 2 ] || fail "a hint with no controller attached (ink $(hint_ink)/1000)"
quit_with $RIGHT_BUTTON
echo PASS
