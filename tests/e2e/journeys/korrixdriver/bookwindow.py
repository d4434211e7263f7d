"""The bookmarks window of a running korrix: its place, its skinned buttons, the lines of its
two lists, the thumbnail, the notes, the search and the menus it opens; and a folder's first
bookmark opened from it."""

import os

from .common import run, wait_for
from .pictures import is_dark, is_highlight, is_ink, near, rgb, screenshot, text_lines
from .xinput import click, geometry, key, move, type_text, windows

__all__ = [
    "BOOK_CAPTION",
    "BOOK_BUTTONS",
    "BOOK_PLACES",
    "Book",
    "folder_line",
    "open_folder_bookmark",
]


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
