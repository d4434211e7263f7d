#!/usr/bin/env bash
# Opens the bookmarks window on a folder of 5,000 bookmarks (offscreen, the shipped skin)
# beside a plain list of the same records, and prints the medians, the ratio and the goal.
#   bench/bookmarks/window.sh [BUILD_DIR] [REPETITIONS]     (defaults: build, 9)
set -euo pipefail
build=${1:-build}
reps=${2:-9}
bench="$build/bin/bench_book_window"
[ -x "$bench" ] || { echo "no $bench: build the bench_book_window target first" >&2; exit 2; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
skin="$build/demo/skins/belvane.dbr"
[ -f "$skin" ] && export BENCH_SKIN="$skin"
QT_QPA_PLATFORM=offscreen "$bench" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$out" --benchmark_out_format=json >/dev/null
python3 - "$out" <<'PY'
import json, sys
medians = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        medians[b["run_name"].split("/")[0]] = b["real_time"]
print("Medians (a folder of 5,000 bookmarks):")
for name in ("BM_OpenBookWindow", "BM_PlainList"):
    print(f"  {name:18s} {medians[name]:9.2f} ms")
print(f"  BM_OpenBookWindow / BM_PlainList: {medians['BM_OpenBookWindow'] / medians['BM_PlainList']:.2f}x")
print(f"  bookmarks window: {medians['BM_OpenBookWindow']:.0f} ms (goal: at most 150 ms)")
PY
