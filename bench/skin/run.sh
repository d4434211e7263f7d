#!/usr/bin/env bash
# Our resampler beside ImageMagick's (one thread) on the same 1290x780 picture shrunk to
# 258x156 with Lanczos, plus the JPEG benchmarks. Prints both medians.
#   bench/skin/run.sh [BUILD_DIR]     (default: build)
set -euo pipefail
build=${1:-build}
bench="$build/bin/bench_skin"
[ -x "$bench" ] || { echo "no $bench: build the bench_skin target first" >&2; exit 2; }
command -v convert >/dev/null || { echo "ImageMagick's convert is not installed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-picture="$work/capture.ppm"

"$bench" --picture="$work/capture.ppm" --benchmark_repetitions=15 --benchmark_filter=. --benchmark_report_aggregates_only=true \
  --benchmark_format=console | tee "$work/ours.txt"
ours_wall=$(awk '/BM_ResampleLanczos3Thumbnail_median/ {print $2}' "$work/ours.txt")
ours_cpu=$(awk '/BM_ResampleLanczos3Thumbnail_median/ {print $4}' "$work/ours.txt")

# ImageMagick: one process reads the picture once and resizes a clone of it N times
# (+clone shares the pixels, so nothing is copied); the same command with N = 0 gives the
# reading, which is subtracted. One thread, Lanczos filter, exact size. Both the wall time
# and the CPU time (user + system) are taken: on a busy machine only the CPU time compares.
magick_run() {
  local n=$1 args=()
  for ((i = 0; i < n; i++)); do args+=('(' +clone -filter Lanczos -resize '258x156!' ')' +delete); done
  local TIMEFORMAT='%3R %3U %3S' t
  t=$({ time OMP_NUM_THREADS=1 convert -limit thread 1 "$work/capture.ppm" "${args[@]}" null: >/dev/null 2>&1; } 2>&1)
  # microseconds: wall, cpu
  awk -v t="$t" 'BEGIN {split(t, a, " "); printf "%d %d\n", a[1] * 1e6, (a[2] + a[3]) * 1e6}'
}
repeats=20
magick_wall=() magick_cpu=() base_wall=() base_cpu=()
for i in $(seq 1 9); do
  read -r w c < <(magick_run 0)
  base_wall+=("$w") base_cpu+=("$c")
  read -r w c < <(magick_run $repeats)
  magick_wall+=("$w") magick_cpu+=("$c")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
per_resize() { awk -v t="$1" -v b="$2" -v n="$repeats" 'BEGIN {printf "%.2f", (t - b) / n / 1000}'; }
m_wall=$(per_resize "$(median "${magick_wall[@]}")" "$(median "${base_wall[@]}")")
m_cpu=$(per_resize "$(median "${magick_cpu[@]}")" "$(median "${base_cpu[@]}")")
echo
echo "Lanczos3 1290x780 -> 258x156, one thread (medians; ours of 15 repetitions, convert of 9 runs of $repeats resizes):"
echo "  korrix resample:           wall ${ours_wall} ms   cpu ${ours_cpu} ms"
echo "  convert -filter Lanczos:   wall ${m_wall} ms   cpu ${m_cpu} ms"
