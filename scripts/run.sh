#!/usr/bin/env bash
# Installs what is missing, builds Corvane and starts it. While the program's
# configuration names no cloud service, it first starts the demo service (the
# fake cloud service, with small real clips made by ffmpeg), points the
# program's user configuration at it and stops it when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

build=${CORVANE_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_DEMO=ON </dev/null
cmake --build "$build" -j "$(nproc)" </dev/null

program_dir="$build/bin"
program="$program_dir/Corvane"
user_file="$program_dir/Corvane.config.user.json"
demo_dir="$build/demo"
# The address run.sh last pointed the program at: while the configuration
# still names it, the service is the demo's, gone since, and starts anew.
demo_url_file="$demo_dir/service-url"

run_program() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # No desktop session (a server or a container): run on a virtual display.
    xvfb-run -a "$program" "$@"
  else
    "$program" "$@"
  fi
}

configured_url=""
if [ -f "$user_file" ]; then
  configured_url=$(jq -r '.[] | select(.id == "Network.Veltro.URL") | .value' "$user_file")
fi
if [ -n "$configured_url" ] && ! { [ -f "$demo_url_file" ] && [ "$configured_url" = "$(cat "$demo_url_file")" ]; }; then
  run_program "$@" && exit 0 || exit $?
fi

# The demo service. Its password is a setting (CORVANE_DEMO_PASSWORD), else
# new for every run; it reaches the service through a private file and the
# program's configuration enciphered, never a command line or the terminal.
mkdir -p "$demo_dir"
demo_dir=$(cd "$demo_dir" && pwd)
private=$(mktemp -d)
demo_pid=""
stop_demo() {
  if [ -n "$demo_pid" ] && kill -0 "$demo_pid" 2>/dev/null; then
    kill "$demo_pid" 2>/dev/null || true
    wait "$demo_pid" 2>/dev/null || true
  fi
  rm -rf "$private"
}
trap stop_demo EXIT
trap 'exit 130' INT TERM

demo_user=${CORVANE_DEMO_USER:-demo}
(
  umask 077
  if [ -n "${CORVANE_DEMO_PASSWORD:-}" ]; then
    printf '%s\n' "$CORVANE_DEMO_PASSWORD" > "$private/password"
  else
    head -c 18 /dev/urandom | base64 | tr -d '/+=\n' > "$private/password"
    echo >> "$private/password"
  fi
)
echo "run.sh: no cloud service is configured: starting the demo service (the first start makes its clips with ffmpeg)..."
"$build/tests/corvane-fake-cloud" --user "$demo_user" --password-file "$private/password" \
  --media-cache "$demo_dir/media" --configure-program "$program_dir" --download-folder "$demo_dir/downloads" \
  </dev/null >"$private/url" 2>"$demo_dir/service.log" &
demo_pid=$!

url=""
for _ in $(seq 1 1200); do
  url=$(head -n 1 "$private/url" 2>/dev/null || true)
  [ -n "$url" ] && break
  if ! kill -0 "$demo_pid" 2>/dev/null; then
    echo "run.sh: the demo service did not start; see $demo_dir/service.log" >&2
    exit 1
  fi
  sleep 0.5
done
if [ -z "$url" ]; then
  echo "run.sh: the demo service did not start within 10 minutes; see $demo_dir/service.log" >&2
  exit 1
fi
rm -f "$private/password"
printf '%s\n' "$url" > "$demo_url_file"
echo "run.sh: demo service at $url (user \"$demo_user\"); Corvane's configuration ($user_file) now points at it."
echo "run.sh: downloads go to $demo_dir/downloads unless the settings name a folder; the service stops when Corvane exits."

status=0
run_program "$@" || status=$?
exit "$status"
