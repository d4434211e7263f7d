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
ours=$(awk '/BM_ResampleLanczos3Thumbnail_median/ {print $2}' "$work/ours.txt")

# ImageMagick: one process reads the picture once and resizes a clone of it N times
# (+clone shares the pixels, so nothing is copied); the same command with N = 0 gives the
# reading, which is subtracted. One thread, Lanczos filter, exact size.
magick_run() {
  local n=$1 args=()
  for ((i = 0; i < n; i++)); do args+=('(' +clone -filter Lanczos -resize '258x156!' ')' +delete); done
  local start end
  start=$(date +%s%N)
  OMP_NUM_THREADS=1 convert -limit thread 1 "$work/capture.ppm" "${args[@]}" null:
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
repeats=20
magick_times=()
base_times=()
for i in $(seq 1 9); do
  base_times+=("$(magick_run 0)")
  magick_times+=("$(magick_run $repeats)")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
m_total=$(median "${magick_times[@]}")
m_base=$(median "${base_times[@]}")
echo
echo "Lanczos3 1290x780 -> 258x156 (medians):"
echo "  korrix resample (15 repetitions):             ${ours} ms"
echo "  convert -filter Lanczos, 1 thread (9 runs):   $(awk -v t="$m_total" -v b="$m_base" -v n="$repeats" 'BEGIN {printf "%.2f", (t - b) / n / 1000}') ms" \
     "(run with $repeats resizes $(awk -v t="$m_total" 'BEGIN {printf "%.0f", t / 1000}') ms, without $(awk -v b="$m_base" 'BEGIN {printf "%.0f", b / 1000}') ms)"
