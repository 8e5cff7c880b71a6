#!/usr/bin/env bash
# Installs what is missing, builds everything with ThreadSanitizer in a
# folder of its own and runs every test there. Each test process (and each
# program a test starts) writes its reports to <build>/tsan-reports; the
# script prints how many there were and fails when there is any, or when a
# test fails. Run by hand: CI builds once, with scripts/test.sh.
#
#   [CORVANE_JOBS=N] [CORVANE_TSAN_BUILD_DIR=build/tsan] scripts/tsan.sh [ctest arguments, e.g. -R test_app_core]
#
# The suppressions (tests/support/QtThreadSanitizerSuppressions.txt) name
# only libraries that are not built with ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

build=${CORVANE_TSAN_BUILD_DIR:-build/tsan}
jobs=${CORVANE_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TSAN=ON </dev/null
cmake --build "$build" -j "$jobs" </dev/null

reports="$build/tsan-reports"
mkdir -p "$reports"
rm -f "$reports"/report.*
tests_failed=0
(cd "$build" && ctest --output-on-failure -j "$jobs" "$@" </dev/null) || tests_failed=1

count=0
for report in "$reports"/report.*; do
  [ -e "$report" ] || continue
  found=$(grep -c '^WARNING: ThreadSanitizer:' "$report" || true)
  if [ "$found" -gt 0 ]; then
    echo "$report: $found report(s)"
    count=$((count + found))
  fi
done
echo "ThreadSanitizer reports: $count"
if [ "$count" -gt 0 ] || [ "$tests_failed" -ne 0 ]; then
  exit 1
fi
