"""The skin chooser's picture as a person sees it: beside the list stands the main window as
the current line's skin draws it on this screen, and it follows the line as the person moves
through the list, with the mouse and with the arrow keys, in both shipped skins. A skin
whose pictures do not decode shows "Skin dañado" there, and picking it changes nothing: the
window keeps its skin and Prefs.ini its choice. Run on screens 800, 1024 and 1280 wide."""

import os
import shutil

import korrixdriver as d


class SkinPreviewJourney(d.Journey):

    def setUp(self):
        super().setUp()
        # The shipped azul with every picture's bytes overwritten past the first kilobyte.
        for ext in ("dbr", "mbr", "ini"):
            shutil.copyfile(self.inst.file("skins", "azul." + ext), self.inst.file("skins", "danada." + ext))
        data = self.inst.file("skins", "danada.mbr")
        size = os.path.getsize(data)
        with open(data, "r+b") as f:
            f.seek(1024)
            f.write(b"\x55" * (size - 1024))

    def wait_prefs_skin(self, skin):
        d.wait_for("Skin=%s in Prefs.ini" % skin, lambda: ("Skin=%s\r\n" % skin) in self.inst.prefs(), 10)

    def test_the_picture_follows_the_line_by_mouse_and_keys(self):
        page = self.server.page("/a.html", "Pagina A", "A", "#e0f0e0")
        k = self.start(page, caption_regex="Pagina A")
        k.wait_loaded()
        w, h = k.screen
        looks = {s: d.skin_picture_look(self.inst, s, w) for s in ("belvane", "azul")}
        # The two skins are told apart by their top frames.
        self.assertFalse(d.near(looks["belvane"][0], looks["azul"][0], 60), looks)
        chooser = d.SkinChooser.open(k)
        self.assertEqual(sorted(chooser.names), ["azul", "belvane", "danada"])

        def shows(skin):
            band, whole = chooser.picture((w, h))
            return d.near(band, looks[skin][0], 45) and d.near(whole, looks[skin][1], 30)

        steps = [("mouse", "belvane", "azul"), ("mouse", "azul", "belvane"), ("keys", "belvane", "azul"),
                 ("keys", "azul", "belvane"), ("mouse", "belvane", "danada"), ("keys", "danada", "azul"),
                 ("keys", "azul", "danada"), ("mouse", "danada", "belvane")]
        worn = "belvane"
        for way, current, skin in steps:
            with self.subTest(way=way, skin=skin):
                if way == "mouse":
                    chooser.click(skin)
                    passed = [skin]
                else:
                    chooser.key_towards(current, skin)
                    i, j = chooser.names.index(current), chooser.names.index(skin)
                    passed = chooser.names[i + 1:j + 1] if j > i else chooser.names[j:i][::-1]
                # Each line passed over is worn in turn, but the damaged one.
                worn = ([n for n in passed if n != "danada"] or [worn])[-1]
                if skin == "danada":
                    d.wait_for("Skin dañado beside the list", chooser.shows_damaged, 10)
                    d.screenshot("skin-preview-%d-%s-by-%s" % (w, skin, way))
                    # Nothing was chosen: the window wears the skin it wore, Prefs.ini keeps it.
                    self.assertTrue(d.near(d.status_bar_colour(k), d.skin_status_colour(self.inst, worn), 30))
                    self.wait_prefs_skin(worn)
                    continue
                try:
                    d.wait_for("the picture of %s beside the list" % skin, lambda: shows(skin), 10)
                except AssertionError as e:
                    raise AssertionError("%s; it shows %s, expected %s" % (e, chooser.picture((w, h)), looks[skin]))
                # The line's skin is worn too, and recorded.
                colour = d.skin_status_colour(self.inst, skin)
                d.wait_for("the status bar in %s" % skin, lambda: d.near(d.status_bar_colour(k), colour, 30), 10)
                self.wait_prefs_skin(skin)
                d.screenshot("skin-preview-%d-%s-by-%s" % (w, skin, way))
        chooser.close()


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
