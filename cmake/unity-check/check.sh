#!/bin/sh
# check.sh <scratch build folder>: scripts/unity-check must refuse this
# tree's batch for both of its faults, and for those alone.
set -e
here=$(cd "$(dirname "$0")" && pwd)
cmake -S "$here" -B "$1" -G Ninja >/dev/null
if "$here/../../scripts/unity-check" "$1" 1 >"$1/report.txt"; then
  cat "$1/report.txt"; echo "unity-check passed a batch with both faults"; exit 1
fi
cat "$1/report.txt"
grep -q "B.cpp does not compile on its own" "$1/report.txt"
grep -q "A.cpp:6: .Describe. is declared for this source alone, and .*C.cpp:3 looks .Describe. up" "$1/report.txt"
test "$(grep -c -e 'does not compile' -e 'is declared for this source alone' "$1/report.txt")" = 2
