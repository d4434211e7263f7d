"""korrix's main window as a person sees and uses it: the program started and stopped, its
caption, its skinned toolbar buttons, the address box, the tab strip's icons and the status
bar."""

import os
import re
import subprocess
import time

from .common import WAIT, end_process, run, wait_for
from .formats import SkinPlaces, skin_settings
from .pictures import near, screenshot
from .xinput import active_window, caption, click, geometry, move, screen_size, windows

__all__ = [
    "MAIN_BUTTONS",
    "Korrix",
    "BALLS",
    "ball_colour",
    "tab_icons",
    "active_tab",
    "PADLOCK",
    "padlock_beside",
    "skin_status_colour",
    "status_ink",
    "status_bar_colour",
]


# Which picture of the skin draws which button of the main window, in its normal state.
MAIN_BUTTONS = {
    "BAtras": "BBACK_N", "BAdelante": "BFORWARD_N", "Bparar": "BSTOP_N", "BInicio": "BHOME_N",
    "Bactualizar": "BRELOAD_N", "BBookmarks": "BVISUALBOOK_N", "BImprimir": "BIMPRIMIR_N",
    "Bmail": "BMAIL_N", "BPropiedades": "BPROPIE_N", "BZoom": "BZOOM_N", "Banadir": "BMASCARPET_N",
    "BEliminar": "BMENOSCARPET_N", "Bminimizar": "BMIMIZAR_N", "BSysCerrar": "BCERRAR_N",
    "Bayuda": "BAYUDA_N", "Babrir": "BABRIR_N", "Bsave": "BSAVE_N", "BSMS": "BSMS_N",
    "BBuscador": "BBUSCADOR_N", "BFind": "BFIND_N", "BSkins": "BSKINS_N",
}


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
            end_process(self.proc)

    def close_by_hand(self):
        """Closes korrix with its own close button and waits for the process to end."""
        self.click_button("BSysCerrar")
        wait_for("korrix to end", lambda: not self.alive(), WAIT)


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
