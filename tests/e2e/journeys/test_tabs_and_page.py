"""Tabs ("Carpetas") and the page as a person meets them: new, closed and switched tabs by
mouse and keys, headers that can be seen and told apart, long captions cut with "...", a
failed load that ends, and the engine speaking Spanish."""

import re
import time

import korrixdriver as d

class TabsAndPage(d.Journey):

    def strip(self, name=None):
        return self.korrix.tabs(name)

    def wait_active(self, probe, what):
        """Waits until the active header's (left, right) satisfies probe; returns it."""
        k = self.korrix
        try:
            return d.wait_for(what, lambda: (lambda a: a if a and probe(a) else None)(k.active_tab()), 15)
        except AssertionError:
            raise AssertionError("%s; active header now: %s" % (what, k.active_tab("FAILED-active-tab"))) from None

    def test_new_close_and_switch_tabs_by_mouse_and_keys(self):
        a = self.server.page("/a.html", "Pagina A", "A", "#e0f0e0")
        b = self.server.page("/b.html", "Pagina B", "B", "#e0e0f0")
        k = self.start(a, caption_regex="Pagina A")
        k.wait_loaded()
        first = self.wait_active(lambda h: h[0] < 10, "the first tab's header, marked active")
        # A new tab by key, then by the toolbar button: each gets a header of its own, to
        # the right of the last, marked as the active one.
        d.key("ctrl+t")
        second = self.wait_active(lambda h: h[0] > first[1] - 5, "the second tab's header")
        k.click_button("Banadir")
        third = self.wait_active(lambda h: h[0] > second[1] - 5, "the third tab's header")
        d.screenshot("tabs-three")
        # The inactive headers are dimmed: the first one is darker than the active one.
        shot = d.screenshot()
        y = k.tab_band()[0] + 12
        inactive = sum(shot.mean(second[0] + 30, y - 4, 60, 8))
        active = sum(shot.mean(third[0] + 30, y - 4, 60, 8))
        self.assertGreater(active, inactive + 20, (active, inactive))
        # An empty caption's header is there to click: the first tab, then the second.
        d.click(first[0] + 60, y)
        k.wait_caption("Pagina A")
        self.wait_active(lambda h: h[0] < 10, "the first header active again")
        d.click(second[0] + 60, y)
        d.wait_for("the blank tab", lambda: "Pagina A" not in k.caption(), 10)
        self.wait_active(lambda h: abs(h[0] - second[0]) < 5, "the second header active")
        d.key("ctrl+l")
        d.type_text(b)
        d.key("Return")
        k.wait_caption("Pagina B")
        # The second header now fits "Pagina B": the third one starts where it ends.
        second = self.wait_active(lambda h: abs(h[0] - second[0]) < 5, "the second header with its page")
        # Keys switch between tabs.
        d.key("ctrl+shift+Tab")
        k.wait_caption("Pagina A")
        d.key("ctrl+Tab")
        k.wait_caption("Pagina B")
        # Closing: the blank third tab with the button, then the active one with the key;
        # the last tab stays.
        d.click(second[1] + 60, y)
        third = self.wait_active(lambda h: h[0] > second[1] - 5, "the third header active")
        k.click_button("BEliminar")
        d.wait_for("two tabs left, both with pages",
                   lambda: len(self.strip()) == 2 and (k.active_tab() or (0, 1e9))[1] < third[0], 15)
        d.key("ctrl+w")
        d.wait_for("one tab left", lambda: len(self.strip()) == 1, 15)
        left = k.caption()
        d.key("ctrl+w")
        k.stays("^" + re.escape(left) + "$", 1.5)
        self.assertEqual(len(self.strip()), 1)
        d.screenshot("tabs-one-left")

    def test_a_long_caption_is_cut_short_of_the_next_header(self):
        title = "Un titulo de pagina muy largo que no cabe entero en la cabecera de su carpeta"
        a = self.server.page("/largo.html", title, "largo", "#f0e0e0")
        c = self.server.page("/corto.html", "Corto", "corto", "#e0f0e0")
        k = self.start(a, caption_regex="Un titulo")
        d.key("ctrl+t")
        d.key("ctrl+l")
        d.type_text(c)
        d.key("Return")
        k.wait_caption("Corto")
        k.wait_loaded()
        hs = d.wait_for("two tab icons", lambda: (lambda h: h if len(h) == 2 else None)(self.strip()), 15)
        shot = d.screenshot("tabs-long-caption")
        # The icon's leftmost coloured pixel lies 7 pixels into its header. The last columns
        # of the long header, before its right edge line, hold no letters: each row there is
        # one colour, the header's background.
        next_left = hs[1][0] - 7
        for y in range(hs[1][1], hs[1][1] + 12):
            row = [shot.pixel(x, y) for x in range(next_left - 5, next_left - 1)]
            self.assertTrue(all(d.near(p, row[0], 30) for p in row), "letters at row %d: %s" % (y, row))

    def test_a_failed_load_ends_like_a_finished_one(self):
        a = self.server.page("/a.html", "Pagina A", "A", "#e0f0e0")
        k = self.start(a, caption_regex="Pagina A")
        d.key("ctrl+l")
        # Nothing listens on port 1 of loopback: the load fails at once.
        d.type_text("http://127.0.0.1:1/nada.html")
        d.key("Return")
        d.wait_for("the failed load to end", lambda: (lambda h: h and h[0][2] == "green" and h)(self.strip()), 20)
        self.strip("tabs-failed-load")

    def test_the_engine_speaks_spanish(self):
        page = self.server.page(
            "/idioma.html", "cargando", "<script>document.title = 'idioma ' + navigator.language;</script>"
            "<p style='font-size:40px'>Pulse con el botón derecho</p>", "#ffffff")
        # The address stands as the title until the page names itself: wait for the script's.
        k = self.start(page, caption_regex="idioma es")
        self.assertRegex(k.caption(), r"idioma es(-ES)?$")
        accepted = [h.get("Accept-Language", "") for p, h in self.server.requests if p == "/idioma.html"]
        self.assertTrue(accepted and all(a.startswith("es") for a in accepted), accepted)
        # The page's own menu, for a person to look at (its words are checked in process).
        d.click(k.screen[0] / 2, k.screen[1] / 2, button=3)
        time.sleep(1)
        d.screenshot("page-menu")
        d.key("Escape")


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
