"""The bookmark update as a person switches it on in "Opciones de Internet": the check box
"Buscar nuevos favoritos al iniciar" ticked with the keys and kept as Actualizar=SI, the
button "Buscar ahora" that checks the update server (here on loopback) at once and
announces what arrived (or says that nothing did), and the next start that checks by itself
and says nothing when nothing came."""

import os
import time

import korrixdriver as d

OPTIONS = "^Opciones de Internet$"
ANNOUNCEMENT = ["Han llegado nuevos Favoritos!", "", "viajes"]


class InternetOptionsJourney(d.Journey):

    def setUp(self):
        super().setUp()
        made = os.path.join(self.inst.work, "made")
        os.makedirs(made)
        address = self.server.page("/viajes.html", "Pagina Viajes", "viajes", "#f0e0d0")
        d.make_folder(made, "viajes", [("Primera de viajes", address, "#40a060")])
        package = d.make_cabinet(os.path.join(made, "viajes.twb"), made, ["viajes.dbb", "viajes.mbb"])
        with open(package, "rb") as f:
            self.server.pages["/dir/viajes.twb"] = ("application/octet-stream", f.read())
        self.server.pages["/dir/uploads.cfg"] = ("text/plain", b"[bookmarks]\r\n1=viajes.twb\r\n")
        self.inst.write_prefs("Skin=belvane\r\nComprobar=NO\r\nActualizar=NO\r\nservidor=127.0.0.1\r\n"
                              "directorio=%s/dir\r\n" % self.server.base)
        self.page = self.server.page("/a.html", "Pagina A", "A", "#e0f0e0")

    def lists_asked(self):
        return sum(1 for p, _ in self.server.requests if p == "/dir/uploads.cfg")

    def test_switched_on_checked_at_once_and_at_the_next_start(self):
        k = self.start(self.page, caption_regex="Pagina A")
        k.wait_loaded()
        # Switched off: the start asks the update server nothing.
        k.stays("^Belvane Club - Pagina A$", 1.0)
        self.assertEqual(self.lists_asked(), 0)

        k.click_button("BPropiedades")
        options = k.wait_window(OPTIONS, timeout=15)
        k.focus(options)
        d.screenshot("options-opened")
        # From the home page box past the three clearings to the new check box, ticked with
        # the space bar; then on to "Buscar ahora", pressed with the space bar.
        d.key("Tab", "Tab", "Tab", "Tab", "space")
        d.screenshot("options-ticked")
        d.key("Tab", "space")
        box = k.wait_window("^Belvane Club$")
        d.screenshot("options-announcement")
        text = d.copy_box_text(box)
        self.assertEqual(text.replace("\r", "\n").rstrip("\n").split("\n"), ANNOUNCEMENT)
        self.assertEqual(self.lists_asked(), 1)
        self.assertTrue(os.path.exists(self.inst.file("bookmarks", "viajes.dbb")))
        d.key("Return")
        d.wait_for("the announcement to close", lambda: box not in d.windows("^Belvane Club$", pid=k.proc.pid), 10)
        # Asked again, with nothing new on the server: the check says so.
        k.focus(options)
        d.key("space")
        box = k.wait_window("^Belvane Club$")
        d.screenshot("options-nothing-new")
        self.assertEqual(d.copy_box_text(box).strip(), "No hay favoritos nuevos.")
        self.assertEqual(self.lists_asked(), 2)
        d.key("Return")
        d.wait_for("the box to close", lambda: box not in d.windows("^Belvane Club$", pid=k.proc.pid), 10)
        # Accepted: the switch is kept in Prefs.ini.
        k.focus(options)
        d.key("Return")
        d.wait_for("the options to close", lambda: not d.windows(OPTIONS, pid=k.proc.pid), 10)
        d.wait_for("Actualizar=SI in Prefs.ini", lambda: "Actualizar=SI\r\n" in self.inst.prefs(), 10)
        self.assertNotIn("Actualizar=NO", self.inst.prefs())
        k.close_by_hand()

        # The next start checks by itself.
        k = self.start(self.page, caption_regex="Pagina A")
        d.wait_for("the update list asked for at the start", lambda: self.lists_asked() == 3, 15)
        # The start's own check finds nothing new and says nothing.
        k.wait_loaded()
        end = time.monotonic() + 2.0
        while time.monotonic() < end:
            self.assertEqual(d.windows("^Belvane Club$", pid=k.proc.pid), [])
            time.sleep(0.1)


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
