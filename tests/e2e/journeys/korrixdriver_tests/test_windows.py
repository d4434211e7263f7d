"""The windows' page objects: what they read from a screenshot and from the skin, on pictures
painted by the test (no X server)."""

import os
import unittest
from unittest import mock

from korrixdriver import bookwindow, mainwindow, quicklist, skinchooser
from korrixdriver.formats import SkinPlaces

from .support import BLACK, WHITE, FakeInstallation, canvas, paint

GREY = (100, 100, 100)
LIGHT = (240, 240, 240)
GOLD = (200, 150, 20)
SELECTION = (40, 80, 200)


def disc(shot, cx, cy, r, colour):
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                paint(shot, x, y, 1, 1, colour)
    return shot


def places(table):
    found = SkinPlaces.__new__(SkinPlaces)
    found.places = table
    return found


class TabStrip(unittest.TestCase):
    def test_icons_left_to_right_by_colour(self):
        shot = canvas(400, 80, GREY)
        disc(shot, 256, 36, 6, mainwindow.BALLS["red"])   # leftmost pixel 250, top row 30
        paint(shot, 100, 31, 12, 12, mainwindow.BALLS["green"])
        paint(shot, 180, 32, 12, 12, (235, 205, 25))      # yellow, a little off
        paint(shot, 320, 33, 1, 1, mainwindow.BALLS["green"])  # a lone pixel is no icon
        paint(shot, 360, 60, 12, 12, mainwindow.BALLS["red"])  # below the band
        self.assertEqual(mainwindow.tab_icons(shot, 25, 50), [(100, 31, "green"), (180, 32, "yellow"), (250, 30, "red")])

    def test_ball_colours(self):
        rows = [((220, 30, 30), "red"), ((250, 60, 50), "red"), ((240, 200, 20), "yellow"), ((30, 170, 40), "green"),
                ((100, 100, 100), None), ((255, 255, 255), None), ((30, 30, 220), None)]
        for p, name in rows:
            with self.subTest(p=p):
                self.assertEqual(mainwindow.ball_colour(p), name)

    def test_active_tab_is_the_first_long_bright_bar(self):
        shot = canvas(400, 60, GREY)
        paint(shot, 10, 20, 40, 1, LIGHT)    # too short for a header's edge
        paint(shot, 0, 22, 200, 1, LIGHT)    # half the screen: no header is that wide
        paint(shot, 120, 30, 100, 2, LIGHT)  # the active header's edge
        paint(shot, 300, 40, 90, 1, LIGHT)   # another bar further down
        self.assertEqual(mainwindow.active_tab(shot, 15, 50), (120, 219))
        self.assertEqual(mainwindow.active_tab(shot, 15, 50, min_length=101), None)
        self.assertEqual(mainwindow.active_tab(shot, 35, 50), (300, 389))

    def test_active_tab_reaching_the_screens_right_edge(self):
        shot = paint(canvas(400, 60, GREY), 330, 30, 70, 1, LIGHT)
        self.assertEqual(mainwindow.active_tab(shot, 0, 60), (330, 399))

    def test_padlock_right_of_the_icon(self):
        icon = (100, 30, "green")
        rows = [((114, 33, 6, 6), True), ((114, 33, 3, 3), False), ((80, 33, 6, 6), False), ((114, 50, 6, 6), False)]
        for rect, shown in rows:
            with self.subTest(rect=rect):
                shot = paint(canvas(300, 80, GREY), *rect, GOLD)
                self.assertEqual(mainwindow.padlock_beside(shot, icon), shown)


class StatusBar(unittest.TestCase):
    def setUp(self):
        self.inst = FakeInstallation()
        self.addCleanup(self.inst.remove)

    def test_the_skins_status_colour_from_its_bgr_value(self):
        self.inst.write(os.path.join("skins", "azul.ini"), b"[Estado]\r\nColorFondo=$00336699\r\n")
        self.assertEqual(mainwindow.skin_status_colour(self.inst, "azul"), (0x99, 0x66, 0x33))

    def test_text_on_the_status_line_left_half(self):
        korrix = mock.Mock(screen=(200, 100))
        ground = (30, 60, 90)
        shot = paint(canvas(200, 100, WHITE), 0, 76, 200, 24, ground)
        self.assertEqual(mainwindow.status_bar_colour(korrix, shot), ground)
        self.assertEqual(mainwindow.status_ink(korrix, shot), 0)
        paint(shot, 10, 82, 10, 5, WHITE)    # letters
        paint(shot, 150, 82, 30, 8, WHITE)   # the gauge, right of the text's half
        self.assertEqual(mainwindow.status_ink(korrix, shot), 50)


