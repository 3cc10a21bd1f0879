#!/usr/bin/env bash
# The files of the Windows program for real controllers: hidbridge.dll
# exports the library's ten calls and the device list, undecorated, and
# nothing else (no C++ runtime); it and the program import system DLLs only
# (no MinGW runtime beside them), and so do both klvupd.exe; none of them
# imports a bridge: each
# loads its own at run time by name, the program for real controllers
# hidbridge.dll and never the simulated hidbridge_sim.dll that the demo
# loads.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

objdump=x86_64-w64-mingw32-objdump
bin="$KLV_WINE_BIN_DIR"
[ -f "$bin/hidbridge.dll" ] || fail "no $bin/hidbridge.dll"

exports()
{
    "$objdump" -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort
}
imports()
{
    "$objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u
}

expected=$(printf '%s\n' HID_Initialize HID_SetCallback HID_Start HID_Stop HID_Finalize HID_EnumHIDno \
    HID_GetDeviceType HID_GetFirmwareVersion HID_Input HID_Write HIDBRIDGE_ListDevices | sort)
actual=$(exports "$bin/hidbridge.dll")
[ "$actual" = "$expected" ] || fail "hidbridge.dll exports: $(echo $actual)"

# Windows' own DLLs: the kernel, the window system, the C runtime.
system='^(kernel32|user32|gdi32|advapi32|shell32|shlwapi|ole32|oleaut32|comdlg32|imm32|version|winmm|wininet|ws2_32|wsock32|dxgi|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'
for file in "$bin/hidbridge.dll" "$bin/KLVUpdateProgram.exe" "$bin/klvupd.exe" "$KLV_WINE_DEMO_DIR/klvupd.exe"; do
    foreign=$(imports "$file" | grep -vE "$system")
    [ -z "$foreign" ] || fail "$(basename "$file") imports $(echo $foreign)"
done
imports "$bin/hidbridge.dll" | grep -q '^user32\.dll$' || fail "hidbridge.dll does not post through user32"

# The bridge's file name as the loader has it (UTF-16).
names_bridge()
{
    strings -el "$1" | grep -qx "$2"
}
for program in "$bin/KLVUpdateProgram.exe" "$KLV_WINE_DEMO_DIR/KLVUpdateProgram.exe"; do
    imports "$program" | grep -q hidbridge && fail "$program links a bridge: $(imports "$program" | grep hidbridge)"
done
names_bridge "$bin/KLVUpdateProgram.exe" hidbridge.dll || fail "the program does not load hidbridge.dll"
names_bridge "$bin/KLVUpdateProgram.exe" hidbridge_sim.dll && fail "the program would load the simulated bridge"
names_bridge "$KLV_WINE_DEMO_DIR/KLVUpdateProgram.exe" hidbridge_sim.dll ||
    fail "the demo program does not load hidbridge_sim.dll"
names_bridge "$KLV_WINE_DEMO_DIR/KLVUpdateProgram.exe" hidbridge.dll && fail "the demo would load the real bridge"
[ -e "$bin/hidbridge_sim.dll" ] && fail "the simulated bridge lies beside the program for real controllers"
echo PASS
