"""The graphic bookmarks of a new tab ("Favoritos gráficos") as a person uses them: Ctrl+T
shows the pictures of the folder the bookmarks window showed last; a click opens a page,
Back returns to the grid; a middle click opens a page in a background tab; the arrow keys
and Enter; typing filters across the folders; a click on a folder's name switches to it; a
page added in the bookmarks window shows in an open grid; and a visit of a bookmarked page
whose look changed renews its picture, which the grid then shows."""

import os

import korrixdriver as d

GRID = "^Belvane Club - Favoritos gráficos$"
PREFS = "Skin=belvane\r\nComprobar=NO\r\nActualizar=NO\r\nCarpetaNueva=favoritos\r\n"

RED, BLUE, YELLOW, GREEN, ORANGE = "#e03030", "#3070e0", "#e0c020", "#30c040", "#f08020"


def find_colour(shot, colour, top=0, tolerance=30, step=3):
    """The centre of the pixels of shot near colour below row top (sampled every step
    pixels), or None when fewer than a tile's worth show."""
    want = d.rgb(colour)
    xs, ys = [], []
    for y in range(int(top), shot.height, step):
        for x in range(0, shot.width, step):
            if d.near(shot.pixel(x, y), want, tolerance):
                xs.append(x)
                ys.append(y)
    if len(xs) < 150:
        return None
    return sorted(xs)[len(xs) // 2], sorted(ys)[len(ys) // 2]


def bright(p):
    return sum(p) > 3 * 150


def folder_labels(shot, top, bottom):
    """The (left, right, y) of each folder name's letters in the row of folder tabs between
    rows top and bottom, left to right: runs of light text apart by the tabs' padding."""
    best_y, best = None, []
    for y in range(int(top), int(bottom)):
        xs = [x for x in range(0, shot.width * 3 // 4) if bright(shot.pixel(x, y))]
        if len(xs) > len(best):
            best_y, best = y, xs
    labels = []
    for x in best:
        if labels and x - labels[-1][1] < 12:
            labels[-1][1] = x
        else:
            labels.append([x, x])
    return [(a, b, best_y) for a, b in labels]


class GraphicGridJourney(d.Journey):

    def setUp(self):
        super().setUp()
        self.inst.write_prefs(PREFS)
        s = self.server
        self.red = s.page("/roja.html", "Pagina Roja", "roja", RED)
        self.blue = s.page("/azul.html", "Pagina Azul", "azul", BLUE)
        self.yellow = s.page("/amarilla.html", "Pagina Amarilla", "amarilla", YELLOW)
        self.green = s.page("/playa.html", "Playa", "playa", GREEN)
        bookmarks = self.inst.file("bookmarks")
        d.make_folder(bookmarks, "Noticias", [("Noticia roja", self.red, RED), ("Noticia azul", self.blue, BLUE),
                                              ("Noticia amarilla", self.yellow, YELLOW)])
        d.make_folder(bookmarks, "Viajes", [("Playa verde", self.green, GREEN),
                                            ("Sin imagen", s.page("/sin.html", "Sin", "sin"), None)])
        self.start_page = s.page("/a.html", "Pagina A", "A", "#e0f0e0")

    def show_folder_in_bookmarks_window(self, folder):
        book = d.Book.open(self.korrix)
        book.click_line("Lista", 0)
        d.type_text(folder)
        book.wait_selected("Lista", d.folder_line(self.inst, folder))
        book.close()

    def wait_tile(self, colour, what, present=True, timeout=15):
        top = self.korrix.tab_band()[1]

        def probe():
            at = find_colour(d.screenshot(), colour, top)
            return (at or True) if (at is not None) == present else None
        try:
            return d.wait_for(what, probe, timeout)
        except AssertionError:
            d.screenshot("FAILED-grid-" + colour.strip("#"))
            raise

    def test_grid_of_the_folder_last_shown_opened_by_mouse_keys_and_filter(self):
        k = self.start(self.start_page, caption_regex="Pagina A")
        k.wait_loaded()
        self.show_folder_in_bookmarks_window("Noticias")
        k.focus(k.main())
        # Ctrl+T: the grid of that folder, its pictures in the folder's order, and nothing of
        # another folder's; the address box stays empty.
        d.key("ctrl+t")
        k.wait_caption(GRID)
        red = self.wait_tile(RED, "the red bookmark's picture")
        blue = self.wait_tile(BLUE, "the blue bookmark's picture")
        yellow = self.wait_tile(YELLOW, "the yellow bookmark's picture")
        # The folder's order is its description order: amarilla, azul, roja.
        self.assertLess(yellow[0], blue[0])
        self.assertLess(blue[0], red[0])
        self.assertIsNone(find_colour(d.screenshot("grid-noticias"), GREEN, k.tab_band()[1]))

        # A click opens the page in this tab; Back shows the grid again.
        d.move(red[0] - 3, red[1] - 3)
        d.click(*red)
        k.wait_caption("Pagina Roja")
        d.key("alt+Left")
        k.wait_caption(GRID)
        self.wait_tile(RED, "the grid again after Back")

        # A middle click opens the page in a new tab behind this one.
        before = len(k.tabs())
        d.move(yellow[0] - 3, yellow[1] - 3)
        d.click(yellow[0], yellow[1], button=2)
        d.wait_for("a third tab", lambda: len(k.tabs()) == before + 1, 15)
        d.wait_for("the yellow page asked for", lambda: any(p == "/amarilla.html" for p, _ in self.server.requests))
        k.stays(GRID, 1.0)

        # The keys: the selection stands on the picture last clicked (the yellow one); Right
        # moves it to the next, Enter opens that one.
        d.key("Right")
        d.key("Return")
        k.wait_caption("Pagina Azul")
        d.key("alt+Left")
        k.wait_caption(GRID)

        # Typing filters across every folder: the beach of the other folder, alone.
        d.type_text("playa")
        self.wait_tile(GREEN, "the beach of Viajes found by the filter")
        self.wait_tile(RED, "the red picture filtered out", present=False)
        d.screenshot("grid-filter")
        d.key("Return")
        k.wait_caption("Playa")
        d.key("alt+Left")
        k.wait_caption(GRID)
        d.key("Escape")
        self.wait_tile(RED, "the folder again once the filter is cleared")

        # One click on a folder's name shows that folder.
        shot = d.screenshot()
        centre = min(self.wait_tile(c, "a tile")[1] for c in (RED, BLUE))
        labels = folder_labels(shot, k.tab_band()[1] + 6, centre - 60)
        names = sorted((n[:-4] for n in os.listdir(self.inst.file("bookmarks")) if n.lower().endswith(".dbb")),
                       key=str.lower)
        self.assertEqual(len(labels), len(names), (labels, names))
        left, right, y = labels[names.index("Viajes")]
        d.move((left + right) // 2 - 2, y - 2)
        d.click((left + right) // 2, y)
        self.wait_tile(GREEN, "the beach of Viajes")
        self.wait_tile(RED, "Noticias gone", present=False)
        d.screenshot("grid-viajes")

    def test_a_page_added_in_the_bookmarks_window_shows_in_the_open_grid(self):
        page = self.server.page("/nueva.html", "Pagina Nueva", "nueva", ORANGE)
        k = self.start(page, caption_regex="Pagina Nueva")
        k.wait_loaded()
        self.show_folder_in_bookmarks_window("Noticias")
        k.focus(k.main())
        d.key("ctrl+t")
        k.wait_caption(GRID)
        self.wait_tile(RED, "the grid of Noticias")
        self.wait_tile(ORANGE, "no orange picture yet", present=False)
        # Back on the page's tab, the bookmarks window adds it to the folder it shows.
        d.key("ctrl+shift+Tab")
        k.wait_caption("Pagina Nueva")
        book = d.Book.open(k)
        book.click_button("BAnadirG")
        d.wait_for("the page in the folder", lambda: any(
            r["Address"].endswith("/nueva.html")
            for r in d.folder_records(self.inst.file("bookmarks", "Noticias.dbb"))), 15)
        book.close()
        d.key("ctrl+Tab")
        k.wait_caption(GRID)
        self.wait_tile(ORANGE, "the added page's picture in the open grid")
        d.screenshot("grid-added")

    def test_visiting_a_bookmarked_page_whose_look_changed_renews_its_picture(self):
        # The page a bookmark was taken from is green now; its stored picture is still red.
        self.server.page("/roja.html", "Pagina Roja", "ahora verde", GREEN)
        k = self.start(self.start_page, caption_regex="Pagina A")
        k.wait_loaded()
        self.show_folder_in_bookmarks_window("Noticias")
        k.focus(k.main())
        d.key("ctrl+t")
        k.wait_caption(GRID)
        red = self.wait_tile(RED, "the old red picture")
        d.move(red[0] - 3, red[1] - 3)
        d.click(*red)
        k.wait_caption("Pagina Roja")
        k.wait_loaded()
        dbb, mbb = self.inst.file("bookmarks", "Noticias.dbb"), self.inst.file("bookmarks", "Noticias.mbb")

        def stored_colour():
            for r in d.folder_records(dbb):
                if r["Address"].endswith("/roja.html") and not r["Deleted"]:
                    return d.jpeg_colour(d.blob_run(mbb, r["PictureOffset"], r["PictureSize"]))
        d.wait_for("the renewed picture stored", lambda: d.near(stored_colour(), d.rgb(GREEN)), 15)
        d.key("alt+Left")
        k.wait_caption(GRID)
        self.wait_tile(RED, "the red picture replaced", present=False)
        self.wait_tile(GREEN, "the renewed green picture in the grid")
        d.screenshot("grid-renewed")
        # Taken once: another visit of the fresh picture's page stores nothing new.
        size = os.path.getsize(mbb)
        d.click(*self.wait_tile(GREEN, "the green picture"))
        k.wait_caption("Pagina Roja")
        k.wait_loaded()
        k.stays("^Belvane Club - Pagina Roja$", 1.5)
        self.assertEqual(os.path.getsize(mbb), size)

    def test_the_menu_renews_a_picture_and_deletes_a_bookmark_after_asking(self):
        # The blue bookmark's page is orange now.
        self.server.page("/azul.html", "Pagina Azul", "ahora naranja", ORANGE)
        k = self.start(self.start_page, caption_regex="Pagina A")
        k.wait_loaded()
        self.show_folder_in_bookmarks_window("Noticias")
        k.focus(k.main())
        d.key("ctrl+t")
        k.wait_caption(GRID)
        book = d.Book(k, None)
        # "Actualizar imagen": the second entry; the page is taken out of sight and the grid
        # shows its new picture, the tab staying on the grid.
        blue = self.wait_tile(BLUE, "the blue picture")
        d.move(blue[0] - 3, blue[1] - 3)
        d.click(blue[0], blue[1], button=3)
        book.menu()
        d.screenshot("grid-menu")
        d.key("Down", "Down", "Return")
        book.menu_closed()
        self.wait_tile(ORANGE, "the picture taken again from the page", timeout=30)
        self.wait_tile(BLUE, "the old picture gone", present=False)
        k.stays(GRID, 0.5)
        # "Eliminar", the last entry: "No" keeps the bookmark, "Sí" removes it.
        red = self.wait_tile(RED, "the red picture")
        dbb = self.inst.file("bookmarks", "Noticias.dbb")
        for answer, gone in (("n", False), ("s", True)):
            d.move(red[0] - 3, red[1] - 3)
            d.click(red[0], red[1], button=3)
            book.menu()
            d.key("Up", "Return")
            box = book.box("^Eliminar Bookmark$")
            self.assertIn("Noticia roja", d.copy_box_text(box).replace("\r", "\n").split("\n"))
            d.key(answer)
            book.gone(box, "the question")
            held = lambda: any(r["Address"].endswith("/roja.html") and not r["Deleted"] for r in d.folder_records(dbb))
            if gone:
                d.wait_for("the bookmark removed", lambda: not held(), 10)
                self.wait_tile(RED, "the red picture gone", present=False)
            else:
                k.stays(GRID, 0.5)
                self.assertTrue(held())
                self.wait_tile(RED, "the red picture kept")
        d.screenshot("grid-deleted")

    def test_the_options_switch_the_grid_on_and_the_renewal_off(self):
        self.inst.write_prefs("Skin=belvane\r\nComprobar=NO\r\nActualizar=NO\r\n")
        k = self.start(self.start_page, caption_regex="Pagina A")
        k.wait_loaded()
        # Without the key a new tab is blank, as it was before the grid.
        d.key("ctrl+t")
        k.wait_caption("^Belvane Club -\\s*$")
        k.stays("^Belvane Club -\\s*$", 1.0)
        k.click_button("BPropiedades")
        options = k.wait_window("^Opciones de Internet$", timeout=15)
        k.focus(options)
        # From the home page box past the clearings, the update switch and its button to
        # the grid's switch, ticked; then the renewal's, unticked; Enter accepts.
        d.key("Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "space")
        d.key("Tab", "space")
        d.screenshot("options-grid")
        d.key("Return")
        d.wait_for("the options to close", lambda: not d.windows("^Opciones de Internet$", pid=k.proc.pid), 10)
        prefs = self.inst.prefs()
        self.assertIn("CarpetaNueva=favoritos\r\n", prefs)
        self.assertIn("RenovarImagenes=0\r\n", prefs)
        k.focus(k.main())
        d.key("ctrl+t")
        k.wait_caption(GRID)


if __name__ == "__main__":
    import unittest
    unittest.main()
