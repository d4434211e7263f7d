#!/usr/bin/env bash
# korrix-startup.sh start|refuse|information KORRIX DEMO_DIR [MESSAGE | TESSARO]
# Runs the real korrix from a private copy of the demo installation with a fresh HOME.
#  start:  korrix opens a page of a server on loopback; the server must see the skin's
#          user-agent token, the engine must run without an idle helpers' zygote (korrix's
#          memory switches), stderr must hold none of the libraries' chatter, and
#          afterwards the desktop names our type for *.tws and the installer's entry as
#          its default.
#  information: without any display, korrix and tessaro (the fourth argument) answer
#          --help, -h and --version on stdout and exit 0; "--" makes --help an address.
#  refuse: under a window manager (openbox, when installed), korrix shows its refusal box
#          (MESSAGE, looked up by its caption) as its only visible window (no splash kept
#          over it), which a person answers with Return; the process must then end without
#          any other window. With KORRIX_E2E_SHOTS set, the screen with the box is kept
#          there as refused-<width>.png.
# Every wait is bounded; whatever was started is stopped at the end.
set -u
mode="$1"; korrix="$2"; demo="$3"; message="${4:-}"
work=$(mktemp -d)
pid=""; spid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$spid" ] && kill "$spid" 2>/dev/null
  wait 2>/dev/null; rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/inst" "$work/home"
cp -r "$demo/." "$work/inst/"
cp "$korrix" "$work/inst/korrix"
printf '[Korrix]\r\nPath=%s\r\nSkin=belvane\r\nComprobar=NO\r\nActualizar=NO\r\n' "$work/inst" > "$work/inst/Prefs.ini"
export HOME="$work/home" KORRIX_REGISTRY="$work/registry.reg"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME

if [ "$mode" = information ]; then
  tessaro="$message"
  for program in "$work/inst/korrix" "$tessaro"; do
    name=$(basename "$program")
    for option in --help -h; do
      out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$option" 2>"$work/err.txt"); rc=$?
      [ "$rc" = 0 ] || { echo "$name $option: exit $rc"; cat "$work/err.txt"; exit 1; }
      printf '%s\n' "$out" | grep -q "^Uso: $name " || { echo "$name $option printed: $out"; exit 1; }
    done
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version 2>"$work/err.txt"); rc=$?
    [ "$rc" = 0 ] && printf '%s\n' "$out" | grep -qE "^$name [0-9]+\.[0-9]+" \
      || { echo "$name --version: exit $rc, printed: $out"; cat "$work/err.txt"; exit 1; }
  done
  # After "--" the argument is an address: korrix then needs its display and says so.
  env -u DISPLAY -u WAYLAND_DISPLAY "$work/inst/korrix" -- --help >"$work/out.txt" 2>&1
  if grep -q '^Uso:' "$work/out.txt"; then echo "korrix -- --help printed its usage"; exit 1; fi
  echo "ok: --help, -h and --version answered without a display"
  exit 0
fi

if [ "$mode" = refuse ]; then
  # As on a desktop: a window manager keeps a stay-on-top window above the others.
  if command -v openbox >/dev/null; then
    openbox --sm-disable >/dev/null 2>&1 &
    spid=$!
    sleep 0.5
  fi
  KORRIX_DEBUG=1 "$work/inst/korrix" >"$work/out.txt" 2>&1 &
  pid=$!
  box=""
  for _ in $(seq 1 200); do
    box=$(xdotool search --name '^Belvane Club$' 2>/dev/null | head -n1)
    [ -n "$box" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "korrix ended without its box:"; cat "$work/out.txt"; exit 1; }
    sleep 0.1
  done
  [ -n "$box" ] || { echo "no refusal box within 20 s"; cat "$work/out.txt"; exit 1; }
  # The box's text is its own label; the window list must hold nothing else of ours.
  if xdotool search --name '^Belvane Club - ' >/dev/null 2>&1; then echo "a main window appeared"; exit 1; fi
  # What a person sees: the box alone, nothing of ours mapped over it.
  sleep 0.5
  shown=$(xdotool search --all --onlyvisible --pid "$pid" --name '' 2>/dev/null | sort -u)
  if [ "$shown" != "$box" ]; then
    echo "other windows shown with the box:"
    for w in $shown; do echo "  $w '$(xdotool getwindowname "$w" 2>/dev/null)'"; done
    exit 1
  fi
  if [ -n "${KORRIX_E2E_SHOTS:-}" ]; then
    mkdir -p "$KORRIX_E2E_SHOTS"
    import -silent -window root "$KORRIX_E2E_SHOTS/refused-$(xdpyinfo 2>/dev/null | awk '/dimensions:/ {print $2}').png" 2>/dev/null
  fi
  xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key Return
  for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"; rc=$?; pid=""
      grep -qF "korrix: $message" "$work/out.txt" || { echo "not refused with '$message':"; cat "$work/out.txt"; exit 1; }
      echo "ok: refused and ended (exit $rc) on ${message}"
      exit 0
    fi
    sleep 0.1
  done
  echo "korrix did not end after the box was answered"; exit 1
