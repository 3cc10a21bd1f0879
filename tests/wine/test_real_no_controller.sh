#!/usr/bin/env bash
# The Windows program for real controllers (build-windows/bin: its own
# hidbridge.dll on hidapi's Windows backend) under Wine, where no controller
# is attached, copied with its bridge and an update file as a user has it:
# it loads that bridge from its own folder, the bridge asks Windows' HID
# service for devices, and past the language screen the program waits on the
# NotConnected screen (warning icon, Close alone) until Close ends it with
# exit code 0.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

KLV_WINE_PROGRAM_DIR=$(mktemp -d)
cp "$KLV_WINE_BIN_DIR/KLVUpdateProgram.exe" "$KLV_WINE_BIN_DIR/hidbridge.dll" \
    "$KLV_WINE_DEMO_DIR/KLV-R4_UP.upd" "$KLV_WINE_PROGRAM_DIR/" || fail "no Windows program for real controllers"
WINE_LOG=$(mktemp)
start_wine_program "Updater Program" WINEDEBUG=-all,+loaddll
trap 'kill $STARTED 2> /dev/null; rm -rf "$TRACE" "$WINE_LOG" "$KLV_WINE_PROGRAM_DIR"' EXIT

loaded()
{
    grep -i "Loaded .*$1.* at " "$WINE_LOG"
}
folder=$(windows_path "$KLV_WINE_PROGRAM_DIR")
loaded 'hidbridge\.dll' | grep -qiF "${folder//\\/\\\\}" ||
    fail "hidbridge.dll not loaded from the program's folder: $(loaded hidbridge)"
# hidapi's Windows backend loads the HID and configuration manager DLLs.
loaded '\\hid\.dll' > /dev/null || fail "the bridge never reached Windows' HID service"
loaded 'cfgmgr32\.dll' > /dev/null || fail "the bridge never asked for device interfaces"

press_ok_on_language_screen
icon_visible "$WIN" || fail "no NotConnected screen without a controller"
# The bridge goes on looking every half second: the screen stays.
sleep 3
icon_visible "$WIN" || fail "the NotConnected screen did not stay"
kill -0 "$PID" 2> /dev/null || fail "the program ended by itself"
grep -q '^hidbridge:' "$WINE_LOG" && fail "the bridge complained: $(grep '^hidbridge:' "$WINE_LOG")"

quit_wine_with right-button # Close
echo PASS
