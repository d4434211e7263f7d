"""Bookmarks that travel, as a person moves them: a bookmark file of another browser imported
through the folder list's menu, its path typed into the file dialog, the report read from its
box, and the new folder seen in the window with its bookmarks and no pictures yet; then a
bookmark's picture taken afresh from its page ("Actualizar imagen") and the pictures of the
whole folder ("Actualizar imágenes de la carpeta"), each stored as a JPEG of its page.

Every address is on the test's loopback server; the shipped folders, which point to the
Internet, are removed first. What is checked is what a person sees (the box's text, the
lines the lists mark, the thumbnail's colour) and what korrix wrote to the folder files."""

import os

import korrixdriver as d

MERCADO, AZUL, NARANJA, VERDE, ROSA = "#40a0d0", "#2040d0", "#e08020", "#20c040", "#c03090"
WHITE = "#ffffff"

# The folder list's menu: Añadir Carpeta, Eliminar Carpeta, Cambiar Nombre, then the two
# entries for bookmark files. The bookmark list's: Añadir Graphic Bookmark, Eliminar Graphic
# Bookmark, Modificar descripción, Abrir, Abrir en nueva carpeta, the two picture entries,
# Buscar en todas las carpetas.
IMPORTAR = 3
ACTUALIZAR_IMAGEN, ACTUALIZAR_IMAGENES = 5, 6


