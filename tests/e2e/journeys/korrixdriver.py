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

import http.server
import os
import re
import shutil
import socketserver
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

def start_window_manager():
    """Starts openbox on this display unless a window manager already runs; returns its
    process (None when one was running)."""
    if run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).find("window id") >= 0:
        return None
    wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("the window manager", lambda: "window id" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False))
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
    recording each request's path and headers."""

    def __init__(self, pages=None):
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
        self.base = "http://127.0.0.1:%d" % self.httpd.server_address[1]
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
        self.korrix = Korrix(self.inst).start(*args, caption_regex=caption_regex)
        return self.korrix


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
# height): the notes, the thumbnail inside its 1-pixel frame, the panel of the two lists,
# the folder list, the bookmark list (right of the 3-pixel splitter) and the handle.
BOOK_PLACES = {
    "Memo": (9, 97, 215, 67),
    "Imagen": (233, 6, 258, 156),
    "Panel1": (9, 201, 484, 118),
    "Lista": (9, 201, 156, 118),
    "Splitter1": (165, 201, 3, 118),
    "Browse": (168, 201, 325, 118),
}

RECORD_SIZE = 530


def is_highlight(p):
    """The background of a selected line: a saturated blue."""
    r, g, b = p
    return b > 150 and b - r > 80


def is_ink(p):
    """A pixel of dark text on a light line."""
    return sum(p) < 300


def counted(raw):
    """A counted string of a record (length byte, 255 bytes) as text."""
    return raw[1:1 + raw[0]].decode("cp1252")


def folder_records(dbb):
    """The records of a folder's record file, in file order: dicts of their fields
    (texts decoded from Windows-1252)."""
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


def text_lines(shot, x, y, w, h, min_ink=3):
    """The lines of dark text in a rectangle of a screenshot, top to bottom: (top, bottom)
    of each band of rows holding at least min_ink text pixels."""
    bands, start = [], None
    for yy in range(int(y), int(y + h) + 1):
        inked = yy < y + h and shot.count(x, yy, w, 1, is_ink) >= min_ink
        if inked and start is None:
            start = yy
        elif not inked and start is not None:
            bands.append((start, yy - 1))
            start = None
    return bands


def rgb(colour):
    """(r, g, b) of a "#rrggbb" colour."""
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def jpeg_colour(data):
    """The mean colour of a JPEG picture, as ImageMagick decodes it."""
    ppm = subprocess.run(["convert", "jpg:-", "-resize", "1x1!", "-depth", "8", "ppm:-"], input=data,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=WAIT, check=True).stdout
    return tuple(ppm[-3:])


def keyboard_layout(layout):
    """Gives the display this keyboard layout (setxkbmap) and returns the one it had. A
    Spanish layout lets xdotool type "ñ" with a key of its own: a letter missing from the
    layout is typed through a key mapping made for the moment, which races the program's
    reading of the new mapping."""
    old = re.search(r"^layout:\s*(\S+)", run("setxkbmap", "-query"), re.M).group(1)
    run("setxkbmap", "-layout", layout)
    return old


class Book:
    """The bookmarks window of a running korrix, as a person sees and uses it: its place
    on the screen, its skinned buttons, the lines of its two lists, and the boxes and
    dialogs it opens."""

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

    def line_height(self, control):
        marked = wait_for("a selected line in %s" % control, lambda: self.selected(control), 10)
        return marked[1]

    def line_centre(self, control, line):
        """Where a person clicks line (from 0) of a list that is scrolled to its top."""
        x, y, w, _ = self.viewport(control)
        h = self.line_height(control)
        return x + min(w / 2, 60), y + h * (line + 0.5)

    def click_line(self, control, line):
        click(*self.line_centre(control, line))

    def wait_selected(self, control, line):
        """Waits until line (from 0) of a list is the one marked."""
        _, y, _, _ = self.viewport(control)

        def probe():
            s = self.selected(control)
            return s if s and abs(s[0] - (y + s[1] * line)) <= 1 else None

        try:
            return wait_for("line %d of %s marked" % (line, control), probe, 10)
        except AssertionError as e:
            raise AssertionError("%s; marked now: %s" % (e, self.selected(control))) from None

    def box(self, caption_regex):
        """The id of a box or dialog of korrix with this caption, once it has the focus."""
        w = self.korrix.wait_window(caption_regex)
        self.korrix.focus(w)
        return w

    def gone(self, window, what):
        wait_for("%s to close" % what, lambda: window not in windows(".", pid=self.korrix.proc.pid), 10)

    def close(self):
        """Closes the window with its own close button."""
        self.click_button("DBClose")
        self.gone(self.window, "the bookmarks window")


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
