"""Every toolbar button of the main window pressed with the mouse, as a person presses it,
and what the person sees afterwards: the page, the caption, a dialog's window, the find
highlights, the minimised window. (The bookmarks, quick-list and skin buttons have journeys
of their own; new and close tab are in the tabs journey.)"""

import os
import re
import stat
import time

import korrixdriver as d

# Chromium's highlight of the active find match (orange) and of the other matches (yellow).
ACTIVE_MATCH = (255, 150, 50)
OTHER_MATCH = (255, 255, 0)


class Toolbar(d.Journey):

    def test_navigation_buttons(self):
        a = self.server.page("/a.html", "Pagina A", "A", "#e0f0e0")
        b = self.server.page("/b.html", "Pagina B", "B", "#e0e0f0")
        k = self.start(a, caption_regex="Pagina A")
        k.wait_loaded()
        d.key("ctrl+l")
        d.type_text(b)
        d.key("Return")
        k.wait_caption("Pagina B")
        k.wait_loaded()
        cases = [
            ("BAtras", "^Belvane Club - Pagina A$", None),
            ("BAdelante", "^Belvane Club - Pagina B$", None),
            ("Bactualizar", "^Belvane Club - Pagina B$", "/b.html"),
            ("BInicio", "^Belvane Club - Bienvenido a Belvane Club$", None),
            ("Bayuda", "^Belvane Club - Ayuda de Belvane Club$", None),
        ]
        for button, caption, reloaded in cases:
            with self.subTest(button=button):
                before = sum(1 for p, _ in self.server.requests if p == reloaded)
                k.click_button(button)
                k.wait_caption(caption)
                k.wait_loaded()
                if reloaded:
                    d.wait_for("the page asked again", lambda: sum(1 for p, _ in self.server.requests
                                                                   if p == reloaded) > before, 10)
        d.screenshot("toolbar-help")

    def test_stop_ends_a_slow_load(self):
        a = self.server.page("/a.html", "Pagina A", "A", "#e0f0e0")
        slow = self.server.page("/lenta.html", "Lenta", "lenta", "#f0e0e0")
        self.server.delays["/lenta.html"] = 20
        k = self.start(a, caption_regex="Pagina A")
        k.wait_loaded()
        d.key("ctrl+l")
        d.type_text(slow)
        d.key("Return")
        d.wait_for("the load to begin", lambda: any(c == "red" for _, _, c in k.tabs()), 10)
        d.screenshot("toolbar-loading")
        k.click_button("Bparar")
        # The load ends long before the server would answer: no tab is loading any more.
        d.wait_for("the load stopped", lambda: not any(c == "red" for _, _, c in k.tabs()), 8)
        self.assertNotIn("Lenta", k.caption())

    def test_dialog_buttons_open_their_windows(self):
        a = self.server.page("/a.html", "Pagina A", "<p>A</p>", "#e0f0e0")
        k = self.start(a, caption_regex="Pagina A")
        k.wait_loaded()
        cases = [
            ("BImprimir", "^(Imprimir|Print)"),
            ("Bsave", "^Guardar"),
            ("Babrir", "^Abrir"),
            ("BPropiedades", "^Opciones de Internet$"),
        ]
        for button, title in cases:
            with self.subTest(button=button):
                k.click_button(button)
                w = k.wait_window(title, timeout=15)
                d.screenshot("toolbar-" + button)
                k.focus(w)
                d.key("Escape")
                d.wait_for("the dialog to close", lambda: not d.windows(title, pid=k.proc.pid), 10)
                k.focus(k.main())

    def test_find_shows_its_matches(self):
        words = "".join("<p style='margin:90px 20px;font:32px sans-serif'>una palabra rara</p>" for _ in range(3))
        a = self.server.page("/texto.html", "Texto", words, "#ffffff")
        k = self.start(a, caption_regex="Texto")
        k.wait_loaded()
        k.click_button("BFind")
        w = k.wait_window("^Buscar$", timeout=15)
        k.focus(w)
        # The dialog searches as the word is typed ("1 de 3"); Enter goes on to the next.
        d.type_text("palabra")

        def highlights():
            shot = d.screenshot()
            _, top = k.tab_band()
            area = (0, int(top) + 10, k.screen[0] // 2, k.screen[1] - int(top) - 40)
            return (shot.count(*area, lambda p: d.near(p, ACTIVE_MATCH, 60)),
                    shot.count(*area, lambda p: d.near(p, OTHER_MATCH, 60)))

        # One active match and the other two marked.
        d.wait_for("the matches marked", lambda: (lambda h: h[0] > 50 and h[1] > 100)(highlights()), 10)
        d.screenshot("toolbar-find-typed")
        first = self.active_match_row()
        d.key("Return")
        d.wait_for("the next match active", lambda: self.active_match_row() > first + 40, 10)
        d.screenshot("toolbar-find-next")
        d.key("Escape")

    def active_match_row(self):
        """The top row of the orange (active) find highlight on the screen, or -1."""
        shot = d.screenshot()
        _, top = self.korrix.tab_band()
        for y in range(int(top) + 10, shot.height - 30, 2):
            if shot.count(0, y, shot.width // 2, 1, lambda p: d.near(p, ACTIVE_MATCH, 60)) > 10:
                return y
        return -1

    def test_text_size_grows(self):
        # One short line: its ink grows with the square of the text size.
        text = "<p style='font-size:30px;margin:10px'>Texto grande</p>"
        a = self.server.page("/texto.html", "Texto", text, "#ffffff")
        k = self.start(a, caption_regex="Texto")
        k.wait_loaded()
        _, top = k.tab_band()

        def ink():
            return d.screenshot().count(0, int(top) + 10, k.screen[0] // 2, 120, lambda p: sum(p) < 300)

        before = ink()
        k.click_button("BZoom")
        d.wait_for("the text to change size", lambda: abs(ink() - before) > before // 10, 10)
        d.screenshot("toolbar-zoom")

    def test_mail_asks_the_desktop(self):
        # The desktop's opener is a recorder here: no mail program is started.
        tools = os.path.join(self.inst.work, "bin")
        os.makedirs(tools)
        record = os.path.join(self.inst.work, "opened.txt")
        opener = os.path.join(tools, "xdg-open")
        with open(opener, "w") as f:
            f.write("#!/bin/sh\nprintf '%%s\\n' \"$*\" >> '%s'\n" % record)
        os.chmod(opener, os.stat(opener).st_mode | stat.S_IEXEC)
        self.inst.env["PATH"] = tools + os.pathsep + self.inst.env.get("PATH", "")
        a = self.server.page("/a.html", "Pagina A", "A", "#e0f0e0")
        k = self.start(a, caption_regex="Pagina A")
        k.click_button("Bmail")
        d.wait_for("the desktop asked to open mailto:", lambda: os.path.exists(record) and
                   re.search(r"^mailto:", open(record).read(), re.M), 15)
        k.stays("Pagina A", 0.5)

    def test_minimise_and_close(self):
        a = self.server.page("/a.html", "Pagina A", "A", "#e0f0e0")
        k = self.start(a, caption_regex="Pagina A")
        main = k.main()
        k.click_button("Bminimizar")
        d.wait_for("the window minimised", lambda: "Iconic" in d.run("xprop", "-id", str(main), "WM_STATE",
                                                                      check=False), 10)
        d.run("xdotool", "windowactivate", "--sync", str(main), check=False)
        d.wait_for("the window back", lambda: "Normal" in d.run("xprop", "-id", str(main), "WM_STATE",
                                                                 check=False), 10)
        time.sleep(0.3)
        k.close_by_hand()
        self.assertEqual(k.proc.returncode, 0)


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
