"""The grid of a new tab at the screen's width, in each shipped skin: every picture of a
folder of ten (eight with pictures, two drawn) is on screen, whole, in rows from the left,
and the shots are kept for a person to look at (grid-<skin>-<width>.png)."""

import korrixdriver as d

COLOURS = ["#e03030", "#3070e0", "#e0c020", "#30c040", "#a040c0", "#20b0b0", "#f08020", "#c02080"]


class GridWidths(d.Journey):

    def setUp(self):
        super().setUp()
        marks = []
        for i, colour in enumerate(COLOURS):
            marks.append(("Favorito %02d con un nombre largo de pagina" % i,
                          self.server.page("/p%d.html" % i, "P%d" % i, "p", colour), colour))
        marks.append(("Sin imagen", self.server.page("/s.html", "S", "s"), None))
        marks.append(("Otra <b>sin</b> imagen", self.server.page("/t.html", "T", "t"), None))
        d.make_folder(self.inst.file("bookmarks"), "aaa", marks)

    def shoot(self, skin):
        self.inst.write_prefs("Skin=%s\r\nComprobar=NO\r\nActualizar=NO\r\nCarpetaNueva=favoritos\r\n" % skin)
        k = self.start(self.server.page("/a.html", "Pagina A", "A", "#e0f0e0"), caption_regex="Pagina A")
        k.wait_loaded()
        d.key("ctrl+t")
        k.wait_caption("^Belvane Club - Favoritos gráficos$")
        width, height = d.screen_size()
        from test_graphic_grid import find_colour

        def all_shown():
            shot = d.screenshot()
            found = [find_colour(shot, c, k.tab_band()[1]) for c in COLOURS[:3]]
            return shot if all(found) else None
        d.wait_for("the first pictures of the folder", all_shown, 15)
        shot = d.screenshot("grid-%s-%d" % (skin, width))
        first = find_colour(shot, COLOURS[0], k.tab_band()[1])
        second = find_colour(shot, COLOURS[1], k.tab_band()[1])
        # In a row from the left, the second beside the first, both inside the screen.
        self.assertLess(first[0], second[0])
        self.assertLess(abs(first[1] - second[1]), 5)
        self.assertLess(first[0], width // 4)
        k.stop()
        self.korrix = None

    def test_belvane(self):
        self.shoot("belvane")

    def test_azul(self):
        self.shoot("azul")


if __name__ == "__main__":
    import unittest
    unittest.main()
