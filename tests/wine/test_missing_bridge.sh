#!/usr/bin/env bash
# The Windows programs load their device bridge themselves, from their own
# folder only: a program whose bridge is missing there (even with one of that
# name in the system folder, where Windows would look) or damaged (a
# hidbridge.dll lacking the library's calls) starts all the same, says on
# standard error what is missing, and past the language screen shows the
# screen that names the file (warning icon, Close alone); Close ends it with
# exit code 3. The program for real controllers comes as its .zip has it
# (KLV_WINE_PACKAGES_DIR); the demo loads its simulated bridge the same way.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

release=$(sed -n 's/^set (KLV_RELEASE_VERSION \([0-9.]*\))/\1/p' "$here/../../CMakeLists.txt")
real_zip="$KLV_WINE_PACKAGES_DIR/klv-r4-updater-$release-windows-x64.zip"
[ -f "$real_zip" ] || fail "no .zip for real controllers: $real_zip"
system32="$WINEPREFIX/drive_c/windows/system32"
partial=$(mktemp -d)
x86_64-w64-mingw32-gcc -shared -O2 -o "$partial/hidbridge.dll" "$here/partial_bridge.c" ||
    fail "cannot build the damaged bridge"

# flavour | what lies where the bridge should | its file | what the program says on standard error
cases=(
    "real|nothing, the real one in system32|hidbridge.dll|KLVUpdateProgram: hidbridge.dll is missing beside the program"
    "real|a damaged one|hidbridge.dll|KLVUpdateProgram: hidbridge.dll lacks the call HID_SetCallback"
    "demo|nothing|hidbridge_sim.dll|KLVUpdateProgramDemo: hidbridge_sim.dll is missing beside the program"
)
for case in "${cases[@]}"; do
    IFS='|' read -r flavour there file said <<< "$case"
    step "$flavour program, $there"
    made=$(mktemp -d)
    KLV_WINE_PROGRAM_DIR=$made
    title="Updater Program"
    if [ "$flavour" = real ]; then
        (cd "$KLV_WINE_PROGRAM_DIR" && cmake -E tar xf "$real_zip") || fail "cannot unpack the .zip"
        KLV_WINE_PROGRAM_DIR=$(echo "$KLV_WINE_PROGRAM_DIR"/klv-r4-updater-*)
        rm "$KLV_WINE_PROGRAM_DIR/$file"
    else
        cp "$KLV_WINE_DEMO_DIR/KLVUpdateProgram.exe" "$KLV_WINE_DEMO_DIR/KLV-R4_UP.upd" "$KLV_WINE_PROGRAM_DIR/"
        title="Updater Program$DEMO_SUFFIX"
    fi
    planted=""
    case "$there" in
        *system32*)
            planted="$system32/$file"
            cp "$KLV_WINE_BIN_DIR/$file" "$planted"
            ;;
        *damaged*) cp "$partial/hidbridge.dll" "$KLV_WINE_PROGRAM_DIR/" ;;
    esac

    WINE_LOG=$(mktemp)
    start_wine_program "$title"
    grep -qF "$said" "$WINE_LOG" || fail "the program said: $(cat "$WINE_LOG")"
    press_ok_on_language_screen
    icon_visible "$WIN" || fail "no screen with the warning icon past the language screen"
    kill -0 "$PID" 2> /dev/null || fail "the program ended by itself"

    click "$WIN" right-button # Close
    step "waiting for the program to end"
    wait_for_exit "$PID" 5 || fail "program still running 5 s after Close"
    [ "$EXIT_CODE" = 3 ] || fail "program exited with $EXIT_CODE, not 3"
    wait_until 5 window_gone "$WIN" || fail "the window stayed after the program ended"
    [ -z "$planted" ] || rm -f "$planted"
    cd "$here" || fail "no test folder"
    rm -rf "$WINE_LOG" "$made"
done
rm -rf "$partial"
echo PASS
