"""Screenshots of the whole screen and what a person tells from their pixels: colours, dark
text on a light ground, the lines of text in a rectangle."""

import os
import re
import subprocess

from .common import SHOTS, WAIT

__all__ = [
    "Shot",
    "shot_from_ppm",
    "screenshot",
    "near",
    "rgb",
    "is_highlight",
    "is_ink",
    "is_dark",
    "text_lines",
    "ink_columns",
    "jpeg_colour",
]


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


def shot_from_ppm(ppm):
    """The Shot of an 8-bit binary PPM picture (P6 <w> <h> 255, then the RGB bytes)."""
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
    if not m:
        raise RuntimeError("not an 8-bit screenshot: %r" % ppm[:20])
    return Shot(int(m.group(1)), int(m.group(2)), ppm[m.end():])


def screenshot(name=None):
    """Takes a screenshot; with a name it is also kept as SHOTS/<name>.png for a person."""
    ppm = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "ppm:-"], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, timeout=WAIT, check=True).stdout
    shot = shot_from_ppm(ppm)
    if name:
        os.makedirs(SHOTS, exist_ok=True)
        subprocess.run(["convert", "ppm:-", os.path.join(SHOTS, name + ".png")], input=ppm, timeout=WAIT, check=True)
    return shot


def near(a, b, tolerance=40):
    """True when two colours differ by at most tolerance, the channels' differences summed."""
    return sum(abs(x - y) for x, y in zip(a, b)) <= tolerance


def rgb(colour):
    """(r, g, b) of a "#rrggbb" colour."""
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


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


def ink_columns(shot, x, w, band):
    """(first, last) column of dark text in a band of rows (top, bottom) between x and x + w."""
    top, bottom = band
    cols = [xx for xx in range(int(x), int(x + w)) if shot.count(xx, top, 1, bottom - top + 1, is_ink)]
    return (cols[0], cols[-1]) if cols else None


def jpeg_colour(data):
    """The mean colour of a JPEG picture, as ImageMagick decodes it."""
    ppm = subprocess.run(["convert", "jpg:-", "-resize", "1x1!", "-depth", "8", "ppm:-"], input=data,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=WAIT, check=True).stdout
    return tuple(ppm[-3:])
