"""The address box as a person uses it: typing an address and pressing Enter, the history
after a restart, picking from the list after Back, closing the list without a pick, and the
wheel and paging keys over a loaded address."""

import time

import korrixdriver as d


class AddressBox(d.Journey):

    def pages(self, *names):
        """Serves one page per name, titled "Pagina <name>"; returns their addresses."""
        colours = ["#e0f0e0", "#e0e0f0", "#f0e0e0", "#f0f0d0"]
        return [self.server.page("/%s.html" % n.lower(), "Pagina " + n,
                                 "<p>%s</p><a href='/enlace.html' style='display:block;height:300px;background:#c8c8c8'>enlace</a>" % n, colours[i % 4])
                for i, n in enumerate(names)]

    def requests(self, path):
        return sum(1 for p, _ in self.server.requests if p == path)

    def go(self, address, title, enter="Return"):
        """Ctrl+L, the address typed, Enter: as a person goes to an address; waits until the
        page with that title has loaded."""
        d.key("ctrl+l")
        d.type_text(address)
        d.key(enter)
        self.korrix.wait_caption("^Belvane Club - %s$" % title)
        self.korrix.wait_loaded()

    def open_list(self):
        """Opens the address list with the mouse on its arrow, as often as it takes."""
        k = self.korrix
        x, y = k.address_arrow()
        for _ in range(3):
            d.click(x, y)
            try:
                return d.wait_for("the address list", lambda: self.popup(), 5)
            except AssertionError:
                pass
        raise AssertionError("the address list never opened")

    def popup(self):
        """(x, y, w, h) of the open drop-down list, or None."""
        bx, by = self.korrix.address_box()
        for w in d.run("xdotool", "search", "--onlyvisible", "--pid", str(self.korrix.proc.pid), "--name", "",
                       check=False).split():
            try:
                x, y, width, height = d.geometry(int(w))
            except RuntimeError:
                continue
            # The list's window lies under the box and is narrower than the screen.
            if width < self.korrix.screen[0] and y > by and height < self.korrix.screen[1] - y:
                return x, y, width, height
        return None

    def pick(self, row, rows):
        """Clicks entry row (from 0) of an open list of rows entries."""
        x, y, w, h = self.popup()
        item = (h - 4) / rows
        d.click(x + w / 3, y + 2 + item * (row + 0.5))

    def test_enter_loads_the_typed_address_and_the_history_survives_a_restart(self):
        a, b, c = self.pages("A", "B", "C")
        k = self.start(a, caption_regex="Pagina A")
        for address, title, enter in ((b, "Pagina B", "Return"), (c, "Pagina C", "KP_Enter")):
            with self.subTest(enter=enter):
                self.go(address, title, enter)
        d.screenshot("address-typed")
        k.close_by_hand()
        prefs = self.inst.prefs()
        self.assertIn("url1=" + c, prefs)
        self.assertIn("url2=" + b, prefs)
        # The next start lists both, newest first: the second entry is B.
        k = self.start(a, caption_regex="Pagina A")
        self.open_list()
        d.screenshot("address-history-after-restart")
        self.pick(1, 2)
        k.wait_caption("^Belvane Club - Pagina B$")

    def test_picking_from_the_list_after_back_loads_the_pick(self):
        a, b, c = self.pages("A", "B", "C")
        k = self.start(a, caption_regex="Pagina A")
        self.go(b, "Pagina B")
        self.go(c, "Pagina C")
        # History: C, B. Pick B, then go back, then pick C.
        self.open_list()
        self.pick(1, 2)
        k.wait_caption("Pagina B")
        k.wait_loaded()
        d.key("alt+Left")
        k.wait_caption("Pagina C")
        k.wait_loaded()
        before = {p: self.requests(p) for p in ("/b.html", "/c.html")}
        self.open_list()
        d.screenshot("address-list-after-back")
        # Opening the list loads nothing.
        k.stays("Pagina C", 1.5)
        self.assertEqual(before, {p: self.requests(p) for p in ("/b.html", "/c.html")})
        self.pick(1, 2)
        k.wait_caption("Pagina B")
        k.wait_loaded()
        # And after a link, the list again loads what is picked.
        self.server.page("/enlace.html", "Enlace", "enlace", "#f0f0f0")
        _, bottom = k.tab_band()
        d.click(k.screen[0] / 3, bottom + 150)
        k.wait_caption("Enlace")
        k.wait_loaded()
        self.open_list()
        self.pick(0, 2)
        k.wait_caption("Pagina C")

    def test_closing_the_list_without_a_pick_then_typing_loads_nothing(self):
        a, b = self.pages("A", "B")
        k = self.start(a, caption_regex="Pagina A")
        self.go(b, "Pagina B")
        for way in ("Escape", "click elsewhere"):
            with self.subTest(way=way):
                self.open_list()
                if way == "Escape":
                    d.key("Escape")
                else:
                    # A click on the page closes the list.
                    d.click(self.korrix.screen[0] / 2, self.korrix.screen[1] / 2)
                    d.key("ctrl+l")
                d.wait_for("the list to close", lambda: self.popup() is None, 10)
                # The first letter typed is not an address to load.
                d.key("ctrl+l")
                d.type_text("h")
                k.stays("^Belvane Club - Pagina B$", 2.0)
                d.key("BackSpace")
        # The typing is whole: the address typed after all this loads as typed.
        self.go(a, "Pagina A")

    def test_the_wheel_and_paging_keys_leave_the_address_alone(self):
        a, b, c = self.pages("A", "B", "C")
        k = self.start(a, caption_regex="Pagina A")
        self.go(b, "Pagina B")
        self.go(c, "Pagina C")
        self.go(a, "Pagina A")
        # The box has the focus after the load; the wheel over it and the paging keys
        # must not put another history entry in it: Enter then reloads the same page.
        x, y = k.address_box()
        d.move(x, y)
        for turn in ("wheel down", "wheel up", "Page_Down", "Page_Up", "Down Escape"):
            with self.subTest(turn=turn):
                if turn.startswith("wheel"):
                    d.wheel(x, y, down=turn.endswith("down"), turns=2)
                else:
                    for key in turn.split():
                        d.key(key)
                d.key("Return")
                time.sleep(0.5)
                k.stays("^Belvane Club - Pagina A$", 1.0)
        d.screenshot("address-after-wheel")


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
