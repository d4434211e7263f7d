"""Starting korrix as a person does, on installations that used to keep it from its look.

An installation under a folder named with "ñ" and "á" starts with its skin and its start
page whether its Prefs.ini was laid out by the build, saved by a Linux text editor (UTF-8)
or written in Windows-1252. And when Prefs.ini names a skin whose pictures would take
gigabytes once decoded, the browser still starts, wearing the shipped skin."""

import os
import shutil
import subprocess
import tempfile

import korrixdriver as d

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
START_PAGE = "Bienvenido a Belvane Club"


def claiming(jpeg, width, height):
    """The JPEG with its frame header claiming width x height over its own small data: what
    a skin's weight is read from, without the memory a picture that size takes."""
    sof = jpeg.index(b"\xff\xc0")
    return jpeg[:sof + 5] + height.to_bytes(2, "big") + width.to_bytes(2, "big") + jpeg[sof + 9:]


class InstallationStartJourney(d.Journey):

    def relocate(self, folder):
        """Moves this test's installation under work/<folder>/korrix; returns its new path."""
        target = os.path.join(self.inst.work, folder, "korrix")
        os.makedirs(os.path.dirname(target))
        shutil.move(self.inst.path, target)
        self.inst.path = target
        return target

    def wears(self, skin):
        """Waits until the window's status bar has the colour the skin's settings give it."""
        want = d.skin_status_colour(self.inst, skin)
        try:
            d.wait_for("the window in the skin %s" % skin,
                       lambda: d.near(d.status_bar_colour(self.korrix), want, 30), 10)
        except AssertionError as e:
            raise AssertionError("%s; the status bar is %s" % (e, d.status_bar_colour(self.korrix))) from None

    def test_a_folder_named_with_accents_starts_with_its_skin(self):
        ways = [
            ("build", None),
            ("utf8-editor", lambda path: ("[Korrix]\nPath=%s\nSkin=belvane\nComprobar=NO\nActualizar=NO\n"
                                          % path).encode("utf-8")),
            ("windows-1252", lambda path: ("[Korrix]\r\nPath=%s\r\nSkin=belvane\r\nComprobar=NO\r\nActualizar=NO\r\n"
                                           % path).encode("cp1252")),
        ]
        for way, prefs in ways:
            with self.subTest(way=way):
                if self.korrix:
                    self.korrix.stop()
                self.inst = d.Installation()
                self.addCleanup(self.inst.remove)
                path = self.relocate("Diseño gráfico")
                prefs_file = os.path.join(path, "Prefs.ini")
                os.remove(prefs_file)
                if prefs is None:
                    # What the build writes, by the build's own script.
                    d.run("cmake", "-DKORRIX_DEMO_DIR=" + path, "-P",
                          os.path.join(SOURCE, "cmake", "KorrixDemoPrefs.cmake"))
                else:
                    with open(prefs_file, "wb") as f:
                        f.write(prefs(path))
                # The start page comes from the help folder under Path, the look from its skins.
                k = self.start(caption_regex=START_PAGE)
                k.wait_loaded()
                self.wears("belvane")
                d.screenshot("installation-accents-" + way)
                # The buttons are where the skin puts them: the close button ends korrix.
                k.close_by_hand()

    def test_a_skin_too_large_for_memory_gives_way_to_the_shipped_one(self):
        skins = self.inst.file("skins")
        made = tempfile.mkdtemp(prefix="enorme-", dir=self.inst.work)
        d.run(os.path.join(d.TOOLS, "korrix-skin"), "extract", os.path.join(skins, "belvane.dbr"), made)
        # Ninety of belvane's pictures, each claiming 8192 x 8192: gigabytes decoded.
        lines, pictures = [], 0
        with open(os.path.join(made, "manifest.txt"), encoding="utf-8") as f:
            for line in f:
                fields = line.rstrip("\n").split("\t")
                if line.startswith("#") or len(fields) != 4 or fields[1] != "2" or pictures == 90:
                    continue
                with open(os.path.join(made, fields[3]), "rb") as pic:
                    big = claiming(pic.read(), 8192, 8192)
                with open(os.path.join(made, fields[3]), "wb") as pic:
                    pic.write(big)
                lines.append(line)
                pictures += 1
        with open(os.path.join(made, "manifest.txt"), "w", encoding="utf-8") as f:
            f.writelines(lines)
        d.run(os.path.join(d.TOOLS, "korrix-skin"), "build", os.path.join(made, "manifest.txt"),
              os.path.join(skins, "enorme.dbr"))
        # Its own colours, which the window must not take.
        shutil.copyfile(os.path.join(skins, "azul.ini"), os.path.join(skins, "enorme.ini"))
        self.inst.write_prefs("Skin=enorme\r\nComprobar=NO\r\nActualizar=NO\r\n")

        k = self.start(caption_regex=START_PAGE)
        k.wait_loaded()
        self.wears("belvane")
        d.screenshot("skin-too-large-gives-way")
        k.close_by_hand()
        # The choice stays for a skin that may be mended.
        self.assertIn("Skin=enorme\r\n", self.inst.prefs())


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
