"""What a page may do to a person, as the person sees it: a window a page opens by itself
is blocked and the status line says so, while a window the person asks for with a click
opens as a new tab behind the page; the padlock in a tab's header shows only for a page
that came over a connection the engine accepted, never for the engine's refusal of a
certificate nor for an address that merely holds "https://"."""

import os

import korrixdriver as d

# A page that tries to open a window while it loads and after a while, and one more when
# the person clicks anywhere on it.
OPENER = ("<div onclick=\"window.open('/pedida.html')\" style='height:2000px'>Pulse aqui</div>"
          "<script>window.open('/emergente.html');"
          "setTimeout(function(){ window.open('/emergente2.html'); }, 100);</script>")


class PageSafety(d.Journey):

    def asked(self, server, path):
        return sum(1 for p, _ in server.requests if p == path)

    def test_a_window_opens_only_when_the_person_clicks(self):
        plain = self.server.page("/llana.html", "Llana", "nada", "#e0f0e0")
        opener = self.server.page("/abre.html", "Abre", OPENER, "#f0f0e0")
        self.server.page("/emergente.html", "Emergente", "emergente", "#f0e0e0")
        self.server.page("/emergente2.html", "Emergente 2", "emergente", "#f0e0e0")
        self.server.page("/pedida.html", "Pedida", "pedida", "#e0e0f0")
        k = self.start(plain, caption_regex="Llana")
        k.wait_loaded()
        # The pointer rests on the page, clear of every button whose hint would show there.
        w, h = k.screen
        d.move(w / 2, h / 2)
        d.wait_for("an empty status line", lambda: d.status_ink(k) == 0, 10)
        # The page opens its windows by itself: nothing opens, the status line says so.
        d.key("ctrl+l")
        d.type_text(opener)
        d.key("Return")
        k.wait_caption("^Belvane Club - Abre$")
        k.wait_loaded()
        d.wait_for("the blocked window told in the status line", lambda: d.status_ink(k) > 100, 10)
        d.screenshot("safety-popup-blocked")
        k.stays("^Belvane Club - Abre$", 1.0)
        self.assertEqual(len(k.tabs()), 1)
        self.assertEqual(self.asked(self.server, "/emergente.html") + self.asked(self.server, "/emergente2.html"), 0)
        # A click of the person's opens the window as a new tab behind the page.
        d.click(w / 2, h / 2)
        d.wait_for("the asked-for window in a new tab", lambda: len(k.tabs()) == 2, 15)
        d.wait_for("the new tab's page asked for", lambda: self.asked(self.server, "/pedida.html") == 1, 15)
        k.wait_loaded()
        d.screenshot("safety-window-from-a-click")
        k.stays("^Belvane Club - Abre$", 0.5)
        self.assertEqual(self.asked(self.server, "/emergente.html") + self.asked(self.server, "/emergente2.html"), 0)

    def test_the_padlock_shows_only_for_an_accepted_connection(self):
        folder = os.path.join(self.inst.work, "tls")
        os.makedirs(folder)
        trusted = d.self_signed_certificate(folder, "aceptado")
        refused = d.self_signed_certificate(folder, "rechazado")
        secure = d.PageServer(tls=trusted)
        self.addCleanup(secure.close)
        rogue = d.PageServer(tls=refused)
        self.addCleanup(rogue.close)
        good = secure.page("/segura.html", "Segura", "segura", "#e0f0e0")
        bad = rogue.page("/falsa.html", "Falsa", "falsa", "#f0e0e0")
        holds = self.server.page("/llana.html", "Llana", "llana", "#e0e0f0") + "?vuelta=https://127.0.0.1/"
        # The engine accepts the first certificate as it accepts one of a known authority;
        # the second it refuses as it refuses any certificate it cannot trust.
        flags = self.inst.env.get("QTWEBENGINE_CHROMIUM_FLAGS", "")
        self.inst.env["QTWEBENGINE_CHROMIUM_FLAGS"] = (flags + " --ignore-certificate-errors-spki-list=" +
                                                       d.public_key_hash(trusted[0])).strip()
        k = self.start(good, caption_regex="Segura")
        k.wait_loaded()
        shot = d.screenshot("safety-padlock-accepted")
        icons = d.tab_icons(shot, *k.tab_band())
        self.assertEqual(len(icons), 1, icons)
        self.assertTrue(d.padlock_beside(shot, icons[0]), "no padlock on the accepted connection")

        for address, name in ((bad, "refused"), (holds, "plain")):
            with self.subTest(page=name):
                d.key("ctrl+l")
                d.type_text(address)
                d.key("Return")
                d.wait_for("the page left", lambda: "Segura" not in k.caption(), 15)
                k.wait_loaded()
                shot = d.screenshot("safety-padlock-" + name)
                icons = d.tab_icons(shot, *k.tab_band())
                self.assertEqual(len(icons), 1, icons)
                self.assertFalse(d.padlock_beside(shot, icons[0]), "a padlock on the %s page" % name)
                d.key("alt+Left")
                k.wait_caption("^Belvane Club - Segura$")
                k.wait_loaded()
        # The refused server never handed its page over.
        self.assertEqual(self.asked(rogue, "/falsa.html"), 0)


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
