#!/usr/bin/env bash
# The program for real controllers finds its device bridge only beside it: it
# names the hidapi bridge alone, searches only its own folder, and copied
# without its bridge it does not start (rather than meet another bridge and
# show a controller that is not there).
set -u
source "$(dirname "$0")/lib.sh"

program="$KLV_BIN_DIR/KLVUpdateProgram"
runpath=$(readelf -d "$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = '$ORIGIN' ] || fail "run path is '$runpath', not \$ORIGIN"
readelf -d "$program" | grep -q 'RPATH)' && fail "the program has an RPATH"
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep hidbridge)
[ "$needed" = libhidbridge.so ] || fail "the program needs '$needed'"
readelf --dyn-syms "$KLV_BIN_DIR/libhidbridge.so" | grep -q SimControl && fail "build/bin's bridge is the simulated one"

alone=$(mktemp -d)
trap 'rm -rf "$alone"' EXIT
cp "$program" "$KLV_BUILD_DIR/demo/KLV-R4_UP.upd" "$alone/"
# The simulated bridge beside it does not count: it is not the real one.
cp "$KLV_BUILD_DIR/demo/libhidbridge_sim.so" "$alone/"
(cd "$alone" && LANG=en_US.UTF-8 timeout 10 ./KLVUpdateProgram > "$alone/out" 2>&1)
rc=$?
[ $rc -ne 0 ] && [ $rc -ne 124 ] || fail "started without its bridge (exit $rc)"
grep -q "libhidbridge.so" "$alone/out" || fail "no word of the missing bridge: $(cat "$alone/out")"
[ -z "$(xdotool search --name "^Updater Program\$" 2> /dev/null)" ] || fail "a window without a bridge"
echo PASS
