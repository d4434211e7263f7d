#!/usr/bin/env bash
# Time from process start to the first local page shown: korrix (from a private copy of
# the demo installation) beside a bare Qt WebEngine program, alternating, under a private
# Xvfb. A run ends when a window whose caption holds the page's title exists (polled with
# xdotool). Prints every run and the medians in milliseconds.
# Usage: bench/browser/run.sh [build-folder] [rounds]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
rounds="${2:-9}"
if [ "${KORRIX_BENCH_INNER:-}" != 1 ]; then
  KORRIX_BENCH_INNER=1 exec "$here/../../tests/e2e/with-xvfb" 1024x768x24 "$0" "$build" "$rounds"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/inst"
cp -r "$build/demo/." "$work/inst/"
printf '[Korrix]\r\nPath=%s\r\nSkin=belvane\r\nComprobar=NO\r\nActualizar=NO\r\n' "$work/inst" > "$work/inst/Prefs.ini"
printf '<!DOCTYPE html><html><head><title>bench-listo</title></head><body><h1>Hola</h1></body></html>' > "$work/page.html"
export KORRIX_REGISTRY="$work/registry.reg" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"

# once PROGRAM: milliseconds until the page's title is in a window caption.
once() {
  local start end pid
  start=$(date +%s%N)
  "$1" "$work/page.html" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 3000); do
    if xdotool search --name "bench-listo" >/dev/null 2>&1; then break; fi
    sleep 0.005
  done
  end=$(date +%s%N)
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  # Let the engine's helper processes go before the next run.
  while xdotool search --name "bench-listo" >/dev/null 2>&1; do sleep 0.05; done
  echo $(( (end - start) / 1000000 ))
}

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : int((v[NR/2]+v[NR/2+1])/2)}'; }

korrix="$work/inst/korrix"
bare="$build/bin/bare_webengine_page"
# One warm-up each: the first start creates the profile and fills the disk cache.
once "$korrix" >/dev/null
once "$bare" >/dev/null
: > "$work/k"; : > "$work/b"
for i in $(seq 1 "$rounds"); do
  k=$(once "$korrix"); b=$(once "$bare")
  echo "round $i: korrix $k ms, bare $b ms"
  echo "$k" >> "$work/k"; echo "$b" >> "$work/b"
done
mk=$(median < "$work/k"); mb=$(median < "$work/b")
echo "median: korrix $mk ms, bare Qt WebEngine $mb ms, ratio $(awk -v a="$mk" -v b="$mb" 'BEGIN {printf "%.2f", a / b}')"
