#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Corvane needs.
# Idempotent and non-interactive; run as root. Installs only what is missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  # Qt 5
  qtbase5-dev qtdeclarative5-dev qttools5-dev qttools5-dev-tools
  libqt5sql5-sqlite qml-module-qtquick2 qml-module-qtquick-controls2
  # libraries
  nlohmann-json3-dev libtinyxml2-dev libssl-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  tinyproxy ffmpeg xvfb xauth openssl sqlite3 curl procps
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq </dev/null
apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
# tinyproxy's package starts a system-wide daemon; tests start their own instances.
if command -v systemctl >/dev/null 2>&1; then systemctl disable --now tinyproxy >/dev/null 2>&1 || true; fi
pkill -x tinyproxy >/dev/null 2>&1 || true
