"""The boxes a page brings, as a person answers them: a script's question captioned with
the page's host in Spanish, whose answer the page gets, and the question before a page
that answered a form is loaded again (which would send the form again)."""

import korrixdriver as d

# A page that asks when the person clicks on it and shows the answer as its title.
ASKS = ("<div style='height:2000px' onclick=\"document.title = confirm('\\u00bfSeguimos?') ? 'si' : 'no'\">"
        "Pulse aqui</div>")
# A form that sends itself once loaded.
FORM = ("<form id='f' method='post' action='/enviar'><input name='pedido' value='1'></form>"
        "<script>document.getElementById('f').submit();</script>")


class PageBoxes(d.Journey):

    def click_page(self, k):
        w, h = k.screen
        d.click(w / 2, h / 2)

    def test_a_scripts_question_is_answered_in_its_box(self):
        page = self.server.page("/pregunta.html", "Pregunta", ASKS, "#e0f0e0")
        k = self.start(page, caption_regex="Pregunta")
        k.wait_loaded()
        self.click_page(k)
        box = k.wait_window("^127\\.0\\.0\\.1 dice$")
        d.screenshot("page-box-question")
        self.assertEqual(d.copy_box_text(box).strip(), "\u00bfSeguimos?")
        d.key("Return")
        k.wait_caption("^Belvane Club - si$")
        self.click_page(k)
        box = k.wait_window("^127\\.0\\.0\\.1 dice$")
        d.key("Escape")
        k.wait_caption("^Belvane Club - no$")

    def test_a_form_is_sent_again_only_when_the_person_agrees(self):
        form = self.server.page("/formulario.html", "Formulario", FORM)
        self.server.page("/enviar", "Enviado", "enviado", "#f0e0e0")
        k = self.start(form, caption_regex="Enviado")
        k.wait_loaded()
        self.assertEqual(self.server.posts, ["/enviar"])
        # The toolbar's reload asks first; No leaves the page and sends nothing.
        k.click_button("Bactualizar")
        box = k.wait_window("^Confirmar el reenv\u00edo del formulario$")
        d.screenshot("page-box-repost")
        self.assertIn("volver a enviarlos", d.copy_box_text(box))
        d.key("Escape")
        d.wait_for("the question to close",
                   lambda: not d.windows("^Confirmar el reenv", pid=k.proc.pid), 10)
        k.stays("^Belvane Club - Enviado$", 1.0)
        self.assertEqual(self.server.posts, ["/enviar"])
        # Asked again and agreed to: the form goes again.
        k.click_button("Bactualizar")
        k.wait_window("^Confirmar el reenv\u00edo del formulario$")
        d.key("Return")
        d.wait_for("the form sent again", lambda: self.server.posts == ["/enviar", "/enviar"], 15)


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
