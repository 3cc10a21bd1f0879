#!/usr/bin/env bash
# The Windows bundles as users get them (KLV_WINE_PACKAGES_DIR, made by the
# bundles target without an update file): the .zip for real controllers holds
# the program, hidbridge.dll, klvupd.exe and README.txt and nothing of the
# simulated controller; the demo's klvupd.exe, unpacked, sees the simulated
# controller beside it; both programs carry their version resource and icon.
# The installer, run silently for the current user, installs its folder, a
# Start-menu entry and an uninstall entry; the installed program starts from
# there and closes, and the installed klvupd.exe runs; the silent
# uninstaller removes all it installed and leaves a file the user put into the folder. Every version users see is the
# release's (KLV_RELEASE_VERSION, never the program's internal constant), and
# the installer asks for no administrator rights. While the program runs,
# neither the installer nor the uninstaller changes anything: each ends with
# exit code 3 and a line on standard error; a file they cannot write or
# remove fails them with exit code 4, naming it, and the uninstall entry
# stays.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
# Wine would copy the Start-menu entry into this machine's own menu.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-},winemenubuilder.exe=d"

packages=${KLV_WINE_PACKAGES_DIR:?}
top="$here/../../CMakeLists.txt"
release=$(sed -n 's/^set (KLV_RELEASE_VERSION \([0-9.]*\))/\1/p' "$top")
copyright=$(sed -n 's/^set (KLV_COPYRIGHT "\(.*\)")/\1/p' "$top")
[ -n "$release" ] && [ -n "$copyright" ] || fail "no release version or copyright in CMakeLists.txt"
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
real_zip=$(ls "$packages/klv-r4-updater-$release-windows-x64.zip") || fail "no .zip for real controllers"
demo_zip=$(ls "$packages/klv-r4-updater-demo-$release-windows-x64.zip") || fail "no demo .zip"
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
# product name, release version and copyright in the version resource.
# One version resource value of a program or installer.
resource_value()
{
    strings -el "$1" | grep -A1 -x "$2" | sed -n 2p
}
for flavour in "$KLV_WINE_BIN_DIR:KLV-R4 Updater" "$KLV_WINE_DEMO_DIR:KLV-R4 Updater Demo"; do
    exe="${flavour%%:*}/KLVUpdateProgram.exe"
    types=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n '/Resource Directory section/,$p' |
        grep -oE '^[0-9a-f]{3}   Entry: ID: 0x0000(0e|10)' | awk '{ print $NF }' | tr '\n' ' ')
    [ "$types" = "0x00000e 0x000010 " ] || fail "$exe: resource types '$types', not icon and version"
    strings -el "$exe" | grep -A1 -x ProductName | grep -qx "${flavour#*:}" || fail "$exe: no product name"
    for value in "ProductVersion=$release" "FileVersion=$release" "LegalCopyright=$copyright"; do
        [ "$(resource_value "$exe" "${value%%=*}")" = "${value#*=}" ] ||
            fail "$exe: ${value%%=*} is '$(resource_value "$exe" "${value%%=*}")', not '${value#*=}'"
    done
done

setup=$(ls "$packages/klv-r4-updater-$release-windows-x64-setup.exe") || fail "no installer"
for value in "ProductVersion=$release" "LegalCopyright=$copyright"; do
    [ "$(resource_value "$setup" "${value%%=*}")" = "${value#*=}" ] ||
        fail "installer: ${value%%=*} is '$(resource_value "$setup" "${value%%=*}")', not '${value#*=}'"
done
# Run as the user: a per-user installation asks for no administrator rights.
strings "$setup" | grep -q 'requestedExecutionLevel level="asInvoker"' ||
    fail "the installer's manifest asks for more than the user's rights"

timeout "$WINE_LIMIT" wine "$(windows_path "$setup")" /S /CurrentUser || fail "the installer failed"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\KLV-R4 Updater'
location=$(timeout "$WINE_LIMIT" wine reg query "$key" /v InstallLocation | tr -d '\r' |
    sed -n 's/.*InstallLocation *REG_SZ *//p')
[ -n "$location" ] || fail "no uninstall entry for the current user"
folder=$(winepath -u "$location" 2> /dev/null)
[ "$(folder_files "$folder")" = "KLVUpdateProgram.exe LICENSES.txt README.txt Uninstall.exe hidbridge.dll klvupd.exe" ] ||
    fail "installed: $(ls "$folder")"
# What Apps & features shows: the release, its parts, the copyright, and the
# size in kB of the files installed (NSIS counts each in whole kB).
reg_value()
{
    timeout "$WINE_LIMIT" wine reg query "$key" /v "$1" | tr -d '\r' | sed -n "s/.*$1 *REG_[A-Z]* *//p"
}
IFS=. read -r major minor _ <<< "$release"
for value in "DisplayVersion=$release" "VersionMajor=$(printf 0x%x "$major")" \
    "VersionMinor=$(printf 0x%x "$minor")" "Comments=$copyright"; do
    [ "$(reg_value "${value%%=*}")" = "${value#*=}" ] ||
        fail "uninstall entry: ${value%%=*} is '$(reg_value "${value%%=*}")', not '${value#*=}'"
