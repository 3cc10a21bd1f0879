#!/usr/bin/env bash
# Every fuzz target (update-file checker, text-table reader, bitmap reader)
# for a bounded time each, under AddressSanitizer and UBSan. A finding fails
# the run; fuzz/run_fuzzers.sh with a longer time runs them longer.
# --build-only: the build alone (scripts/test.sh builds ahead of the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" != --build-only ] || export FUZZ_BUILD_ONLY=1
exec fuzz/run_fuzzers.sh "${FUZZ_SECONDS:-60}"
