"""The page keeps what a person types into it: a field clicked while its page still loads
(in the tab shown, or while a background tab loads) keeps the focus when the load ends;
Enter that loads no document leaves no typed address for the next link followed."""

import re

import korrixdriver as d

SLOW = 5  # seconds the slow picture keeps a page loading


class PageFocus(d.Journey):

    def field_page(self, path, title):
        """A page with a wide text field at its top whose text shows in the caption
        ("<title> <text>"), still loading for SLOW seconds after it shows (a slow picture)."""
        self.server.pages["/lenta.png"] = ("image/png", b"")
        self.server.delays["/lenta.png"] = SLOW
        body = ("<input id=c style='position:absolute;left:0;top:0;width:90%%;height:80px;font:30px sans-serif'"
                " oninput=\"document.title='%s '+this.value\">"
                "<img src='/lenta.png' style='position:absolute;top:200px'>" % title)
        return self.server.page(path, title, body, "#e8f0e8")

    def click_field(self):
        """Clicks into the field once the page shows it (white over the page's green)."""
        _, bottom = self.korrix.tab_band()
        x, y = self.korrix.screen[0] / 3, bottom + 40
        d.wait_for("the field shown", lambda: d.screenshot().pixel(x, y) == (255, 255, 255), 10)
        d.click(x, y)

    def test_typing_into_a_page_that_ends_its_load_stays_in_the_page(self):
        a = self.server.page("/a.html", "Pagina A",
                             "<a href='/lenta.html' target='_blank' style='display:block;margin-top:150px;"
                             "height:200px;background:#c8c8c8'>otra carpeta</a>", "#e0e0f0")
        field = self.field_page("/campo.html", "Campo")
        self.server.delays["/lenta.html"] = 0
        self.server.page("/lenta.html", "Lenta", "<img src='/lenta.png'>", "#f0e0e0")
        k = self.start(a, caption_regex="Pagina A")
        k.wait_loaded()

        # Typed into the box: the field shows at once, its picture keeps the load going.
        d.key("ctrl+l")
        d.type_text(field)
        d.key("Return")
        k.wait_caption("^Belvane Club - Campo$")
        self.click_field()
        d.type_text("hola")
        k.wait_caption("^Belvane Club - Campo hola$")
        d.screenshot("page-focus-typing-while-loading")
        k.wait_loaded(SLOW + d.WAIT)
        d.type_text(" mundo")
        k.wait_caption("^Belvane Club - Campo hola mundo$")
        d.screenshot("page-focus-after-the-load")

        # A background tab ending its load takes nothing either: a link opens a slow page in
        # a new tab behind this one, and the person goes on typing here.
        d.key("ctrl+l")
        d.type_text(a)
        d.key("Return")
        k.wait_caption("^Belvane Club - Pagina A$")
        k.wait_loaded()
        _, bottom = k.tab_band()
        d.click(k.screen[0] / 3, bottom + 250)
        d.wait_for("a second tab", lambda: len(k.tabs()) == 2, 10)
        d.key("ctrl+l")
        d.type_text(field)
        d.key("Return")
        k.wait_caption("^Belvane Club - Campo$")
        self.click_field()
        d.type_text("uno")
        k.wait_caption("^Belvane Club - Campo uno$")
        k.wait_loaded(SLOW + d.WAIT)
        d.type_text(" dos")
        k.wait_caption("^Belvane Club - Campo uno dos$")
        d.screenshot("page-focus-after-a-background-load")

    def test_enter_that_loads_no_document_records_no_link(self):
        a = self.server.page("/a.html", "Pagina A",
                             "<a href='/b.html' style='display:block;margin-top:1500px;height:300px;"
                             "background:#c8c8c8' id=abajo>enlace</a>", "#e0e0f0")
        b = self.server.page("/b.html", "Pagina B", "<p>B</p>", "#f0e0e0")
        k = self.start(a, caption_regex="Pagina A")
        k.wait_loaded()
        _, bottom = k.tab_band()
        # Enter on an empty box, then on a fragment of the page shown (the page scrolls to
        # the link), and the link followed: none is a typed address.
        d.key("ctrl+l")
        d.key("BackSpace")
        d.key("Return")
        d.key("ctrl+l")
        d.type_text(a + "#abajo")
        d.key("Return")
        d.screenshot("typed-fragment")
        x, y = k.screen[0] / 3, k.screen[1] - 100
        d.wait_for("the link scrolled into sight", lambda: d.screenshot().pixel(x, y) == (200, 200, 200), 10)
        d.click(x, y)
        k.wait_caption("^Belvane Club - Pagina B$")
        k.wait_loaded()
        k.close_by_hand()
        history = re.findall(r"url\d+=(.*)", self.inst.prefs())
        self.assertNotIn(b, [h.strip() for h in history])
        self.assertEqual([], [h for h in history if "b.html" in h])

    def test_an_address_typed_while_a_page_loads_is_recorded(self):
        slow = self.field_page("/campo.html", "Campo")
        b = self.server.page("/b.html", "Pagina B", "<p>B</p>", "#f0e0e0")
        a = self.server.page("/a.html", "Pagina A", "<p>A</p>", "#e0e0f0")
        k = self.start(a, caption_regex="Pagina A")
        k.wait_loaded()
        d.key("ctrl+l")
        d.type_text(slow)
        d.key("Return")
        k.wait_caption("^Belvane Club - Campo$")
        # The slow page is still loading: the next address replaces its load.
        d.key("ctrl+l")
        d.type_text(b)
        d.key("Return")
        k.wait_caption("^Belvane Club - Pagina B$")
        k.wait_loaded(SLOW + d.WAIT)
        k.close_by_hand()
        history = [h.strip() for h in re.findall(r"url\d+=(.*)", self.inst.prefs())]
        self.assertEqual(b, history[0], history)


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