done
size=$(($(reg_value EstimatedSize)))
bytes=0 files=0
for file in KLVUpdateProgram.exe LICENSES.txt README.txt hidbridge.dll klvupd.exe; do
    bytes=$((bytes + $(stat -c %s "$folder/$file"))) files=$((files + 1))
done
[ "$size" -ge $((bytes / 1024)) ] && [ "$size" -le $((bytes / 1024 + files)) ] ||
    fail "uninstall entry: EstimatedSize $size kB for $bytes bytes installed"
case "$folder" in */users/*/AppData/Local/Programs/*) ;; *) fail "not installed for the user: $folder" ;; esac
shortcut=$(find "$WINEPREFIX/drive_c/users" -name 'KLV-R4 Updater.lnk' -path '*/Start Menu/Programs/*')
[ -n "$shortcut" ] || fail "no Start-menu entry"
strings "$shortcut" | grep -q 'KLVUpdateProgram.exe' || fail "the Start-menu entry does not start the program"

# The installed klvupd.exe runs from its folder.
version=$(timeout "$WINE_LIMIT" wine "$location\\klvupd.exe" --version | tr -d '\r')
echo "$version" | grep -qxE 'klvupd [0-9]+(\.[0-9]+)+' || fail "the installed klvupd.exe: '$version'"

# The installed program starts from its folder. While it runs, installing
# again and uninstalling change nothing and say why; then it closes with
# Close.
KLV_WINE_PROGRAM_DIR=$folder
start_wine_program "Updater Program"
cd "$here" || fail "no test folder"
stamp()
{
    (cd "$folder" && stat -c '%n %s %Y' -- *)
}
# The uninstaller run in place (_?=FOLDER, which must come last and without
# quotes), so that its exit code is its own: through a batch file, which
# passes its command line as written.
uninstall_in_place()
{
    printf '@"%s\\Uninstall.exe" /S _?=%s\r\n@exit /b %%ERRORLEVEL%%\r\n' "$location" "$location" \
        > "$WINEPREFIX/drive_c/uninstall-in-place.bat"
    timeout "$WINE_LIMIT" wine cmd /c 'C:\uninstall-in-place.bat'
}
silent_install() { timeout "$WINE_LIMIT" wine "$(windows_path "$setup")" /S /CurrentUser; }
errors=$(mktemp)
# expect_refused WHAT CODE PATTERN COMMAND...: fails unless the command exits
# with CODE and its error output (kept in $errors) matches PATTERN.
expect_refused()
{
    local what="$1" code="$2" pattern="$3" status=0
    shift 3
    "$@" 2> "$errors" || status=$?
    [ "$status" = "$code" ] || fail "$what exited with $status, not $code"
    grep -q "$pattern" "$errors" || fail "$what said: $(cat "$errors")"
}
before=$(stamp)
expect_refused "the installer over the running program" 3 "KLV-R4 Updater is running: close it" silent_install
# Run in place (_?=) the uninstaller's exit code is its own.
expect_refused "the uninstaller beside the running program" 3 "KLV-R4 Updater is running: close it" \
    uninstall_in_place
[ "$(stamp)" = "$before" ] || fail "files changed while the program ran: $(stamp)"
press_ok_on_language_screen
quit_wine_with right-button # Close

# A file kept open by another program cannot be written or removed: each
# run fails, names it, and leaves the installation as it was.
x86_64-w64-mingw32-gcc -municode -O2 -o "$WINEPREFIX/hold_file.exe" "$here/hold_file.c" ||
    fail "cannot build the file holder"
held=$(mktemp -u)
mkfifo "$held.in"
hold()
{
    timeout "$WINE_LIMIT" wine "$WINEPREFIX/hold_file.exe" "$location\\$1" < "$held.in" > "$held.out" &
    holder=$!
    exec 4> "$held.in"
    wait_until 20 grep -q held "$held.out" || fail "could not hold $1 open"
}
release_held()
{
    exec 4>&-
    wait "$holder"
}
hold KLVUpdateProgram.exe
expect_refused "the installer that could not write" 4 "Could not write .*KLVUpdateProgram.exe" silent_install
status=0
uninstall_in_place 2> "$errors" || status=$?
release_held
[ "$status" = 4 ] || fail "the uninstaller that could not remove a file exited with $status, not 4"
grep -q "could not be removed" "$errors" && grep -q "KLVUpdateProgram.exe" "$errors" ||
    fail "the uninstaller said: $(cat "$errors")"
[ -e "$folder/KLVUpdateProgram.exe" ] || fail "the held file is gone"
timeout "$WINE_LIMIT" wine reg query "$key" > /dev/null 2>&1 || fail "a failed uninstall removed the uninstall entry"
# The uninstaller removed what it could; the installer puts it back.
timeout "$WINE_LIMIT" wine "$(windows_path "$setup")" /S /CurrentUser ||
    fail "the installer failed once the file was free"
[ "$(folder_files "$folder")" = "KLVUpdateProgram.exe LICENSES.txt README.txt Uninstall.exe hidbridge.dll klvupd.exe" ] ||
    fail "installed again: $(ls "$folder")"
rm -f "$errors" "$held.in" "$held.out"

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
