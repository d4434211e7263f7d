#!/usr/bin/env bash
# Runs the store's operations beside their peers (a sequential rewrite of the record file,
# `cp` of both folder files) and prints the medians and the ratios.
#   bench/bookmarks/run.sh [BUILD_DIR] [REPETITIONS]     (defaults: build, 9)
set -euo pipefail
build=${1:-build}
reps=${2:-9}
bench="$build/bin/bench_bookmarks"
[ -x "$bench" ] || { echo "no $bench: build the bench_bookmarks target first" >&2; exit 2; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bench" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$out" --benchmark_out_format=json >/dev/null
python3 - "$out" <<'PY'
import json, sys
medians = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        medians[b["run_name"].split("/")[0]] = b["real_time"]
def show(name):
    print(f"  {name:28s} {medians[name]:9.2f} ms")
def ratio(a, b):
    print(f"  {a} / {b}: {medians[a] / medians[b]:.2f}x")
print("Medians:")
for name in ("BM_PutRecord", "BM_RewriteRecordFile", "BM_RewriteRecordFileSafely",
             "BM_CompactFolder", "BM_CpBothFiles", "BM_CpBothFilesAndFlush"):
    show(name)
print("Ratios (goal: at most 2x):")
ratio("BM_PutRecord", "BM_RewriteRecordFile")
ratio("BM_PutRecord", "BM_RewriteRecordFileSafely")
ratio("BM_CompactFolder", "BM_CpBothFiles")
ratio("BM_CompactFolder", "BM_CpBothFilesAndFlush")
PY
