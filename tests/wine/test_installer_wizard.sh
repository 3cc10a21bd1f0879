#!/usr/bin/env bash
# The installer as a user clicks through it while the program runs: its
# licence page shows the GPL, its next page offers both modes; once Install
# is pressed it writes nothing while the program runs, and its box asking to
# close the program stays above the program's always-on-top window. Cancel
# there ends it with exit code 3 and nothing installed; Retry once the
# program is closed installs. Then all users' mode, silently: Wine's user is
# an administrator, so it installs in Program Files without asking again.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-},winemenubuilder.exe=d"

setup=$(ls "$KLV_WINE_PACKAGES_DIR"/klv-r4-updater-[0-9]*-windows-x64-setup.exe) || fail "no installer"
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\KLV-R4 Updater'
title="KLV-R4 Updater Setup"

# Keys as a keyboard types them, into the window given.
key_into()
{
    local window="$1"
    shift
    xdotool windowactivate --sync "$window" > /dev/null 2>&1
    xdotool key "$@"
}
# The installer's windows (the wizard's title ends in its page's part, a
# space on these pages).
setup_windows()
{
    xdotool search --onlyvisible --name "^$title" 2> /dev/null
}
wizard_shows()
{
    WIZARD=$(setup_windows | head -1)
    [ -n "$WIZARD" ]
}
# Its message boxes: its windows besides the wizard.
boxes()
{
    setup_windows | grep -vx "$WIZARD"
}
box_shows()
{
    BOX=$(boxes | head -1)
    [ -n "$BOX" ]
}
# Stacking order, bottom first: the box is above the program's window, and
# asks the window manager to keep it above.
box_above_program()
{
    local stacking
    stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr -d ' ' | tr , '\n' |
        while read -r id; do echo $((id)); done)
    local box_at program_at
    box_at=$(grep -nx "$BOX" <<< "$stacking" | cut -d: -f1)
    program_at=$(grep -nx "$WIN" <<< "$stacking" | cut -d: -f1)
    [ -n "$box_at" ] && [ -n "$program_at" ] && [ "$box_at" -gt "$program_at" ] &&
        xprop -id "$BOX" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE
}
installed_for_user()
{
    timeout "$WINE_LIMIT" wine reg query "HKCU\\$key" > /dev/null 2>&1
}
# Starts the wizard and presses Enter on its pages (Next, Next, Install)
# until the box asking to close the program shows.
install_until_box()
{
    step "the wizard up to Install"
    timeout "$WINE_LIMIT" wine "$(windows_path "$setup")" &
    SETUP=$!
    STARTED+=" $SETUP"
    wait_until 30 wizard_shows || fail "no installer window"
    for _ in $(seq 20); do
        box_shows && return 0
        key_into "$WIZARD" Return
        wait_until 2 box_shows && return 0
    done
    fail "no box asking to close the program"
}

# The program for real controllers runs (from the build folder), on its
# language screen.
KLV_WINE_PROGRAM_DIR=$KLV_WINE_BIN_DIR
start_wine_program "Updater Program"
cd "$here" || fail "no test folder"

install_until_box
box_above_program ||
    fail "the box ($BOX, $(xprop -id "$BOX" _NET_WM_STATE)) is not above the program's window ($WIN):" \
        "$(xprop -root _NET_CLIENT_LIST_STACKING)"
key_into "$BOX" Escape # Cancel
# It says that nothing was changed, in a box of its own; then the wizard
# shows the end and closes.
first=$BOX
second_box()
{
    box_shows && [ "$BOX" != "$first" ]
}
wait_until 10 second_box || wait_until 10 box_shows || fail "no box after Cancel"
key_into "$BOX" Return
for _ in $(seq 10); do
    process_running "$SETUP" || break
    key_into "$WIZARD" Return
    sleep 1
done
wait_for_exit "$SETUP" 10 || fail "the installer went on after Cancel"
[ "$EXIT_CODE" = 3 ] || fail "the cancelled installer exited with $EXIT_CODE, not 3"
installed_for_user && fail "the cancelled installer left an uninstall entry"

install_until_box
step "the program closed, then Retry"
key_into "$WIN" Escape # the language screen's Cancel ends the program
wait_for_exit "$PID" 10 || fail "the program did not end"
key_into "$BOX" Return # Retry
wait_until 30 installed_for_user || fail "no installation after Retry"
location=$(timeout "$WINE_LIMIT" wine reg query "HKCU\\$key" /v InstallLocation | tr -d '\r' |
    sed -n 's/.*InstallLocation *REG_SZ *//p')
folder=$(winepath -u "$location" 2> /dev/null)
wait_until 30 test -e "$folder/Uninstall.exe" || fail "no uninstaller after Retry: $(ls "$folder")"
# The finish page would start the program: the installer ends here.
kill "$SETUP" 2> /dev/null
timeout 30 wineserver -k 2> /dev/null
timeout "$WINE_LIMIT" wine "$location\\Uninstall.exe" /S || fail "the uninstaller failed"
wait_until 30 test ! -e "$folder" || fail "left after uninstalling: $(ls "$folder")"

step "all users, silently"
timeout "$WINE_LIMIT" wine "$(windows_path "$setup")" /S /AllUsers || fail "the installer for all users failed"
location=$(timeout "$WINE_LIMIT" wine reg query "HKLM\\$key" /v InstallLocation | tr -d '\r' |
    sed -n 's/.*InstallLocation *REG_SZ *//p')
[ -n "$location" ] || fail "no uninstall entry for all users"
folder=$(winepath -u "$location" 2> /dev/null)
case "$folder" in */Program\ Files/KLV-R4\ Updater) ;; *) fail "not installed in Program Files: $folder" ;; esac
[ -e "$folder/KLVUpdateProgram.exe" ] || fail "no program in $folder"
timeout "$WINE_LIMIT" wine reg query "HKLM\\$key" /v UninstallString | grep -q '/AllUsers' ||
    fail "the uninstall entry does not uninstall for all users"
timeout "$WINE_LIMIT" wine "$location\\Uninstall.exe" /AllUsers /S || fail "the uninstaller for all users failed"
wait_until 30 test ! -e "$folder" || fail "left after uninstalling for all users: $(ls "$folder")"
timeout "$WINE_LIMIT" wine reg query "HKLM\\$key" > /dev/null 2>&1 && fail "the all-users entry is still there"
echo PASS
