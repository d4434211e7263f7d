"""A person at the keyboard and mouse of the real korrix and tessaro.

Everything here reaches the programs the way a person does: X input through xdotool
(pointer moves, clicks, key strokes into whatever window has the focus), window captions
read from the window system, and screenshots of the whole screen. Nothing inside the
programs is called or read; what a journey checks is what a person would see: a caption,
the pixels of a screenshot, the files a program wrote.

The journeys run under their own Xvfb (tests/e2e/with-xvfb) with a real window manager
(openbox, started here), so focus and activation behave as on a desktop. Every wait is
bounded; a journey that waits in vain fails with what it saw.
"""

import base64
import hashlib
import http.server
import os
import re
import shutil
import socketserver
import ssl
import struct
import subprocess
import tempfile
import threading
import time
import unittest

WAIT = 30.0  # seconds: the bound of every wait below
BUILD = os.environ.get("KORRIX_BUILD_DIR", "")
DEMO = os.environ.get("KORRIX_DEMO_DIR", os.path.join(BUILD, "demo"))
TOOLS = os.environ.get("KORRIX_TOOLS_DIR", os.path.join(BUILD, "bin"))
SHOTS = os.environ.get("KORRIX_E2E_SHOTS", os.path.join(BUILD, "e2e-shots"))


def run(*cmd, check=True, timeout=WAIT):
    """Runs a command and returns its standard output as text."""
    out = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    if check and out.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(cmd), out.returncode, out.stderr.decode(errors="replace")))
    return out.stdout.decode(errors="replace")


def wait_for(what, probe, timeout=WAIT, interval=0.1):
    """Calls probe until it returns something true and returns that; fails after timeout."""
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("waited %.0f s in vain for %s" % (timeout, what))
        time.sleep(interval)


# --- the window system --------------------------------------------------------------------

def window_manager_running():
    """True when the root window names a window manager's check window that still exists
    (an openbox that died leaves the property behind)."""
    m = re.search(r"window id # (0x[0-9a-f]+)", run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False))
    return bool(m) and "_NET_SUPPORTING_WM_CHECK" in run("xprop", "-id", m.group(1), check=False)


def start_window_manager():
    """Starts openbox on this display unless a window manager already runs; returns its
    process (None when one was running)."""
    if window_manager_running():
        return None
    wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("the window manager", window_manager_running, WAIT * 2)
    return wm


def screen_size():
    m = re.search(r"dimensions:\s+(\d+)x(\d+)", run("xdpyinfo"))
    return int(m.group(1)), int(m.group(2))


def windows(name_regex, pid=None, visible=True):
    """Ids of the windows whose caption matches name_regex (of the process pid if given)."""
    # xdotool joins its conditions with "or" unless told otherwise.
    cmd = ["xdotool", "search", "--all"]
    if visible:
        cmd.append("--onlyvisible")
    if pid is not None:
        cmd += ["--pid", str(pid)]
    cmd += ["--name", name_regex]
    return [int(w) for w in run(*cmd, check=False).split()]


def caption(window):
    return run("xdotool", "getwindowname", str(window), check=False).strip()


def geometry(window):
    """(x, y, width, height) of a window on the screen."""
    out = run("xdotool", "getwindowgeometry", "--shell", str(window))
    v = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"])


def active_window():
    out = run("xdotool", "getactivewindow", check=False).strip()
    return int(out) if out else None


def move(x, y):
    # --sync waits for the pointer to move: it would wait in vain when it is there already.
    here = re.search(r"x:(\d+) y:(\d+)", run("xdotool", "getmouselocation", check=False))
    if here and (int(here.group(1)), int(here.group(2))) == (int(x), int(y)):
        return
    run("xdotool", "mousemove", "--sync", str(int(x)), str(int(y)))


def click(x, y, button=1, repeat=1):
    move(x, y)
    run("xdotool", "click", "--repeat", str(repeat), "--delay", "80", str(button))


def drag(x0, y0, x1, y1, modifier=None):
    """Presses the left button at (x0, y0), moves in steps to (x1, y1) and lets go there,
    holding modifier (such as "shift") the whole time when given."""
    if modifier:
        run("xdotool", "keydown", modifier)
    move(x0, y0)
    run("xdotool", "mousedown", "1")
    steps = 12
    for i in range(1, steps + 1):
        move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)
        time.sleep(0.03)
    time.sleep(0.2)
    run("xdotool", "mouseup", "1")
    if modifier:
        run("xdotool", "keyup", modifier)


def wheel(x, y, down=True, turns=1):
    click(x, y, button=5 if down else 4, repeat=turns)


def key(*keys):
    """Key strokes into the focused window, as xdotool names them ("Return", "ctrl+l")."""
    for k in keys:
        run("xdotool", "key", "--delay", "40", k)


def type_text(text):
    run("xdotool", "type", "--delay", "20", text)


# --- screenshots ----------------------------------------------------------------------------

