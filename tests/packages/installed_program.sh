#!/usr/bin/env bash
# The installed program, started with its menu entry's command (through its
# link in /usr/bin), under Xvfb (run by tests/gui/run_in_xvfb.sh).
#
#   installed_program.sh DESKTOP_FILE real|demo
#
# real: the program for real controllers over the emulated HID bus of
# KLV_BUILD_DIR/tests (in hidapi's place): the Ready screen shows, so the
# update file beside the real executable was found; with that file moved
# away, the update-file error shows instead, and the Ready screen again when
# that file is named in place of the entry's %f, as a file manager's "Open
# with" names it. demo: the simulated controller
# and the sample file give the Ready screen.
#
# KLV_PACKAGE_ROOT: the packages are installed in that Debian root, not on
# this machine (scripts/test-packages.sh as a normal user); the program runs
# there, and sees this machine's /tmp and build folder.
set -u
source "$(dirname "$0")/../gui/lib.sh"

desktop="$1"
flavour="$2"
R=${KLV_PACKAGE_ROOT:-}
in_root=()
[ -z "$R" ] || in_root=(chroot "$R" env HOME=/root)
# The command without its %f, which a file manager's "Open with" fills with
# the update file and the menu leaves out.
command=$(sed -n 's/^Exec=//p' "$R$desktop" | sed 's/ %f$//')
[ -n "$command" ] || fail "no Exec line in $desktop"
path=$("${in_root[@]}" sh -c 'command -v "$1"' sh "$command")
[[ "$path" == /usr/bin/* ]] || fail "$command is not in /usr/bin"
folder=$(dirname "$("${in_root[@]}" readlink -f "$path")")

TRACE=$(mktemp)
work=$(mktemp -d)
STARTED=""
trap 'kill -9 $STARTED 2> /dev/null; rm -rf "$TRACE" "$work"' EXIT

# Starts the command from an unrelated folder, with the arguments given; sets
# PID and WIN.
start_installed()
{
    : > "$TRACE"
    local preload=()
    if [ "$flavour" = real ]; then
        preload=(LD_PRELOAD="$KLV_BUILD_DIR/tests/libklvhidemu.so" KLV_EMU_DIR="$work/dev"
                 KLV_EMU_CONTROL="$work/control")
    fi
    (cd / && exec "${in_root[@]}" env LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= KLV_SIM_TRACE="$TRACE" "${preload[@]}" "$command" "$@") &
    PID=$!
    STARTED+=" $PID"
    local title="Updater Program"
    [ "$flavour" = demo ] && title+="$DEMO_SUFFIX"
    WIN=$(wait_for_window "$title") || fail "no window from '$command'"
    sleep 0.5
}

# The screen after the language screen's OK: Ready has no warning icon; the
# update-file error (and NotConnected) has one.
screen_after_ok()
{
    click "$WIN" right-button
    sleep 0.5
    if wait_until 3 icon_visible "$WIN"; then echo warning; else echo ready; fi
}

quit()
{
    kill "$PID" 2> /dev/null
    wait "$PID" 2> /dev/null
}

start_installed
# The dock finds the menu entry (and its icon) by the window's class.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$R$desktop")
[ -n "$wm_class" ] || fail "no StartupWMClass in $desktop"
xprop -id "$WIN" WM_CLASS | grep -q "\"$wm_class\", \"$wm_class\"" ||
    fail "window class $(xprop -id "$WIN" WM_CLASS), menu entry's StartupWMClass $wm_class"
[ "$(screen_after_ok)" = ready ] || fail "$command: no Ready screen (update file beside $R$folder/KLVUpdateProgram not found?)"
quit

if [ "$flavour" = real ]; then
    mv "$R$folder/KLV-R4_UP.upd" "$work/"
    start_installed
    result=$(screen_after_ok)
    quit
    # A file manager's "Open with" puts the file's path in place of %f.
    grep -q '^Exec=.* %f$' "$R$desktop" || fail "the menu entry takes no file: $(grep '^Exec=' "$R$desktop")"
    start_installed "$work/KLV-R4_UP.upd"
    opened=$(screen_after_ok)
    quit
    mv "$work/KLV-R4_UP.upd" "$R$folder/"
    [ "$result" = warning ] || fail "$command: no update-file error without $R$folder/KLV-R4_UP.upd"
    [ "$opened" = ready ] || fail "$command $work/KLV-R4_UP.upd: no Ready screen with the file as its argument"
fi

echo PASS
