"""tessaro as a person meets it: opening a package starts the installation's own tessaro
with the package's path. A whole bookmark-folder package installs silently and the running
korrix shows the folder in its bookmarks window; a newer package of a folder the person added
a bookmark to merges into it, keeping the person's bookmark and its picture; a whole skin
package installs and the skin
chooser offers the skin. A damaged package (cut short, a zip, random bytes, no file at all,
a skin cut in its last file, a skin whose pictures do not decode) is named in a box captioned "Error", and nothing of it is
installed. The installer's window is captioned with the package's name alone."""

import os
import random
import shutil
import zipfile

import korrixdriver as d

FAILURE = "No se ha podido instalar «%s»: el archivo está dañado o no es un paquete de Tessaro."


class TessaroJourney(d.Journey):

    def setUp(self):
        super().setUp()
        self.made = os.path.join(self.inst.work, "made")
        os.makedirs(self.made)

    def folder_package(self, folder, title, compress=True):
        """A package of a bookmark folder holding one bookmark, a page of the test's server
        with this title; returns its path. The folder's files are written by
        korrix-bookmarks, as a maker of folders writes them."""
        address = self.server.page("/%s.html" % folder, title, title, "#e8e0f0")
        d.make_folder(self.made, folder, [("Primera de " + folder, address, "#3070c0")])
        return d.make_cabinet(os.path.join(self.made, folder + ".twb"), self.made,
                              [folder + ".dbb", folder + ".mbb"], compress)

    def skin_package(self, skin, name, damaged=False):
        """A package of the shipped skin "azul" under the name skin: its index, data and
        settings files, with damaged every picture's bytes overwritten past the first
        kilobyte of the data file; returns its path."""
        for ext in ("dbr", "mbr", "ini"):
            shutil.copyfile(self.inst.file("skins", "azul." + ext), os.path.join(self.made, skin + "." + ext))
        if damaged:
            data = os.path.join(self.made, skin + ".mbr")
            size = os.path.getsize(data)
            with open(data, "r+b") as f:
                f.seek(1024)
                f.write(b"\x55" * (size - 1024))
        return d.make_cabinet(os.path.join(self.made, name), self.made,
                              [skin + ".dbr", skin + ".mbr", skin + ".ini"], compress=False)

    def assertInstalled(self, folder, names):
        for name in names:
            with open(os.path.join(self.made, name), "rb") as f:
                made = f.read()
            with open(self.inst.file(folder, name), "rb") as f:
                self.assertEqual(f.read(), made, name)

    def test_a_folder_package_installs_silently_and_korrix_shows_the_folder(self):
        page = self.server.page("/a.html", "Pagina A", "A", "#e0f0e0")
        package = self.folder_package("viajes", "Pagina Viajes")
        k = self.start(page, caption_regex="Pagina A")
        t = d.Tessaro(self.inst, package)
        # Nothing asks the person anything: tessaro ends by itself, with status 0.
        self.assertEqual(t.end(), 0)
        d.screenshot("tessaro-folder-installed")
        self.assertInstalled("bookmarks", ["viajes.dbb", "viajes.mbb"])
        # The running korrix lists the new folder, and its bookmark opens in the tab.
        d.open_folder_bookmark(k, "viajes", "tessaro-folder-in-bookmarks")
        k.wait_caption("^Belvane Club - Pagina Viajes$")

    def test_a_newer_package_keeps_the_bookmark_the_person_added(self):
        mine = self.server.page("/mia.html", "Pagina Mia", "Mia", "#f0d0d0")
        t = d.Tessaro(self.inst, self.folder_package("viajes", "Pagina Viajes"))
        self.assertEqual(t.end(), 0)
        dbb, mbb = self.inst.file("bookmarks", "viajes.dbb"), self.inst.file("bookmarks", "viajes.mbb")
        # The person adds the page shown to the folder the package brought.
        k = self.start(mine, caption_regex="Pagina Mia")
        book = d.Book.open(k)
        book.click_line("Lista", 0)
        d.type_text("viajes")
        book.wait_selected("Lista", d.folder_line(self.inst, "viajes"))
        book.click_button("BAnadirG")
        added = d.wait_for("the person's bookmark in viajes",
                           lambda: [r for r in d.folder_records(dbb) if r["Address"] == mine], 10)[0]
        picture = d.blob_run(mbb, added["PictureOffset"], added["PictureSize"])
        self.assertTrue(picture.startswith(b"\xff\xd8"))
        book.close()
        # The publisher's newer package of the folder: its bookmark comes in beside the person's.
        newer = self.server.page("/viajes2.html", "Pagina Viajes Dos", "Dos", "#d0f0d0")
        newer_made = os.path.join(self.made, "nuevo")
        os.makedirs(newer_made)
        d.make_folder(newer_made, "viajes", [("Segunda de viajes", newer, "#30c070")])
        package = d.make_cabinet(os.path.join(newer_made, "viajes [2].twb"), newer_made,
                                 ["viajes.dbb", "viajes.mbb"], True)
        t = d.Tessaro(self.inst, package)
        self.assertEqual(t.end(), 0)
        records = {r["Address"]: r for r in d.folder_records(dbb) if not r["Deleted"]}
        self.assertEqual(sorted(r["Description"] for r in records.values()),
                         ["Pagina Mia", "Primera de viajes", "Segunda de viajes"])
        kept = records[mine]
        self.assertEqual(d.blob_run(mbb, kept["PictureOffset"], kept["PictureSize"]), picture)
        # The person sees all three in the folder, and the package's new bookmark opens.
        book = d.Book.open(k)
        book.click_line("Lista", 0)
        d.type_text("viajes")
        book.wait_selected("Lista", d.folder_line(self.inst, "viajes"))
        d.wait_for("three bookmarks in viajes", lambda: book.lines("Browse") == 3, 10)
        d.screenshot("tessaro-merged-folder")
        line = sorted(r["Description"] for r in records.values()).index("Segunda de viajes")
        book.click_line("Browse", line)
        book.wait_selected("Browse", line)
        d.key("Return")
        k.wait_caption("^Belvane Club - Pagina Viajes Dos$")

    def test_a_skin_package_installs_and_the_chooser_offers_the_skin(self):
        page = self.server.page("/a.html", "Pagina A", "A", "#e0f0e0")
        t = d.Tessaro(self.inst, self.skin_package("verde", "verde [1].tws"))
        self.assertEqual(t.end(), 0)
        self.assertInstalled("skins", ["verde.dbr", "verde.mbr", "verde.ini"])
        k = self.start(page, caption_regex="Pagina A")
        chooser = d.SkinChooser.open(k)
        self.assertIn("verde", chooser.names)
        d.screenshot("tessaro-skin-in-chooser")
        chooser.click("verde")
        d.wait_for("Skin=verde in Prefs.ini", lambda: "Skin=verde\r\n" in self.inst.prefs(), 10)
        # The window wears it: the status bar takes the colour of its settings.
        colour = d.skin_status_colour(self.inst, "verde")
        d.wait_for("the status bar in %s" % (colour,), lambda: d.near(d.status_bar_colour(k), colour, 30), 10)
        d.screenshot("tessaro-skin-applied")
        chooser.close()

    def test_a_damaged_package_is_named_in_a_box_and_installs_nothing(self):
        viajes = self.folder_package("viajes", "Pagina Viajes")
        with open(viajes, "rb") as f:
            whole = f.read()
        with open(self.skin_package("cortada", "cortada [1].tws"), "rb") as f:
            skin = f.read()
        os.remove(os.path.join(self.made, "cortada [1].tws"))
        with open(self.skin_package("danada", "danada [1].tws", damaged=True), "rb") as f:
            undecodable = f.read()
        os.remove(os.path.join(self.made, "danada [1].tws"))
        packed = os.path.join(self.made, "comprimido.twb")
        with zipfile.ZipFile(packed, "w") as z:
            z.write(os.path.join(self.made, "viajes.dbb"), "comprimido.dbb")
            z.write(os.path.join(self.made, "viajes.mbb"), "comprimido.mbb")
        with open(packed, "rb") as f:
            zipped = f.read()
        os.remove(packed)
        cases = [
            ("cut short", "roto.twb", whole[:len(whole) // 2]),
            # The index lies whole before the cut, which falls in the data file.
            ("a skin cut in its last file", "cortada [1].tws", skin[:len(skin) - 5000]),
            # A whole cabinet, but korrix could not wear the skin it brings.
            ("a skin whose pictures do not decode", "danada [1].tws", undecodable),
            ("a zip", "comprimido.twb", zipped),
            ("random bytes", "ruido.tws", random.Random(7).randbytes(4096)),
            ("no file at all", "ausente.twb", None),
        ]
        for what, name, contents in cases:
            with self.subTest(what):
                package = os.path.join(self.made, name)
                if contents is not None:
                    with open(package, "wb") as f:
                        f.write(contents)
                before = {f: d.tree(self.inst.file(f)) for f in ("skins", "bookmarks")}
                t = d.Tessaro(self.inst, package)
                box = t.box("Error")
                # Behind the box, the installer's window names the package it was given, and
                # nothing else: no program name is added to the captions.
                self.assertIn(name, t.captions())
                self.assertFalse([c for c in t.captions() if "Tessaro" in c], t.captions())
                d.screenshot("tessaro-damaged-" + name.split(".")[0].split(" ")[0])
                self.assertEqual(d.copy_box_text(box), FAILURE % name)
                d.key("Return")
                self.assertEqual(t.end(), 1)
                self.assertEqual({f: d.tree(self.inst.file(f)) for f in ("skins", "bookmarks")}, before)


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