class Shot:
    """A screenshot of the whole screen: width, height and RGB bytes."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = (int(y) * self.width + int(x)) * 3
        return tuple(self.rgb[i:i + 3])

    def mean(self, x, y, w, h):
        """The mean colour of a rectangle, clipped to the screen."""
        x0, y0 = max(0, int(x)), max(0, int(y))
        x1, y1 = min(self.width, int(x + w)), min(self.height, int(y + h))
        n, s = 0, [0, 0, 0]
        for yy in range(y0, y1):
            row = self.rgb[(yy * self.width + x0) * 3:(yy * self.width + x1) * 3]
            for c in range(3):
                s[c] += sum(row[c::3])
            n += x1 - x0
        return tuple(v // n for v in s) if n else (0, 0, 0)

    def count(self, x, y, w, h, match):
        """How many pixels of a rectangle satisfy match((r, g, b))."""
        n = 0
        for yy in range(max(0, int(y)), min(self.height, int(y + h))):
            for xx in range(max(0, int(x)), min(self.width, int(x + w))):
                if match(self.pixel(xx, yy)):
                    n += 1
        return n


def screenshot(name=None):
    """Takes a screenshot; with a name it is also kept as SHOTS/<name>.png for a person."""
    ppm = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "ppm:-"], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, timeout=WAIT, check=True).stdout
    # P6 <w> <h> <max> then the bytes.
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
    if not m:
        raise RuntimeError("not an 8-bit screenshot: %r" % ppm[:20])
    shot = Shot(int(m.group(1)), int(m.group(2)), ppm[m.end():])
    if name:
        os.makedirs(SHOTS, exist_ok=True)
        subprocess.run(["convert", "ppm:-", os.path.join(SHOTS, name + ".png")], input=ppm, timeout=WAIT, check=True)
    return shot


def near(a, b, tolerance=40):
    return sum(abs(x - y) for x, y in zip(a, b)) <= tolerance


# --- the tab strip -------------------------------------------------------------------------

# The tab icons' colours (red loading, yellow loaded, green complete) at their middles.
BALLS = {"red": (220, 30, 30), "yellow": (240, 200, 20), "green": (30, 170, 40)}


def ball_colour(p):
    for name, c in BALLS.items():
        if near(p, c, 90):
            return name
    return None


def tab_icons(shot, top, bottom):
    """The tab headers' icons in the band of rows top..bottom, left to right: a list of
    (left, top, colour) of each icon's coloured pixels, found by their colours."""
    found = []
    for y in range(int(top), int(bottom)):
        for x in range(0, shot.width - 2):
            name = ball_colour(shot.pixel(x, y))
            if not name:
                continue
            if any(fx - 4 <= x <= fx + 20 and fy - 2 <= y <= fy + 20 for fx, fy, _ in found):
                continue
            # A ball, not a lone pixel: its neighbours share the colour.
            if ball_colour(shot.pixel(x + 2, y + 1)) != name or ball_colour(shot.pixel(x, y + 2)) != name:
                continue
            xs = [xx for yy in range(y, min(y + 16, shot.height)) for xx in range(max(0, x - 10), min(x + 10, shot.width))
                  if ball_colour(shot.pixel(xx, yy)) == name]
            found.append((min(xs), y, name))
    return sorted(found)


def active_tab(shot, top, bottom, min_length=60):
    """(left, right) of the active tab's header: the long bright bar along its top edge."""
    best = None
    for y in range(int(top), int(bottom)):
        run_start = None
        for x in range(0, shot.width + 1):
            bright = x < shot.width and sum(shot.pixel(x, y)) > 450
            if bright and run_start is None:
                run_start = x
            elif not bright and run_start is not None:
                if x - run_start >= min_length and x - run_start < shot.width / 2:
                    return run_start, x - 1
                run_start = None
    return best


# The padlock's gold body, drawn right of a header's load icon on a secure page.
PADLOCK = (200, 150, 20)


def padlock_beside(shot, icon):
    """True when the header whose load icon tab_icons found at icon (left, top, colour)
    shows the padlock: its gold body in the place right of the icon."""
    left, top, _ = icon
    return shot.count(left + 11, top - 2, 16, 16, lambda p: near(p, PADLOCK, 45)) > 15


# --- the skin's places ----------------------------------------------------------------------

# Which picture of the skin draws which button of the main window, in its normal state.
MAIN_BUTTONS = {
    "BAtras": "BBACK_N", "BAdelante": "BFORWARD_N", "Bparar": "BSTOP_N", "BInicio": "BHOME_N",
    "Bactualizar": "BRELOAD_N", "BBookmarks": "BVISUALBOOK_N", "BImprimir": "BIMPRIMIR_N",
    "Bmail": "BMAIL_N", "BPropiedades": "BPROPIE_N", "BZoom": "BZOOM_N", "Banadir": "BMASCARPET_N",
    "BEliminar": "BMENOSCARPET_N", "Bminimizar": "BMIMIZAR_N", "BSysCerrar": "BCERRAR_N",
    "Bayuda": "BAYUDA_N", "Babrir": "BABRIR_N", "Bsave": "BSAVE_N", "BSMS": "BSMS_N",
    "BBuscador": "BBUSCADOR_N", "BFind": "BFIND_N", "BSkins": "BSKINS_N",
}


def jpeg_size(data):
    """(width, height) from a JPEG's frame header."""
    i = 2
    while i + 9 < len(data):
        if data[i] != 0xFF:
            i += 1
            continue
        marker = data[i + 1]
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack(">HH", data[i + 5:i + 9])
            return w, h
        i += 2 + length
    raise ValueError("no frame header")


class SkinPlaces:
    """Where a skin puts its pictures, on the 800-pixel form: name -> (left, top, w, h)."""

    def __init__(self, dbr):
        out = tempfile.mkdtemp(prefix="skin-")
        try:
            run(os.path.join(TOOLS, "korrix-skin"), "extract", dbr, out)
            self.places = {}
            with open(os.path.join(out, "manifest.txt"), encoding="utf-8") as f:
                for line in f:
                    fields = line.rstrip("\r\n").split("\t")
                    if len(fields) != 4 or fields[0].startswith("#") or fields[1] != "2":
                        continue
                    name, _, info, file = fields
                    m = re.match(r"(-?\d+),(-?\d+)", info)
                    if not m:
                        continue
                    with open(os.path.join(out, file), "rb") as pic:
                        w, h = jpeg_size(pic.read())
                    self.places[name] = (int(m.group(1)), int(m.group(2)), w, h)
        finally:
            shutil.rmtree(out, ignore_errors=True)

    def centre(self, picture, scale):
        left, top, w, h = self.places[picture]
        return (left + w / 2) * scale, (top + h / 2) * scale


def skin_settings(path):
    """A skin's settings file as {section: {key: value}}, names in lower case."""
    out, section = {}, None
    with open(path, "rb") as f:
        for raw in f.read().decode("cp1252").splitlines():
            line = raw.strip()
            if line.startswith("[") and line.endswith("]"):
                section = out.setdefault(line[1:-1].strip().lower(), {})
            elif "=" in line and section is not None:
                k, v = line.split("=", 1)
                section[k.strip().lower()] = v.strip()
    return out


# --- a server on loopback -------------------------------------------------------------------

