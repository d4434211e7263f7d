#!/usr/bin/env bash
# Downloads one file from a loopback server with TSimpleHTTP and with the curl command line,
# alternating, and prints the median throughput of each and their ratio.
# Usage: bench/updates/run_http_get.sh [build-folder] [size-MB] [rounds]
set -euo pipefail
build="${1:-build}"
exec "$build/bin/bench_http_get" --size "${2:-100}" --rounds "${3:-7}"
