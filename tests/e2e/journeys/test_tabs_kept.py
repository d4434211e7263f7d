"""Tabs kept and handed over, as a person meets them: a closed tab comes back with Ctrl+Shift+T
with its back list, a killed korrix offers its tabs at the next start and "Sí" brings them
back, a second start on the installation hands its address to the running window and ends,
and the keys every browser has (searching from the address box, picking a tab by number,
reloading, text zoom, find, a middle click on a header)."""

import glob
import os
import subprocess

import korrixdriver as d

class TabsKept(d.Journey):

    def session_holds(self, piece):
        """True when the session file korrix keeps for this installation holds piece."""
        for path in glob.glob(os.path.join(self.inst.env["XDG_CONFIG_HOME"], "korrix", "sesion-*.dat")):
            with open(path, "rb") as f:
                if piece in f.read():
                    return True
        return False

    def go(self, address, caption):
        d.key("ctrl+l")
        d.type_text(address)
        d.key("Return")
        self.korrix.wait_caption(caption)

    def test_a_closed_tab_comes_back_with_its_history(self):
        a = self.server.page("/a.html", "Pagina A", "A", "#e0f0e0")
        b = self.server.page("/b.html", "Pagina B", "B", "#e0e0f0")
        c = self.server.page("/c.html", "Pagina C", "C", "#f0e0e0")
        k = self.start(a, caption_regex="Pagina A")
        d.key("ctrl+t")
        self.go(b, "Pagina B")
        self.go(c, "Pagina C")
        k.wait_loaded()
        d.key("ctrl+w")
        k.wait_caption("Pagina A")
        d.wait_for("one tab", lambda: len(k.tabs()) == 1, 15)
        d.key("ctrl+shift+t")
        k.wait_caption("Pagina C")
        d.wait_for("two tabs again", lambda: len(k.tabs()) == 2, 15)
        d.screenshot("tabs-kept-reopened")
        # Its back list came with it.
        k.wait_loaded()
        d.key("alt+Left")
        k.wait_caption("Pagina B")
        # Nothing more to reopen: the keys change nothing.
        d.key("ctrl+shift+t")
        k.stays("Pagina B$", 1.5)
        self.assertEqual(len(k.tabs()), 2)

    def test_after_a_kill_the_next_start_offers_the_tabs_and_si_brings_them(self):
        a = self.server.page("/a.html", "Pagina A", "A", "#e0f0e0")
        b = self.server.page("/b.html", "Pagina B", "B", "#e0e0f0")
        k = self.start(a, caption_regex="Pagina A")
        d.key("ctrl+t")
        self.go(b, "Pagina B")
        k.wait_loaded()
        d.wait_for("the session file to hold both tabs",
                   lambda: self.session_holds(b"/a.html") and self.session_holds(b"/b.html"), 15)
        k.proc.kill()
        k.proc.wait(10)

        # The next start asks before it opens a page.
        k = d.Korrix(self.inst)
        k.proc = subprocess.Popen([self.inst.file("korrix")], env=self.inst.env,
                                  stdout=open(k.log, "wb"), stderr=subprocess.STDOUT)
        self.korrix = k
        box = k.wait_window("^Belvane Club$")
        k.focus(box)
        d.screenshot("tabs-kept-question")
        # Nothing loads while the question waits (its words are checked in process).
        k.stays("^Korrix$", 1.0)
        self.assertEqual(2, sum(1 for p, _ in self.server.requests if p in ("/a.html", "/b.html")))
        # Sí is the default button: Enter answers it.
        d.key("Return")
        k.wait_caption("Pagina B")
        d.wait_for("both tabs back", lambda: len(k.tabs()) == 2, 20)
        k.wait_loaded()
        d.screenshot("tabs-kept-restored")
        d.key("ctrl+1")
        k.wait_caption("Pagina A")
        # The start page did not come on top of them.
        self.assertEqual(len(k.tabs()), 2)

    def test_ended_by_the_desktop_the_next_start_asks_nothing(self):
        a = self.server.page("/a.html", "Pagina A", "A", "#e0f0e0")
        k = self.start(a, caption_regex="Pagina A")
        k.wait_loaded()
        d.wait_for("the session file to hold the tab", lambda: self.session_holds(b"/a.html"), 15)
        # A logout or `kill` ends korrix as its close button does, by the signal it was sent.
        k.proc.terminate()
        self.assertEqual(k.proc.wait(15), -15)
        # The next start opens its start page without a question, the tab not reopened.
        k = self.start(caption_regex="^Belvane Club - ")
        k.wait_loaded()
        self.assertEqual(len(k.tabs()), 1)
        self.assertEqual(d.windows("^Belvane Club$", pid=k.proc.pid), [])
        self.assertEqual(1, sum(1 for p, _ in self.server.requests if p == "/a.html"))

    def test_a_second_start_hands_its_address_to_the_running_window(self):
        a = self.server.page("/a.html", "Pagina A", "A", "#e0f0e0")
        b = self.server.page("/b.html", "Pagina B", "B", "#e0e0f0")
        k = self.start(a, caption_regex="Pagina A")
        k.wait_loaded()
        second = subprocess.run([self.inst.file("korrix"), b], env=self.inst.env, timeout=60,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.assertEqual(second.returncode, 0, second.stdout)
        k.wait_caption("Pagina B")
        d.wait_for("a second tab", lambda: len(k.tabs()) == 2, 15)
        # The running window is the one in front, and the only korrix window.
        d.wait_for("the window in front", lambda: d.active_window() == k.main(), 10)
        self.assertEqual(len(d.windows("^Belvane Club", visible=True)), 1, d.windows("^Belvane Club"))
        # Started with nothing: a new blank tab.
        second = subprocess.run([self.inst.file("korrix")], env=self.inst.env, timeout=60,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.assertEqual(second.returncode, 0, second.stdout)
        d.wait_for("a third tab", lambda: len(k.tabs()) >= 2 and "Pagina B" not in k.caption(), 15)
        d.screenshot("tabs-kept-handed-over")
        self.assertEqual(1, sum(1 for p, _ in self.server.requests if p == "/b.html"))

    def test_the_keys_of_every_browser(self):
        a = self.server.page("/a.html", "Pagina A", "<p style='font-size:24px;color:#000'>AAAA AAAA AAAA</p>", "#ffffff")
        found = self.server.page("/buscar", "Resultados", "resultados", "#e0e0f0")
        self.inst.write_prefs("Skin=belvane\r\nComprobar=NO\r\nActualizar=NO\r\nBusqueda=%s?q=%%s\r\n" % found)
        k = self.start(a, caption_regex="Pagina A")
        k.wait_loaded()

        # Words typed in the address box search with the installation's engine.
        d.key("ctrl+t")
        self.go("hola mundo", "Resultados")
        self.assertIn("/buscar?q=hola%20mundo", [p for p, _ in self.server.requests])
        # Tabs by number: 1 the first, 9 the last.
        d.key("ctrl+1")
        k.wait_caption("Pagina A")
        d.key("ctrl+9")
        k.wait_caption("Resultados")
        d.key("ctrl+1")
        k.wait_caption("Pagina A")
        k.wait_loaded()

        # Ctrl+R loads the page again.
        before = sum(1 for p, _ in self.server.requests if p == "/a.html")
        d.key("ctrl+r")
        d.wait_for("the page asked for again",
                   lambda: sum(1 for p, _ in self.server.requests if p == "/a.html") == before + 1, 15)
        k.wait_loaded()

        # Text zoom: larger letters hold more ink, Ctrl+0 brings the normal size back.
        _, bottom = k.tab_band()
        area = (10, bottom + 5, k.screen[0] // 2, 120)

        def ink():
            return d.screenshot().count(*area, lambda p: sum(p) < 200)

        normal = ink()
        self.assertGreater(normal, 50)
        # The keys work with the page itself in focus too: a click on it, clear of its text.
        d.click(k.screen[0] * 0.75, k.screen[1] * 0.6)
        d.key("ctrl+plus")
        d.wait_for("larger text", lambda: ink() > normal * 1.2, 15)
        d.screenshot("tabs-kept-zoomed")
        d.key("ctrl+0")
        d.wait_for("the normal size", lambda: abs(ink() - normal) < normal * 0.1, 15)
        d.key("ctrl+minus")
        d.wait_for("smaller text", lambda: ink() < normal * 0.9, 15)
        d.key("ctrl+0")

        # Ctrl+F opens the find box.
        d.key("ctrl+f")
        finder = k.wait_window("^Buscar$")
        d.screenshot("tabs-kept-find")
        k.focus(finder)
        d.key("Escape")
        d.wait_for("the find box closed", lambda: not d.windows("^Buscar$", pid=k.proc.pid), 10)
        k.focus(k.main())

        # A middle click on the second header closes that tab, not the one shown.
        icons = d.wait_for("two headers", lambda: (lambda t: t if len(t) == 2 else None)(k.tabs()), 15)
        left, top, _ = icons[1]
        d.click(left + 50, top + 6, button=2)
        d.wait_for("one tab left", lambda: len(k.tabs()) == 1, 15)
        k.stays("Pagina A$", 1.0)


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
