#!/usr/bin/env bash
# The player's footprint beside a minimal SDL program, from one run (by hand).
# Needs Xvfb, xdotool, sox, lame, valgrind and a C compiler with SDL2's headers.
#
#   bench/footprint.sh [PROGRAM_FOLDER]   (default: build/quorvane)
#
# Both programs are started under Xvfb with SDL's disk audio. Printed: start to
# visible window, resident memory (after 3 s; the player plays one MP3 then),
# shared objects mapped (/proc/PID/maps), the CPU taken over 30 s of playing,
# and the decode tool run with no arguments (instructions under callgrind, time
# and peak memory). The machine's load shifts times; instructions do not.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PROGRAM=$(cd "${1:-$ROOT/build/quorvane}" && pwd)
WORK=$(mktemp -d)
DISPLAY_NUMBER=${QV_BENCH_DISPLAY:-97}
cleanup() {
  for pid in ${PLAYER_PID:-} ${MINIMAL_PID:-} ${XVFB_PID:-}; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

# The minimal program: a 480 x 640 window drawn by the software renderer.
cat >"$WORK/minimal.c" <<'C'
#include <SDL.h>
int main(void) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 480, 640, SDL_WINDOW_SHOWN);
  if (!window) return 1;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) return 1;
  for (;;) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) return 0;
    SDL_SetRenderDrawColor(renderer, 32, 32, 32, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    SDL_WaitEventTimeout(NULL, 1000);
  }
}
C
cc -O2 -o "$WORK/minimal" "$WORK/minimal.c" $(pkg-config --cflags --libs sdl2)

# A copy of the program folder playing a 60-second MP3.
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

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Starts a program and prints its pid and the milliseconds until its window shows.
start() {
  local t0 pid window=""
  t0=$(now_ms)
  "$@" >/dev/null 2>&1 &
  pid=$!
  while [ -z "$window" ]; do
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
    kill -0 "$pid" 2>/dev/null || { echo "$* ended" >&2; exit 1; }
  done
  echo "$pid $(($(now_ms) - t0)) $window"
}
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
objects() { awk '$6 ~ /\.so/ {print $6}' "/proc/$1/maps" | sort -u | wc -l; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Over 30 s: the kernel counts whole clock ticks, so a shorter span reads too coarsely.
cpu_percent() {
  local a b
  a=$(ticks "$1"); sleep 30; b=$(ticks "$1")
  awk -v t=$((b - a)) -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.2f", 100 * t / hz / 30}'
}

read -r MINIMAL_PID MINIMAL_MS _ < <(SDL_FRAMEBUFFER_ACCELERATION=0 start "$WORK/minimal")
sleep 3
MINIMAL_RSS=$(rss_kb "$MINIMAL_PID") MINIMAL_SO=$(objects "$MINIMAL_PID")
MINIMAL_CPU=$(cpu_percent "$MINIMAL_PID")
kill "$MINIMAL_PID"; MINIMAL_PID=""

read -r PLAYER_PID PLAYER_MS WINDOW < <(start "$WORK/player/quorvane")
xdotool key --window "$WINDOW" Return
sleep 3
PLAYER_RSS=$(rss_kb "$PLAYER_PID") PLAYER_SO=$(objects "$PLAYER_PID")
PLAYER_CPU=$(cpu_percent "$PLAYER_PID")
kill "$PLAYER_PID"; PLAYER_PID=""

DECODE="$WORK/player/quorvane-decode"
INSTRUCTIONS=$( (valgrind --tool=callgrind --callgrind-out-file=/dev/null "$DECODE" 2>&1 || true) |
  awk '/Collected/ {print $NF}')
/usr/bin/time -o "$WORK/time" -f "%e %M" "$DECODE" >/dev/null 2>&1 || true
read -r DECODE_S DECODE_KB < <(tail -1 "$WORK/time")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf (b > 0 ? "%.2f" : "-"), a / b}'; }
printf '| what | player | minimal SDL window | ratio |\n|---|---|---|---|\n'
printf '| start to visible window | %d ms | %d ms | %s |\n' "$PLAYER_MS" "$MINIMAL_MS" \
  "$(ratio "$PLAYER_MS" "$MINIMAL_MS")"
printf '| resident memory, playing | %.1f MB | %.1f MB | %s |\n' "$(ratio "$PLAYER_RSS" 1024)" \
  "$(ratio "$MINIMAL_RSS" 1024)" "$(ratio "$PLAYER_RSS" "$MINIMAL_RSS")"
printf '| shared objects mapped | %d | %d | %s |\n' "$PLAYER_SO" "$MINIMAL_SO" \
  "$(ratio "$PLAYER_SO" "$MINIMAL_SO")"
printf '| quorvane-decode with no arguments | %s instructions, %s s, %.1f MB | - | - |\n' \
  "$INSTRUCTIONS" "$DECODE_S" "$(ratio "$DECODE_KB" 1024)"
printf '| CPU while playing, face shown | %s %% of a core | %s %% | - |\n' "$PLAYER_CPU" "$MINIMAL_CPU"
