"""The bookmarks window as a person uses it: adding the page shown (its record and its
thumbnail), a description and notes typed in, a bookmark deleted after the question, folders
added and renamed through their dialogs, a bookmark dragged onto another folder and the drop
menu answered (Shift held too), and the search over every folder closed with its own clear
button. Titles and descriptions in other scripts keep their letters, and a package installed
by tessaro into the folder the window shows is not lost to the window's next command.

Every folder of the private installation is this file's own, each address on the test's
loopback server: the shipped folders point to the Internet, which no journey may reach even
when a key lands somewhere unexpected. What is checked is what a person sees (the lines the
lists mark, the thumbnail's colour) and what korrix wrote to the folder files."""

import os
import time

import korrixdriver as d

# Thumbnail colours of the prepared bookmarks and the colours of the page added.
PAN, MERCADO, PRADO, VIAJE, TRENES = "#d0a040", "#40a0d0", "#a05020", "#30b060", "#9040c0"
ROSA, VERDE = "#c03090", "#20c040"
WHITE = "#ffffff"
# The file the writers of a bookmarks folder lock (platform/folderlock.h).
WRITERS_LOCK = ".korrix-lock"


class BookmarksWindow(d.Journey):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # A Spanish keyboard, so "ñ" is typed with a key of its own.
        cls.layout = d.keyboard_layout("es")

    @classmethod
    def tearDownClass(cls):
        d.keyboard_layout(cls.layout)
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.dir = self.inst.file("bookmarks")
        for name in os.listdir(self.dir):
            os.remove(os.path.join(self.dir, name))
        u = self.server.base
        # In the folder list: Cocina, Museos, Viajes. Cocina's lines: Mercado, Receta de
        # pan, Vinos (the last without a thumbnail).
        d.make_folder(self.dir, "Cocina", [("Receta de pan", u + "/pan.html", PAN),
                                           ("Mercado", u + "/mercado.html", MERCADO),
                                           ("Vinos", u + "/vinos.html", None)])
        d.make_folder(self.dir, "Museos", [("Prado", u + "/prado.html", PRADO)])
        d.make_folder(self.dir, "Viajes", [("Receta de viaje", u + "/viaje.html", VIAJE),
                                           ("Trenes", u + "/trenes.html", TRENES)])

    # --- helpers --------------------------------------------------------------------------

    def path(self, name):
        return os.path.join(self.dir, name)

    def records(self, folder):
        return d.folder_records(self.path(folder + ".dbb"))

    def descriptions(self, folder):
        return [r["Description"] for r in self.records(folder)]

    def picture(self, folder, record):
        r = self.records(folder)[record]
        return d.blob_run(self.path(folder + ".mbb"), r["PictureOffset"], r["PictureSize"])

    def files(self):
        """Every file of the bookmarks folder: name -> bytes; the lock its writers share
        aside, whose count of changes moves with every write."""
        out = {}
        for name in sorted(os.listdir(self.dir)):
            if name == WRITERS_LOCK:
                continue
            with open(self.path(name), "rb") as f:
                out[name] = f.read()
        return out

    def open_book(self, title="Visita rosa", colour=ROSA, path="/visita.html"):
        """korrix on a page of one colour served on loopback, then the bookmarks window
        opened with the toolbar button: the page is in no folder, so the first folder
        (Cocina) is open with its first line (Mercado) shown."""
        self.page = self.server.page(path, title, "", colour)
        k = self.start(self.page, caption_regex=title)
        k.wait_loaded()
        book = d.Book.open(k)
        book.wait_selected("Lista", 0)
        book.wait_selected("Browse", 0)
        book.wait_picture(MERCADO)
        return k, book

    def show_line(self, book, control, line, colour):
        """Clicks a line of a list and waits until it is marked and the thumbnail shows colour."""
        book.click_line(control, line)
        book.wait_selected(control, line)
        book.wait_picture(colour)

    def drag_line(self, book, line, folder_line):
        """Drags bookmark line onto folder line and waits for the drop menu. The press is
        a little right of where the line was clicked: "mousemove --sync" onto the point
        where the pointer already is waits in vain, and the resting pointer would call up
        the list's tooltip under the drag."""
        x, y = book.line_centre("Browse", line)
        d.drag(x + 40, y, *book.line_centre("Lista", folder_line))
        return book.menu_entries()

    # --- journeys -------------------------------------------------------------------------

    def test_adding_the_page_writes_its_record_and_its_thumbnail(self):
        k, book = self.open_book()
        d.screenshot("bookmarks-opened")
        # The person opens Viajes and adds the page there; "Visita rosa" sorts after
        # "Receta de viaje" and "Trenes", so the new line is the third, shown marked with
        # the page's picture.
        self.show_line(book, "Lista", 2, VIAJE)
        mbb = self.path("Viajes.mbb")
        end = os.path.getsize(mbb)
        book.click_button("BAnadirG")
        book.wait_selected("Browse", 2)
        book.wait_picture(ROSA)
        d.screenshot("bookmarks-added")
        self.assertEqual(self.descriptions("Viajes"), ["Receta de viaje", "Trenes", "Visita rosa"])
        self.assertEqual(book.lines("Browse"), 3)
        r = self.records("Viajes")[2]
        self.assertEqual(r["Address"], self.page)
        self.assertEqual((r["NotesOffset"], r["NotesSize"], r["Checked"], r["Deleted"]), (-1, -1, 0, 0))
        # The thumbnail is appended to the blob file: a whole JPEG of the page, 258 x 156.
        self.assertEqual(r["PictureOffset"], end)
        self.assertEqual(os.path.getsize(mbb), end + r["PictureSize"])
        jpeg = self.picture("Viajes", 2)
        self.assertEqual((jpeg[:2], jpeg[-2:]), (b"\xff\xd8", b"\xff\xd9"))
        self.assertEqual(d.jpeg_size(jpeg), (258, 156))
        self.assertTrue(d.near(d.jpeg_colour(jpeg), d.rgb(ROSA), 60), d.jpeg_colour(jpeg))

        # The page changes; reloaded and added again, its bookmark keeps its line and gets
        # the new picture. Opened on a bookmarked page, the window opens that page's folder
        # (not the first) at that page's line.
        book.close()
        self.server.page("/visita.html", "Visita rosa", "", VERDE)
        k.click_button("Bactualizar")
        d.wait_for("the page in its new colour", lambda: d.near(
            d.screenshot().pixel(k.screen[0] * 0.8, k.screen[1] * 0.8), d.rgb(VERDE), 40))
        book = d.Book.open(k)
        book.wait_selected("Lista", 2)
        book.wait_selected("Browse", 2)
        book.wait_picture(ROSA)
        book.click_button("BAnadirG")
        book.wait_picture(VERDE)
        book.wait_selected("Browse", 2)
        d.screenshot("bookmarks-added-again")
        self.assertEqual(self.descriptions("Viajes"), ["Receta de viaje", "Trenes", "Visita rosa"])
        self.assertEqual(self.records("Viajes")[2]["Address"], self.page)
        self.assertTrue(d.near(d.jpeg_colour(self.picture("Viajes", 2)), d.rgb(VERDE), 60))

    def test_a_description_and_notes_typed_in_the_window(self):
        _, book = self.open_book()
        self.show_line(book, "Browse", 1, PAN)
        before = self.files()
        # The dialog shows the old description all selected: typing replaces it. Escape
        # changes nothing; Enter stores the text (Windows-1252: "ñ" is one byte) and the
        # line moves to its place in order, still marked.
        for key, lines, marked in (("Escape", ["Mercado", "Receta de pan", "Vinos"], 1),
                                   ("Return", ["Año de recetas", "Mercado", "Vinos"], 0)):
            with self.subTest(key=key):
                book.click_button("BModificarG")
                dialog = book.box("^Modificar descripción$")
                d.type_text("Año de recetas")
                d.screenshot("bookmarks-description-typed-%s" % key.lower())
                d.key(key)
                book.gone(dialog, "the description dialog")
                book.wait_selected("Browse", marked)
                book.wait_picture(PAN)
                self.assertEqual(self.descriptions("Cocina"), lines)
                if key == "Escape":
                    self.assertEqual(self.files(), before)
        self.assertEqual(self.records("Cocina")[0]["Address"], self.server.base + "/pan.html")
        with open(self.path("Cocina.dbb"), "rb") as f:
            self.assertEqual(f.read(15), b"\x0eA\xf1o de recetas")

        # Notes typed into the notes box and saved with its button.
        x, y, w, h = book.place("Memo")
        d.click(x + w / 2, y + h / 2)
        d.type_text("Masa pequeña")
        d.key("Return")
        d.type_text("Horno a 220 grados")
        d.wait_for("two lines of notes", lambda: book.memo_lines() == 2)
        book.click_button("Bgrabar")
        notes = "Masa pequeña\r\nHorno a 220 grados\r\n".encode("cp1252")

        def saved():
            r = self.records("Cocina")[0]
            mbb = self.path("Cocina.mbb")
            return r["NotesOffset"] >= 0 and d.blob_run(mbb, r["NotesOffset"], r["NotesSize"]) == notes

        d.wait_for("the notes in the folder's files", saved)
        d.screenshot("bookmarks-notes-saved")
        # Another bookmark shows its own (no) notes; back again, the saved ones show.
        self.show_line(book, "Browse", 1, MERCADO)
        d.wait_for("no notes for Mercado", lambda: book.memo_lines() == 0)
        self.show_line(book, "Browse", 0, PAN)
        d.wait_for("the saved notes", lambda: book.memo_lines() == 2)

    def test_notes_typed_are_kept_without_the_save_button(self):
        k, book = self.open_book()

        def notes(record):
            r = self.records("Cocina")[record]
            if r["NotesOffset"] < 0:
                return None
            return d.blob_run(self.path("Cocina.mbb"), r["NotesOffset"], r["NotesSize"]).decode("cp1252")

        def type_notes(text):
            x, y, w, h = book.place("Memo")
            d.click(x + w / 2, y + h / 2)
            d.key("ctrl+End")
            d.type_text(text)
            d.wait_for("the notes typed", lambda: book.memo_lines() >= 1)

        # (what the person does after typing, the record whose notes were typed, the notes
        # then in the folder's files). Escape in the notes and the close button also close
        # the window; it is opened again for the next row.
        rows = [("another line", 0, "Puesto de fruta\r\n"),
                ("Escape", 1, "Masa madre\r\n"),
                ("close button", 1, "Masa madre y sal\r\n")]
        for how, record, kept in rows:
            with self.subTest(how=how):
                if how == "close button":
                    # (After "another line" Receta de pan is shown already: a second click
                    # on its line so soon would be a double click, which opens the page.)
                    self.show_line(book, "Browse", 1, PAN)
                type_notes({"another line": "Puesto de fruta", "Escape": "Masa madre",
                            "close button": " y sal"}[how])
                d.screenshot("bookmarks-notes-typed-%s" % how.replace(" ", "-"))
                if how != "close button":
                    self.assertIsNone(notes(record))
                if how == "another line":
                    self.show_line(book, "Browse", 1, PAN)
                    d.wait_for("no notes shown for Receta de pan", lambda: book.memo_lines() == 0)
                elif how == "Escape":
                    d.key("Escape")
                    book.gone(book.window, "the bookmarks window")
                else:
                    book.close()
                d.wait_for("the notes in the folder's files", lambda: notes(record) == kept, 10)
                if how != "another line":
                    book = d.Book.open(k)
                    book.wait_selected("Browse", 0)
                    book.wait_picture(MERCADO)
        # Back at the bookmarks, the notes kept show.
        self.show_line(book, "Browse", 1, PAN)
        d.wait_for("the kept notes of Receta de pan", lambda: book.memo_lines() == 1)
        d.screenshot("bookmarks-notes-kept")
        self.assertEqual((notes(0), notes(1)), ("Puesto de fruta\r\n", "Masa madre y sal\r\n"))

    def test_a_page_of_a_long_address_is_found_again(self):
        # A page whose address runs past 100 characters, and in Museos a bookmark whose
        # address is that address's first 100 characters (another page).
        path = "/largo/" + "camino-" * 16 + "fin.html"
        base = self.server.base
        self.assertGreater(len(base + path), 100)
        for name in ("Museos.dbb", "Museos.mbb"):
            os.remove(self.path(name))
        d.make_folder(self.dir, "Museos", [("Prado", (base + path)[:100], PRADO)])
        k, book = self.open_book(title="Visita larga", path=path)
        self.assertEqual(self.page, base + path)
        # Added to Viajes, the page's line is the third, with its picture.
        self.show_line(book, "Lista", 2, VIAJE)
        book.click_button("BAnadirG")
        book.wait_selected("Browse", 2)
        book.wait_picture(ROSA)
        book.close()
        # Opened again on the page, the window opens Viajes at its line; added again, the
        # bookmark keeps its line, no second one is made, and Prado keeps its picture.
        book = d.Book.open(k)
        book.wait_selected("Lista", 2)
        book.wait_selected("Browse", 2)
        book.wait_picture(ROSA)
        d.screenshot("bookmarks-long-address-found")
        book.click_button("BAnadirG")
        book.wait_selected("Browse", 2)
        self.assertEqual(self.descriptions("Viajes"), ["Receta de viaje", "Trenes", "Visita larga"])
        self.assertEqual([r["Address"] for r in self.records("Viajes")][2], self.page)
        self.assertEqual(self.descriptions("Museos"), ["Prado"])
        self.assertTrue(d.near(d.jpeg_colour(self.picture("Museos", 0)), d.rgb(PRADO), 60))
        # Copied to Cocina, then dragged there again: the second drop says Cocina holds it.
        for time_ in ("first", "again"):
            with self.subTest(drop=time_):
                entries = self.drag_line(book, 2, 0)
                d.click(*entries[0])
                book.menu_closed()
                if time_ == "again":
                    message = book.box("^Belvane Club$")
                    d.screenshot("bookmarks-long-address-already-there")
                    d.key("Return")
                    book.gone(message, "the message")
                d.wait_for("Cocina with the long page once", lambda: [r["Address"] for r in self.records("Cocina")].count(self.page) == 1, 10)
        self.assertEqual(self.descriptions("Cocina"), ["Mercado", "Receta de pan", "Vinos", "Visita larga"])

    def test_deleting_a_bookmark_asks_first(self):
        _, book = self.open_book()
        self.show_line(book, "Browse", 1, PAN)
        # "No" keeps it; "Sí" removes it and the next line (Vinos, without a thumbnail)
        # takes its place, marked, with an empty picture.
        for answer, key, lines, picture in (("No", "n", ["Mercado", "Receta de pan", "Vinos"], PAN),
                                            ("Sí", "s", ["Mercado", "Vinos"], WHITE)):
            with self.subTest(answer=answer):
                book.click_button("BEliminarG")
                box = book.box("^Eliminar Bookmark$")
                d.screenshot("bookmarks-delete-question-%s" % key)
                d.key(key)
                book.gone(box, "the question")
                book.wait_selected("Browse", 1)
                book.wait_picture(picture)
                self.assertEqual(self.descriptions("Cocina"), lines)
                self.assertEqual(book.lines("Browse"), len(lines))
        d.screenshot("bookmarks-deleted")

    def test_folder_dialogs_confirm_with_enter_and_cancel_with_escape(self):
        _, book = self.open_book()

        def added(name):
            return lambda files: {**files, name + ".dbb": b"", name + ".mbb": b""}

        def renamed(old, new):
            return lambda files: {**{n: b for n, b in files.items() if not n.startswith(old + ".")},
                                  new + ".dbb": files[old + ".dbb"], new + ".mbb": files[old + ".mbb"]}

        def copied(old, new):
            return lambda files: {**files, new + ".dbb": files[old + ".dbb"], new + ".mbb": files[old + ".mbb"]}

        def unchanged(files):
            return files

        # (what, button, dialog caption, folder line clicked first, name typed, key, the
        # change on disk, the folder line marked afterwards, its number of bookmarks)
        rows = [
            ("add", "BAnadirC", "^Agregar carpeta$", None, "Postres", "Escape", unchanged, 0, 3),
            ("add", "BAnadirC", "^Agregar carpeta$", None, "Postres", "Return", added("Postres"), 2, 0),
            ("rename", "BModificarC", "^Modificar nombre de carpeta$", 1, "Pinacotecas", "Escape", unchanged, 1, 1),
            ("rename", "BModificarC", "^Modificar nombre de carpeta$", 1, "Pinacotecas", "Return",
             renamed("Museos", "Pinacotecas"), 1, 1),
            # Cocina, Pinacotecas, Postres, Viajes: the copy of Viajes is the fifth line.
            ("copy", "BModificarC", "^Modificar nombre de carpeta$", 3, "Viajes de tren", "Return",
             copied("Viajes", "Viajes de tren"), 4, 2),
        ]
        for what, button, caption, line, name, key, change, marked, bookmarks in rows:
            with self.subTest(what=what, key=key):
                if line is not None:
                    book.click_line("Lista", line)
                    book.wait_selected("Lista", line)
                before = self.files()
                book.click_button(button)
                dialog = book.box(caption)
                # The rename dialog offers the old name all selected: typing replaces it.
                d.type_text(name)
                if what == "copy":
                    # Tab to the box "Copiar la carpeta" under the name, Space ticks it (the
                    # button turns into "Copiar"), Shift+Tab goes back to the name.
                    d.key("Tab", "space", "shift+Tab")
                d.screenshot("bookmarks-folder-%s-typed" % what)
                d.key(key)
                book.gone(dialog, "the folder dialog")
                book.wait_selected("Lista", marked)
                d.wait_for("the folder files after %s + %s" % (what, key), lambda: self.files() == change(before), 10)
                self.assertEqual(book.lines("Browse"), bookmarks)
                d.screenshot("bookmarks-folder-%s-%s" % (what, key.lower()))
        self.assertEqual(book.lines("Lista"), 5)

    def test_dragging_a_bookmark_onto_another_folder(self):
        _, book = self.open_book()
        pan = self.picture("Cocina", 1)
        mercado = self.picture("Cocina", 0)
        # (answer, how, bookmark line dragged, folder line dropped on, Cocina's line marked
        # afterwards, then Cocina's, Museos' and Viajes' bookmarks). After a copy or a move
        # the line above the dragged one is marked.
        rows = [
            ("dismissed", "Escape", 1, 2, 1, ["Mercado", "Receta de pan", "Vinos"], ["Prado"],
             ["Receta de viaje", "Trenes"]),
            ("Cancelar", "mouse", 1, 2, 1, ["Mercado", "Receta de pan", "Vinos"], ["Prado"],
             ["Receta de viaje", "Trenes"]),
            ("Copiar", "keys", 1, 2, 0, ["Mercado", "Receta de pan", "Vinos"], ["Prado"],
             ["Receta de pan", "Receta de viaje", "Trenes"]),
            # Viajes holds its address now: a message says so and nothing is copied.
            ("Copiar", "keys, again", 1, 2, 1, ["Mercado", "Receta de pan", "Vinos"], ["Prado"],
             ["Receta de pan", "Receta de viaje", "Trenes"]),
            ("Mover", "mouse", 0, 1, 0, ["Receta de pan", "Vinos"], ["Mercado", "Prado"],
             ["Receta de pan", "Receta de viaje", "Trenes"]),
        ]
        for answer, how, line, folder, marked, cocina, museos, viajes in rows:
            with self.subTest(answer=answer, how=how):
                book.click_line("Browse", line)
                book.wait_selected("Browse", line)
                entries = self.drag_line(book, line, folder)
                # The menu opens at the left edge of the folder list, at the drop's height.
                x, y, _, _ = book.menu()
                self.assertEqual(x, book.place("Lista")[0])
                self.assertLessEqual(abs(y - book.line_centre("Lista", folder)[1]), 20)
                self.assertEqual(len(entries), 3)
                d.screenshot("bookmarks-drop-menu-%s" % answer.lower())
                if how == "Escape":
                    d.key("Escape")
                elif how == "mouse":
                    d.click(*entries[["Copiar", "Mover", "Cancelar"].index(answer)])
                else:
                    # The first entry, Copiar, is the default: Down reaches it, Enter takes it.
                    d.key("Down", "Return")
                book.menu_closed()
                if how == "keys, again":
                    message = book.box("^Belvane Club$")
                    d.screenshot("bookmarks-drop-already-there")
                    d.key("Return")
                    book.gone(message, "the message")
                # Cocina stays the folder shown.
                book.wait_selected("Lista", 0)
                book.wait_selected("Browse", marked)
                self.assertEqual(self.descriptions("Cocina"), cocina)
                self.assertEqual(self.descriptions("Museos"), museos)
                self.assertEqual(self.descriptions("Viajes"), viajes)
        # What was copied or moved took its thumbnail and its address along.
        self.assertEqual(self.picture("Viajes", 0), pan)
        self.assertEqual(self.records("Viajes")[0]["Address"], self.server.base + "/pan.html")
        self.assertEqual(self.picture("Museos", 0), mercado)
        self.assertEqual(self.records("Museos")[0]["Address"], self.server.base + "/mercado.html")
        self.assertEqual(book.lines("Browse"), 2)
        d.screenshot("bookmarks-dropped")

    def test_a_shift_drag_answered_cancelar_keeps_every_line(self):
        _, book = self.open_book()
        # Shift held proposes a move to the window system; only the drop menu decides, and
        # Cancelar changes nothing, not even the list.
        book.click_line("Browse", 1)
        book.wait_selected("Browse", 1)
        x, y = book.line_centre("Browse", 1)
        d.drag(x + 40, y, *book.line_centre("Lista", 2), modifier="shift")
        entries = book.menu_entries()
        self.assertEqual(len(entries), 3)
        d.screenshot("bookmarks-shift-drop-menu")
        d.click(*entries[2])
        book.menu_closed()
        d.wait_for("the three lines of Cocina", lambda: book.lines("Browse") == 3, 10)
        self.assertEqual(self.descriptions("Cocina"), ["Mercado", "Receta de pan", "Vinos"])
        self.assertEqual(self.descriptions("Viajes"), ["Receta de viaje", "Trenes"])
        # The line a person then deletes is the bookmark the question names.
        self.show_line(book, "Browse", 2, WHITE)
        book.click_button("BEliminarG")
        box = book.box("^Eliminar Bookmark$")
        self.assertIn("Vinos", d.copy_box_text(box).replace("\r", "\n").split("\n"))
        d.key("s")
        book.gone(box, "the question")
        d.wait_for("Vinos deleted", lambda: self.descriptions("Cocina") == ["Mercado", "Receta de pan"], 10)
        self.assertEqual(book.lines("Browse"), 2)
        d.screenshot("bookmarks-shift-drag-then-deleted")

    def test_titles_and_descriptions_in_other_scripts_keep_their_letters(self):
        title = "Ωμέγα rosa"
        _, book = self.open_book(title=title)
        # Added, the page's title is stored with a character reference for each Greek letter
        # ('&' sorts before the capitals: the first line), and the description dialog offers
        # it in its own letters, all selected: Ctrl+C copies what the person sees.
        book.click_button("BAnadirG")
        book.wait_selected("Browse", 0)
        book.wait_picture(ROSA)
        self.assertEqual(self.descriptions("Cocina")[0], "&#937;&#956;&#941;&#947;&#945; rosa")
        book.click_button("BModificarG")
        dialog = book.box("^Modificar descripción$")
        d.key("ctrl+c")
        self.assertEqual(d.wait_for("the description on the clipboard", lambda: d.selection_text(), 10), title)
        # Typed in Cyrillic on a Russian keyboard layout, the new description is stored the
        # same way and kept in order. (Letters missing from the layout would be typed through
        # key mappings made for the moment, which race the program and lose letters.)
        spanish = d.keyboard_layout("ru")
        try:
            time.sleep(0.5)
            d.key("ctrl+a")
            d.type_text("Москва")
            d.key("ctrl+a", "ctrl+c")
            self.assertEqual(d.wait_for("the typed description on the clipboard",
                                        lambda: d.selection_text() if d.selection_text() != title else None, 10),
                             "Москва")
        finally:
            d.keyboard_layout(spanish)
            time.sleep(0.5)
        d.screenshot("bookmarks-description-cyrillic-typed")
        d.key("Return")
        book.gone(dialog, "the description dialog")
        d.wait_for("the Cyrillic description in the folder's files",
                   lambda: "&#1052;&#1086;&#1089;&#1082;&#1074;&#1072;" in self.descriptions("Cocina"), 10)
        self.assertEqual(self.descriptions("Cocina"),
                         ["&#1052;&#1086;&#1089;&#1082;&#1074;&#1072;", "Mercado", "Receta de pan", "Vinos"])
        book.wait_selected("Browse", 0)
        d.screenshot("bookmarks-description-cyrillic")

    def test_a_package_installed_while_the_window_shows_its_folder_is_kept(self):
        _, book = self.open_book()
        # tessaro installs a package of Cocina with one bookmark while the window shows Cocina.
        made = os.path.join(self.inst.work, "made")
        os.makedirs(made)
        d.make_folder(made, "Cocina", [("Paquete de cocina", self.server.base + "/paquete.html", VIAJE)])
        package = d.make_cabinet(os.path.join(made, "Cocina.twb"), made, ["Cocina.dbb", "Cocina.mbb"])
        self.assertEqual(d.Tessaro(self.inst, package).end(), 0)
        # Cocina was never a package's: the package's bookmark joins the person's, who keep theirs.
        self.assertEqual(self.descriptions("Cocina"), ["Mercado", "Paquete de cocina", "Receta de pan", "Vinos"])
        # The window shows the installed folder at once, before anything is clicked.
        d.wait_for("the installed bookmarks shown", lambda: book.lines("Browse") == 4, 10)
        d.screenshot("bookmarks-package-shown-at-once")
        # The person adds the page shown: the window reads the folder again first, so the
        # installed bookmark stays and the page joins it; the window shows them all.
        book.click_button("BAnadirG")
        expected = ["Mercado", "Paquete de cocina", "Receta de pan", "Vinos", "Visita rosa"]
        d.wait_for("the page added to the installed folder", lambda: self.descriptions("Cocina") == expected, 10)
        book.wait_selected("Browse", 4)
        book.wait_picture(ROSA)
        self.assertEqual(book.lines("Browse"), 5)
        self.assertEqual(self.records("Cocina")[1]["Address"], self.server.base + "/paquete.html")
        self.assertTrue(d.near(d.jpeg_colour(self.picture("Cocina", 1)), d.rgb(VIAJE), 60))
        self.show_line(book, "Browse", 1, VIAJE)
        d.screenshot("bookmarks-package-kept")

    def test_a_folder_another_writer_changes_is_shown_at_once(self):
        _, book = self.open_book()
        tool = os.path.join(d.TOOLS, "korrix-bookmarks")
        # korrix-bookmarks adds a bookmark to Cocina, then removes it, while the window
        # shows Cocina at Mercado: each time the lines follow without a click, and Mercado
        # stays the line shown.
        rows = [("add", ["add", self.dir, "Cocina", "--description", "Alcachofas", "--address",
                         self.server.base + "/alcachofas.html"], 4, 1),
                ("remove", ["remove", self.dir, "Cocina", "0"], 3, 0)]
        for what, args, lines, marked in rows:
            with self.subTest(what=what):
                d.run(tool, *args)
                d.wait_for("%d lines after the tool's %s" % (lines, what), lambda: book.lines("Browse") == lines, 10)
                book.wait_selected("Browse", marked)
                book.wait_picture(MERCADO)
                d.screenshot("bookmarks-other-writer-%s" % what)
        # The next click is not lost to a late reading: it shows its bookmark.
        self.show_line(book, "Browse", 1, PAN)
        self.assertEqual(self.descriptions("Cocina"), ["Mercado", "Receta de pan", "Vinos"])
        # A folder another writer makes joins the folder list at once; Cocina stays shown.
        d.run(tool, "add", self.dir, "Postres", "--description", "Flan", "--address", self.server.base + "/flan.html")
        d.wait_for("the new folder listed", lambda: book.lines("Lista") == 4, 10)
        book.wait_selected("Lista", 0)
        d.screenshot("bookmarks-other-writer-new-folder")
        self.show_line(book, "Lista", 2, WHITE)
        d.wait_for("Postres' one bookmark", lambda: book.lines("Browse") == 1, 10)

    def test_keys_the_address_shown_and_a_search_past_accents_and_into_notes(self):
        u = self.server.base
        # Museos: Prado and a description with an accent; Viajes: a bookmark whose notes
        # alone hold the word sought.
        d.make_folder(self.dir, "Museos", [("Árbol de Goya", u + "/goya.html", None)])
        notes = os.path.join(self.inst.work, "notas.txt")
        with open(notes, "wb") as f:
            f.write("Cama en litera\r\n".encode("cp1252"))
        d.run(os.path.join(d.TOOLS, "korrix-bookmarks"), "add", self.dir, "Viajes", "--description", "Tren nocturno",
              "--address", u + "/nocturno.html", "--notes", notes)
        _, book = self.open_book()

        def address_end():
            """The rightmost column of light letters in the window's foot row, where the
            address of the bookmark shown is written (None when there is none)."""
            shot = d.screenshot()
            ox, oy = book.origin()
            columns = [x for x in range(ox + 9, ox + 493)
                       if any(sum(shot.pixel(x, y)) > 500 for y in range(oy + 322, oy + 338))]
            return max(columns) if columns else None

        # The address shows under the lists, and follows the bookmark shown: Mercado's
        # "/mercado.html" is written further right than Receta de pan's "/pan.html".
        mercado = d.wait_for("Mercado's address under the lists", address_end, 10)
        d.screenshot("bookmarks-address-shown")
        self.show_line(book, "Browse", 1, PAN)
        d.wait_for("Receta de pan's shorter address", lambda: (address_end() or 10 ** 6) < mercado - 10, 10)

        # Keys in the bookmark list: Delete asks about the bookmark selected ("No" keeps
        # it), F2 opens its description; in the folder list F2 opens the folder's name.
        rows = [("Browse", "Delete", "^Eliminar Bookmark$", "n"),
                ("Browse", "F2", "^Modificar descripción$", "Escape"),
                ("Lista", "F2", "^Modificar nombre de carpeta$", "Escape")]
        for control, key, caption, answer in rows:
            with self.subTest(control=control, key=key):
                if control == "Lista":
                    book.click_line("Lista", 0)
                    book.wait_selected("Lista", 0)
                d.key(key)
                box = book.box(caption)
                d.screenshot("bookmarks-key-%s-%s" % (control.lower(), key.lower()))
                d.key(answer)
                book.gone(box, caption)
                self.assertEqual(self.descriptions("Cocina"), ["Mercado", "Receta de pan", "Vinos"])
        # Ctrl+D adds the page shown to the folder shown.
        d.key("ctrl+d")
        d.wait_for("the page added with Ctrl+D",
                   lambda: self.descriptions("Cocina") == ["Mercado", "Receta de pan", "Vinos", "Visita rosa"], 10)
        book.wait_selected("Browse", 3)
        book.wait_picture(ROSA)

        # The search: "arbol" finds "Árbol de Goya"; "litera" the bookmark whose notes say so.
        d.key("ctrl+f")
        d.wait_for("the search box over the lists", lambda: not book.lists_shown())
        for word, picture in (("arbol", WHITE), ("litera", WHITE)):
            with self.subTest(word=word):
                d.key("ctrl+a")
                d.type_text(word)
                d.wait_for("one hit for '%s'" % word, lambda: len(book.results()) == 1, 10)
                d.screenshot("bookmarks-search-%s" % word)
        d.key("Down")
        # The hit chosen is shown: Viajes' Tren nocturno, with its notes.
        d.wait_for("the notes of the hit", lambda: book.memo_lines() == 1, 10)

    def test_the_search_box_clear_button_brings_the_lists_back(self):
        _, book = self.open_book()
        # (how the box is opened, the word typed, its hits, Down presses that choose a hit)
        rows = [("ctrl+f", "receta", 2, 2), ("menu", "trenes", 1, 0)]
        for opened_by, word, hits, downs in rows:
            with self.subTest(opened_by=opened_by):
                if opened_by == "ctrl+f":
                    d.key("ctrl+f")
                else:
                    book.click_line("Browse", 0, button=3)
                    entries = book.menu_entries()
                    # The menu's last entry: "Buscar en todas las carpetas", after the two
                    # entries that take pictures afresh.
                    self.assertEqual(len(entries), 8)
                    d.click(*entries[-1])
                    book.menu_closed()
                d.wait_for("the search box over the lists", lambda: not book.lists_shown())
                d.type_text(word)
                d.wait_for("%d hits for '%s'" % (hits, word), lambda: len(book.results()) == hits)
                for _ in range(downs):
                    d.key("Down")
                if downs:
                    # The second hit of "receta" is Viajes' first bookmark: the window shows it.
                    book.wait_picture(VIAJE)
                shot = d.screenshot("bookmarks-search-%s" % opened_by)
                # Nothing of the lists shows through between the box and its results: no
                # piece of the splitter's dark handle around the box's lower edge.
                x, y, w, _ = book.place("Splitter1")
                self.assertEqual(shot.count(x, y + 15, w, 12, d.is_dark), 0)
                clear = d.wait_for("the box's clear button", book.search_clear_button, 10)
                d.click(*clear)
                # The lists are back where the results were: Viajes (the folder of the hit
                # chosen in the first row) and its first line, marked at the top where the
                # box lay.
                d.wait_for("the lists back", book.lists_shown, 10)
                book.wait_selected("Lista", 2)
                book.wait_selected("Browse", 0)
                book.wait_picture(VIAJE)
                self.assertEqual((book.lines("Lista"), book.lines("Browse")), (3, 2))
                d.screenshot("bookmarks-search-cleared-%s" % opened_by)


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
