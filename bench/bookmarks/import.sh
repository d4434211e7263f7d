#!/usr/bin/env bash
# Runs the import of a 10,000-link Netscape bookmark file beside a plain scan of the same
# file and prints the medians and the ratios.
#   bench/bookmarks/import.sh [BUILD_DIR] [REPETITIONS]     (defaults: build, 9)
set -euo pipefail
build=${1:-build}
reps=${2:-9}
bench="$build/bin/bench_import"
[ -x "$bench" ] || { echo "no $bench: build the bench_import target first" >&2; exit 2; }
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
print("Medians (10,000 links in 20 folders):")
for name in ("BM_PlainScan", "BM_Parse", "BM_Import"):
    print(f"  {name:14s} {medians[name]:9.2f} ms")
print("Ratios:")
print(f"  BM_Parse / BM_PlainScan:  {medians['BM_Parse'] / medians['BM_PlainScan']:.2f}x")
print(f"  BM_Import / BM_PlainScan: {medians['BM_Import'] / medians['BM_PlainScan']:.2f}x")
PY
