#!/usr/bin/env bash
# klvupd.exe as a user runs it from a command prompt: build and inspect with
# file names outside any ANSI code page ("Prüfung.upd", "固件.upd") in a
# folder of such a name, given with backslashes, the output in UTF-8 and the
# paths as typed (one backslash each), in a pipe as in a console; a missing
# file named in the error; Ctrl-C in the console, while flash waits for a
# controller and twice while it writes one; then devices and flash of the
# demo's klvupd.exe against the simulated bridge beside it, and of the
# klvupd.exe for real controllers against the emulated HID bus (its copy of
# the real bridge, hidbridge_emu.dll, in hidbridge.dll's place), also with
# --device and the path in other letter cases; no controller: exit status 3.
# Every report a controller took is the update file's, in order
# (tests/gui/check_trace.py).
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
check_trace="$here/../gui/check_trace.py"
console="$here/console.py"
# Wine reads this script's arguments in the locale's character set: UTF-8,
# as a Windows command line carries any name.
export LANG=C.UTF-8 LC_ALL=

bin="$KLV_WINE_BIN_DIR"
demo="$KLV_WINE_DEMO_DIR"
tests="$bin/../tests" # the emulated bus and the bridge linked with it
for file in "$bin/klvupd.exe" "$demo/klvupd.exe" "$tests/hidbridge_emu.dll" "$tests/klvhidemu.dll"; do
    [ -f "$file" ] || fail "no $file"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="Prüfung-固件"
mkdir -p "$work/$folder"
cd "$work" || fail "no $work"
yes "section one" | head -c 3000 > "$work/one.bin" || true
yes "section three" | head -c 1200 > "$work/three.bin" || true

# run_klvupd EXE ARGS...: klvupd.exe with a time limit; a pipe gets its
# bytes as they are, "\n" line ends and all.
run_klvupd()
{
    local exe="$1"
    shift
    timeout "$WINE_LIMIT" wine "$exe" "$@"
}

step "building update files named outside the ANSI code page"
for name in "Prüfung.upd" "固件.upd"; do
    typed="$folder\\$name"
    out=$(run_klvupd "$bin/klvupd.exe" build -o "$typed" --firmware-version 102 \
        --section "1:Y:one.bin" --section "3:Y:three.bin" 2> "$work/err") ||
        fail "build -o $typed: $(cat "$work/err")"
    [ -f "$work/$folder/$name" ] || fail "build -o $typed wrote no $folder/$name: $(ls "$work/$folder")"
    expected="wrote $(windows_path "$work/$folder/$name"): version 1.02, total 4200 bytes, 4540 bytes in all"
    [ "$out" = "$expected" ] || fail "build said '$out', not '$expected'"
done

step "inspecting them"
for name in "Prüfung.upd" "固件.upd"; do
    out=$(run_klvupd "$bin/klvupd.exe" inspect "$folder\\$name") || fail "inspect $folder\\$name: $out"
    first=$(echo "$out" | head -n 1)
    [ "$first" = "File:     $(windows_path "$work/$folder/$name") (4540 bytes)" ] || fail "inspect said '$first'"
    echo "$out" | grep -qx 'Version:  1.02' || fail "inspect $name: $out"
    json=$(run_klvupd "$bin/klvupd.exe" inspect --json "$folder\\$name") || fail "inspect --json $name: $json"
    python3 -c 'import json, sys; o = json.loads(sys.argv[1]); sys.exit(0 if o["valid"] and o["total"] == 4200 else 1)' \
        "$json" || fail "inspect --json $name: $json"
done

step "a missing file, named as typed"
run_klvupd "$bin/klvupd.exe" inspect "$folder\\fehlt-ä.upd" > /dev/null 2> "$work/err"
status=$?
[ "$status" = 2 ] || fail "inspect of a missing file ended with $status"
expected="klvupd inspect: $(windows_path "$work/$folder/fehlt-ä.upd") does not exist"
grep -qxF "$expected" "$work/err" || fail "inspect of a missing file said '$(cat "$work/err")', not '$expected'"

step "the same in a console"
# Wine's console shows each write between its cursor's off and on sequences.
in_console()
{
    python3 "$console" "$@" | sed 's/\x1b\[?25[lh]//g' > "$work/console"
    return "${PIPESTATUS[0]}"
}
in_console wine "$bin/klvupd.exe" inspect "$folder\\固件.upd" || fail "inspect in a console: $(cat "$work/console")"
grep -qF "File:     $(windows_path "$work/$folder/固件.upd") (4540 bytes)" "$work/console" ||
    fail "inspect in a console showed: $(cat "$work/console")"
in_console wine "$bin/klvupd.exe" inspect "$folder\\fehlt-ä.upd"
status=$?
[ "$status" = 2 ] || fail "inspect of a missing file in a console ended with $status"
grep -qF "klvupd inspect: $(windows_path "$work/$folder/fehlt-ä.upd") does not exist" "$work/console" ||
    fail "inspect of a missing file in a console showed: $(cat "$work/console")"

step "Ctrl-C in the console while flash waits for a controller: nothing sent, exit status 130"
KLV_SIM_CONNECTED=0 in_console --interrupt-at "Waiting up to" wine "$demo/klvupd.exe" flash --yes --wait 60 \
    "$folder\\Prüfung.upd"
status=$?
[ "$status" = 130 ] || fail "Ctrl-C while waiting: exit status $status: $(cat "$work/console")"
grep -qF "klvupd flash: interrupted before anything was sent" "$work/console" ||
    fail "Ctrl-C while waiting showed: $(cat "$work/console")"

