#!/usr/bin/env bash
# The player and mpg123 playing the same 60-second 128 kbit/s MP3 to a private
# PulseAudio server (a null sink), one after the other in the same run: CPU
# and context switches a second of each whole process (by hand; needs
# pulseaudio, Xvfb, xdotool, sox and lame; installs mpg123 if missing).
#
#   bench/sound_server.sh [PROGRAM_FOLDER] [SECONDS]   (default: a Release build, 25)
#
# Without a program folder the script makes a Release build of its own in
# build-release/ (QV_BENCH_BUILD_DIR), so the figures are not those of a
# debug or sanitizer build. Each program is measured from 3 s into the song
# for SECONDS: CPU is user + system time from /proc/PID/stat over wall time;
# context switches are voluntary + involuntary, summed over every thread of
# the process; the player's threads are then listed one by one.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ -n "${1:-}" ]; then
  PROGRAM=$(cd "$1" && pwd)
else
  BUILD=${QV_BENCH_BUILD_DIR:-$ROOT/build-release}
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" --target quorvane quorvane-playlist qv_default_skins >/dev/null
  PROGRAM="$BUILD/quorvane"
fi
SECONDS_MEASURED=${2:-25}
WORK=$(mktemp -d)
DISPLAY_NUMBER=${QV_BENCH_DISPLAY:-97}
cleanup() {
  for pid in ${PLAYER_PID:-} ${MPG123_PID:-} ${XVFB_PID:-} ${PULSE_PID:-}; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap cleanup EXIT

command -v mpg123 >/dev/null || apt-get install -y mpg123 >/dev/null

cp -r "$PROGRAM" "$WORK/player"
rm -f "$WORK/player/config.dat" "$WORK/player/playlist.qpl"
sox -n -r 44100 -c 2 -b 16 -t wav - synth 60 pluck 220 pluck 330 gain -6 2>/dev/null |
  lame --quiet -b 128 - "$WORK/song.mp3"
"$WORK/player/quorvane-playlist" write "$WORK/player/playlist.qpl" "$WORK/song.mp3" >/dev/null

export HOME="$WORK" XDG_RUNTIME_DIR="$WORK" PULSE_RUNTIME_PATH="$WORK/pulse"
export PULSE_SERVER="unix:$WORK/native"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$WORK/native" \
  -L "module-null-sink sink_name=bench rate=44100 format=s16le channels=2" >/dev/null 2>&1 &
PULSE_PID=$!
for _ in $(seq 200); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl info >/dev/null || { echo "the sound server did not start" >&2; exit 1; }

Xvfb ":$DISPLAY_NUMBER" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NUMBER"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done

# CPU ticks (user + system) and context switches of every thread of PID.
sample() {
  local pid=$1 ticks switches
  ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  switches=$(cat /proc/"$pid"/task/*/status 2>/dev/null |
    awk '/^(non)?voluntary_ctxt_switches/ {s += $2} END {print s}')
  echo "$ticks $switches"
}

# One line a thread of PID: thread id, CPU ticks, context switches, name.
sample_threads() {
  local pid=$1 task
  for task in /proc/"$pid"/task/*; do
    awk -v tid="${task##*/}" -v name="$(tr ' ' '_' <"$task/comm")" \
      'NR == FNR { ticks = $14 + $15; next }
       /^(non)?voluntary_ctxt_switches/ { s += $2 }
       END { print tid, ticks, s, name }' "$task/stat" "$task/status" 2>/dev/null || true
  done
}

# measure NAME PID: prints CPU % and context switches a second over the window.
# With THREADS set, the same for each thread alive at both ends of the window.
measure() {
  local name=$1 pid=$2 t0 s0 t1 s1 start end w
  sleep 3
  read -r t0 s0 < <(sample "$pid")
  sample_threads "$pid" >"$WORK/threads0"
  start=$(date +%s.%N)
  sleep "$SECONDS_MEASURED"
  read -r t1 s1 < <(sample "$pid")
  sample_threads "$pid" >"$WORK/threads1"
  end=$(date +%s.%N)
  w=$(echo "$end - $start" | bc -l)
  awk -v n="$name" -v t=$((t1 - t0)) -v s=$((s1 - s0)) -v hz="$(getconf CLK_TCK)" \
    -v w="$w" 'BEGIN {
    printf "%-9s CPU %5.2f %% of a core, %6.1f context switches a second (%.1f s)\n",
      n, 100 * t / hz / w, s / w, w }'
  [ -n "${THREADS:-}" ] || return 0
  awk -v hz="$(getconf CLK_TCK)" -v w="$w" '
    NR == FNR { t[$1] = $2; s[$1] = $3; next }
    ($1 in t) { printf "  thread %-7s %-15s CPU %5.2f %%, %6.1f context switches a second\n",
                  $1, $4, 100 * ($2 - t[$1]) / hz / w, ($3 - s[$1]) / w }' \
    "$WORK/threads0" "$WORK/threads1"
}

SDL_AUDIODRIVER=pulseaudio "$WORK/player/quorvane" >/dev/null 2>&1 &
PLAYER_PID=$!
WINDOW=""
while [ -z "$WINDOW" ]; do
  WINDOW=$(xdotool search --onlyvisible --pid "$PLAYER_PID" 2>/dev/null | head -1 || true)
  kill -0 "$PLAYER_PID" 2>/dev/null || { echo "the player ended" >&2; exit 1; }
done
xdotool key --window "$WINDOW" Return
THREADS=1 measure quorvane "$PLAYER_PID"
kill "$PLAYER_PID"
wait "$PLAYER_PID" 2>/dev/null || true
PLAYER_PID=

mpg123 -q -o pulse "$WORK/song.mp3" >/dev/null 2>&1 &
MPG123_PID=$!
measure mpg123 "$MPG123_PID"
