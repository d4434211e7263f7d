"""The quick lists of the SMS and search-engine folders as a person uses them: the toolbar's
"BSMS" and "BBuscador" buttons drop down the folder's entries next to the button pressed,
an entry picked with the mouse or with the keys loads in the active tab, and the list goes
away. The journey's folders point at the test's own server: no request leaves 127.0.0.1."""

import os
import unittest
import urllib.parse

import korrixdriver as d

FOLDERS = {
    "BSMS": ("sms", ["Movil Uno", "Movil Dos", "Movil Tres"]),
    "BBuscador": ("buscadores", ["Buscador Alfa", "Buscador Beta", "Buscador Gamma", "Buscador Delta"]),
}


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

    def open_list(self, button, shot_name=None, edge=False):
        """Presses the toolbar button (at its top edge when edge: a list open next to its
        neighbour covers the rest) and waits until the person sees its list next to it: the
        popup's top-left corner 10 pixels right of and below the button's, and one line for
        each entry of the button's folder. Returns the popup's place and its lines."""
        k = self.korrix
        left, top, _, _ = k.skin("belvane").places[d.MAIN_BUTTONS[button]]
        want = (int(left * k.scale) + 10, int(top * k.scale) + 10)
        if edge:
            x, _ = k.button_centre(button)
            d.move(x - 2, want[1] - 6)
            d.click(x, want[1] - 4)
        else:
            k.click_button(button)

        def shown():
            area = d.quick_list(k)
            if not area or abs(area[0] - want[0]) > 2 or abs(area[1] - want[1]) > 2:
                return None
            lines = d.quick_list_lines(d.screenshot(), area)
            return lines and len(lines) == len(self.titles[button]) and (area, lines)

        try:
            found = d.wait_for("the %s list next to its button" % button, shown, 10)
        except AssertionError as e:
            area = d.quick_list(k)
            raise AssertionError("%s; the popup's window: %s, what shows there: %s" % (
                e, area, area and d.quick_list_lines(d.screenshot(shot_name), area))) from None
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
        # The search engines' button replaces the open SMS list with its own, by its button;
        # the SMS list covers all of that button but its top edge.
        self.open_list("BSMS")
        (x, y, w, h), lines = self.open_list("BBuscador", "quick-list-replaced", edge=True)
        # A click below the last line gives the list the keyboard and opens nothing.
        d.click(x + w / 3, (lines[-1][1] + y + h) / 2)
        k.stays("^Belvane Club - Pagina A$", 1.0)
        d.key("End")
        k.wait_caption("^Belvane Club - %s$" % self.titles["BBuscador"][-1])
        self.wait_closed()
        d.screenshot("quick-list-picked-by-keys")


if __name__ == "__main__":
    unittest.main(verbosity=2)
