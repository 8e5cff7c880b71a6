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
  # the build draws the images from SVG; a font with Japanese glyphs
  libqt5svg5-dev fonts-ipafont-gothic
  # libraries
  nlohmann-json3-dev libtinyxml2-dev libssl-dev
  # run.sh reads the program's configuration to see whether it names a service
  jq
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libsqlite3-dev
  tinyproxy ffmpeg xvfb xauth openssl sqlite3 curl procps locales time
  # the whole program's test drives its window on a virtual display
  libx11-dev libxtst-dev
  # the database tests start private servers of their own
  libqt5sql5-psql libqt5sql5-mysql postgresql mariadb-server
)

# tinyproxy's package starts a system-wide daemon; the tests start their own
# instances. Stop that daemon alone, never another job's tinyproxy: the unit
# systemd runs, or else the process named by the package's pid file (the
# package's init script would stop every tinyproxy on the machine).
stop_packaged_tinyproxy() {
  if [ -d /run/systemd/system ]; then
    systemctl disable --now tinyproxy >/dev/null 2>&1 || true
    return 0
  fi
  local pidfile
  pidfile=$(awk 'tolower($1) == "pidfile" { gsub(/"/, "", $2); print $2 }' /etc/tinyproxy/tinyproxy.conf 2>/dev/null)
  if [ -n "$pidfile" ] && [ -f "$pidfile" ]; then
    start-stop-daemon --stop --quiet --oknodo --pidfile "$pidfile" --exec /usr/bin/tinyproxy || true
  fi
}

# The database servers' packages come with system services; the tests start
# servers of their own. Where systemd would start them at boot, disable the
# services of the packages this run installed (and stop them, should the
# machine's own policy have let them start).
disable_packaged_database_servers() {
  [ -d /run/systemd/system ] || return 0
  local entry
  for entry in postgresql:postgresql mariadb-server:mariadb; do
    if [[ " ${missing[*]} " == *" ${entry%%:*} "* ]]; then
      systemctl disable --now "${entry#*:}" >/dev/null 2>&1 || true
    fi
  done
}

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

# The tests read and write number text under a comma-decimal locale.
test_locale=de_DE.UTF-8
has_test_locale() { locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; }

if [ ${#missing[@]} -eq 0 ] && has_test_locale; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages (${missing[*]:-none}) or the $test_locale locale; adding them needs root" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq </dev/null
  # No service starts while the packages install, unless the machine has a
  # policy of its own.
  policy=/usr/sbin/policy-rc.d
  if [ ! -e "$policy" ]; then
    trap 'rm -f "$policy"' EXIT
    printf '#!/bin/sh\nexit 101\n' > "$policy"
    chmod 755 "$policy"
  fi
  apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
  stop_packaged_tinyproxy
  disable_packaged_database_servers
fi

if ! has_test_locale; then
  sed -i "s/^# *\($test_locale UTF-8\)/\1/" /etc/locale.gen
  grep -q "^$test_locale UTF-8" /etc/locale.gen || echo "$test_locale UTF-8" >> /etc/locale.gen
  locale-gen >/dev/null </dev/null
fi
