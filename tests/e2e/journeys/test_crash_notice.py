"""A page whose process dies: the notice over the page is read in the skin's colours (not
black on the skin's near-black window), and its button brings the page back."""

import korrixdriver as d


def skin_text_colour(installation, skin):
    """(r, g, b) of the skin's status text (Estado's ColorFuente, $BBGGRR)."""
    value = d.skin_settings(installation.file("skins", skin + ".ini"))["estado"]["colorfuente"]
    bgr = int(value.lstrip("$"), 16)
    return bgr & 0xFF, (bgr >> 8) & 0xFF, bgr >> 16


class CrashNotice(d.Journey):

    def test_the_notice_is_read_in_the_skins_colours_and_reloads(self):
        # A page colour far from the notice's text and ground.
        a = self.server.page("/a.html", "Pagina A", "<p>A</p>", "#6080a0")
        k = self.start(a, caption_regex="Pagina A")
        k.wait_loaded()
        # The engine's debug address ends the page's process.
        d.key("ctrl+l")
        d.type_text("chrome://kill")
        d.key("Return")
        _, bottom = k.tab_band()
        text = skin_text_colour(self.inst, "belvane")
        # Below the headers (the active one is framed in the text colour), over the notice.
        band = (10, bottom + 6, k.screen[0] * 0.5, 28)

        def notice_text():
            shot = d.screenshot()
            return shot.count(*band, lambda p: d.near(p, text, 30)) > 30

        d.wait_for("the notice's words in the skin's text colour", notice_text, 20)
        shot = d.screenshot("crash-notice")
        # The words stand out from the notice's ground.
        ground = shot.mean(k.screen[0] * 0.6, bottom + 2, 40, 4)
        self.assertFalse(d.near(ground, text, 60), (ground, text))
        # Its button, at the notice's right end, loads the page again.
        hits = [x for x in range(k.screen[0] - 10, k.screen[0] // 2, -2)
                if not d.near(shot.pixel(x, bottom + 14), ground, 40)]
        self.assertTrue(hits, "no button on the notice")
        d.click(hits[0] - 30, bottom + 14)
        d.wait_for("the notice gone", lambda: not notice_text(), 20)
        k.wait_loaded()
        d.screenshot("crash-notice-reloaded")
        self.assertEqual(2, sum(1 for p, _ in self.server.requests if p == "/a.html"))


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
