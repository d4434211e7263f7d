"""The default-browser question as a person meets it at the start: korrix's own registry
says it is the default browser, but the desktop names another one, so korrix asks
("Confirmación"). Enter alone answers nothing; "No" with the box left ticked starts korrix
and asks again at the next start; "Si" makes korrix the desktop's default browser.

The desktop's xdg-settings and xdg-mime are recorders here: the desktop of the machine is
never changed."""

import os
import stat
import subprocess
import time

import korrixdriver as d

QUESTION = "^Confirmación$"

# A stand-in for the desktop's tool: "get default-web-browser" answers with the browser the
# desktop has (the file named by DEFAULT_FILE), every other use is recorded.
TOOL = """#!/bin/sh
if [ "$1" = get ] && [ "$2" = default-web-browser ]; then cat '%(default)s'; exit 0; fi
printf '%%s\\n' "$(basename "$0") $*" >> '%(record)s'
[ "$1" = set ] && [ "$2" = default-web-browser ] && printf '%%s\\n' "$3" > '%(default)s'
exit 0
"""


class DefaultBrowserJourney(d.Journey):

    def setUp(self):
        super().setUp()
        tools = os.path.join(self.inst.work, "bin")
        os.makedirs(tools)
        self.record = os.path.join(self.inst.work, "desktop.txt")
        self.default = os.path.join(self.inst.work, "default-browser.txt")
        with open(self.default, "w") as f:
            f.write("otro-navegador.desktop\n")
        for name in ("xdg-settings", "xdg-mime"):
            path = os.path.join(tools, name)
            with open(path, "w") as f:
                f.write(TOOL % {"default": self.default, "record": self.record})
            os.chmod(path, os.stat(path).st_mode | stat.S_IEXEC)
        self.inst.env["PATH"] = tools + os.pathsep + self.inst.env.get("PATH", "")
        self.inst.write_prefs("Skin=belvane\r\nComprobar=SI\r\nClase=DunmarelKorrix\r\nActualizar=NO\r\n")
        # The registry already points the class and "http" at this korrix, as after a "Si"
        # of an earlier start: only the desktop tells otherwise.
        command = '"%s" "%%1"' % self.inst.file("korrix").lower()
        for key in ("HKCR\\DunmarelKorrix\\Shell\\Open\\Command", "HKCR\\http\\shell\\open\\command"):
            subprocess.run([os.path.join(d.TOOLS, "korrix-reg"), "add", key, "/ve", "/d", command, "/f"],
                           env=dict(os.environ, KORRIX_REGISTRY=self.inst.env["KORRIX_REGISTRY"]),
                           stdout=subprocess.DEVNULL, check=True, timeout=d.WAIT)
        self.page = self.server.page("/a.html", "Pagina A", "A", "#e0f0e0")

    def recorded(self):
        if not os.path.exists(self.record):
            return []
        with open(self.record) as f:
            return f.read().splitlines()

    def question(self):
        """Starts korrix and waits for its question; returns the question's window."""
        k = d.Korrix(self.inst)
        self.korrix = k
        k.proc = subprocess.Popen([self.inst.file("korrix"), self.page], env=self.inst.env,
                                  stdout=open(k.log, "wb"), stderr=subprocess.STDOUT)
        window = k.wait_window(QUESTION)
        k.focus(window)
        return k, window

    def answer(self, window, button):
        """Clicks "Si" or "No" where the question places them."""
        x, y, _, _ = d.client_area(window)
        left = {"Si": 183, "No": 265}[button]
        d.click(x + left + 37, y + 82 + 12)

    def test_asked_while_the_desktop_names_another_browser(self):
        k, window = self.question()
        d.screenshot("default-browser-question")
        # Enter answers nothing: the question stays and the desktop is left alone.
        d.key("Return")
        time.sleep(1.0)
        self.assertIn(window, d.windows(QUESTION, pid=k.proc.pid))
        self.assertFalse(any("default-web-browser" in line for line in self.recorded()), self.recorded())
        self.answer(window, "No")
        k.wait_caption("^Belvane Club - Pagina A$")
        self.assertFalse(any(line.startswith("xdg-settings set") for line in self.recorded()), self.recorded())
        self.assertIn("Comprobar=SI\r\n", self.inst.prefs())
        k.focus(k.main())
        k.close_by_hand()

        # The box was left ticked: the next start asks again, and "Si" makes korrix the default.
        k, window = self.question()
        self.answer(window, "Si")
        k.wait_caption("^Belvane Club - Pagina A$")
        self.assertIn("xdg-settings set default-web-browser korrix.desktop", self.recorded())
        k.focus(k.main())
        k.close_by_hand()

        # Now the desktop names korrix too: no more question.
        k = self.start(self.page, caption_regex="Pagina A")
        k.stays("^Belvane Club - Pagina A$", 1.5)
        self.assertEqual(d.windows(QUESTION, pid=k.proc.pid), [])


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
