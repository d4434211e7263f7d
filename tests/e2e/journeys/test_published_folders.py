"""Bookmark folders published as a publisher does it: korrix-bookmarks publish writes the
packages and uploads.cfg into a folder that a real nginx serves on loopback; korrix (with
Actualizar=SI) receives both folders at start, announces them, and the person answers the
box with a key. A start with nothing published since asks for the list with its
validators and the server answers 304; after one folder changes and is published again,
the next start receives that folder alone, and the person opens its new bookmark."""

import datetime
import os
import sys

import korrixdriver as d

TOOL = os.path.join(d.TOOLS, "korrix-bookmarks")
HEADING = "Han llegado nuevos Favoritos!"


class PublishedFoldersJourney(d.Journey):

    def setUp(self):
        super().setUp()
        self.published = os.path.join(self.inst.work, "publicadas")
        self.out = os.path.join(self.inst.work, "servidor")
        os.makedirs(self.published)
        d.make_folder(self.published, "Viajes",
                      [("Tren nocturno", self.server.page("/tren.html", "Pagina Tren", "Tren", "#e0f0e0"), "#40a060")])
        d.make_folder(self.published, "Economía",
                      [("Banco", self.server.page("/banco.html", "Pagina Banco", "Banco", "#f0e0d0"), "#a06040")])
        self.publish_lines = self.publish()
        self.nginx = d.Nginx(self.out)
        self.addCleanup(self.nginx.close)
        self.inst.write_prefs("Skin=belvane\r\nComprobar=NO\r\nActualizar=SI\r\nservidor=127.0.0.1\r\n"
                              "directorio=%s/dir\r\n" % self.nginx.base)
        self.page = self.server.page("/a.html", "Pagina A", "A", "#e0e0f0")

    def publish(self):
        """Runs the publisher; its report, one tab-separated line a row."""
        return [line.split("\t") for line in d.run(TOOL, "publish", self.published, self.out).splitlines()]

    def packages(self, lines):
        return {row[2]: row[1] for row in lines if row[0] in ("nuevo", "igual")}

    def announced(self, folders):
        """Reads the announcement box as a person reads it and answers it with Enter."""
        box = self.korrix.wait_window("^Belvane Club$")
        d.screenshot("published-announcement")
        text = d.copy_box_text(box)
        self.assertEqual(text.replace("\r", "\n").rstrip("\n").split("\n"), [HEADING, ""] + folders)
        d.key("Return")
        d.wait_for("the box to close", lambda: box not in d.windows("^Belvane Club$", pid=self.korrix.proc.pid), 10)

    def dated_today(self, folder):
        midnight = datetime.datetime.combine(datetime.date.today(), datetime.time())
        for ext in (".dbb", ".mbb"):
            at = datetime.datetime.fromtimestamp(os.path.getmtime(self.inst.file("bookmarks", folder + ext)))
            self.assertIn(at, (midnight, midnight - datetime.timedelta(days=1)), folder + ext)

    def descriptions(self, folder):
        return [r["Description"] for r in d.folder_records(self.inst.file("bookmarks", folder + ".dbb"))]

    def test_two_folders_arrive_an_unchanged_list_costs_a_304_and_a_change_brings_one(self):
        first = self.packages(self.publish_lines)
        self.assertEqual(sorted(first), ["Economía", "Viajes"])
        self.assertTrue(first["Economía"].startswith("Economia-"))

        # The first start receives both folders, under the publisher's names.
        k = d.start_unfocused(self, self.page, caption_regex=".")
        self.announced(["Economía", "Viajes"])
        k.wait_caption("^Belvane Club - Pagina A$")
        log = self.nginx.log()
        self.assertEqual([(e[0], e[2]) for e in log],
                         [(200, "/dir/uploads.cfg"), (200, "/dir/" + first["Economía"]),
                          (200, "/dir/" + first["Viajes"])])
        self.assertEqual(log[0][4:], ("-", "-"))  # nothing kept yet: asked for whole
        for folder in ("Economía", "Viajes"):
            self.dated_today(folder)
        self.assertEqual(self.descriptions("Viajes"), ["Tren nocturno"])
        k.close_by_hand()

        # Nothing published since: the list is asked for with what the server said of it,
        # nginx answers 304 without a body, and nothing is announced.
        k = self.start(self.page, caption_regex="Pagina A")
        d.wait_for("the list asked for again", lambda: len(self.nginx.log()) == 4)
        k.stays("^Belvane Club - Pagina A$", 2.0)
        self.assertEqual(d.windows("^Belvane Club$", pid=k.proc.pid), [])
        status, _, path, sent, none_match, since = self.nginx.log()[3]
        self.assertEqual((status, path), (304, "/dir/uploads.cfg"))
        self.assertTrue(none_match.startswith('"'), none_match)
        self.assertTrue(since.endswith(" GMT"), since)
        self.assertLess(sent, log[0][3])
        k.close_by_hand()

        # One folder changes and is published again: a new name for it, the other's file
        # untouched, the old package gone.
        economia = os.path.join(self.out, first["Economía"])
        economia_time = os.stat(economia).st_mtime_ns
        d.make_folder(self.published, "Viajes",
                      [("Autobus de noche", self.server.page("/bus.html", "Pagina Autobus", "Bus", "#d0d0f0"),
                        "#4060a0")])
        lines = self.publish()
        second = self.packages(lines)
        self.assertEqual(second["Economía"], first["Economía"])
        self.assertNotEqual(second["Viajes"], first["Viajes"])
        self.assertIn(["retirado", first["Viajes"], "borrado"], lines)
        self.assertIn(["lista", "uploads.cfg", "nueva"], lines)
        self.assertEqual(os.stat(economia).st_mtime_ns, economia_time)
        self.assertEqual(sorted(os.listdir(self.out)), sorted([second["Economía"], second["Viajes"], "uploads.cfg"]))

        # The next start receives the changed folder alone.
        k = d.start_unfocused(self, self.page, caption_regex=".")
        self.announced(["Viajes"])
        k.wait_caption("^Belvane Club - Pagina A$")
        later = self.nginx.log()[4:]
        self.assertEqual([(e[0], e[2]) for e in later], [(200, "/dir/uploads.cfg"), (200, "/dir/" + second["Viajes"])])
        self.assertNotEqual(later[0][4], "-")  # asked with the validators; the list had changed
        self.dated_today("Viajes")
        self.assertEqual(self.descriptions("Viajes"), ["Autobus de noche", "Tren nocturno"])
        # The person opens the folder's new first bookmark.
        d.open_folder_bookmark(k, "Viajes", "published-viajes-in-bookmarks")
        k.wait_caption("^Belvane Club - Pagina Autobus$")


if __name__ == "__main__":
    if not d.NGINX:
        print("nginx is not installed (apt-get install nginx-light): journey skipped")
        sys.exit(77)
    import unittest
    unittest.main(verbosity=2)
