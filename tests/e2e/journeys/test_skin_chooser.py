"""The skin chooser as a person uses it: opened with the toolbar's skins button, a skin
picked with the mouse and then others with the arrow keys. Each pick changes the window's
look at once (its frame and its status bar take the skin's colours), Prefs.ini's Skin=
follows the last pick, and the next start opens with that skin, its buttons where that skin
puts them."""

import korrixdriver as d


class SkinChooserJourney(d.Journey):

    def look(self, shot=None):
        """The window's look where every skin paints it: the mean colour of the frame's top
        edge and of the status bar's empty middle."""
        shot = shot or d.screenshot()
        w, _ = self.korrix.screen
        return shot.mean(w * 0.3, 1, w * 0.3, 5), d.status_bar_colour(self.korrix, shot)

    def wait_look(self, skin, looks):
        """Waits until the window wears skin: its status bar in the skin's colour, and its
        frame as it was seen in that skin before (when it was) and unlike every other skin's."""

        def wears():
            frame, status = self.look()
            if not d.near(status, d.skin_status_colour(self.inst, skin), 30):
                return None
            if skin in looks:
                return d.near(frame, looks[skin], 30) and frame
            return all(not d.near(frame, other, 60) for other in looks.values()) and frame

        try:
            looks[skin] = d.wait_for("the window in the skin %s" % skin, wears, 10)
        except AssertionError as e:
            raise AssertionError("%s; its look: %s, seen before: %s" % (e, self.look(), looks)) from None

    def wait_prefs_skin(self, skin):
        d.wait_for("Skin=%s in Prefs.ini" % skin, lambda: ("Skin=%s\r\n" % skin) in self.inst.prefs(), 10)

    def test_a_skin_picked_by_mouse_then_keys_is_worn_at_once_and_kept(self):
        page = self.server.page("/a.html", "Pagina A", "A", "#e0f0e0")
        k = self.start(page, caption_regex="Pagina A")
        k.wait_loaded()
        looks = {}
        self.wait_look("belvane", looks)
        chooser = d.SkinChooser.open(k)
        # Every installed skin is offered, one a line.
        self.assertEqual(sorted(chooser.names), ["azul", "belvane"])
        d.screenshot("skins-chooser")
        steps = [("mouse", "belvane", "azul"), ("keys", "azul", "belvane"), ("keys", "belvane", "azul")]
        for way, current, skin in steps:
            with self.subTest(way=way, skin=skin):
                if way == "mouse":
                    chooser.click(skin)
                else:
                    chooser.key_towards(current, skin)
                self.wait_look(skin, looks)
                self.wait_prefs_skin(skin)
                d.screenshot("skins-%s-by-%s" % (skin, way))
        self.assertFalse(d.near(looks["azul"], looks["belvane"], 60), looks)
        # The dialog stays open for the next try until the person closes it.
        chooser.close()
        k.click_button("BSysCerrar", skin="azul")
        d.wait_for("korrix to end", lambda: not k.alive())

        # The next start wears azul, and its buttons are where azul puts them.
        k = self.start(page, caption_regex="Pagina A")
        k.wait_loaded()
        self.wait_look("azul", looks)
        d.screenshot("skins-azul-after-restart")
        self.wait_prefs_skin("azul")
        chooser = d.SkinChooser.open(k, skin="azul")
        chooser.close()


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
