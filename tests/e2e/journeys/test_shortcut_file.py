"""An Internet shortcut made on Windows, opened with korrix as the desktop opens a file
(its path as the argument): the page it names opens, and the person goes on from it."""

import os

import korrixdriver as d


class ShortcutFile(d.Journey):

    def test_a_shortcut_as_windows_writes_it_opens_its_page(self):
        self.server.page("/b.html", "Pagina B", "<p>B</p>", "#f0e0e0")
        a = self.server.page("/a.html", "Pagina A",
                             "<a href='/b.html' style='display:block;height:300px;background:#c8c8c8'>enlace</a>",
                             "#e0f0e0")
        shortcut = os.path.join(self.inst.work, "Pagina A.url")
        with open(shortcut, "wb") as f:
            f.write(b"[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,11\r\n"
                    b"[InternetShortcut]\r\nIDList=\r\nURL=" + a.encode() + b"\r\nIconIndex=0\r\n")
        k = self.start(shortcut, caption_regex="^Belvane Club - Pagina A$")
        k.wait_loaded()
        d.screenshot("shortcut-file-opened")
        _, bottom = k.tab_band()
        d.click(k.screen[0] / 3, bottom + 150)
        k.wait_caption("^Belvane Club - Pagina B$")
        self.assertIn("/b.html", [p for p, _ in self.server.requests])


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
