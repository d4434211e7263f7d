"""Skins whose names the chooser once cut or lost, and a damaged one, as a person meets them
in the skin chooser: "a.b" (from a.b.dbr) and "Ωmega" are worn whole when picked, Prefs.ini
records only a name that reads back as the same skin, a skin whose pictures do not decode
leaves the window as it was, and a start whose recorded skin cannot be worn wears the
shipped one, its chooser's button in its place."""

import os
import shutil

import korrixdriver as d

OMEGA = "\u03a9mega"


class SkinNames(d.Journey):

    def install(self, source, name):
        """Copies skin source as name; its data and settings files are named, as korrix pairs
        them, by the index file's name up to its first dot."""
        shutil.copy(self.inst.file("skins", source + ".dbr"), self.inst.file("skins", name + ".dbr"))
        for ext in ("mbr", "ini"):
            shutil.copy(self.inst.file("skins", "%s.%s" % (source, ext)),
                        self.inst.file("skins", "%s.%s" % (name.split(".")[0], ext)))

    def wears(self, skin_colours_of, timeout=10):
        """Waits until the status bar shows the status colour of the skin skin_colours_of."""
        want = d.skin_status_colour(self.inst, skin_colours_of)
        d.wait_for("the status bar of %s" % skin_colours_of,
                   lambda: d.near(d.status_bar_colour(self.korrix), want, 30), timeout)

    def recorded(self):
        return [l.split("=", 1)[1] for l in self.inst.prefs().splitlines() if l.lower().startswith("skin=")]

    def test_skins_are_worn_whole_or_not_at_all(self):
        self.install("azul", "a.b")
        self.install("azul", OMEGA)
        self.install("belvane", "danada")
        with open(self.inst.file("skins", "danada.mbr"), "r+b") as f:
            size = f.seek(0, 2)
            f.seek(1024)
            f.write(b"\x55" * (size - 1024))
        page = self.server.page("/a.html", "Pagina A", "A", "#e0f0e0")
        k = self.start(page, caption_regex="Pagina A")
        k.wait_loaded()
        self.wears("belvane")
        chooser = d.SkinChooser.open(k)
        self.assertEqual(sorted(chooser.names), sorted(["a.b", "azul", "belvane", "danada", OMEGA]))
        d.screenshot("skin-names-chooser")

        chooser.click("a.b")
        self.wears("azul")
        d.wait_for("Skin=a.b recorded", lambda: self.recorded() == ["a.b"], 10)
        d.screenshot("skin-names-a.b")
        frame = d.screenshot().mean(k.screen[0] * 0.3, 1, k.screen[0] * 0.3, 5)

        # The damaged skin is refused: the window stays as it was.
        chooser.click("danada")
        k.stays("Pagina A", 1.5)
        shot = d.screenshot("skin-names-damaged-refused")
        self.assertTrue(d.near(d.status_bar_colour(k, shot), d.skin_status_colour(self.inst, "azul"), 30))
        self.assertTrue(d.near(shot.mean(k.screen[0] * 0.3, 1, k.screen[0] * 0.3, 5), frame, 20))
        self.assertEqual(["a.b"], self.recorded())

        # Worn whole, but not recorded as "?mega".
        chooser.click("belvane")
        self.wears("belvane")
        chooser.click(OMEGA)
        self.wears("azul")
        d.screenshot("skin-names-omega")
        self.assertEqual(["belvane"], self.recorded())
        chooser.close()
        k.click_button("BSysCerrar", skin="azul")
        d.wait_for("korrix to end", lambda: not k.alive())

        # A start whose recorded skin cannot be worn wears the shipped one, chooser included.
        for named in ("danada", "a", "?mega"):
            with self.subTest(named=named):
                prefs = self.inst.prefs().replace("Skin=belvane", "Skin=" + named)
                with open(self.inst.file("Prefs.ini"), "wb") as f:
                    f.write(prefs.encode("cp1252"))
                k = self.start(page, caption_regex="Pagina A")
                k.wait_loaded()
                self.wears("belvane")
                d.screenshot("skin-names-start-with-%s" % named.replace("?", "q"))
                chooser = d.SkinChooser.open(k)
                chooser.close()
                k.close_by_hand()
                prefs = self.inst.prefs().replace("Skin=" + named, "Skin=belvane")
                with open(self.inst.file("Prefs.ini"), "wb") as f:
                    f.write(prefs.encode("cp1252"))


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