step "Ctrl-C twice in the console while flash writes: the first warns, the second stops"
KLV_SIM_DELAY_MS=200 in_console --interrupt-at "%" --interrupt-at "Press Ctrl-C again" \
    wine "$demo/klvupd.exe" flash --yes "$folder\\Prüfung.upd"
status=$?
[ "$status" = 130 ] || fail "Ctrl-C twice while writing: exit status $status: $(cat "$work/console")"
for line in "Stopping now would leave controller 1 mid-update" "Controller 1 was left mid-update" \
    "interrupted"; do
    grep -qF "$line" "$work/console" || fail "Ctrl-C twice while writing showed no '$line': $(cat "$work/console")"
done

# flash_with EXE TRACE ARGS...: klvupd.exe flash --yes --json, the controller's
# trace in TRACE; its JSON lines in $work/out, its error output in $work/err.
flash_with()
{
    local exe="$1" trace="$2"
    shift 2
    rm -f "$trace"
    env KLV_SIM_TRACE="$(windows_path "$trace")" KLV_SIM_RESTART_MS=50 "${emulator[@]}" \
        timeout "$WINE_LIMIT" wine "$exe" flash --yes --json "$@" < /dev/null > "$work/out" 2> "$work/err"
}

# completed_at_102: the JSON lines say one controller went from 1.00 to 1.02.
completed_at_102()
{
    python3 - "$work/out" << 'EOF'
import json, sys
events = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
done = [e for e in events if e["event"] == "completed"]
sys.exit(0 if len(done) == 1 and (done[0]["versionBefore"], done[0]["versionAfter"]) == (100, 102) else 1)
EOF
}

step "the demo's klvupd.exe: devices and flash over the simulated bridge"
emulator=()
out=$(cd "$demo" && run_klvupd ./klvupd.exe devices) || fail "devices: $out"
echo "$out" | grep -qxF "Device bridge: $(windows_path "$demo")\\hidbridge_sim.dll" ||
    fail "devices names another bridge: $out"
echo "$out" | grep -qE '^1 +13 +KLV-R4 \(simulated\) +0x0100 +1\.00 +ready$' || fail "devices: $out"
flash_with "$demo/klvupd.exe" "$work/trace-sim" "$folder\\Prüfung.upd" ||
    fail "flash over the simulated bridge ended with $?: $(cat "$work/err")"
completed_at_102 || fail "flash over the simulated bridge: $(cat "$work/out")"
python3 "$check_trace" "$work/$folder/Prüfung.upd" "$work/trace-sim" 100 || fail "the simulated controller's reports"

step "klvupd.exe for real controllers: devices and flash over the emulated HID bus"
real="$work/real"
mkdir -p "$real/nodes"
cp "$bin/klvupd.exe" "$real/"
cp "$tests/hidbridge_emu.dll" "$real/hidbridge.dll"
cp "$tests/klvhidemu.dll" "$real/"
emulator=(KLV_EMU_DIR="$(windows_path "$real/nodes")" KLV_SIM_FOREIGN=1)
out=$(env "${emulator[@]}" timeout "$WINE_LIMIT" wine "$real/klvupd.exe" devices) ||
    fail "devices over the emulated bus: $out"
echo "$out" | grep -qE '^- +1 +USB Keyboard .* not a KLV-R4: never opened$' || fail "devices: $out"
echo "$out" | grep -qE '^1 +13 +KLV-R4 +0x0100 +1\.00 +ready$' || fail "devices: $out"
flash_with "$real/klvupd.exe" "$work/trace-emu" "$folder\\固件.upd" ||
    fail "flash over the emulated bus ended with $?: $(cat "$work/err")"
completed_at_102 || fail "flash over the emulated bus: $(cat "$work/out")"
python3 - "$work/out" "$(windows_path "$real/nodes")" << 'EOF' || fail "flash found: $(cat "$work/out")"
import json, sys
found = [e for e in map(json.loads, open(sys.argv[1], encoding="utf-8")) if e["event"] == "found"]
sys.exit(0 if len(found) == 1 and found[0]["path"].startswith(sys.argv[2]) else 1)
EOF
python3 "$check_trace" "$work/$folder/固件.upd" "$work/trace-emu" 100 || fail "the emulated controller's reports"

step "flash --device with the controller's path in other letter cases, as Windows' paths are"
path=$(python3 -c 'import json, sys
print(next(e["path"] for e in map(json.loads, open(sys.argv[1], encoding="utf-8")) if e["event"] == "found"))' \
    "$work/out") || fail "no path in: $(cat "$work/out")"
flash_with "$real/klvupd.exe" "$work/trace-device" --device "${path^^}" "$folder\\固件.upd" ||
    fail "flash --device ${path^^} ended with $?: $(cat "$work/err")"
completed_at_102 || fail "flash --device ${path^^}: $(cat "$work/out")"
python3 "$check_trace" "$work/$folder/固件.upd" "$work/trace-device" 100 || fail "the reports after --device"

step "no controller on the emulated bus"
emulator=(KLV_EMU_DIR="$(windows_path "$real/nodes")" KLV_SIM_CONNECTED=0)
flash_with "$real/klvupd.exe" "$work/trace-none" "$folder\\固件.upd"
status=$?
[ "$status" = 3 ] || fail "flash without a controller ended with $status: $(cat "$work/err")"
grep -q "Your KLV-R4 is not connected." "$work/err" || fail "flash without a controller said: $(cat "$work/err")"
echo PASS