class MainWindowPlaces(unittest.TestCase):
    def setUp(self):
        self.inst = FakeInstallation()
        self.addCleanup(self.inst.remove)
        self.korrix = mainwindow.Korrix.__new__(mainwindow.Korrix)
        self.korrix.inst, self.korrix.scale, self.korrix._skins = self.inst, 1.28, {}

    def test_address_box_and_its_arrow_from_the_skins_settings_scaled(self):
        self.inst.write(os.path.join("skins", "azul.ini"),
                        b"[Direcciones]\r\nLeft=100\r\nTop=50\r\nWidth=200\r\nHeight=20\r\n")
        self.assertEqual(self.korrix.address_box("azul"), (180 * 1.28, 60 * 1.28))
        self.assertEqual(self.korrix.address_arrow("azul"), (300 * 1.28 - 8, 60 * 1.28))

    def test_a_toolbar_button_is_its_pictures_middle_scaled(self):
        self.korrix._skins["belvane"] = places({"BSKINS_N": (100, 10, 20, 30), "BSTOP_N": (0, 0, 10, 10)})
        self.assertEqual(self.korrix.button_centre("BSkins"), (110 * 1.28, 25 * 1.28))


class BookWindow(unittest.TestCase):
    def setUp(self):
        # The window's inside starts at (50, 60) of the screen.
        patcher = mock.patch.object(bookwindow, "geometry", lambda window: (50, 60, 501, 350))
        patcher.start()
        self.addCleanup(patcher.stop)
        self.korrix = mock.Mock(scale=1.28)
        self.korrix.skin.return_value = places({"BOOKSALIR_N": (400, 5, 20, 10)})
        self.book = bookwindow.Book(self.korrix, 7)

    def test_buttons_in_window_pixels_never_scaled(self):
        self.assertEqual(self.book.button_centre("DBClose"), (50 + 410, 60 + 10))

    def test_places_of_controls_on_the_screen(self):
        self.assertEqual(self.book.place("Lista"), (59, 261, 156, 118))
        self.assertEqual(self.book.viewport("Browse"), (219, 262, 323, 116))

    def test_the_marked_line_of_each_list(self):
        shot = canvas(700, 500)
        self.assertIsNone(self.book.selected("Lista", shot))
        self.assertIsNone(self.book.selected_line("Browse", shot))
        # Line 2 of the folder list (16 rows a line), line 0 of the bookmark list.
        paint(shot, 60, 262 + 32, 154, 16, SELECTION)
        paint(shot, 219, 262, 300, 15, SELECTION)
        self.assertEqual(self.book.selected("Lista", shot), (294, 16))
        self.assertEqual(self.book.selected_line("Lista", shot), 2)
        self.assertEqual(self.book.selected("Browse", shot), (262, 15))
        self.assertEqual(self.book.selected_line("Browse", shot), 0)

    def test_the_folder_lists_line_of_a_folder(self):
        inst = FakeInstallation()
        self.addCleanup(inst.remove)
        for name in ("beta.dbb", "Alfa.DBB", "gamma.mbb", "Zeta.dbb", "delta.dbb.bak"):
            inst.write(os.path.join("bookmarks", name), b"")
        self.assertEqual([bookwindow.folder_line(inst, n) for n in ("Alfa", "beta", "Zeta")], [0, 1, 2])
        with self.assertRaises(ValueError):
            bookwindow.folder_line(inst, "gamma")


class QuickList(unittest.TestCase):
    def test_the_lines_a_person_sees_in_the_popups_place(self):
        area = (100, 50, 116, 126)
        shot = canvas(400, 300)
        paint(shot, 105, 60, 60, 9, BLACK)
        paint(shot, 105, 80, 40, 9, BLACK)
        paint(shot, 200, 52, 12, 12, BLACK)  # the close button, right of the lines
        self.assertEqual(quicklist.quick_list_lines(shot, area), [(60, 68), (80, 88)])

    def test_nothing_when_something_else_covers_the_place(self):
        shot = paint(canvas(400, 300), 100, 50, 116, 126, GREY)
        self.assertIsNone(quicklist.quick_list_lines(shot, (100, 50, 116, 126)))


class SkinChooser(unittest.TestCase):
    def test_arrow_keys_from_one_skin_to_another(self):
        sent = []
        patcher = mock.patch.object(skinchooser, "key", lambda *keys: sent.append(list(keys)))
        patcher.start()
        self.addCleanup(patcher.stop)
        chooser = skinchooser.SkinChooser.__new__(skinchooser.SkinChooser)
        chooser.names = ["azul", "belvane", "coral", "duna"]
        chooser.key_towards("belvane", "duna")
        chooser.key_towards("duna", "azul")
        chooser.key_towards("coral", "coral")
        self.assertEqual(sent, [["Down", "Down"], ["Up", "Up", "Up"], []])


if __name__ == "__main__":
    unittest.main()