class PageServer:
    """An HTTP server on 127.0.0.1 serving pages from a dict (path -> (type, bytes)) and
    recording each request's path and headers. With tls=(certificate, key) it speaks HTTPS
    with that certificate; a client that refuses the certificate gets no page."""

    def __init__(self, pages=None, tls=None):
        self.pages = dict(pages or {})
        # path -> seconds the server waits before it answers (a slow page to stop).
        self.delays = {}
        self.requests = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                owner.requests.append((self.path, dict(self.headers)))
                delay = owner.delays.get(self.path.split("?")[0], 0)
                if delay:
                    time.sleep(min(delay, WAIT))
                page = owner.pages.get(self.path.split("?")[0])
                if page is None:
                    self.send_error(404)
                    return
                ctype, body = page
                self.send_response(200)
                self.send_header("Content-Type", ctype)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

            def handle(self):
                # A page the browser stopped waiting for ends its connection early.
                try:
                    super().handle()
                except (BrokenPipeError, ConnectionResetError):
                    pass

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True

        self.httpd = Server(("127.0.0.1", 0), Handler)
        scheme = "http"
        if tls:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*tls)
            # The handshake runs in the accepting thread; a refused certificate ends it there
            # with an error the server drops.
            self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
            scheme = "https"
        self.base = "%s://127.0.0.1:%d" % (scheme, self.httpd.server_address[1])
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def page(self, path, title, body="", colour="#ffffff"):
        """Serves a small HTML page with this title and background colour; returns its address."""
        html = ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>%s</title></head>"
                "<body style='margin:0;background:%s;font:20px sans-serif'>%s</body></html>" % (title, colour, body))
        self.pages[path] = ("text/html; charset=utf-8", html.encode("utf-8"))
        return self.base + path

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def self_signed_certificate(folder, name):
    """A new key and a self-signed certificate for 127.0.0.1, made with openssl in folder;
    returns (certificate, key) paths. No browser trusts it unless told to."""
    certificate, key = os.path.join(folder, name + ".crt"), os.path.join(folder, name + ".key")
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", certificate,
        "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1")
    return certificate, key


def public_key_hash(certificate):
    """The base64 SHA-256 of a certificate's public key (its SPKI), as the engine's
    --ignore-certificate-errors-spki-list names a certificate it is to accept."""
    der = subprocess.run(["sh", "-c", 'openssl x509 -in "$1" -pubkey -noout | openssl pkey -pubin -outform der',
                          "sh", certificate], stdout=subprocess.PIPE, check=True, timeout=WAIT).stdout
    return base64.b64encode(hashlib.sha256(der).digest()).decode()


# --- the programs ---------------------------------------------------------------------------

class Installation:
    """A private copy of the demo installation with its own registry and desktop folders."""

    def __init__(self, prefs="Skin=belvane\r\nComprobar=NO\r\nActualizar=NO\r\n"):
        self.work = tempfile.mkdtemp(prefix="korrix-journey-")
        self.path = os.path.join(self.work, "inst")
        shutil.copytree(DEMO, self.path, symlinks=False)
        self.write_prefs(prefs)
        self.env = dict(os.environ)
        self.env.update({
            "KORRIX_REGISTRY": os.path.join(self.work, "registry.reg"),
            "XDG_CONFIG_HOME": os.path.join(self.work, "config"),
            "XDG_DATA_HOME": os.path.join(self.work, "data"),
            "XDG_CACHE_HOME": os.path.join(self.work, "cache"),
            "QTWEBENGINE_DISABLE_SANDBOX": "1",
            "QT_QPA_PLATFORM": "xcb",
        })

    def write_prefs(self, lines):
        with open(os.path.join(self.path, "Prefs.ini"), "wb") as f:
            f.write(("[Korrix]\r\nPath=%s\r\n" % self.path).encode("utf-8") + lines.encode("cp1252"))

    def prefs(self):
        """Prefs.ini as text."""
        with open(os.path.join(self.path, "Prefs.ini"), "rb") as f:
            return f.read().decode("cp1252")

    def file(self, *parts):
        return os.path.join(self.path, *parts)

    def remove(self):
        shutil.rmtree(self.work, ignore_errors=True)


