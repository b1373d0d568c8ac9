#!/usr/bin/env bash
# Makes a 5-minute 44.1 kHz stereo 128 kbit/s MP3 (once) and measures decoding
# through the Player against a plain libmad loop.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${QV_BUILD_DIR:-$ROOT/build}
FILE=$BUILD/bench/five_minutes.mp3
cmake --build "$BUILD" --target mp3-decode-bench >/dev/null
if [ ! -f "$FILE" ]; then
  sox -n -r 44100 -c 2 -b 16 -t wav - synth 300 pluck 220 pluck 330 tremolo 3 40 gain -6 |
    lame --quiet -b 128 - "$FILE"
fi
"$BUILD/bench/mp3-decode-bench" "$FILE" "${1:-3}"

# Instruction counts do not depend on what else the machine is doing.
if [ "${QV_BENCH_CALLGRIND:-0}" = 1 ]; then
  for mode in plain off on; do
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$BUILD/bench/mp3-decode-bench" \
      "$FILE" 1 "$mode" 2>&1 | grep -E "Collected|$mode:"
  done
fi
