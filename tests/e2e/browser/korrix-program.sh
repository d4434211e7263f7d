#!/usr/bin/env bash
# korrix-program.sh KORRIX DEMO_DIR
# Starts the real korrix from a private copy of the demo installation with a local page,
# then with an Internet shortcut naming that page, and checks each time that the window
# caption follows the page's title. Every wait is bounded; the program is stopped after.
set -u
korrix="$1"; demo="$2"
work=$(mktemp -d)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

mkdir -p "$work/inst"
cp -r "$demo/." "$work/inst/"
printf '[Korrix]\r\nPath=%s\r\nSkin=belvane\r\nComprobar=NO\r\nActualizar=NO\r\n' "$work/inst" > "$work/inst/Prefs.ini"
export KORRIX_REGISTRY="$work/registry.reg" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
printf '<!DOCTYPE html><html><head><title>Prueba e2e %s</title></head><body>hola</body></html>' uno > "$work/pagina.html"
printf '<!DOCTYPE html><html><head><title>Prueba e2e %s</title></head><body>hola</body></html>' dos > "$work/otra.html"
printf '[InternetShortcut]\r\nURL=file://%s/otra.html\r\n' "$work" > "$work/Enlace.URL"

# run ARGUMENT EXPECTED-CAPTION
run() {
  "$work/inst/korrix" "$1" >"$work/out.txt" 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do
    if xdotool search --name "^$2\$" >/dev/null 2>&1; then
      kill "$pid"; wait "$pid" 2>/dev/null; pid=""
      echo "ok: $1 -> $2"
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "korrix ended early:"; cat "$work/out.txt"; return 1
    fi
    sleep 0.1
  done
  echo "caption '$2' not seen within 30 s; windows:"; xdotool search --name . getwindowname 2>/dev/null
  cat "$work/out.txt"
  return 1
}

cp "$korrix" "$work/inst/korrix"
before=$(cksum < "$demo/Prefs.ini")
run "$work/pagina.html" "Belvane Club - Prueba e2e uno" || exit 1
run "$work/Enlace.URL" "Belvane Club - Prueba e2e dos" || exit 1
# The demo's own Prefs.ini was never touched.
[ "$(cksum < "$demo/Prefs.ini")" = "$before" ] || { echo "the demo Prefs.ini changed"; exit 1; }
exit 0
