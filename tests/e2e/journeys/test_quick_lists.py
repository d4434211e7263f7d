"""The quick lists of the SMS and search-engine folders as a person uses them: the toolbar's
"BSMS" and "BBuscador" buttons drop down the folder's entries below the button pressed,
the other button stays there to click and switches the list, the list takes the keys (the
arrows move, Enter picks), a line cut short tells its whole name under the pointer, an
entry picked loads in the active tab, and the list goes away. The journey's folders point at the test's own server: no request leaves 127.0.0.1."""

import os
import unittest
import urllib.parse

import korrixdriver as d

FOLDERS = {
    "BSMS": ("sms", ["Movil Uno", "Movil Dos", "Movil Tres", "Movil con un nombre demasiado largo"]),
    "BBuscador": ("buscadores", ["Buscador Alfa", "Buscador Beta", "Buscador Gamma", "Buscador Delta"]),
}


def list_lines(shot, area):
    """The lines a person sees in the popup, top to bottom: its dark lines of text and the
    selected line (light letters on the highlight), or None when the popup is covered."""
    lines = d.quick_list_lines(shot, area)
    if lines is None:
        return None
    x, y, w, h = area
    marked = [yy for yy in range(y + 1, y + h - 1) if shot.count(x + 2, yy, w - 22, 1, d.is_highlight) * 2 >= w - 22]
    if marked:
        top, bottom = marked[0], marked[0]
        while bottom + 1 in marked:
            bottom += 1
        lines = sorted([b for b in lines if b[1] < top or b[0] > bottom] + [(top, bottom)])
    return lines


class QuickListsJourney(d.Journey):

    def setUp(self):
        super().setUp()
        # The shipped folders point at sites on the internet: the journey's own take their
        # place, each entry a page of the test's server titled as the entry.
        self.titles = {}
        for button, (folder, entries) in FOLDERS.items():
            for ext in (".dbb", ".mbb"):
                os.remove(self.inst.file("bookmarks", folder + ext))
            pages = [(e, self.server.page("/%s/%d.html" % (folder, i), e, e, "#f0e8d8"), None)
                     for i, e in enumerate(entries)]
            d.make_folder(self.inst.file("bookmarks"), folder, pages)
            records = d.folder_records(self.inst.file("bookmarks", folder + ".dbb"))
            for r in records:
                self.assertEqual(urllib.parse.urlsplit(r["Address"]).hostname, "127.0.0.1", r)
            # The popup lists the records in file order.
            self.titles[button] = [r["Description"] for r in records]
        self.page = self.server.page("/a.html", "Pagina A", "A", "#e0f0e0")

    def open_list(self, button, shot_name=None):
        """Presses the toolbar button in its middle and waits until the person sees its list
        below it: the popup's top-left corner 10 pixels right of the button's bottom-left
        corner, and one line for each entry of the button's folder. Returns the popup's
        place and its lines."""
        k = self.korrix
        left, top, _, height = k.skin("belvane").places[d.MAIN_BUTTONS[button]]
        want = (int(left * k.scale) + 10, int((top + height) * k.scale))
        k.click_button(button)

        def shown():
            area = d.quick_list(k)
            if not area or abs(area[0] - want[0]) > 2 or abs(area[1] - want[1]) > 2:
                return None
            lines = list_lines(d.screenshot(), area)
            return lines and len(lines) == len(self.titles[button]) and (area, lines)

        try:
            found = d.wait_for("the %s list next to its button" % button, shown, 10)
        except AssertionError as e:
            area = d.quick_list(k)
            raise AssertionError("%s; the popup's window: %s, what shows there: %s" % (
                e, area, area and list_lines(d.screenshot(shot_name), area))) from None
        d.screenshot(shot_name)
        return found

    def wait_closed(self):
        d.wait_for("the list to go away", lambda: d.quick_list(self.korrix) is None, 10)

    def test_an_entry_picked_with_the_mouse_loads_in_the_active_tab(self):
        k = self.start(self.page, caption_regex="Pagina A")
        k.wait_loaded()
        for button, line in (("BSMS", 1), ("BBuscador", 2)):
            with self.subTest(button=button):
                (x, _, w, _), lines = self.open_list(button, "quick-list-%s" % button)
                top, bottom = lines[line]
                d.click(x + w / 3, (top + bottom) / 2)
                k.wait_caption("^Belvane Club - %s$" % self.titles[button][line])
                self.wait_closed()
                k.wait_loaded()
                d.screenshot("quick-list-%s-picked" % button)

    def test_an_entry_picked_with_the_keys_after_the_other_list_was_open(self):
        k = self.start(self.page, caption_regex="Pagina A")
        k.wait_loaded()
        # The search engines' button, in the middle, replaces the open SMS list with its own.
        self.open_list("BSMS", "quick-list-sms-open")
        self.open_list("BBuscador", "quick-list-replaced")
        # The list has the keys at once: the arrows move the selection and open nothing,
        # Enter opens the line selected.
        d.key("Down", "Down")
        k.stays("^Belvane Club - Pagina A$", 1.0)
        d.screenshot("quick-list-moved-by-keys")
        d.key("Return")
        k.wait_caption("^Belvane Club - %s$" % self.titles["BBuscador"][2])
        self.wait_closed()
        # Escape closes a list without opening anything.
        self.open_list("BSMS")
        d.key("Escape")
        self.wait_closed()
        k.stays("^Belvane Club - %s$" % self.titles["BBuscador"][2], 1.0)
        d.screenshot("quick-list-picked-by-keys")

    def test_a_line_cut_short_shows_its_whole_name(self):
        k = self.start(self.page, caption_regex="Pagina A")
        k.wait_loaded()
        (x, _, w, _), lines = self.open_list("BSMS")
        top, bottom = lines[-1]
        d.move(x + w / 3, (top + bottom) / 2)

        def tooltip():
            for window in d.windows("", pid=k.proc.pid):
                if "TOOLTIP" in d.run("xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE", check=False):
                    try:
                        return d.geometry(window)
                    except RuntimeError:
                        continue
            return None

        # The tooltip holds the whole name: wider than the list the line was cut in.
        tip = d.wait_for("the whole name under the pointer", tooltip, 10)
        d.screenshot("quick-list-cut-line-tooltip")
        self.assertGreater(tip[2], w)


if __name__ == "__main__":
    unittest.main(verbosity=2)
