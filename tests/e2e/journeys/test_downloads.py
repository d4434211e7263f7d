"""Downloads as a person follows them: a slow download seen growing in the list "Descargas"
(Ctrl+J) and cancelled there, closing korrix while one runs (asked first), a PDF shown in
the tab and downloaded from the page's menu, a .twb link installed (its folder then in the
bookmarks window) or kept as a file, a .tws link installed (its skin then in the chooser),
and the address box after a download showing the page
still shown."""

import os
import re
import shutil

import korrixdriver as d

# A body of every byte value, larger than a few network reads.
BODY = bytes((i * 7 + i // 251) & 0xFF for i in range(1 << 20))
FAILURE = "No se ha podido instalar «%s»: el archivo está dañado o no es un paquete de Tessaro."
LINK = "<a href='%s' style='display:block;height:300px;background:#c8c8c8'>%s</a>"


def red_pdf():
    """A one-page PDF whose page is filled red, its cross-reference table exact."""
    content = b"1 0 0 rg 0 0 200 200 re f"
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
               b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)]
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


class Downloads(d.Journey):

    def setUp(self):
        super().setUp()
        self.saved = os.path.join(self.inst.work, "guardado")
        os.makedirs(self.saved)

    def file_at(self, path, body, pace=0):
        self.server.pages[path] = ("application/octet-stream", body)
        if pace:
            self.server.paces[path] = pace
        return self.server.base + path

    def start_on_links(self, *links):
        """korrix on a page of one big link per (path, text); returns the page's address."""
        page = self.server.page("/enlaces.html", "Enlaces", "".join(LINK % l for l in links), "#f0f0f0")
        self.start(page, caption_regex="Enlaces")
        self.korrix.wait_loaded()
        return page

    def click_link(self, row=0):
        _, bottom = self.korrix.tab_band()
        d.click(self.korrix.screen[0] / 3, bottom + 150 + 300 * row)

    def save_as(self, name):
        """Answers the "Guardar archivo" dialog with a path in the test's folder."""
        dialog = self.korrix.wait_window("^Guardar archivo$")
        self.korrix.focus(dialog)
        target = os.path.join(self.saved, name)
        d.key("ctrl+a")
        d.type_text(target)
        d.key("Return")
        d.wait_for("the dialog to close", lambda: dialog not in d.windows("^Guardar archivo$"), 10)
        return target

    def open_list(self):
        d.key("ctrl+j")
        window = self.korrix.wait_window("^Descargas$")
        self.korrix.focus(window)
        return window

    def line(self, regex):
        """The selected line of the list as Ctrl+C copies it, once it matches regex."""
        def probe():
            d.key("ctrl+c")
            text = d.selection_text()
            return text if text and re.search(regex, text) else None
        return d.wait_for("a line '%s' in the list" % regex, probe, d.WAIT, interval=0.5)

    def test_a_slow_download_is_followed_in_the_list_and_cancelled(self):
        slow = self.file_at("/lento.bin", BODY, pace=0.25)
        self.start_on_links(("/lento.bin", "lento"))
        self.click_link()
        target = self.save_as("lento.bin")
        window = self.open_list()
        d.screenshot("downloads-list-running")
        # It grows: a percentage of the whole, then a larger one, with a speed.
        first = self.line(r"^lento\.bin\t(\d+) % · .* de 1,0 MB\t\d.*/s$")
        grown = int(re.search(r"\t(\d+) %", first).group(1))
        self.line(r"^lento\.bin\t(?!%d )(\d+) %% · " % grown)
        d.key("alt+c")
        self.line(r"^lento\.bin\tCancelada$")
        d.screenshot("downloads-list-cancelled")
        d.wait_for("nothing left of the cancelled download",
                   lambda: not [n for n in os.listdir(self.saved) if n.startswith("lento")], 10)
        self.assertFalse(os.path.exists(target))
        self.assertTrue(any(p == "/lento.bin" for p, _ in self.server.requests), slow)
        # Escape closes the list.
        d.key("Escape")
        d.wait_for("the list to close", lambda: window not in d.windows("^Descargas$"), 10)

    def test_closing_while_a_download_runs_asks_first(self):
        self.file_at("/lento.bin", BODY, pace=0.25)
        self.start_on_links(("/lento.bin", "lento"))
        self.click_link()
        target = self.save_as("lento.bin")
        self.korrix.focus(self.korrix.main())
        for answer in ("n", "s"):
            with self.subTest(answer=answer):
                self.korrix.click_button("BSysCerrar")
                box = self.korrix.wait_window("^Belvane Club$")
                self.korrix.focus(box)
                self.assertIn("Hay una descarga en curso", d.copy_box_text(box))
                d.screenshot("downloads-close-question-" + answer)
                d.key(answer)
                if answer == "n":
                    d.wait_for("the question to close", lambda: box not in d.windows("^Belvane Club$"), 10)
                    self.korrix.stays("Enlaces", 1.0)
        d.wait_for("korrix to end", lambda: not self.korrix.alive(), d.WAIT)
        # The download went with it: nothing half-written under the chosen name.
        self.assertFalse(os.path.exists(target))
        self.assertFalse(os.path.exists(target + ".download"))

    def test_a_pdf_opens_in_the_tab_and_downloads_from_the_page_menu(self):
        pdf = red_pdf()
        self.server.pages["/doc.pdf"] = ("application/pdf", pdf)
        self.start_on_links(("/doc.pdf", "documento"))
        self.click_link()
        _, bottom = self.korrix.tab_band()
        w, h = self.korrix.screen

        def red_shown():
            # One pixel in 64 of the page's area: a tenth of it red is the PDF's page.
            shot = d.screenshot()
            grid = [(x, y) for x in range(0, w, 8) for y in range(int(bottom), h, 8)]
            red = sum(1 for x, y in grid if d.near(shot.pixel(x, y), (255, 0, 0), 30))
            return red > len(grid) / 10
        d.wait_for("the PDF's red page in the tab", red_shown, d.WAIT, interval=0.5)
        d.screenshot("downloads-pdf-in-tab")
        # Nothing was downloaded by showing it.
        self.assertEqual(os.listdir(self.saved), [])
        # The page's menu: the last line lists the downloads, the one above downloads the file.
        d.click(w / 2, bottom + (h - bottom) / 2, button=3)
        d.wait_for("the page's menu", lambda: [x for x in d.windows("", pid=self.korrix.proc.pid)
                                                if d.geometry(x)[2] < w / 2], 10)
        d.screenshot("downloads-pdf-menu")
        d.key("Up", "Up", "Return")
        target = self.save_as("doc.pdf")
        d.wait_for("the PDF saved", lambda: os.path.isfile(target) and open(target, "rb").read() == pdf, d.WAIT)

    def test_a_twb_link_asks_and_installs_or_stays_a_file(self):
        page = self.server.page("/viajes.html", "Pagina Viajes", "Viajes", "#e8e0f0")
        made = os.path.join(self.inst.work, "made")
        os.makedirs(made)
        d.make_folder(made, "viajes", [("Primera de viajes", page, "#3070c0")])
        package = d.make_cabinet(os.path.join(made, "Viajes.twb"), made, ["viajes.dbb", "viajes.mbb"])
        with open(package, "rb") as f:
            self.file_at("/Viajes.twb", f.read())
        self.start_on_links(("/Viajes.twb", "paquete"))
        for answer in ("n", "s"):
            with self.subTest(answer=answer):
                self.korrix.focus(self.korrix.main())
                self.click_link()
                box = self.korrix.wait_window("^Belvane Club$")
                self.korrix.focus(box)
                self.assertEqual(d.copy_box_text(box).strip(), "¿Instalar «Viajes»?")
                d.screenshot("downloads-package-question-" + answer)
                d.key(answer)
                if answer == "n":
                    # An ordinary download: saved where the person says, nothing installed.
                    target = self.save_as("Viajes.twb")
                    d.wait_for("the package saved", lambda: os.path.isfile(target), 10)
                    with open(target, "rb") as f, open(package, "rb") as g:
                        self.assertEqual(f.read(), g.read())
                    self.assertFalse(os.path.exists(self.inst.file("bookmarks", "viajes.dbb")))
        d.wait_for("the folder installed", lambda: os.path.isfile(self.inst.file("bookmarks", "viajes.dbb")), d.WAIT)
        self.open_list()
        self.line(r"^Viajes\.twb\tInstalado$")
        d.key("Escape")
        # The bookmarks window shows the folder, and its bookmark opens in the tab.
        self.korrix.focus(self.korrix.main())
        d.open_folder_bookmark(self.korrix, "viajes", "downloads-package-folder-in-bookmarks")
        self.korrix.wait_caption("^Belvane Club - Pagina Viajes$")

    def test_a_damaged_package_from_a_link_gets_the_installers_failure(self):
        self.file_at("/roto.twb", b"MSCF" + bytes(range(256)) * 8)
        before = d.tree(self.inst.file("bookmarks"))
        self.start_on_links(("/roto.twb", "roto"))
        self.click_link()
        box = self.korrix.wait_window("^Belvane Club$")
        self.korrix.focus(box)
        self.assertEqual(d.copy_box_text(box).strip(), "¿Instalar «roto»?")
        d.key("s")
        # tessaro's own box, word for word as when the desktop opens the package.
        failure = d.wait_for("the installer's failure box", lambda: (d.windows("^Error$") or [None])[-1], d.WAIT)
        self.korrix.focus(failure)
        d.screenshot("downloads-package-damaged")
        self.assertEqual(d.copy_box_text(failure), FAILURE % "roto.twb")
        d.key("Return")
        self.korrix.focus(self.korrix.main())
        self.open_list()
        self.line(r"^roto\.twb\tNo instalado$")
        self.assertEqual(d.tree(self.inst.file("bookmarks")), before)

    def test_a_tws_link_installed_is_offered_by_the_skin_chooser(self):
        made = os.path.join(self.inst.work, "made")
        os.makedirs(made)
        for ext in ("dbr", "mbr", "ini"):
            shutil.copyfile(self.inst.file("skins", "azul." + ext), os.path.join(made, "verde." + ext))
        package = d.make_cabinet(os.path.join(made, "verde.tws"), made, ["verde.dbr", "verde.mbr", "verde.ini"],
                                 compress=False)
        with open(package, "rb") as f:
            self.file_at("/verde.tws", f.read())
        self.start_on_links(("/verde.tws", "tema"))
        self.click_link()
        box = self.korrix.wait_window("^Belvane Club$")
        self.korrix.focus(box)
        self.assertEqual(d.copy_box_text(box).strip(), "¿Instalar «verde»?")
        d.key("s")
        d.wait_for("the skin installed", lambda: os.path.isfile(self.inst.file("skins", "verde.ini")), d.WAIT)
        self.open_list()
        self.line(r"^verde\.tws\tInstalado$")
        d.key("Escape")
        self.korrix.focus(self.korrix.main())
        chooser = d.SkinChooser.open(self.korrix)
        self.assertIn("verde", chooser.names)
        d.screenshot("downloads-skin-in-chooser")
        chooser.click("verde")
        d.wait_for("Skin=verde in Prefs.ini", lambda: "Skin=verde\r\n" in self.inst.prefs(), 10)

    def test_the_address_box_shows_the_page_after_a_download(self):
        a = self.server.page("/a.html", "Pagina A", "A", "#e0f0e0")
        archivo = self.file_at("/archivo.bin", BODY[:50000])
        self.start(a, caption_regex="Pagina A")
        self.korrix.wait_loaded()
        # The download's address typed in the box, as a person asks for a file.
        d.key("ctrl+l")
        d.type_text(archivo)
        d.key("Return")
        target = self.save_as("archivo.bin")
        d.wait_for("the file saved", lambda: os.path.isfile(target) and os.path.getsize(target) == 50000, d.WAIT)
        self.korrix.focus(self.korrix.main())
        self.korrix.stays("^Belvane Club - Pagina A$", 1.0)
        d.screenshot("downloads-address-after-download")

        def box_text():
            d.key("ctrl+l")
            d.key("ctrl+c")
            text = d.selection_text()
            return text if text == a else None
        d.wait_for("the page's address in the box", box_text, 10, interval=0.5)


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
