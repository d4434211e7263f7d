"""Tabs a person has left alone rest: with Descartar=1 a background tab's page is discarded
after a minute, its header hatched; a click on the header brings the page back, loaded
anew from its server. A tab holding a form the person has typed into is left alone."""

import korrixdriver as d


class RestingTabs(d.Journey):

    def header_band(self, icons, index):
        """(x, y, w, h) of the caption part of header index: right of its icon, short of the next."""
        top, bottom = self.korrix.tab_band()
        left = icons[index][0] + 22
        right = icons[index + 1][0] - 10 if index + 1 < len(icons) else left + 90
        return left, int(top), right - left, int(bottom - top)

    def changed(self, before, after, band):
        x, y, w, h = band
        return sum(1 for yy in range(y, y + h) for xx in range(x, x + w)
                   if not d.near(before.pixel(xx, yy), after.pixel(xx, yy), 30))

    def requests_of(self, path):
        return sum(1 for p, _ in self.server.requests if p == path)

    def test_a_tab_left_alone_rests_and_comes_back_when_clicked(self):
        self.inst.write_prefs("Skin=belvane\r\nComprobar=NO\r\nActualizar=NO\r\nDescartar=1\r\n")
        a = self.server.page("/a.html", "Pagina A", "<h1>A</h1>", "#20c040")
        form = self.server.page("/form.html", "Formulario", "<form><textarea style='font:30px sans-serif;color:#000;background:#fff;"
                                "border:0;margin:0;width:600px;height:200px'></textarea></form>", "#e0e0f0")
        b = self.server.page("/b.html", "Pagina B", "<h1>B</h1>", "#e0f0e0")
        k = self.start(a, caption_regex="Pagina A")
        k.wait_loaded()
        # A form page in a second tab, typed into as a person does.
        d.key("ctrl+t")
        d.key("ctrl+l")
        d.type_text(form)
        d.key("Return")
        k.wait_caption("Formulario")
        k.wait_loaded()
        top = k.tab_band()[1] + 10
        d.wait_for("the form's white field", lambda: d.near(d.screenshot().pixel(300, top + 100), (255, 255, 255), 10), 15)
        d.click(300, top + 100)
        d.type_text("sin enviar")
        d.wait_for("the typed words in the field",
                   lambda: d.screenshot().count(10, top, 590, 150, d.is_ink) > 50, 15)
        d.screenshot("resting-typed")
        # A third tab shown: the first two are out of sight from now on.
        d.key("ctrl+t")
        d.key("ctrl+l")
        d.type_text(b)
        d.key("Return")
        k.wait_caption("Pagina B")
        k.wait_loaded()
        icons = d.wait_for("three tab icons", lambda: (lambda t: t if len(t) == 3 else None)(k.tabs()), 15)
        before = d.screenshot("resting-before")
        band_a, band_form = self.header_band(icons, 0), self.header_band(icons, 1)
        # A minute out of sight (and the look that follows it): the first header is hatched.
        d.wait_for("the first tab's header hatched",
                   lambda: self.changed(before, d.screenshot(), band_a) > 40, 100, interval=1.0)
        rested = d.screenshot("resting-hatched")
        # The edited form's tab is not discarded: its header is as it was, its page not asked again.
        self.assertLess(self.changed(before, rested, band_form), 10)
        self.assertEqual(self.requests_of("/form.html"), 1)
        self.assertEqual(self.requests_of("/a.html"), 1)
        # The person clicks the resting tab: its page is loaded again and shown.
        d.click(icons[0][0] + 60, icons[0][1] + 4)
        k.wait_caption("Pagina A")
        d.wait_for("the page asked for again", lambda: self.requests_of("/a.html") == 2, 30)
        x, y = k.screen[0] // 2, k.tab_band()[1] + 200
        d.wait_for("the page's green shown", lambda: d.near(d.screenshot().pixel(x, y), (0x20, 0xc0, 0x40), 40), 30)
        d.screenshot("resting-back")


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
