#!/usr/bin/env bash
# Time from process start to the first local page shown: korrix (from a private copy of
# the demo installation) beside a bare Qt WebEngine program started two ways (as it starts
# by default, and drawing the way korrix draws on a server without direct rendering:
# QT_XCB_GL_INTEGRATION=none, QT_QUICK_BACKEND=software, QTWEBENGINE_CHROMIUM_FLAGS=
# --disable-gpu, the engine's real floor here) and, when it is installed (apt-get install
# falkon), Falkon, alternating, in one run under a private Xvfb. A run ends when a window
# whose caption holds the page's title exists (polled with xdotool). Prints every run, the
# medians in milliseconds and korrix's ratios to its peers beside their goals.
# With KORRIX_DEBUG=1 in the environment korrix and the bare program print the times of
# their start-up steps on stderr; this script throws stderr away, run them by hand for it.
# With KORRIX_BENCH_BEFORE=BASE_BUILD_FOLDER the korrix of another build (an earlier
# commit) runs beside this one as "korrix-base", in the same rounds: what a change gains.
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
# install FOLDER BUILD: a private copy of BUILD's demo installation in FOLDER.
install() {
  mkdir -p "$1"
  cp -r "$2/demo/." "$1/"
  printf '[Korrix]\r\nPath=%s\r\nSkin=belvane\r\nComprobar=NO\r\nActualizar=NO\r\n' "$1" > "$1/Prefs.ini"
}
install "$work/inst" "$build"
base="${KORRIX_BENCH_BEFORE:-}"
[ -n "$base" ] && install "$work/base" "$(cd "$base" && pwd)"
printf '<!DOCTYPE html><html><head><title>bench-listo</title></head><body><h1>Hola</h1></body></html>' > "$work/page.html"
export KORRIX_REGISTRY="$work/registry.reg" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export HOME="$work/home"
mkdir -p "$HOME"
# The engines refuse to run as root with their sandbox on (CI runs as root).
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

# once PROGRAM [OPTION...]: milliseconds until the page's title is in a window caption
# ("-" when it never came within 30 s).
once() {
  local start end pid shown=0
  start=$(date +%s%N)
  "$@" "file://$work/page.html" >/dev/null 2>&1 &
  pid=$!
  while [ $(( ($(date +%s%N) - start) / 1000000 )) -lt 30000 ]; do
    if xdotool search --name "bench-listo" >/dev/null 2>&1; then shown=1; break; fi
    sleep 0.01
  done
  end=$(date +%s%N)
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  # Let the engine's helper processes go before the next run.
  while xdotool search --name "bench-listo" >/dev/null 2>&1; do sleep 0.05; done
  sleep 0.5
  if [ $shown = 1 ]; then echo $(( (end - start) / 1000000 )); else echo -; fi
}

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : int((v[NR/2]+v[NR/2+1])/2)}'; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# The bare program drawing as korrix draws on such a server (korrix chooses that itself).
software="env QT_XCB_GL_INTEGRATION=none QT_QUICK_BACKEND=software QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu"
names=(korrix bare bare-sw)
declare -A cmd=([korrix]="$work/inst/korrix" [bare]="$build/bin/bare_webengine_page"
                [bare-sw]="$software $build/bin/bare_webengine_page")
if [ -n "$base" ]; then
  names+=(korrix-base)
  cmd[korrix-base]="$work/base/korrix"
fi
if command -v falkon >/dev/null; then
  # Its own profile in the private folders; no extensions, as korrix has none.
  names+=(falkon)
  cmd[falkon]="falkon --no-extensions"
else
  echo "falkon is not installed (apt-get install falkon): measured without it"
fi
# One warm-up each: the first start creates the profile and fills the disk cache.
for n in "${names[@]}"; do once ${cmd[$n]} >/dev/null; : > "$work/$n"; done
for i in $(seq 1 "$rounds"); do
  line="round $i:"
  for n in "${names[@]}"; do
    t=$(once ${cmd[$n]})
    line="$line $n $t ms,"
    [ "$t" != - ] && echo "$t" >> "$work/$n"
  done
  echo "${line%,}"
done
line="median:"
declare -A med
for n in "${names[@]}"; do med[$n]=$(median < "$work/$n"); line="$line $n ${med[$n]} ms,"; done
echo "${line%,}"
echo "korrix / bare Qt WebEngine drawing as korrix does: $(ratio "${med[korrix]}" "${med[bare-sw]}") (goal: at most 1.15)"
echo "korrix / bare Qt WebEngine as it starts by default: $(ratio "${med[korrix]}" "${med[bare]}") (no goal: it draws through OpenGL in software)"
[ -n "${med[falkon]:-}" ] && echo "korrix / Falkon: $(ratio "${med[korrix]}" "${med[falkon]}") (goal: at most 0.70)"
[ -n "${med[korrix-base]:-}" ] && echo "korrix / korrix-base: $(ratio "${med[korrix]}" "${med[korrix-base]}"); korrix-base / bare drawing as korrix does: $(ratio "${med[korrix-base]}" "${med[bare-sw]}")"
exit 0
