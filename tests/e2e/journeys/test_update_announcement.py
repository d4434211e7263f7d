"""The bookmark update as a person meets it: with Actualizar=SI korrix checks the update
server at start (here a server on loopback serving uploads.cfg and two folder packages),
announces the new folders in a box, which the person reads and answers with the keys or
the mouse; the folders are then on disk, marked as new, and the bookmarks window shows
them. A later start with nothing new on the server announces nothing."""

import datetime
import os

import korrixdriver as d

ANNOUNCEMENT = ["Han llegado nuevos Favoritos!", "", "viajes", "cocina"]


class UpdateAnnouncementJourney(d.Journey):

    def setUp(self):
        super().setUp()
        made = os.path.join(self.inst.work, "made")
        os.makedirs(made)
        self.made = made
        self.titles = {}
        for folder in ("viajes", "cocina"):
            title = "Pagina " + folder.capitalize()
            address = self.server.page("/%s.html" % folder, title, title, "#f0e0d0")
            d.make_folder(made, folder, [("Primera de " + folder, address, "#40a060")])
            package = d.make_cabinet(os.path.join(made, folder + ".twb"), made, [folder + ".dbb", folder + ".mbb"])
            with open(package, "rb") as f:
                self.server.pages["/dir/%s.twb" % folder] = ("application/octet-stream", f.read())
            self.titles[folder] = title
        self.server.pages["/dir/uploads.cfg"] = ("text/plain", b"[bookmarks]\r\n1=viajes.twb\r\n2=cocina.twb\r\n")
        # The update server is a setting: its host, and its folder as a whole address.
        self.inst.write_prefs("Skin=belvane\r\nComprobar=NO\r\nActualizar=SI\r\nservidor=127.0.0.1\r\n"
                              "directorio=%s/dir\r\n" % self.server.base)
        self.page = self.server.page("/a.html", "Pagina A", "A", "#e0f0e0")

    def updates_asked(self):
        return [p for p, _ in self.server.requests if p.startswith("/dir/")]

    def announcement(self):
        """The announcement box once it shows, read as a person reads it. It may come
        before the first page has loaded."""
        box = self.korrix.wait_window("^Belvane Club$")
        d.screenshot("updates-announcement")
        text = d.copy_box_text(box)
        self.assertEqual(text.replace("\r", "\n").rstrip("\n").split("\n"), ANNOUNCEMENT)
        return box

    def check_arrived(self):
        """Both folders are in the bookmarks folder as packed, dated 00:00 of today (of
        yesterday when the journey ran across midnight): new for the bookmarks window."""
        midnight = datetime.datetime.combine(datetime.date.today(), datetime.time())
        days = (midnight, midnight - datetime.timedelta(days=1))
        for folder in ("viajes", "cocina"):
            for ext in (".dbb", ".mbb"):
                name = folder + ext
                with open(os.path.join(self.made, name), "rb") as f, open(self.inst.file("bookmarks", name), "rb") as g:
                    self.assertEqual(g.read(), f.read(), name)
                at = datetime.datetime.fromtimestamp(os.path.getmtime(self.inst.file("bookmarks", name)))
                self.assertIn(at, days, name)

    def test_the_announcement_answered_with_enter_and_nothing_new_later(self):
        k = d.start_unfocused(self, self.page, caption_regex=".")
        box = self.announcement()
        self.assertEqual(self.updates_asked(), ["/dir/uploads.cfg", "/dir/viajes.twb", "/dir/cocina.twb"])
        self.check_arrived()
        # The box has the focus from the person's selection: Enter answers it.
        d.key("Return")
        d.wait_for("the box to close", lambda: box not in d.windows("^Belvane Club$", pid=k.proc.pid), 10)
        k.wait_caption("^Belvane Club - Pagina A$")
        d.open_folder_bookmark(k, "viajes", "updates-viajes-in-bookmarks")
        k.wait_caption("^Belvane Club - Pagina Viajes$")
        k.wait_loaded()
        k.close_by_hand()

        # The next start asks for the list again, finds nothing new and says nothing.
        k = self.start(self.page, caption_regex="Pagina A")
        d.wait_for("the list asked for again", lambda: self.updates_asked().count("/dir/uploads.cfg") == 2)
        k.stays("^Belvane Club - Pagina A$", 2.0)
        self.assertEqual(d.windows("^Belvane Club$", pid=k.proc.pid), [])
        self.assertEqual(len(self.updates_asked()), 4)

    def test_the_announcement_answered_with_the_mouse(self):
        k = d.start_unfocused(self, self.page, caption_regex=".")
        box = self.announcement()
        d.click(*d.box_button(box))
        d.wait_for("the box to close", lambda: box not in d.windows("^Belvane Club$", pid=k.proc.pid), 10)
        k.wait_caption("^Belvane Club - Pagina A$")
        self.check_arrived()
        d.open_folder_bookmark(k, "cocina", "updates-cocina-in-bookmarks")
        k.wait_caption("^Belvane Club - Pagina Cocina$")


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
