#!/usr/bin/env bash
# run_under_wine.sh WINE PROGRAM.exe ARGS...: how the Windows build's tests
# run. When the program fails, says with which exit status and after how
# long: a Windows process that ends before its first line of output (a DLL
# not found, a fault in start-up) leaves nothing else behind.
wine=$1
shift
start=$(date +%s%N)
"$wine" "$@"
status=$?
if [ "$status" -ne 0 ]; then
    elapsed=$((($(date +%s%N) - start) / 1000000))
    echo "run_under_wine: $(basename "$1") ended with exit status $status after $elapsed ms" >&2
fi
exit "$status"