class Korrix:
    """The real korrix program on an installation, and the person using it."""

    def __init__(self, installation):
        self.inst = installation
        self.proc = None
        self.log = os.path.join(installation.work, "korrix.log")
        self.screen = screen_size()
        self.scale = self.screen[0] / 800.0
        self._skins = {}

    def start(self, *args, caption_regex="^Belvane Club"):
        """Starts korrix with args and waits until its main window shows a caption matching
        caption_regex and has the focus."""
        self.proc = subprocess.Popen([self.inst.file("korrix"), *args], env=self.inst.env,
                                     stdout=open(self.log, "wb"), stderr=subprocess.STDOUT)
        self.wait_caption(caption_regex)
        self.focus(self.main())
        return self

    def main(self):
        """The main window: korrix's visible window that covers the most of the screen."""
        found = windows(".", pid=self.proc.pid) if self.alive() else []
        best, area = None, -1
        for w in found:
            try:
                _, _, width, height = geometry(w)
            except RuntimeError:
                continue
            if width * height > area:
                best, area = w, width * height
        return best

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_window(self, caption_regex, timeout=WAIT):
        """The id of a visible window of korrix whose caption matches caption_regex."""

        def probe():
            if not self.alive():
                raise AssertionError("korrix ended (%s): %s" % (self.proc.returncode, self.output()))
            found = windows(caption_regex, pid=self.proc.pid)
            return found[-1] if found else None

        try:
            return wait_for("a window '%s'" % caption_regex, probe, timeout)
        except AssertionError as e:
            raise AssertionError("%s; windows now: %s" % (e, self.captions())) from None

    def captions(self):
        return [caption(w) for w in windows(".", pid=self.proc.pid)] if self.alive() else []

    def caption(self):
        w = self.main()
        return caption(w) if w else ""

    def wait_caption(self, regex, timeout=WAIT):
        """Waits until the main window's caption matches regex; returns it."""

        def probe():
            if not self.alive():
                raise AssertionError("korrix ended (%s): %s" % (self.proc.returncode, self.output()))
            c = self.caption()
            return c if re.search(regex, c) else None

        try:
            return wait_for("the caption '%s'" % regex, probe, timeout)
        except AssertionError as e:
            raise AssertionError("%s; it is '%s'" % (e, self.caption())) from None

    def tab_band(self):
        """The rows where the tab strip lies: between the address box and the page."""
        _, y = self.address_box()
        return y + 16, y + 43

    def active_tab(self, name=None):
        """(left, right) of the active tab's header as a screenshot shows it, or None."""
        return active_tab(screenshot(name), *self.tab_band())

    def tabs(self, name=None):
        """The tab headers' icons as a screenshot shows them (see tab_icons)."""
        return tab_icons(screenshot(name), *self.tab_band())

    def wait_loaded(self, timeout=WAIT):
        """Waits until every tab's icon is green: no page is loading any more."""
        try:
            return wait_for("every tab loaded", lambda: (lambda t: t if t and all(c == "green" for _, _, c in t)
                                                         else None)(self.tabs()), timeout)
        except AssertionError as e:
            raise AssertionError("%s; tabs: %s" % (e, self.tabs())) from None

    def stays(self, regex, seconds=2.0):
        """Checks for a while that the caption keeps matching regex."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            c = self.caption()
            if not re.search(regex, c):
                raise AssertionError("the caption changed to '%s'" % c)
            time.sleep(0.1)

    def focus(self, window):
        run("xdotool", "windowactivate", "--sync", str(window), check=False)
        wait_for("window %d to take the focus" % window, lambda: active_window() == window, 10)

    def skin(self, name):
        if name not in self._skins:
            self._skins[name] = SkinPlaces(self.inst.file("skins", name + ".dbr"))
        return self._skins[name]

    def button_centre(self, control, skin="belvane"):
        """Where a person clicks a toolbar button: the middle of its picture, scaled."""
        return self.skin(skin).centre(MAIN_BUTTONS[control], self.scale)

    def click_button(self, control, skin="belvane"):
        x, y = self.button_centre(control, skin)
        # A real press moves onto the button first: the skinned buttons react on hover.
        move(x - 2, y - 2)
        click(x, y)

    def address_box(self, skin="belvane"):
        """The middle of the address box's text (Direcciones in the skin's settings), scaled."""
        d = skin_settings(self.inst.file("skins", skin + ".ini")).get("direcciones", {})
        left, top, width, height = (int(d[k]) for k in ("left", "top", "width", "height"))
        # A little left of the middle: clear of the drop-down arrow at the right end.
        return (left + width * 0.4) * self.scale, (top + height / 2) * self.scale

    def address_arrow(self, skin="belvane"):
        """The drop-down arrow at the right end of the address box."""
        d = skin_settings(self.inst.file("skins", skin + ".ini")).get("direcciones", {})
        left, top, width, height = (int(d[k]) for k in ("left", "top", "width", "height"))
        return (left + width) * self.scale - 8, (top + height / 2) * self.scale

    def output(self):
        try:
            with open(self.log, "rb") as f:
                return f.read().decode(errors="replace")[-3000:]
        except OSError:
            return ""

    def stop(self):
        """Ends korrix: as a person closes it when possible, else by a signal."""
        if self.alive():
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(10)

    def close_by_hand(self):
        """Closes korrix with its own close button and waits for the process to end."""
        self.click_button("BSysCerrar")
        wait_for("korrix to end", lambda: not self.alive(), WAIT)


class Journey(unittest.TestCase):
    """Base of the journeys: a window manager for the whole file, a page server and a
    private installation per test, korrix stopped and everything removed afterwards."""

    wm = None

    @classmethod
    def setUpClass(cls):
        cls.wm = start_window_manager()

    @classmethod
    def tearDownClass(cls):
        if cls.wm:
            cls.wm.terminate()
            cls.wm.wait(10)

    def setUp(self):
        self.server = PageServer()
        self.inst = Installation()
        self.korrix = None
        self.addCleanup(self.server.close)
        self.addCleanup(self.inst.remove)
        self.addCleanup(self._stop)

    def _stop(self):
        if self.korrix:
            if self._outcome_failed():
                screenshot("FAILED-" + self.id().split(".")[-1])
                print("korrix output:\n" + self.korrix.output())
            self.korrix.stop()

    def _outcome_failed(self):
        result = getattr(self._outcome, "result", None)
        errors = list(getattr(result, "errors", [])) + list(getattr(result, "failures", []))
        return any(t is self for t, _ in errors)

    def start(self, *args, caption_regex="^Belvane Club"):
        # Kept before it starts, so that a start that fails is still stopped afterwards.
        self.korrix = Korrix(self.inst)
        return self.korrix.start(*args, caption_regex=caption_regex)


# --- the bookmarks window -------------------------------------------------------------------

BOOK_CAPTION = "^Graphic Bookmarks$"

# Which picture of the skin draws which button of the bookmarks window, in its normal state.
# The skin places these pictures in window pixels: the window is never scaled.
BOOK_BUTTONS = {
    "DBClose": "BOOKSALIR_N", "Bgrabar": "BGNOTAS_N", "BAnadirG": "BOOKMAS_N", "BEliminarG": "BOOKMENOS_N",
    "BModificarG": "BOOKMOD_N", "BAnadirC": "BOOKCARPMAS_N", "BEliminarC": "BOOKCARPMENOS_N",
    "BModificarC": "BOOKCARPMOD_N",
}

# The window's other controls as it lays them out, in window pixels (left, top, width,
# height): the notes, the thumbnail inside its 1-pixel frame, the panel of the two lists
# (where the search box and its results also show), the folder list, the splitter's
# handle, the bookmark list, and the search box over the panel's first 21 rows.
BOOK_PLACES = {
    "Memo": (9, 97, 215, 67),
    "Imagen": (233, 6, 258, 156),
    "Panel1": (9, 201, 484, 118),
    "Lista": (9, 201, 156, 118),
    "Splitter1": (165, 201, 3, 118),
    "Browse": (168, 201, 325, 118),
    "buscar": (9, 201, 484, 21),
}

RECORD_SIZE = 530


def is_highlight(p):
    """The background of a selected line: a saturated blue."""
    r, g, b = p
    return b > 150 and b - r > 80


def is_ink(p):
    """A pixel of dark text on a light ground."""
    return sum(p) < 300


def is_dark(p):
    """A pixel of the window's dark frame colours (the splitter's handle, say)."""
    return sum(p) < 100


def rgb(colour):
    """(r, g, b) of a "#rrggbb" colour."""
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def counted(raw):
    """A counted string of a record (length byte, 255 bytes) as text."""
    return raw[1:1 + raw[0]].decode("cp1252")


def folder_records(dbb):
    """The records of a folder's record file, in file order: dicts of their fields,
    texts decoded from Windows-1252."""
    with open(dbb, "rb") as f:
        data = f.read()
    records = []
    for i in range(len(data) // RECORD_SIZE):
        r = data[i * RECORD_SIZE:(i + 1) * RECORD_SIZE]
        notes_offset, notes_size, picture_offset, picture_size = struct.unpack("<iiii", r[512:528])
        records.append({"Description": counted(r[0:256]), "Address": counted(r[256:512]),
                        "NotesOffset": notes_offset, "NotesSize": notes_size,
                        "PictureOffset": picture_offset, "PictureSize": picture_size,
                        "Checked": r[528], "Deleted": r[529]})
    return records


def blob_run(mbb, offset, size):
    """size bytes of a folder's blob file from offset."""
    with open(mbb, "rb") as f:
        f.seek(offset)
        return f.read(size)