fi

# The user-agent token as the skin's application leaves it in the registry.
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\User Agent\\Post Platform]\r\n"BelvaneClub; belvane"="IEAK"\r\n' > "$KORRIX_REGISTRY"

# A page server on loopback that writes each request's User-Agent to a file; it stops
# by itself after 60 s.
cat > "$work/server.py" <<'PY'
import http.server, sys, threading
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(sys.argv[2], "a") as f:
            f.write(self.headers.get("User-Agent", "") + "\n")
        body = b"<!DOCTYPE html><html><head><title>Agente</title></head><body>hola</body></html>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *a): pass
s = http.server.HTTPServer(("127.0.0.1", 0), H)
with open(sys.argv[1], "w") as f: f.write(str(s.server_address[1]))
threading.Timer(60, s.shutdown).start()
s.serve_forever()
PY
python3 "$work/server.py" "$work/port" "$work/agents" &
spid=$!
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "the page server did not start"; exit 1; }

"$work/inst/korrix" "http://127.0.0.1:$(cat "$work/port")/" >"$work/out.txt" 2>&1 &
pid=$!
for _ in $(seq 1 300); do
  [ -s "$work/agents" ] && xdotool search --name '^Belvane Club - Agente$' >/dev/null 2>&1 && break
  kill -0 "$pid" 2>/dev/null || { echo "korrix ended early:"; cat "$work/out.txt"; exit 1; }
  sleep 0.1
done
[ -s "$work/agents" ] || { echo "no request within 30 s"; cat "$work/out.txt"; exit 1; }
grep -q 'BelvaneClub; belvane' "$work/agents" || { echo "token missing from:"; cat "$work/agents"; exit 1; }
echo "ok: user agent $(head -n1 "$work/agents")"
# The engine started with korrix's memory switches: its zygote for renderers only, no
# second one kept idle for helper processes.
children=$(pgrep -a -P "$pid")
printf '%s\n' "$children" | grep -q -- '--type=zygote' || { echo "no zygote of the engine under korrix:"; echo "$children"; exit 1; }
if printf '%s\n' "$children" | grep -q -- '--no-zygote-sandbox'; then
  echo "the engine keeps an idle zygote for helpers:"; echo "$children"; exit 1
fi
# Without KORRIX_DEBUG the libraries' own messages stay off stderr.
if grep -E 'qt\.webenginecontext|No suitable graphics backend|Cannot create platform OpenGL|QStandardPaths' "$work/out.txt"; then
  echo "library messages on stderr without KORRIX_DEBUG"; exit 1
fi

# The desktop learns the package types once the first page has come, while korrix runs.
: > "$work/some.tws"
for _ in $(seq 1 300); do
  [ "$(xdg-mime query default application/x-quelmar-skincab 2>/dev/null)" = tessaro.desktop ] && break
  sleep 0.1
done
kill "$pid"; wait "$pid" 2>/dev/null; pid=""
type=$(xdg-mime query filetype "$work/some.tws" 2>/dev/null)
[ "$type" = application/x-quelmar-skincab ] || { echo "xdg-mime names '$type' for some.tws"; exit 1; }
handler=$(xdg-mime query default "$type" 2>/dev/null)
[ "$handler" = tessaro.desktop ] || { echo "default of $type is '$handler'"; exit 1; }
# A bare program path (no reserved character in it): openers that split the line on
# blanks, as xdg-open's generic mode does, run it as it stands.
grep -qxF "Exec=$work/inst/tessaro %f" "$HOME/.local/share/applications/tessaro.desktop" \
  || { echo "tessaro entry:"; cat "$HOME/.local/share/applications/tessaro.desktop"; exit 1; }
echo "ok: $type -> $handler"
exit 0
