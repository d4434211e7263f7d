#!/usr/bin/env bash
# The skin and thumbnail picture work, each beside its peer, in one run:
#  - ApplySkin of the shipped skin at a screen width of 1024 beside decoding the same
#    pictures alone (goal: at most 3x decode-only and under 150 ms);
#  - the skin chooser's picture of the skin beside ApplySkin, which the same move runs;
#  - the thumbnail pipeline (page picture -> Lanczos3 258x156 -> JPEG 75, capture
#    excluded) beside ImageMagick's convert on the same picture, with its own threads and
#    with one thread;
#  - our resampler beside ImageMagick's (one thread) on the same 1290x780 picture shrunk
#    to 258x156 with Lanczos, plus the JPEG benchmarks.
# Prints the medians, wall and CPU time, and the machine's load average.
#   bench/skin/run.sh [BUILD_DIR] [REPETITIONS]     (defaults: build, 11)
set -euo pipefail
build=${1:-build}
reps=${2:-11}
bench="$build/bin/bench_skin"
[ -x "$bench" ] || { echo "no $bench: build the bench_skin target first" >&2; exit 2; }
command -v convert >/dev/null || { echo "ImageMagick's convert is not installed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The offscreen platform wants a runtime folder of its own.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$bench" --write-picture="$work/capture.ppm"
"$bench" --write-page="$work/page.png"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

"$bench" --picture="$work/capture.ppm" --page="$work/page.png" --benchmark_repetitions="$reps" \
  --benchmark_report_aggregates_only=true --benchmark_format=console \
  --benchmark_out="$work/ours.json" --benchmark_out_format=json

# ImageMagick, wall and CPU (user + system) time of one process, in microseconds. Only the
# CPU time compares on a busy machine.
timed() {
  local TIMEFORMAT='%3R %3U %3S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  awk -v t="$t" 'BEGIN {split(t, a, " "); printf "%d %d\n", a[1] * 1e6, (a[2] + a[3]) * 1e6}'
}
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# Net time of one operation: one process reads the picture once and runs the operation on
# a clone of it N times (+clone shares the pixels); the same command with N = 0 gives the
# start and the reading, which are subtracted. Prints "wall cpu" in ms per operation.
#   net_per_op N THREADS PICTURE OPERATION...   (THREADS: "" = ImageMagick's own choice)
net_per_op() {
  local n=$1 threads=$2 picture=$3
  shift 3
  local args=() limit=() env=()
  for ((i = 0; i < n; i++)); do args+=('(' +clone "$@" ')' +delete); done
  if [ -n "$threads" ]; then limit=(-limit thread "$threads"); env=(OMP_NUM_THREADS="$threads"); fi
  local tw=() tc=() bw=() bc=() w c
  for _ in $(seq 1 9); do
    read -r w c < <(timed env "${env[@]}" convert "${limit[@]}" "$picture" null:)
    bw+=("$w") bc+=("$c")
    read -r w c < <(timed env "${env[@]}" convert "${limit[@]}" "$picture" "${args[@]}" null:)
    tw+=("$w") tc+=("$c")
  done
  awk -v tw="$(median "${tw[@]}")" -v bw="$(median "${bw[@]}")" -v tc="$(median "${tc[@]}")" \
      -v bc="$(median "${bc[@]}")" -v n="$n" \
      'BEGIN {printf "%.2f %.2f\n", (tw - bw) / n / 1000, (tc - bc) / n / 1000}'
}
# The whole command as a user types it, process start and reading included.
whole_command() {
  local threads=$1 tw=() tc=() w c limit=() env=()
  if [ -n "$threads" ]; then limit=(-limit thread "$threads"); env=(OMP_NUM_THREADS="$threads"); fi
  for _ in $(seq 1 9); do
    read -r w c < <(timed env "${env[@]}" convert "${limit[@]}" "$work/page.png" -filter Lanczos \
      -resize '258x156!' -quality 75 "$work/thumb.jpg")
    tw+=("$w") tc+=("$c")
  done
  awk -v w="$(median "${tw[@]}")" -v c="$(median "${tc[@]}")" 'BEGIN {printf "%.2f %.2f\n", w / 1000, c / 1000}'
}

repeats=20
read -r rs_wall rs_cpu < <(net_per_op "$repeats" 1 "$work/capture.ppm" -filter Lanczos -resize '258x156!')
thumb_op=(-filter Lanczos -resize '258x156!' -quality 75 -write "$work/thumb.jpg")
read -r th_wall th_cpu < <(net_per_op "$repeats" "" "$work/page.png" "${thumb_op[@]}")
read -r th1_wall th1_cpu < <(net_per_op "$repeats" 1 "$work/page.png" "${thumb_op[@]}")
read -r cmd_wall cmd_cpu < <(whole_command "")
read -r cmd1_wall cmd1_cpu < <(whole_command 1)
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

python3 - "$work/ours.json" "$reps" <<PY
import json, sys
wall, cpu = {}, {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        name = b["run_name"].split("/")[0]
        wall[name], cpu[name] = b["real_time"] * scale, b["cpu_time"] * scale
reps = sys.argv[2]
def line(label, w, c):
    print(f"  {label:50s} wall {float(w):8.2f} ms   cpu {float(c):8.2f} ms")
def ours(label, name):
    line(label, wall[name], cpu[name])

print()
print(f"Load average: {'$load_before'} before, {'$load_after'} after. Medians; ours of {reps} repetitions,")
print("convert of 9 runs (net lines: 9 runs of $repeats operations in one process, start and reading subtracted).")
print()
print("ApplySkin of the shipped skin at 1024 (fake browser controls, offscreen, 4 ms wait included):")
ours("ApplySkin", "BM_ApplySkin1024")
ours("ApplySkin + repaint of the window", "BM_ApplySkin1024AndPaint")
ours("decoding its pictures alone (TRecFile, accurate)", "BM_DecodeSkinPictures")
ours("  of which decoding (data already read)", "BM_DecodeSkinPicturesInMemory")
a, d = "BM_ApplySkin1024", "BM_DecodeSkinPictures"
rw, rc = wall[a] / wall[d], cpu[a] / cpu[d]
print(f"  ApplySkin / decode-only: wall {rw:.2f}x, cpu {rc:.2f}x (goal: at most 3x);"
      f" ApplySkin {wall[a]:.1f} ms (goal: under 150 ms): "
      + ("met" if rw <= 3 and rc <= 3 and wall[a] < 150 else "NOT MET"))
print()
print("The skin chooser's picture of the shipped skin at 1024 (made once a line), beside applying it:")
ours("check + main window composed + shrunk to 236x177", "BM_SkinPreview1024")
ours("  of which the check (SkinApplicable)", "BM_SkinApplicable")
p, a = "BM_SkinPreview1024", "BM_ApplySkin1024"
print(f"  picture / ApplySkin: wall {wall[p] / wall[a]:.2f}x, cpu {cpu[p] / cpu[a]:.2f}x")
print()
print("Thumbnail pipeline, 1024x600 page -> Lanczos3 258x156 -> JPEG 75 (capture excluded):")
ours("korrix MakePageThumbnail", "BM_ThumbnailPipeline")
line("convert, net per thumbnail", "$th_wall", "$th_cpu")
line("convert -limit thread 1, net per thumbnail", "$th1_wall", "$th1_cpu")
line("convert in.png ... out.jpg (whole command)", "$cmd_wall", "$cmd_cpu")
line("convert -limit thread 1 (whole command)", "$cmd1_wall", "$cmd1_cpu")
print()
print("Lanczos3 1290x780 -> 258x156, one thread:")
ours("korrix resample", "BM_ResampleLanczos3Thumbnail")
line("convert -filter Lanczos -limit thread 1, net", "$rs_wall", "$rs_cpu")
PY
