#!/usr/bin/env bash
# The controls' accessible roles and names, checked in a real window: the
# controller's accessibility tests, which need a display (without one they
# skip, which fails here).
set -u
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$KLV_BUILD_DIR/tests/klv_controller_tests" --gtest_filter='Accessibility.*' > "$out" 2>&1
status=$?
tail -n 20 "$out"
[ $status = 0 ] || exit $status
grep -q "SKIPPED" "$out" && { echo "FAIL: skipped with a display"; exit 1; }
grep -q "^\[  PASSED  \] 1 test" "$out" || { echo "FAIL: the accessibility test did not run"; exit 1; }
echo PASS