def jpeg_colour(data):
    """The mean colour of a JPEG picture, as ImageMagick decodes it."""
    ppm = subprocess.run(["convert", "jpg:-", "-resize", "1x1!", "-depth", "8", "ppm:-"], input=data,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=WAIT, check=True).stdout
    return tuple(ppm[-3:])


def make_folder(directory, name, bookmarks):
    """Writes the folder name into directory with korrix-bookmarks, one bookmark per
    (description, address, colour): colour ("#rrggbb") paints the whole thumbnail, None
    leaves the bookmark without one."""
    work = tempfile.mkdtemp(prefix="folder-")
    try:
        for i, (description, address, colour) in enumerate(bookmarks):
            cmd = [os.path.join(TOOLS, "korrix-bookmarks"), "add", directory, name,
                   "--description", description, "--address", address]
            if colour:
                picture = os.path.join(work, "%d.jpg" % i)
                run("convert", "-size", "258x156", "xc:" + colour, "jpg:" + picture)
                cmd += ["--picture", picture]
            run(*cmd)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def text_lines(shot, x, y, w, h, min_ink=3):
    """The lines of dark text in a rectangle of a screenshot, top to bottom: (top, bottom)
    of each band of rows holding at least min_ink text pixels. Bands with fewer than three
    rows between them are one line: smoothed letters leave a faint row or two inside a line
    (under the top of a "T"), while lines lie several rows apart."""
    bands, start = [], None
    for yy in range(int(y), int(y + h) + 1):
        inked = yy < y + h and shot.count(x, yy, w, 1, is_ink) >= min_ink
        if inked and start is None:
            start = yy
        elif not inked and start is not None:
            if bands and start - bands[-1][1] <= 3:
                bands[-1] = (bands[-1][0], yy - 1)
            else:
                bands.append((start, yy - 1))
            start = None
    return bands


def keyboard_layout(layout):
    """Gives the display this keyboard layout (setxkbmap) and returns the one it had. A
    Spanish layout gives "ñ" a key of its own; xdotool types a letter missing from the
    layout through a key mapping made for the moment, which races the program's reading
    of the new mapping and loses letters."""
    old = re.search(r"^layout:\s*(\S+)", run("setxkbmap", "-query"), re.M).group(1)
    run("setxkbmap", "-layout", layout)
    return old


