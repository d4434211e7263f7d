"""tessaro started on a package as the desktop starts it, and the boxes it shows."""

import os
import re
import subprocess

from .common import WAIT, wait_for
from .xinput import caption, windows

__all__ = [
    "TESSARO_TITLE",
    "Tessaro",
]


TESSARO_TITLE = "Instalación de Tessaro"


class Tessaro:
    """tessaro started on a package as the desktop starts it when a person opens the package:
    the installation's own program with the package's path as its only argument."""

    def __init__(self, installation, package):
        self.package = package
        self._log = open(os.path.join(installation.work, "tessaro.log"), "ab")
        self.proc = subprocess.Popen([installation.file("tessaro"), package], env=installation.env,
                                     stdout=self._log, stderr=subprocess.STDOUT)

    def box(self, caption=TESSARO_TITLE, timeout=WAIT):
        """The id of tessaro's message box captioned caption (the program's title unless
        told: its failure box is captioned "Error")."""

        def probe():
            found = windows("^%s$" % re.escape(caption), pid=self.proc.pid)
            if found:
                return found[-1]
            if self.proc.poll() is not None:
                raise AssertionError("tessaro ended (%s) without a box" % self.proc.returncode)
            return None

        return wait_for("tessaro's box", probe, timeout)

    def captions(self):
        return [caption(w) for w in windows(".", pid=self.proc.pid)] if self.proc.poll() is None else []

    def end(self, timeout=WAIT):
        """Waits until tessaro ends by itself; returns its exit status. A box would wait for a
        person: a tessaro that does not end shows the captions it has on screen."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            shown = self.captions()
            self.proc.kill()
            self.proc.wait(10)
            raise AssertionError("tessaro did not end by itself; its windows: %s" % shown) from None
        finally:
            self._log.close()
