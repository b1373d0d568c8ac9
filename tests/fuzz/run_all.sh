#!/usr/bin/env bash
# Builds every fuzz target with clang in build-fuzz, seeds each corpus, runs
# each target for MINUTES (JOBS at a time, niced) and prints a table.
#
#   tests/fuzz/run_all.sh MINUTES [JOBS] [TARGET...]
#
# Everything a run leaves is under build-fuzz/fuzz-runs/<target>/: the log,
# and the crash-*, timeout-*, oom-*, leak-* and slow-unit-* inputs. Corpora
# grow in build-fuzz/corpus/<target>/ from one run to the next. Naming targets
# runs only those.

# The whole script is one group, read before any of it runs, so an edit of
# this file during a run cannot change what the run does next.
{
set -euo pipefail

if [[ $# -lt 1 || ! $1 =~ ^[0-9]+$ || $1 -lt 1 ]]; then
  echo "usage: $0 MINUTES [JOBS] [TARGET...]" >&2
  exit 2
fi
minutes=$1
jobs=${2:-2}
shift $(($# >= 2 ? 2 : 1))

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-fuzz
fixtures=$root/tests/fixtures
seeds=$root/tests/fuzz/seeds
dicts=$root/tests/fuzz

# target  max_len  dictionary  extra options
table="
fuzz_wav_format       4096  wav.dict
fuzz_skin_file        4096  skin.dict
fuzz_embedded_picture 8192  -         -rss_limit_mb=3000
fuzz_mp3_source       4096  mp3.dict
fuzz_wav_source       4096  wav.dict
fuzz_ogg_source       8192  ogg.dict
fuzz_flac_plugin      4096  flac.dict
fuzz_opus_plugin      8192  opus.dict
fuzz_settings_file    512   settings.dict
fuzz_playlist_file    1024  -
fuzz_preset_file      1024  -
fuzz_jpeg_file        8192  jpeg.dict -rss_limit_mb=3000
fuzz_png_picture      8192  png.dict  -rss_limit_mb=3000
"
all_targets=$(awk 'NF {print $1}' <<<"$table")
targets=${*:-$all_targets}

export CCACHE_BASEDIR=/work CCACHE_NOHASHDIR=1
if [[ ! -f $build/build.ninja ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON >/dev/null
fi
# shellcheck disable=SC2086
nice -n 19 cmake --build "$build" -j2 --target $targets

# copy_cut DIR LIMIT FILE...: the files into DIR, each cut to LIMIT bytes.
copy_cut() {
  local dir=$1 limit=$2
  shift 2
  mkdir -p "$dir"
  for f in "$@"; do
    [[ -f $f ]] && head -c "$limit" "$f" >"$dir/$(basename "$f")"
  done
  return 0
}

seed() {
  local target=$1 limit=$2 dir=$build/corpus/$1
  case $target in
    fuzz_wav_format) copy_cut "$dir" "$limit" "$fixtures"/*.wav ;;
    fuzz_skin_file) copy_cut "$dir" "$limit" "$seeds"/skin/* ;;
    fuzz_embedded_picture)
      copy_cut "$dir" "$limit" "$fixtures"/mp3_id3v2_*.mp3 "$fixtures"/flac_8bit_stereo_11k.flac \
        "$fixtures"/ogg_mono_8k.ogg "$seeds"/jpeg/* "$seeds"/png/* ;;
    fuzz_mp3_source)
      copy_cut "$dir" "$limit" "$fixtures"/*.mp3 "$fixtures"/*.mp1 "$fixtures"/*.mp2 \
        "$fixtures"/mp3_in_riff_wave.wav ;;
    fuzz_wav_source) copy_cut "$dir" "$limit" "$fixtures"/*.wav ;;
    fuzz_ogg_source) copy_cut "$dir" "$limit" "$fixtures"/*.ogg ;;
    fuzz_flac_plugin) copy_cut "$dir" "$limit" "$fixtures"/*.flac ;;
    fuzz_opus_plugin) copy_cut "$dir" "$limit" "$fixtures"/*.opus "$seeds"/opus/* ;;
    fuzz_settings_file) copy_cut "$dir" "$limit" "$seeds"/settings/* ;;
    fuzz_playlist_file) copy_cut "$dir" "$limit" "$seeds"/playlist/* ;;
    fuzz_preset_file) copy_cut "$dir" "$limit" "$seeds"/preset/* ;;
    fuzz_jpeg_file) copy_cut "$dir" "$limit" "$seeds"/jpeg/* ;;
    fuzz_png_picture) copy_cut "$dir" "$limit" "$seeds"/png/* ;;
  esac
}

run_one() {
  local target=$1 limit dict extra out
  read -r _ limit dict extra <<<"$(grep -E "^$target " <<<"$table")"
  out=$build/fuzz-runs/$target
  mkdir -p "$out"
  seed "$target" "$limit"
  local options=(-max_total_time=$((minutes * 60)) -max_len="$limit" -timeout=10
    -report_slow_units=1 -print_final_stats=1 -artifact_prefix="$out/")
  [[ $dict != - ]] && options+=(-dict="$dicts/$dict")
  # shellcheck disable=SC2206
  [[ -n ${extra:-} ]] && options+=($extra)
  # A finding ends the run with a non-zero status; the table reports it.
  (cd "$out" && LSAN_OPTIONS=suppressions=$dicts/lsan.supp:print_suppressions=0 nice -n 19 "$build/tests/fuzz/$target" "${options[@]}" "$build/corpus/$target" \
    >"$out/log.txt" 2>&1) || true
}

report() {
  local target=$1 out=$build/fuzz-runs/$1 log execs units bytes crashes slow reported
  log=$out/log.txt
  [[ -f $log ]] || touch "$log"
  # Executions: the final statistics, or the last progress line of a run a finding ended.
  execs=$({ grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" || true; } | awk '{print $2}' | tail -n 1)
  [[ -z $execs ]] && execs=$({ grep -oE '^#[0-9]+' "$log" || true; } | tail -n 1 | tr -d '#')
  units=$(find "$build/corpus/$target" -type f | wc -l)
  bytes=$(du -sb "$build/corpus/$target" | awk '{print $1}')
  crashes=$(find "$out" -maxdepth 1 -newer "$out/started" \
    \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
  slow=$({ grep -oE 'stat::slowest_unit_time_sec: *[0-9]+' "$log" || true; } | awk '{print $2}' | tail -n 1)
  reported=$({ grep -oE 'Slowest unit: [0-9]+ s' "$log" || true; } | awk '{print $3}' | sort -n | tail -n 1)
  [[ -n $reported && (-z $slow || $reported -gt $slow) ]] && slow=$reported
  [[ -z $slow || $slow == 0 ]] && slow='<1' || true
  printf '%-22s %12s %8s %10s %8s %8s s\n' "$target" "${execs:-?}" "$units" "$bytes" "$crashes" "$slow"
}

for target in $targets; do
  mkdir -p "$build/fuzz-runs/$target"
  touch "$build/fuzz-runs/$target/started"
done
running=0
for target in $targets; do
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
  echo "$(date -u +%H:%M:%S) start $target" >&2
  run_one "$target" &
  running=$((running + 1))
done
wait

echo
printf '%-22s %12s %8s %10s %8s %10s\n' target executions units bytes findings slowest
for target in $targets; do report "$target"; done
exit
}