class Book:
    """The bookmarks window of a running korrix, as a person sees and uses it: its place
    on the screen, its skinned buttons, the lines of its two lists, its search box, and the
    boxes, dialogs and menus it opens."""

    def __init__(self, korrix, window):
        self.korrix, self.window = korrix, window

    @classmethod
    def open(cls, korrix):
        """Presses the toolbar's bookmarks button and waits until the window shows its
        folder list with a folder selected."""
        korrix.click_button("BBookmarks")
        book = cls(korrix, korrix.wait_window(BOOK_CAPTION))
        wait_for("the bookmarks window's folder list", lambda: book.selected("Lista"))
        return book

    def origin(self):
        x, y, _, _ = geometry(self.window)
        return x, y

    def place(self, control):
        """(left, top, width, height) of a control on the screen."""
        ox, oy = self.origin()
        left, top, w, h = BOOK_PLACES[control]
        return ox + left, oy + top, w, h

    def button_centre(self, control, skin="belvane"):
        ox, oy = self.origin()
        x, y = self.korrix.skin(skin).centre(BOOK_BUTTONS[control], 1.0)
        return ox + x, oy + y

    def click_button(self, control):
        x, y = self.button_centre(control)
        # The skinned buttons react on hover, as a real pointer arrives before it presses.
        move(x - 2, y - 2)
        click(x, y)

    def close(self):
        """Closes the window with its own close button."""
        self.click_button("DBClose")
        self.gone(self.window, "the bookmarks window")

    # --- the lists ---

    def viewport(self, control):
        """The inside of a list's 1-pixel frame."""
        x, y, w, h = self.place(control)
        return x + 1, y + 1, w - 2, h - 2

    def selected(self, control, shot=None):
        """(top, height) of the selected line of a list ("Lista", "Browse") as a
        screenshot shows it, or None when no line is marked."""
        shot = shot or screenshot()
        x, y, w, h = self.viewport(control)
        # A stretch of each row right of the folder names, left of the bookmark list's
        # scroll bar: most of it is the line's background, whatever the line's text.
        left, span = (x + 118, 20) if control == "Lista" else (x + w - 45, 25)
        rows = [yy for yy in range(y, y + h) if shot.count(left, yy, span, 1, is_highlight) * 2 >= span]
        if not rows:
            return None
        top = rows[0]
        bottom = top
        while bottom + 1 in rows:
            bottom += 1
        return top, bottom - top + 1

    def selected_line(self, control, shot=None):
        """The number (from 0) of the marked line of a list scrolled to its top, or None."""
        s = self.selected(control, shot)
        return None if s is None else round((s[0] - self.viewport(control)[1]) / s[1])

    def wait_selected(self, control, line):
        """Waits until line (from 0) of a list is the one marked."""
        try:
            return wait_for("line %d of %s marked" % (line, control),
                            lambda: self.selected_line(control) == line, 10)
        except AssertionError as e:
            raise AssertionError("%s; marked now: %s" % (e, self.selected_line(control))) from None

    def line_centre(self, control, line):
        """Where a person clicks line (from 0) of a list scrolled to its top; the line's
        height is the marked line's."""
        x, y, w, _ = self.viewport(control)
        h = wait_for("a marked line in %s" % control, lambda: self.selected(control), 10)[1]
        return x + min(w / 2, 60), y + h * (line + 0.5)

    def click_line(self, control, line, button=1):
        x, y = self.line_centre(control, line)
        # The pointer arrives before it presses; "mousemove --sync" onto the point where
        # the pointer already is waits in vain for the move to show.
        move(x - 2, y - 2)
        click(x, y, button)

    def lines(self, control, shot=None):
        """How many lines of text a list shows (the marked one's white letters count too)."""
        shot = shot or screenshot()
        x, y, w, h = self.viewport(control)
        marked = self.selected(control, shot)
        # The text starts right of the folder icons and of the check boxes, whose frames
        # would count as lines of their own.
        bands = text_lines(shot, x + 22, y, w - 22, h)
        if marked:
            top, height = marked
            bands = [b for b in bands if b[1] < top or b[0] >= top + height] + [marked]
        return len(bands)

    def lists_shown(self, shot=None):
        """True when the two lists are there to see: the splitter's dark handle from the top
        of the panel to its bottom, and a marked line in each list."""
        shot = shot or screenshot()
        x, y, w, h = self.place("Splitter1")
        # The handle's grip is a few lighter dots in its middle.
        return (shot.count(x, y + 2, w, h - 4, is_dark) >= 0.8 * w * (h - 4)
                and self.selected("Lista", shot) is not None and self.selected("Browse", shot) is not None)

    # --- the thumbnail and the notes ---

    def picture_share(self, colour, shot=None):
        """The share (0..1) of the thumbnail's pixels that show colour ("#rrggbb")."""
        shot = shot or screenshot()
        x, y, w, h = self.place("Imagen")
        # Every fourth pixel each way is plenty for a picture of one colour.
        want, n, hits = rgb(colour), 0, 0
        for yy in range(y, y + h, 4):
            for xx in range(x, x + w, 4):
                n += 1
                hits += near(shot.pixel(xx, yy), want, 45)
        return hits / n

    def wait_picture(self, colour):
        """Waits until the thumbnail shows colour nearly everywhere."""
        try:
            return wait_for("the thumbnail in %s" % colour, lambda: self.picture_share(colour) > 0.9, 10)
        except AssertionError as e:
            x, y, w, h = self.place("Imagen")
            raise AssertionError("%s; it shows %s" % (e, screenshot().mean(x, y, w, h))) from None

    def memo_lines(self, shot=None):
        shot = shot or screenshot()
        x, y, w, h = self.place("Memo")
        return len(text_lines(shot, x + 3, y + 3, w - 6, h - 6))

    # --- the search ---

    def results(self, shot=None):
        """The lines of text under the search box, where its results show."""
        shot = shot or screenshot()
        x, y, w, h = self.place("Panel1")
        return text_lines(shot, x + 2, y + 23, w - 4, h - 25)

    def search_clear_button(self, shot=None):
        """The middle of the search box's own clear button (a dark disc at the right end
        inside the box, there while the box holds text), or None."""
        shot = shot or screenshot()
        x, y, w, h = self.place("buscar")
        found = [(xx, yy) for yy in range(y + 2, y + h - 2) for xx in range(x + w - 30, x + w - 2)
                 if is_ink(shot.pixel(xx, yy))]
        if len(found) < 20:
            return None
        xs, ys = [p[0] for p in found], [p[1] for p in found]
        return (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2

    # --- boxes, dialogs and menus ---

    def box(self, caption_regex):
        """The id of a box or dialog of korrix with this caption, once it has the focus."""
        w = self.korrix.wait_window(caption_regex)
        self.korrix.focus(w)
        return w

    def gone(self, window, what):
        wait_for("%s to close" % what, lambda: window not in windows(".", pid=self.korrix.proc.pid), 10)

    def popups(self):
        """korrix's open menus: (id, (x, y, w, h)) of each visible window of korrix that the
        window manager leaves alone (override-redirect) and that is not a tooltip, which
        comes and goes with the pointer. Boxes and dialogs are managed windows. Qt names
        its menus' windows after nothing a caption search finds, hence the empty pattern."""
        found = []
        main = self.korrix.main()
        for w in windows("", pid=self.korrix.proc.pid):
            if w in (main, self.window):
                continue
            if "Override Redirect State: yes" not in run("xwininfo", "-id", str(w), check=False):
                continue
            if "TOOLTIP" in run("xprop", "-id", str(w), "_NET_WM_WINDOW_TYPE", check=False):
                continue
            try:
                found.append((w, geometry(w)))
            except RuntimeError:
                continue
        return found

    def menu(self):
        """(x, y, w, h) of the open menu."""
        return wait_for("a menu of the bookmarks window", lambda: (self.popups() or [(0, None)])[0][1], 10)

    def menu_entries(self):
        """The middles of the open menu's entries, top to bottom (separators have no text)."""
        x, y, w, h = self.menu()
        bands = wait_for("the menu's entries", lambda: text_lines(screenshot(), x + 4, y + 2, w - 8, h - 4), 10)
        return [(x + 30, (top + bottom) / 2) for top, bottom in bands]

    def menu_closed(self):
        wait_for("the menu to close", lambda: not self.popups(), 10)


# --- tessaro, skins, quick lists, updates ---------------------------------------------------

import ctypes  # noqa: E402 (this section's own needs, kept with it)
import ctypes.util  # noqa: E402


def client_area(window):
    """(x, y, width, height) of a window's inside on the screen. The window manager's title
    bar above it is not counted (xdotool's geometry counts it twice for a decorated window)."""
    out = run("xwininfo", "-id", str(window))

    def value(label):
        return int(re.search(label + r":\s+(-?\d+)", out).group(1))

    return value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")


def selection_text(selection="CLIPBOARD", timeout=10.0):
    """The text a selection of the display ("CLIPBOARD", "PRIMARY") holds, asked of its
    holder as any program asks when it pastes; None when nobody holds it or the holder
    offers no text."""
    x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    ptr, ulong = ctypes.c_void_p, ctypes.c_ulong
    x.XOpenDisplay.restype, x.XOpenDisplay.argtypes = ptr, [ctypes.c_char_p]
    x.XDefaultRootWindow.restype, x.XDefaultRootWindow.argtypes = ulong, [ptr]
    x.XCreateSimpleWindow.restype = ulong
    x.XCreateSimpleWindow.argtypes = [ptr, ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                      ctypes.c_uint, ulong, ulong]
    x.XInternAtom.restype, x.XInternAtom.argtypes = ulong, [ptr, ctypes.c_char_p, ctypes.c_int]
    x.XConvertSelection.argtypes = [ptr, ulong, ulong, ulong, ulong, ulong]
    x.XPending.argtypes = x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ptr]
    x.XNextEvent.argtypes = [ptr, ptr]
    x.XGetWindowProperty.argtypes = [ptr, ulong, ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int, ulong,
                                     ctypes.POINTER(ulong), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ulong),
                                     ctypes.POINTER(ulong), ctypes.POINTER(ptr)]
    x.XFree.argtypes = [ptr]
    display = x.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the display")
    try:
        window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
        target = x.XInternAtom(display, b"UTF8_STRING", 0)
        into = x.XInternAtom(display, b"KORRIX_JOURNEY_PASTE", 0)
        x.XConvertSelection(display, x.XInternAtom(display, selection.encode(), 0), target, into, window, 0)
        x.XFlush(display)
        # An XEvent is a union of 24 longs; a SelectionNotify (31) carries the property the
        # answer was put in as its eighth, None (0) when the holder refused.
        event = (ctypes.c_long * 24)()
        end = time.monotonic() + timeout
        while True:
            if x.XPending(display):
                x.XNextEvent(display, event)
                if event[0] & 0xFFFFFFFF == 31:
                    break
                continue
            if time.monotonic() > end:
                raise AssertionError("the holder of %s did not answer" % selection)
            time.sleep(0.02)
        if event[7] == 0:
            return None
        kind, size, count, left, data = ulong(), ctypes.c_int(), ulong(), ulong(), ptr()
        x.XGetWindowProperty(display, window, into, 0, 1 << 20, 1, 0, ctypes.byref(kind), ctypes.byref(size),
                             ctypes.byref(count), ctypes.byref(left), ctypes.byref(data))
        if not data.value:
            return None
        try:
            return ctypes.string_at(data, count.value).decode("utf-8", "replace")
        finally:
            x.XFree(data)
    finally:
        x.XCloseDisplay(display)


