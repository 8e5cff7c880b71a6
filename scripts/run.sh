#!/usr/bin/env bash
# Installs what is missing, builds Corvane and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

build=${CORVANE_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF </dev/null
cmake --build "$build" -j "$(nproc)" </dev/null

program="$build/bin/Corvane"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No desktop session (a server or a container): run on a virtual display.
  exec xvfb-run -a "$program" "$@"
fi
exec "$program" "$@"
