"""A message box of korrix or tessaro, read as a person reads it (its text selected and copied)
and answered with its only button."""

from .common import wait_for
from .pictures import ink_columns, screenshot, text_lines
from .xinput import client_area, drag, key, selection_text

__all__ = [
    "copy_box_text",
    "box_button",
]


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
