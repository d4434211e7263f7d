"""The window system as a person meets it: the window manager, the windows and their captions
and places, the pointer and the keys (xdotool), the keyboard layout and the clipboard."""

import ctypes
import ctypes.util
import re
import subprocess
import time

from .common import WAIT, run, wait_for

__all__ = [
    "window_manager_running",
    "start_window_manager",
    "screen_size",
    "windows",
    "caption",
    "geometry",
    "client_area",
    "active_window",
    "move",
    "click",
    "drag",
    "wheel",
    "key",
    "type_text",
    "keyboard_layout",
    "selection_text",
]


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


def client_area(window):
    """(x, y, width, height) of a window's inside on the screen. The window manager's title
    bar above it is not counted (xdotool's geometry counts it twice for a decorated window)."""
    out = run("xwininfo", "-id", str(window))

    def value(label):
        return int(re.search(label + r":\s+(-?\d+)", out).group(1))

    return value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")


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


def keyboard_layout(layout):
    """Gives the display this keyboard layout (setxkbmap) and returns the one it had. A
    Spanish layout gives "ñ" a key of its own; xdotool types a letter missing from the
    layout through a key mapping made for the moment, which races the program's reading
    of the new mapping and loses letters."""
    old = re.search(r"^layout:\s*(\S+)", run("setxkbmap", "-query"), re.M).group(1)
    run("setxkbmap", "-layout", layout)
    return old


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