def ink_columns(shot, x, w, band):
    """(first, last) column of dark text in a band of rows (top, bottom) between x and x + w."""
    top, bottom = band
    cols = [xx for xx in range(int(x), int(x + w)) if shot.count(xx, top, 1, bottom - top + 1, is_ink)]
    return (cols[0], cols[-1]) if cols else None


def copy_box_text(window):
    """What a message box says, as a person takes it: the mouse selects the text from past
    the end of its last line back to the start of its first, Ctrl+C copies it, and it is
    read back from the clipboard. The box has the focus afterwards (the press gave it)."""
    x, y, w, h = client_area(window)
    shot = screenshot()
    # The row of buttons takes the box's last 45-odd rows.
    bands = text_lines(shot, x + 2, y + 2, w - 4, h - 48)
    if not bands:
        raise AssertionError("no text to see in the box %d" % window)
    first, last = bands[0], bands[-1]
    _, right = ink_columns(shot, x + 2, w - 4, last)
    # Up and left to the box's top-left corner, past the first letter: the selection stops at
    # the start of the text, whatever lies left of or above it (the box's icon).
    drag(right + 2, (last[0] + last[1]) / 2, x + 4, y + 4)
    key("ctrl+c")
    return wait_for("the box's text on the clipboard", lambda: selection_text(), 10)


def box_button(window, shot=None):
    """The middle of the only button of a message box: the lettering in its last rows."""
    x, y, w, h = client_area(window)
    shot = shot or screenshot()
    bands = text_lines(shot, x + 2, y + h - 45, w - 4, 43)
    if not bands:
        raise AssertionError("no button to see in the box %d" % window)
    band = bands[-1]
    left, right = ink_columns(shot, x + 2, w - 4, band)
    return (left + right) / 2, (band[0] + band[1]) / 2


def make_cabinet(path, folder, names, compress=True):
    """Packs the files names of folder into the cabinet path with gcab, as a package's maker
    does (MSZIP unless compress is false)."""
    env = dict(os.environ, TZ="UTC")
    cmd = ["gcab", "-c", "-n"] + (["-z"] if compress else []) + [path] + list(names)
    out = subprocess.run(cmd, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=WAIT)
    if out.returncode != 0:
        raise RuntimeError("gcab failed: %s" % out.stderr.decode(errors="replace"))
    return path


def tree(folder):
    """Every file under folder as {relative path: bytes}."""
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


TESSARO_TITLE = "Instalación de Tessaro"


