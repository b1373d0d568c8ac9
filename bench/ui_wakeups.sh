#!/usr/bin/env bash
# How often the player's user-interface thread wakes while a song plays with
# the face shown (by hand). Needs Xvfb, xdotool, sox and lame.
#
#   bench/ui_wakeups.sh [PROGRAM_FOLDER] [SECONDS]   (default: build/quorvane, 20)
#
# The player runs under Xvfb with SDL's disk audio (paced in real time) and
# plays a 60-second MP3. The user-interface thread is the process's first
# thread: its context switches (voluntary and involuntary, from
# /proc/PID/task/PID/status) are read 3 s into the song and SECONDS later.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PROGRAM=$(cd "${1:-$ROOT/build/quorvane}" && pwd)
SECONDS_MEASURED=${2:-20}
WORK=$(mktemp -d)
DISPLAY_NUMBER=${QV_BENCH_DISPLAY:-96}
cleanup() {
  # The player writes its files as it ends: wait for it before the folder goes.
  for pid in ${PLAYER_PID:-} ${XVFB_PID:-}; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap cleanup EXIT

cp -r "$PROGRAM" "$WORK/player"
rm -f "$WORK/player/config.dat" "$WORK/player/playlist.qpl"
sox -n -r 44100 -c 2 -b 16 -t wav - synth 60 pluck 220 pluck 330 gain -6 2>/dev/null |
  lame --quiet -b 128 - "$WORK/song.mp3"
"$WORK/player/quorvane-playlist" write "$WORK/player/playlist.qpl" "$WORK/song.mp3" >/dev/null

Xvfb ":$DISPLAY_NUMBER" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NUMBER"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

"$WORK/player/quorvane" >/dev/null 2>&1 &
PLAYER_PID=$!
WINDOW=""
while [ -z "$WINDOW" ]; do
  WINDOW=$(xdotool search --onlyvisible --pid "$PLAYER_PID" 2>/dev/null | head -1 || true)
  kill -0 "$PLAYER_PID" 2>/dev/null || { echo "the player ended" >&2; exit 1; }
done
xdotool key --window "$WINDOW" Return
sleep 3

switches() {
  awk '/^voluntary_ctxt_switches/ {v = $2} /^nonvoluntary_ctxt_switches/ {n = $2}
       END {print v, n}' "/proc/$PLAYER_PID/task/$PLAYER_PID/status"
}
read -r V0 N0 < <(switches)
sleep "$SECONDS_MEASURED"
read -r V1 N1 < <(switches)
awk -v v=$((V1 - V0)) -v n=$((N1 - N0)) -v s="$SECONDS_MEASURED" 'BEGIN {
  printf "user-interface thread over %d s of playing: %d voluntary, %d involuntary context switches\n", s, v, n
  printf "wake-ups a second: %.1f\n", v / s
}'
