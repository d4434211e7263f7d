"""What pages ask of a person, as the person answers: a page asking for notifications gets a
box naming its site, answered with "Permitir" (the mouse) or by closing the box (a refusal),
remembered for the site until "Borrar" in "Opciones de Internet"; a page whose certificate
the engine refuses shows the window's own page saying so, with the host and the reason, and
"Continuar de todos modos" lets that host through, without a padlock; a window a page
opened by itself is opened, once, by a click on the status line that offers it."""

import os

import korrixdriver as d

BOX = "^Belvane Club$"
OPTIONS = "^Opciones de Internet$"
# Asks at once and shows the answer in its title.
ASKS = ("<p>Avisos</p><script>Notification.requestPermission().then(function(p){ "
        "document.title = 'Avisos ' + p; });</script>")
# The page background of the certificate page (TCertificatePage), and a button's face.
CERTIFICATE_GROUND = (0xfb, 0xf3, 0xf1)


def box_buttons(window, shot=None):
    """The middles of a box's buttons, left to right, as their lettering shows them in the
    box's last rows (a disabled button's grey letters are not seen)."""
    x, y, w, h = d.client_area(window)
    shot = shot or d.screenshot()
    bands = d.text_lines(shot, x + 2, y + h - 45, w - 4, 43)
    if not bands:
        return []
    top, bottom = bands[-1]
    cols = [xx for xx in range(x + 2, x + w - 2) if shot.count(xx, top, 1, bottom - top + 1, d.is_ink)]
    groups = []
    for c in cols:
        if groups and c - groups[-1][1] <= 15:
            groups[-1][1] = c
        else:
            groups.append([c, c])
    return [((a + b) / 2, (top + bottom) / 2) for a, b in groups]


def question_text(window):
    """What the question says, taken as a person takes it: selected with the mouse from the
    end of its line back to the box's corner, copied with Ctrl+C. The press lands on the
    line's last letter: the box is as wide as its text, and a press right of it would miss
    the text (copy_box_text presses there, fine for a box wider than its text)."""
    x, y, w, h = d.client_area(window)
    shot = d.screenshot()
    bands = d.text_lines(shot, x + 2, y + 2, w - 4, h - 48)
    if not bands:
        raise AssertionError("no text to see in the box %d" % window)
    last = bands[-1]
    _, right = d.ink_columns(shot, x + 2, w - 4, last)
    d.drag(right, (last[0] + last[1]) / 2, x + 4, y + 4)
    d.key("ctrl+c")
    return d.wait_for("the question on the clipboard", lambda: d.selection_text(), 10)


def permitir(window):
    """Where "Permitir" is: both buttons shown, Permitir's letters dark once it takes clicks.
    The box puts the allowing button first, left of "Bloquear"."""
    return d.wait_for("both buttons of the question", lambda: (lambda b: b[0] if len(b) == 2 else None)(
        box_buttons(window)), 10)


