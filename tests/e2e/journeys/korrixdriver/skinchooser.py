"""The skin chooser of a running korrix: its list of the installed skins, one name a line,
and beside it the picture of the main window in the current line's skin."""

import os
import subprocess
import tempfile

from .common import TOOLS, WAIT, run, wait_for
from .pictures import is_ink, near, screenshot, shot_from_ppm, text_lines
from .xinput import click, client_area, key, windows

__all__ = [
    "CHOOSER_CAPTION",
    "SkinChooser",
    "skin_picture_look",
    "picture_look",
]


CHOOSER_CAPTION = "^Tessaro Instalados$"

# The list's width in the dialog; right of it, the frame of the skin's picture (x, y, w, h).
LIST_WIDTH = 176
PICTURE_FRAME = (180, 4, 240, 208)


def fitted(screen, box):
    """The size of a picture of a screen fitted into box, its proportions kept (as Qt fits)."""
    (sw, sh), (bw, bh) = screen, box
    w = bh * sw // sh
    return (w, bh) if w <= bw else (bw, bw * sh // sw)


def picture_look(shot, x, y, w, h):
    """What a person tells a picture of the main window by: the mean colour of its top band
    (the top frame, a tenth of its height) and of the whole, a border of 3 pixels left out."""
    x, y, w, h = x + 3, y + 3, w - 6, h - 6
    return shot.mean(x, y, w, h * 0.1), shot.mean(x, y, w, h)


def skin_picture_look(installation, skin, width):
    """picture_look of the main window in the installed skin on a screen width pixels wide,
    as the authoring tool korrix-skinshot draws it."""
    with tempfile.TemporaryDirectory() as work:
        png = os.path.join(work, "shot.png")
        run(os.path.join(TOOLS, "korrix-skinshot"), installation.file("skins", skin + ".dbr"), str(width), png)
        ppm = subprocess.run(["convert", png, "-depth", "8", "ppm:-"], stdout=subprocess.PIPE, timeout=WAIT,
                             check=True).stdout
    shot = shot_from_ppm(ppm)
    return picture_look(shot, 0, 0, shot.width, shot.height)


class SkinChooser:
    """The skin chooser of a running korrix as a person sees and uses it: its list of the
    installed skins, one name a line: the file name without ".dbr"."""

    def __init__(self, korrix, window):
        self.korrix, self.window = korrix, window
        self.names = [n[:-4] for n in os.listdir(korrix.inst.file("skins")) if n.lower().endswith(".dbr")]
        # The lines as they show before any is marked (a marked line's letters are white).
        self.centres = wait_for("the chooser's %d lines" % len(self.names), self._centres, 10)

    @classmethod
    def open(cls, korrix, skin="belvane"):
        """Presses the toolbar's skins button (where skin puts it) and waits for the list."""
        korrix.click_button("BSkins", skin=skin)
        return cls(korrix, korrix.wait_window(CHOOSER_CAPTION))

    def _centres(self):
        x, y, w, _ = client_area(self.window)
        # The list is the dialog's top 183 rows of its left 176 columns, inside a 1-pixel frame.
        bands = text_lines(screenshot(), x + 2, y + 1, min(w, LIST_WIDTH) - 4, 181)
        return [(x + 30, (top + bottom) / 2) for top, bottom in bands] if len(bands) == len(self.names) else None

    def click(self, name):
        click(*self.centres[self.names.index(name)])

    def key_towards(self, current, name):
        """Moves the list's selection from the line of current to the line of name with the
        arrow keys."""
        steps = self.names.index(name) - self.names.index(current)
        key(*(["Down"] * steps if steps > 0 else ["Up"] * -steps))

    def picture_area(self, screen):
        """(x, y, w, h) on the screen of the picture of the main window on a screen of size
        screen: fitted into its frame (2 pixels of border), centred."""
        x, y, _, _ = client_area(self.window)
        fx, fy, fw, fh = PICTURE_FRAME
        pw, ph = fitted(screen, (fw - 4, fh - 4))
        return x + fx + (fw - pw) // 2, y + fy + (fh - ph) // 2, pw, ph

    def picture(self, screen, shot=None):
        """picture_look of the picture beside the list."""
        return picture_look(shot or screenshot(), *self.picture_area(screen))

    def shows_damaged(self, shot=None):
        """True when the frame beside the list holds no picture but one line of dark text
        ("Skin dañado") on the dialog's own ground."""
        shot = shot or screenshot()
        x, y, _, _ = client_area(self.window)
        fx, fy, fw, fh = PICTURE_FRAME
        x, y, w, h = x + fx + 3, y + fy + 3, fw - 6, fh - 6
        ground = shot.pixel(x + 2, y + 2)
        if shot.count(x, y, w, h, lambda p: not near(p, ground, 40)) > w * h * 0.03:
            return False
        lines = text_lines(shot, x, y, w, h)
        return len(lines) == 1 and shot.count(x, lines[0][0], w, lines[0][1] - lines[0][0] + 1, is_ink) > 20

    def close(self):
        """Escape, and waits until the dialog has gone."""
        key("Escape")
        wait_for("the skin chooser to close",
                 lambda: self.window not in windows(CHOOSER_CAPTION, pid=self.korrix.proc.pid), 10)
