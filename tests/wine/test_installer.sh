#!/usr/bin/env bash
# The Windows bundles as users get them (KLV_WINE_PACKAGES_DIR, made by the
# bundles target without an update file): the .zip for real controllers holds
# the program, hidbridge.dll, klvupd.exe and README.txt and nothing of the
# simulated controller; the demo's klvupd.exe, unpacked, sees the simulated
# controller beside it; both programs carry their version resource and icon.
# The installer, run silently for the current user, installs its folder, a
# Start-menu entry and an uninstall entry; the installed program starts from
# there and closes, and the installed klvupd.exe runs; the silent uninstaller
# removes all it installed and leaves a file the user put into the folder.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
# Wine would copy the Start-menu entry into this machine's own menu.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-},winemenubuilder.exe=d"

packages=${KLV_WINE_PACKAGES_DIR:?}
# One line of sorted names: the files of a folder, or of a .zip's folder.
names()
{
    LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}
zip_files()
{
    cmake -E tar tf "$1" | sed -n 's|^[^/]*/\(.\)|\1|p' | names
}
folder_files()
{
    ls -A "$1" | names
}
real_zip=$(ls "$packages"/klv-r4-updater-[0-9]*-windows-x64.zip) || fail "no .zip for real controllers"
demo_zip=$(ls "$packages"/klv-r4-updater-demo-*-windows-x64.zip) || fail "no demo .zip"
[ "$(zip_files "$real_zip")" = "KLVUpdateProgram.exe LICENSES.txt README.txt hidbridge.dll klvupd.exe" ] ||
    fail "real .zip holds: $(zip_files "$real_zip")"
[ "$(zip_files "$demo_zip")" = "KLV-R4_UP.upd KLVUpdateProgram.exe LICENSES.txt README.txt hidbridge_sim.dll klvupd.exe" ] ||
    fail "demo .zip holds: $(zip_files "$demo_zip")"

# The demo's klvupd.exe, as unpacked, loads the simulated bridge beside it
# and no other.
demo=$(mktemp -d)
(cd "$demo" && cmake -E tar xf "$demo_zip") || fail "cannot unpack the demo .zip"
listed=$(cd "$demo"/*/ && timeout "$WINE_LIMIT" wine ./klvupd.exe devices | tr -d '\r') ||
    fail "the demo's klvupd.exe devices failed"
echo "$listed" | grep -q '^Device bridge: .*\\hidbridge_sim\.dll$' || fail "the demo's klvupd.exe: $listed"
echo "$listed" | grep -qE '^1 +13 +KLV-R4 \(simulated\)' || fail "the demo's klvupd.exe sees no controller: $listed"
rm -rf "$demo"

# The notices of everything linked in statically, after the program's GPL.
notices=$(mktemp -d)
(cd "$notices" && cmake -E tar xf "$real_zip") || fail "cannot unpack the .zip"
licences=$(find "$notices" -name LICENSES.txt)
grep -q "GNU GENERAL PUBLIC LICENSE" "$licences" || fail "LICENSES.txt: no GPL"
for part in JUCE libpng libjpeg-turbo zlib hidapi; do
    grep -q "^==== $part" "$licences" || fail "LICENSES.txt: no notice of $part"
done
rm -rf "$notices"

# Resource types 14 (icon group) and 16 (version) in each program, and the
# product name and version in the version resource.
for flavour in "$KLV_WINE_BIN_DIR:KLV-R4 Updater" "$KLV_WINE_DEMO_DIR:KLV-R4 Updater Demo"; do
    exe="${flavour%%:*}/KLVUpdateProgram.exe"
    types=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n '/Resource Directory section/,$p' |
        grep -oE '^[0-9a-f]{3}   Entry: ID: 0x0000(0e|10)' | awk '{ print $NF }' | tr '\n' ' ')
    [ "$types" = "0x00000e 0x000010 " ] || fail "$exe: resource types '$types', not icon and version"
    strings -el "$exe" | grep -A1 -x ProductName | grep -qx "${flavour#*:}" || fail "$exe: no product name"
    strings -el "$exe" | grep -A1 -x ProductVersion | grep -qxE '[0-9]+(\.[0-9]+)+' || fail "$exe: no version"
done

setup=$(ls "$packages"/klv-r4-updater-[0-9]*-windows-x64-setup.exe) || fail "no installer"
timeout "$WINE_LIMIT" wine "$(windows_path "$setup")" /S /CurrentUser || fail "the installer failed"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\KLV-R4 Updater'
location=$(timeout "$WINE_LIMIT" wine reg query "$key" /v InstallLocation | tr -d '\r' |
    sed -n 's/.*InstallLocation *REG_SZ *//p')
[ -n "$location" ] || fail "no uninstall entry for the current user"
folder=$(winepath -u "$location" 2> /dev/null)
[ "$(folder_files "$folder")" = "KLVUpdateProgram.exe LICENSES.txt README.txt Uninstall.exe hidbridge.dll klvupd.exe" ] ||
    fail "installed: $(ls "$folder")"
case "$folder" in */users/*/AppData/Local/Programs/*) ;; *) fail "not installed for the user: $folder" ;; esac
shortcut=$(find "$WINEPREFIX/drive_c/users" -name 'KLV-R4 Updater.lnk' -path '*/Start Menu/Programs/*')
[ -n "$shortcut" ] || fail "no Start-menu entry"
strings "$shortcut" | grep -q 'KLVUpdateProgram.exe' || fail "the Start-menu entry does not start the program"

# The installed klvupd.exe runs from its folder.
version=$(timeout "$WINE_LIMIT" wine "$location\\klvupd.exe" --version | tr -d '\r')
echo "$version" | grep -qxE 'klvupd [0-9]+(\.[0-9]+)+' || fail "the installed klvupd.exe: '$version'"

# The installed program starts from its folder and closes with Close.
KLV_WINE_PROGRAM_DIR=$folder
start_wine_program "Updater Program"
press_ok_on_language_screen
quit_wine_with $RIGHT_BUTTON # Close

# The uninstaller runs from a copy of itself, so the files go a moment later.
echo "the user's notes" > "$folder/notes.txt"
timeout "$WINE_LIMIT" wine "$location\\Uninstall.exe" /S || fail "the uninstaller failed"
uninstalled()
{
    [ "$(folder_files "$folder")" = notes.txt ] && [ ! -e "$shortcut" ]
}
wait_until 30 uninstalled || fail "left after uninstalling: $(ls "$folder") $(ls "$shortcut" 2> /dev/null)"
timeout "$WINE_LIMIT" wine reg query "$key" > /dev/null 2>&1 && fail "the uninstall entry is still there"
timeout "$WINE_LIMIT" wine reg query 'HKCU\Software\KLV-R4 Updater' > /dev/null 2>&1 &&
    fail "the installer's settings are still there"
rm -f "$folder/notes.txt"
rmdir "$folder"
echo PASS
