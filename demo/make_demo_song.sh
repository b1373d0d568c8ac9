#!/usr/bin/env bash
# Makes the demo song the program folder is given for a first start: ten
# seconds of plucked guitar-like strums over C - G - Am - F with a little
# reverb, synthesised with sox and encoded with oggenc. Run from anywhere.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One strum per half bar: six strings struck 35 ms apart, ringing out.
strum() {  # strum OUT SECONDS NOTE...
  local out=$1 seconds=$2
  shift 2
  local args=() delays=() d=0
  for note in "$@"; do
    args+=(pl "$note")
    delays+=("$(printf '0.%03d' "$d")")
    d=$((d + 35))
  done
  sox -n -r 44100 -c 1 -b 16 "$out" synth "$seconds" "${args[@]}" delay "${delays[@]}" \
    remix - fade 0 "$seconds" 0.4 norm -4
}

chords=("C3 G3 C4 E4 G4 C5" "G2 D3 G3 B3 D4 G4" "A2 E3 A3 C4 E4 A4" "F2 C3 F3 A3 C4 F4")
parts=()
i=0
for chord in "${chords[@]}"; do
  # shellcheck disable=SC2086
  strum "$work/a$i.wav" 1 $chord
  # shellcheck disable=SC2086
  strum "$work/b$i.wav" 1 $chord
  parts+=("$work/a$i.wav" "$work/b$i.wav")
  i=$((i + 1))
done
# The closing C rings longer.
strum "$work/end.wav" 2.5 C3 G3 C4 E4 G4 C5
parts+=("$work/end.wav")

sox "${parts[@]}" -b 16 "$work/dry.wav"
sox "$work/dry.wav" -b 16 "$work/song.wav" reverb 35 50 80 channels 2 norm -2
oggenc -Q -q 0 --serial 4242 -a Quorvane -t "Morning Strum" -o "$here/quorvane-demo.ogg" \
  "$work/song.wav"
ls -l "$here/quorvane-demo.ogg"
