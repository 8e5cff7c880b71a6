#!/bin/sh
# A stand-in for ffmpeg in the tests. Tests link it into a folder of their own
# and steer it through the file "<its path>.control", shell assignments read
# when it starts:
#   FAKE_OUTPUT   write (default): write the output file (the last argument):
#                 the clip list's text for a concat, a playlist and one segment
#                 for HLS, a few bytes otherwise; none: write nothing
#   FAKE_SEGMENT  bytes of the HLS segment (default 188)
#   FAKE_LINES    text printed on standard error, after the output is written
#   FAKE_GATE     a file: waits after that until it exists
#   FAKE_TENTHS   tenths of a second to wait after that (default 0)
#   FAKE_EXIT     exit code (default 0); FAKE_EXIT=killed: end by SIGKILL
# Each call appends its arguments, separated by tabs, as one line to
# "<its path>.calls". A standard input other than the null device is itself
# an error line, so every test sees that ffmpeg can never wait for an answer.

FAKE_OUTPUT=write
FAKE_SEGMENT=188
FAKE_LINES=
FAKE_GATE=
FAKE_TENTHS=0
FAKE_EXIT=0
[ -f "$0.control" ] && . "$0.control"

call=
for argument in "$@"; do call="$call$argument	"; done
printf '%s\n' "$call" >> "$0.calls"

input=
output=
pattern=
hls=
previous=
for argument in "$@"; do
  case "$previous" in
    -i) input=$argument ;;
    -hls_segment_filename) pattern=$argument ;;
    -f) [ "$argument" = hls ] && hls=yes ;;
  esac
  previous=$argument
  output=$argument
done

if [ "$FAKE_OUTPUT" = write ]; then
  if [ -n "$hls" ]; then
    segment=$(printf '%s' "$pattern" | sed 's/%4d/0000/')
    head -c "$FAKE_SEGMENT" /dev/zero > "$segment"
    printf '#EXTM3U\n#EXTINF:1.0,\n%s\n#EXT-X-ENDLIST\n' "$(basename "$segment")" > "$output"
  elif [ -f "$input" ] && grep -q '^file ' "$input"; then
    cat "$input" > "$output"
  else
    printf 'fake media\n' > "$output"
  fi
fi

if [ "$(readlink /proc/$$/fd/0)" != /dev/null ]; then
  echo "standard input is not the null device" >&2
fi
if [ -n "$FAKE_LINES" ]; then
  printf '%s\n' "$FAKE_LINES" >&2
fi

while [ -n "$FAKE_GATE" ] && [ ! -e "$FAKE_GATE" ]; do
  sleep 0.1
done

tenths=0
while [ "$tenths" -lt "$FAKE_TENTHS" ]; do
  sleep 0.1
  tenths=$((tenths + 1))
done

if [ "$FAKE_EXIT" = killed ]; then
  kill -KILL $$
fi
exit "$FAKE_EXIT"
