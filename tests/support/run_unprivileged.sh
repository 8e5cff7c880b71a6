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

# LSAN_OPTIONS=suppressions=PATH (and TSAN_OPTIONS, which may go on with
# " log_path=PATH"): point at a readable copy, and let reports go to the
# stage, whence they are copied to PATH.<pid> afterwards.
reports=
for variable in LSAN_OPTIONS TSAN_OPTIONS; do
  value=${!variable:-}
  case $value in
    suppressions=*)
      options=${value#suppressions=}
      install -m 644 "${options%% *}" "$stage/$variable.txt"
      value="suppressions=$stage/$variable.txt"
      case $options in
        *" log_path="*)
          reports=${options#* log_path=}
          reports=${reports%% *}
          value="$value log_path=$stage/home/$variable"
          ;;
      esac
      export "$variable=$value"
      ;;
  esac
done
copy_reports() {
  if [ -n "$reports" ]; then
    for report in "$stage"/home/TSAN_OPTIONS.*; do
      if [ -e "$report" ]; then cp "$report" "$reports.${report##*.}"; fi
    done
  fi
  rm -rf "$stage"
}
trap copy_reports EXIT

cd "$stage/home"
HOME="$stage/home" TMPDIR="$stage/home" \
  setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$stage/test" "$@" | tee "$stage/output"
# A filter that matches nothing (a renamed test) must not pass unnoticed.
if ! grep -q '^\[       OK \]' "$stage/output"; then
  echo "run_unprivileged: no test ran" >&2
  exit 1
fi
