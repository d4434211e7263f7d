"""The skin chooser of a running korrix: its list of the installed skins, one name a line."""

import os

from .common import wait_for
from .pictures import screenshot, text_lines
from .xinput import click, client_area, key, windows

__all__ = [
    "CHOOSER_CAPTION",
    "SkinChooser",
]


CHOOSER_CAPTION = "^Tessaro Instalados$"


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