class BookmarksTravel(d.Journey):

    def setUp(self):
        super().setUp()
        self.dir = self.inst.file("bookmarks")
        for name in os.listdir(self.dir):
            os.remove(os.path.join(self.dir, name))
        d.make_folder(self.dir, "Cocina", [("Mercado", self.server.base + "/mercado.html", MERCADO)])

    def records(self, folder):
        return d.folder_records(os.path.join(self.dir, folder + ".dbb"))

    def picture(self, folder, record):
        r = self.records(folder)[record]
        if r["PictureOffset"] < 0:
            return None
        return d.blob_run(os.path.join(self.dir, folder + ".mbb"), r["PictureOffset"], r["PictureSize"])

    def assert_page_picture(self, jpeg, colour):
        """jpeg is a whole 258 x 156 JPEG of a page of colour."""
        self.assertEqual((jpeg[:2], jpeg[-2:]), (b"\xff\xd8", b"\xff\xd9"))
        self.assertEqual(d.jpeg_size(jpeg), (258, 156))
        self.assertTrue(d.near(d.jpeg_colour(jpeg), d.rgb(colour), 60), d.jpeg_colour(jpeg))

    def box_line(self, window):
        """What a box of one line says, as a person takes it: the mouse selects the line
        from its last letter back past its first (the box's text is no wider than the line,
        so a press right of it would miss it), Ctrl+C copies it, and it is read back from the
        clipboard."""
        x, y, w, h = d.client_area(window)
        shot = d.screenshot()
        # The row of buttons takes the box's last 45-odd rows.
        bands = d.text_lines(shot, x + 2, y + 2, w - 4, h - 48)
        self.assertEqual(len(bands), 1, "one line of text in the box")
        top, bottom = bands[0]
        left, right = d.ink_columns(shot, x + 2, w - 4, bands[0])
        d.drag(right - 1, (top + bottom) / 2, left - 8, (top + bottom) / 2)
        d.key("ctrl+c")
        return d.wait_for("the box's text on the clipboard", lambda: d.selection_text(), 10)

    def menu_entry(self, book, control, line, entry, count):
        """Right-clicks line of a list and clicks entry (from 0) of the menu it opens, which
        has count entries."""
        book.click_line(control, line, button=3)
        entries = book.menu_entries()
        self.assertEqual(len(entries), count)
        d.screenshot("travel-menu-%s-%d" % (control.lower(), entry))
        d.click(*entries[entry])
        book.menu_closed()

    def test_a_file_imported_through_the_window_then_its_pictures_taken(self):
        u = self.server.base
        # The pages hold a word, as pages do: the engine keeps showing the page before until
        # the next one of the same site has painted something (its paint holding), and a page
        # of nothing but a colour never does.
        self.server.page("/azul.html", "Azul", "Azul", AZUL)
        self.server.page("/naranja.html", "Naranja", "Naranja", NARANJA)
        path = os.path.join(self.inst.work, "favoritos-de-otro-navegador.html")
        with open(path, "w", encoding="utf-8") as f:
            f.write("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                    "<TITLE>Bookmarks</TITLE><H1>Bookmarks</H1>\n<DL><p>\n"
                    "  <DT><H3>Viajes</H3>\n  <DL><p>\n"
                    "    <DT><A HREF=\"%s/naranja.html\">Naranja</A>\n"
                    "    <DT><A HREF=\"%s/azul.html\">Azul</A>\n"
                    "    <DT><A HREF=\"javascript:void(0)\">Un script</A>\n"
                    "  </DL><p>\n</DL><p>\n" % (u, u))
        k = self.start(self.server.page("/visita.html", "Visita", "", ROSA), caption_regex="Visita")
        k.wait_loaded()
        book = d.Book.open(k)
        book.wait_selected("Lista", 0)
        book.wait_picture(MERCADO)

        # The folder list's menu, "Importar favoritos...", the file's path typed into the
        # dialog and Enter.
        self.menu_entry(book, "Lista", 0, IMPORTAR, 5)
        dialog = book.box("^Importar favoritos$")
        d.type_text(path)
        d.screenshot("travel-import-dialog")
        d.key("Return")
        book.gone(dialog, "the file dialog")
        box = book.box("^Belvane Club$")
        d.screenshot("travel-import-report")
        self.assertEqual(self.box_line(box), "2 favoritos en 1 carpetas; 1 omitidos")
        d.key("Return")
        book.gone(box, "the report")

        # The new folder is the second line (Cocina, Viajes), shown with its two bookmarks
        # in order and without pictures.
        book.wait_selected("Lista", 1)
        book.wait_selected("Browse", 0)
        book.wait_picture(WHITE)
        self.assertEqual(book.lines("Lista"), 2)
        self.assertEqual(book.lines("Browse"), 2)
        d.screenshot("travel-imported")
        self.assertEqual([r["Description"] for r in self.records("Viajes")], ["Azul", "Naranja"])
        self.assertEqual([r["Address"] for r in self.records("Viajes")], [u + "/azul.html", u + "/naranja.html"])
        self.assertEqual([r["PictureOffset"] for r in self.records("Viajes")], [-1, -1])

        # "Actualizar imagen" on Naranja: its page is loaded out of sight and its picture
        # stored; the thumbnail shows it.
        book.click_line("Browse", 1)
        book.wait_selected("Browse", 1)
        self.menu_entry(book, "Browse", 1, ACTUALIZAR_IMAGEN, 8)
        d.wait_for("Naranja's picture in the folder's files", lambda: self.picture("Viajes", 1), d.WAIT)
        self.assert_page_picture(self.picture("Viajes", 1), NARANJA)
        book.wait_picture(NARANJA)
        self.assertIsNone(self.picture("Viajes", 0))
        d.screenshot("travel-picture-refreshed")

        # Naranja's page turns green. "Actualizar imágenes de la carpeta": Azul gets its
        # picture, Naranja one of its page as it now is; the window stays on Naranja.
        naranja = self.picture("Viajes", 1)
        self.server.page("/naranja.html", "Naranja", "Naranja", VERDE)
        self.menu_entry(book, "Browse", 1, ACTUALIZAR_IMAGENES, 8)
        d.wait_for("both pictures taken again",
                   lambda: self.picture("Viajes", 0) and self.picture("Viajes", 1) != naranja, d.WAIT * 2)
        self.assert_page_picture(self.picture("Viajes", 0), AZUL)
        self.assert_page_picture(self.picture("Viajes", 1), VERDE)
        book.wait_selected("Browse", 1)
        book.wait_picture(VERDE)
        d.screenshot("travel-folder-refreshed")
        book.click_line("Browse", 0)
        book.wait_picture(AZUL)
        # The folder that was there is as it was.
        self.assertEqual([r["Description"] for r in self.records("Cocina")], ["Mercado"])


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
