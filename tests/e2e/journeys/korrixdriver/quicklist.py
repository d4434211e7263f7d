"""korrix's quick-list popup: where the window system has it and what a person sees in it."""

from .common import run
from .pictures import text_lines
from .xinput import client_area

__all__ = [
    "QUICK_LIST_SIZE",
    "quick_list",
    "quick_list_lines",
]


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
