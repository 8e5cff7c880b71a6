#!/usr/bin/env bash
# Each library exports its <Library>_CreateInstance function and nothing else
# of ours, and the Qt-free framework library depends on no Qt library.
set -u
dir=$1
status=0

check_exports() {
  local library=$1 export=$2
  local path="$dir/$library"
  if [ ! -f "$path" ]; then echo "missing: $path"; status=1; return; fi
  # Defined dynamic code and data symbols, leaving out the loader's own.
  local symbols
  symbols=$(nm -D --defined-only "$path" | awk '$2 ~ /^[TDBRVWu]$/ {print $3}' | grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$')
  if [ "$symbols" != "$export" ]; then
    echo "$library exports more or less than $export:"
    echo "$symbols" | head -20
    status=1
  fi
}

check_exports libQuenna.so Quenna_CreateInstance
check_exports libQuenna.Qt.so Quenna_CreateInstance
check_exports libCorvane.SDK.so CorvaneSDK_CreateInstance
check_exports libCorvane.Model.so CorvaneModel_CreateInstance

if ldd "$dir/libQuenna.so" | grep -i 'qt'; then
  echo "libQuenna.so depends on Qt"
  status=1
fi
if nm -D --undefined-only "$dir/libQuenna.so" | grep -E '_ZN?K?[0-9]*Q|qt_'; then
  echo "libQuenna.so refers to Qt symbols"
  status=1
fi
[ $status -eq 0 ] && echo "deliverables export only their factories; libQuenna.so is Qt-free"
exit $status
