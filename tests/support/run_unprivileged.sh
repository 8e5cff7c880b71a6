#!/usr/bin/env bash
# Runs a test executable as the unprivileged user "nobody" when started as
# root, for tests that need file permissions to bind them (they skip
# themselves as root). Started as any other user it exits 77, which CTest
# reports as skipped: the test's own entry has run those tests already.
#
#   run_unprivileged.sh <test executable> [arguments...]
#
# The build folder may not be reachable for "nobody" (a clone under /root), so
# the executable and the sanitizers' suppression files are copied into a
# folder of its own; the test gets that folder as its temporary folder and home.
set -euo pipefail
executable=$1
shift

if [ "$(id -u)" -ne 0 ]; then
  echo "not root: these tests ran unprivileged in the test's own entry"
  exit 77
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
chmod 755 "$stage"
install -m 755 "$executable" "$stage/test"
mkdir "$stage/home"
chown nobody:nogroup "$stage/home"

# LSAN_OPTIONS=suppressions=PATH (and TSAN_OPTIONS): point at a readable copy.
for variable in LSAN_OPTIONS TSAN_OPTIONS; do
  value=${!variable:-}
  case $value in
    suppressions=*)
      install -m 644 "${value#suppressions=}" "$stage/$variable.txt"
      export "$variable=suppressions=$stage/$variable.txt"
      ;;
  esac
done

cd "$stage/home"
HOME="$stage/home" TMPDIR="$stage/home" \
  setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$stage/test" "$@" | tee "$stage/output"
# A filter that matches nothing (a renamed test) must not pass unnoticed.
if ! grep -q '^\[       OK \]' "$stage/output"; then
  echo "run_unprivileged: no test ran" >&2
  exit 1
fi