class PageQuestions(d.Journey):

    def asked(self, server, path):
        return sum(1 for p, _ in server.requests if p == path)

    def no_box_for(self, k, seconds):
        d.wait_for("a while without a box", lambda: None if d.windows(BOX, pid=k.proc.pid) else True, 5)
        k.stays(r"^Belvane Club - ", seconds)
        self.assertEqual(d.windows(BOX, pid=k.proc.pid), [])

    def visit(self, address):
        d.key("ctrl+l")
        d.type_text(address)
        d.key("Return")

    def test_notifications_asked_answered_and_remembered(self):
        here = self.server.page("/avisos.html", "Avisos", ASKS, "#e0f0e0")
        other = here.replace("127.0.0.1", "localhost")
        k = self.start(self.server.page("/llana.html", "Llana", "llana"), caption_regex="Llana")
        k.wait_loaded()

        # Asked: the box names the site; Permitir, clicked, reaches the page.
        self.visit(here)
        box = k.wait_window(BOX)
        k.focus(box)
        d.screenshot("questions-notifications-asked")
        site = here.split("/")[2]
        self.assertEqual(question_text(box).strip(), "¿Permitir que «%s» muestre notificaciones?" % site)
        x, y = permitir(box)
        d.click(x, y)
        k.wait_caption("^Belvane Club - Avisos granted$")
        # Remembered: the page asks again and is answered without a box.
        d.key("F5")
        k.wait_caption("^Belvane Club - Avisos granted$")
        self.no_box_for(k, 1.0)

        # Another site is asked too; the box closed with Escape is a refusal, kept as well.
        self.visit(other)
        box = k.wait_window(BOX)
        k.focus(box)
        self.assertIn("«%s»" % other.split("/")[2], question_text(box))
        d.key("Escape")
        k.wait_caption("^Belvane Club - Avisos denied$")
        d.key("F5")
        k.wait_caption("^Belvane Club - Avisos denied$")
        self.no_box_for(k, 1.0)

        # "Borrar" in the options: every site is asked again.
        k.click_button("BPropiedades")
        options = k.wait_window(OPTIONS, timeout=15)
        k.focus(options)
        # From the home page box past the clearings, the bookmarks rows (the update check, the
        # grid, the pictures' renewal and its days) and the session row to "Borrar".
        d.key(*["Tab"] * 10, "space")
        d.screenshot("questions-options-borrar")
        d.key("Return")
        d.wait_for("the options to close", lambda: not d.windows(OPTIONS, pid=k.proc.pid), 10)
        k.focus(k.main())
        self.visit(here + "?otra")
        box = k.wait_window(BOX)
        d.key("Escape")
        k.wait_caption("^Belvane Club - Avisos denied$")
        k.close_by_hand()

    def test_refused_certificate_and_the_way_through(self):
        folder = os.path.join(self.inst.work, "tls")
        os.makedirs(folder)
        rogue = d.PageServer(tls=d.self_signed_certificate(folder, "propio"))
        self.addCleanup(rogue.close)
        bad = rogue.page("/falsa.html", "Falsa", "falsa", "#f0e0e0")
        k = self.start(self.server.page("/llana.html", "Llana", "llana"), caption_regex="Llana")
        k.wait_loaded()
        self.visit(bad)
        k.wait_caption("^Belvane Club - Certificado no fiable$")
        k.wait_loaded()
        shot = d.screenshot("questions-certificate-page")
        self.assertEqual(self.asked(rogue, "/falsa.html"), 0)
        icons = d.tab_icons(shot, *k.tab_band())
        self.assertEqual(len(icons), 1, icons)
        self.assertFalse(d.padlock_beside(shot, icons[0]))
        # The page is the window's own: its ground fills the page area.
        w, h = k.screen
        self.assertTrue(d.near(shot.pixel(w - 40, h / 2), CERTIFICATE_GROUND, 8), shot.pixel(w - 40, h / 2))

        # "Continuar de todos modos": the button, found on the page's ground below its texts,
        # takes the click once it is enabled.
        def button():
            s = d.screenshot()
            for y in range(int(k.tab_band()[1]) + 20, int(h - 30)):
                run = s.count(40, y, 400, 1, lambda p: not d.near(p, CERTIFICATE_GROUND, 10) and sum(p) > 560)
                if run > 150:
                    return y + 8
            return None

        y = d.wait_for("the way-through button", button, 10)
        def through():
            if "Falsa" in k.caption():
                return True
            d.click(120, y)
            try:
                return d.wait_for("the page after the click", lambda: "Falsa" in k.caption() or None, 1.5)
            except AssertionError:
                return None

        d.wait_for("the page loaded on the person's word", through, 20)
        k.wait_caption("^Belvane Club - Falsa$")
        k.wait_loaded()
        shot = d.screenshot("questions-certificate-through")
        self.assertEqual(self.asked(rogue, "/falsa.html"), 1)
        icons = d.tab_icons(shot, *k.tab_band())
        self.assertFalse(d.padlock_beside(shot, icons[0]), "a padlock on a certificate let through")
        k.close_by_hand()

    def test_the_padlock_goes_as_a_new_load_begins(self):
        folder = os.path.join(self.inst.work, "tls")
        os.makedirs(folder)
        trusted = d.self_signed_certificate(folder, "aceptado")
        secure = d.PageServer(tls=trusted)
        self.addCleanup(secure.close)
        good = secure.page("/segura.html", "Segura", "segura", "#e0f0e0")
        slow = self.server.page("/lenta.html", "Lenta", "lenta", "#e0e0f0")
        self.server.delays["/lenta.html"] = 8
        # The engine accepts this certificate as it accepts one of a known authority.
        flags = self.inst.env.get("QTWEBENGINE_CHROMIUM_FLAGS", "")
        self.inst.env["QTWEBENGINE_CHROMIUM_FLAGS"] = (flags + " --ignore-certificate-errors-spki-list=" +
                                                       d.public_key_hash(trusted[0])).strip()
        k = self.start(good, caption_regex="Segura")
        k.wait_loaded()
        shot = d.screenshot("questions-padlock-before")
        icons = d.tab_icons(shot, *k.tab_band())
        self.assertTrue(d.padlock_beside(shot, icons[0]), "no padlock on the accepted connection")
        self.visit(slow)
        # Asked for, not answered yet: the tab's icon is red, and the padlock has gone.
        d.wait_for("the slow page asked for", lambda: self.asked(self.server, "/lenta.html") == 1, 15)

        def loading():
            shot = d.screenshot()
            icons = d.tab_icons(shot, *k.tab_band())
            return shot if icons and icons[0][2] == "red" else None

        shot = d.wait_for("the tab loading", loading, 10)
        d.screenshot("questions-padlock-loading")
        self.assertFalse(d.padlock_beside(shot, d.tab_icons(shot, *k.tab_band())[0]), "a padlock while loading")
        self.assertIn("Segura", k.caption())
        k.wait_caption("^Belvane Club - Lenta$")
        k.close_by_hand()

    def test_blocked_window_opened_once_from_the_status_line(self):
        self.server.page("/emergente.html", "Emergente", "emergente", "#f0e0e0")
        opener = self.server.page("/abre.html", "Abre", "<script>window.open('/emergente.html');</script>", "#f0f0e0")
        k = self.start(self.server.page("/llana.html", "Llana", "llana"), caption_regex="Llana")
        k.wait_loaded()
        w, h = k.screen
        d.move(w / 2, h / 2)
        self.visit(opener)
        k.wait_caption("^Belvane Club - Abre$")
        k.wait_loaded()
        d.wait_for("the blocked window offered in the status line", lambda: d.status_ink(k) > 100, 10)
        d.screenshot("questions-popup-offered")
        self.assertEqual(self.asked(self.server, "/emergente.html"), 0)
        self.assertEqual(len(k.tabs()), 1)
        # The person clicks the offer: the window's page opens in a new tab, in front.
        d.click(60, h - 12)
        k.wait_caption("^Belvane Club - Emergente$")
        d.wait_for("the window's page in a second tab", lambda: len(k.tabs()) == 2, 15)
        self.assertEqual(self.asked(self.server, "/emergente.html"), 1)
        k.wait_loaded()
        d.screenshot("questions-popup-opened")
        # Once: the offer has gone, a click there opens nothing more.
        d.click(60, h - 12)
        k.stays("^Belvane Club - Emergente$", 1.0)
        self.assertEqual(len(k.tabs()), 2)
        self.assertEqual(self.asked(self.server, "/emergente.html"), 1)
        k.close_by_hand()


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