class Tessaro:
    """tessaro started on a package as the desktop starts it when a person opens the package:
    the installation's own program with the package's path as its only argument."""

    def __init__(self, installation, package):
        self.package = package
        self._log = open(os.path.join(installation.work, "tessaro.log"), "ab")
        self.proc = subprocess.Popen([installation.file("tessaro"), package], env=installation.env,
                                     stdout=self._log, stderr=subprocess.STDOUT)

    def box(self, caption=TESSARO_TITLE, timeout=WAIT):
        """The id of tessaro's message box captioned caption (the program's title unless
        told: its failure box is captioned "Error")."""

        def probe():
            found = windows("^%s$" % re.escape(caption), pid=self.proc.pid)
            if found:
                return found[-1]
            if self.proc.poll() is not None:
                raise AssertionError("tessaro ended (%s) without a box" % self.proc.returncode)
            return None

        return wait_for("tessaro's box", probe, timeout)

    def captions(self):
        return [caption(w) for w in windows(".", pid=self.proc.pid)] if self.proc.poll() is None else []

    def end(self, timeout=WAIT):
        """Waits until tessaro ends by itself; returns its exit status. A box would wait for a
        person: a tessaro that does not end shows the captions it has on screen."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            shown = self.captions()
            self.proc.kill()
            self.proc.wait(10)
            raise AssertionError("tessaro did not end by itself; its windows: %s" % shown) from None
        finally:
            self._log.close()


def folder_line(installation, folder):
    """The line (from 0) of folder in the bookmarks window's folder list, which lists the
    bookmark folders of the installation by name, letter case aside."""
    names = sorted((n[:-4] for n in os.listdir(installation.file("bookmarks")) if n.lower().endswith(".dbb")),
                   key=str.lower)
    return names.index(folder)


def open_folder_bookmark(korrix, folder, shot_name=None):
    """As a person opens a folder's first bookmark: the bookmarks window opened with the
    toolbar button, the folder list clicked and the folder's name typed there until its line
    is the marked one, then Tab to the bookmark list and Enter. The caller waits for the
    page; shot_name names a screenshot of the window with the folder shown."""
    book = Book.open(korrix)
    book.click_line("Lista", 0)
    type_text(folder)
    book.wait_selected("Lista", folder_line(korrix.inst, folder))
    screenshot(shot_name)
    key("Tab", "Return")
    return book


CHOOSER_CAPTION = "^Tessaro Instalados$"


class SkinChooser:
    """The skin chooser of a running korrix as a person sees and uses it: its list of the
    installed skins, one name a line."""

    def __init__(self, korrix, window):
        self.korrix, self.window = korrix, window
        self.names = [n.split(".")[0] for n in os.listdir(korrix.inst.file("skins")) if n.lower().endswith(".dbr")]
        # The lines as they show before any is marked (a marked line's letters are white).
        self.centres = wait_for("the chooser's %d lines" % len(self.names), self._centres, 10)

    @classmethod
    def open(cls, korrix, skin="belvane"):
        """Presses the toolbar's skins button (where skin puts it) and waits for the list."""
        korrix.click_button("BSkins", skin=skin)
        return cls(korrix, korrix.wait_window(CHOOSER_CAPTION))

    def _centres(self):
        x, y, w, _ = client_area(self.window)
        # The list is the dialog's top 183 rows, inside a 1-pixel frame.
        bands = text_lines(screenshot(), x + 2, y + 1, w - 4, 181)
        return [(x + 30, (top + bottom) / 2) for top, bottom in bands] if len(bands) == len(self.names) else None

    def click(self, name):
        click(*self.centres[self.names.index(name)])

    def key_towards(self, current, name):
        """Moves the list's selection from the line of current to the line of name with the
        arrow keys."""
        steps = self.names.index(name) - self.names.index(current)
        key(*(["Down"] * steps if steps > 0 else ["Up"] * -steps))

    def close(self):
        """Escape, and waits until the dialog has gone."""
        key("Escape")
        wait_for("the skin chooser to close",
                 lambda: self.window not in windows(CHOOSER_CAPTION, pid=self.korrix.proc.pid), 10)


QUICK_LIST_SIZE = (116, 126)


def quick_list(korrix):
    """(x, y, w, h) of korrix's quick-list popup while the window system has it mapped, or
    None. Whether a person sees it is for a screenshot to tell (quick_list_lines)."""
    # The popup has no caption: every mapped window is asked for its owner and its size.
    for w in run("xdotool", "search", "--onlyvisible", "--name", "", check=False).split():
        if run("xprop", "-id", w, "_NET_WM_PID", check=False).split("=")[-1].strip() != str(korrix.proc.pid):
            continue
        try:
            area = client_area(w)
        except RuntimeError:
            continue
        if area[2:] == QUICK_LIST_SIZE:
            return area
    return None


def quick_list_lines(shot, area):
    """The lines of text a person sees in the popup's place: (top, bottom) of each, or None
    when the place does not show the popup's light list (something else covers it)."""
    x, y, w, h = area
    light = shot.count(x + 2, y + 2, w - 20, h - 4, lambda p: sum(p) > 600)
    if light < 0.6 * (w - 20) * (h - 4):
        return None
    # Left of the close button in the top-right corner.
    return text_lines(shot, x + 2, y + 1, w - 22, h - 2)


def start_unfocused(journey, *args, caption_regex="^Belvane Club"):
    """Starts korrix for a journey as Journey.start does, but leaves the focus where the
    window manager puts it: a box korrix opens while it starts keeps the focus it took."""
    k = Korrix(journey.inst)
    k.proc = subprocess.Popen([journey.inst.file("korrix"), *args], env=journey.inst.env,
                              stdout=open(k.log, "wb"), stderr=subprocess.STDOUT)
    journey.korrix = k
    k.wait_caption(caption_regex)
    return k


def skin_status_colour(installation, skin):
    """(r, g, b) of the status bar that skin's settings give (Estado's ColorFondo, $BBGGRR)."""
    value = skin_settings(installation.file("skins", skin + ".ini"))["estado"]["colorfondo"]
    bgr = int(value.lstrip("$"), 16)
    return bgr & 0xFF, (bgr >> 8) & 0xFF, bgr >> 16


def status_ink(korrix, shot=None):
    """How many pixels of the status line's left half stand out from the status bar's own
    colour: text shown there."""
    shot = shot or screenshot()
    w, h = korrix.screen
    ground = status_bar_colour(korrix, shot)
    return shot.count(4, h - 24, w * 0.45, 20, lambda p: not near(p, ground, 120))


def status_bar_colour(korrix, shot=None):
    """The mean colour of the status bar's empty middle, clear of its text and its gauge."""
    shot = shot or screenshot()
    w, h = korrix.screen
    return shot.mean(w * 0.3, h - 12, w * 0.4, 6)
