#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

build=${CORVANE_BUILD_DIR:-build/ci}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE=ON </dev/null
cmake --build "$build" -j "$jobs" </dev/null
cd "$build"
ctest --output-on-failure -j "$jobs" </dev/null
