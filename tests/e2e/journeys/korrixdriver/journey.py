"""The base of the journeys: a private installation, a window manager for a whole file, a page
server per test, and korrix stopped (its screen kept when a test failed) afterwards."""

import os
import shutil
import subprocess
import tempfile
import unittest

from .common import DEMO
from .mainwindow import Korrix
from .pictures import screenshot
from .servers import PageServer
from .xinput import start_window_manager

__all__ = [
    "Installation",
    "Journey",
    "start_unfocused",
]


class Installation:
    """A private copy of the demo installation with its own registry and desktop folders."""

    def __init__(self, prefs="Skin=belvane\r\nComprobar=NO\r\nActualizar=NO\r\n"):
        self.work = tempfile.mkdtemp(prefix="korrix-journey-")
        self.path = os.path.join(self.work, "inst")
        shutil.copytree(DEMO, self.path, symlinks=False)
        self.write_prefs(prefs)
        self.env = dict(os.environ)
        self.env.update({
            "KORRIX_REGISTRY": os.path.join(self.work, "registry.reg"),
            "XDG_CONFIG_HOME": os.path.join(self.work, "config"),
            "XDG_DATA_HOME": os.path.join(self.work, "data"),
            "XDG_CACHE_HOME": os.path.join(self.work, "cache"),
            "QTWEBENGINE_DISABLE_SANDBOX": "1",
            "QT_QPA_PLATFORM": "xcb",
        })

    def write_prefs(self, lines):
        with open(os.path.join(self.path, "Prefs.ini"), "wb") as f:
            f.write(("[Korrix]\r\nPath=%s\r\n" % self.path).encode("utf-8") + lines.encode("cp1252"))

    def prefs(self):
        """Prefs.ini as text."""
        with open(os.path.join(self.path, "Prefs.ini"), "rb") as f:
            return f.read().decode("cp1252")

    def file(self, *parts):
        return os.path.join(self.path, *parts)

    def remove(self):
        shutil.rmtree(self.work, ignore_errors=True)


class Journey(unittest.TestCase):
    """Base of the journeys: a window manager for the whole file, a page server and a
    private installation per test, korrix stopped and everything removed afterwards."""

    wm = None

    @classmethod
    def setUpClass(cls):
        cls.wm = start_window_manager()

    @classmethod
    def tearDownClass(cls):
        if cls.wm:
            cls.wm.terminate()
            cls.wm.wait(10)

    def setUp(self):
        self.server = PageServer()
        self.inst = Installation()
        self.korrix = None
        self.addCleanup(self.server.close)
        self.addCleanup(self.inst.remove)
        self.addCleanup(self._stop)

    def _stop(self):
        if self.korrix:
            if self._outcome_failed():
                screenshot("FAILED-" + self.id().split(".")[-1])
                print("korrix output:\n" + self.korrix.output())
            self.korrix.stop()

    def _outcome_failed(self):
        result = getattr(self._outcome, "result", None)
        errors = list(getattr(result, "errors", [])) + list(getattr(result, "failures", []))
        return any(t is self for t, _ in errors)

    def start(self, *args, caption_regex="^Belvane Club"):
        # Kept before it starts, so that a start that fails is still stopped afterwards.
        self.korrix = Korrix(self.inst)
        return self.korrix.start(*args, caption_regex=caption_regex)


def start_unfocused(journey, *args, caption_regex="^Belvane Club"):
    """Starts korrix for a journey as Journey.start does, but leaves the focus where the
    window manager puts it: a box korrix opens while it starts keeps the focus it took."""
    k = Korrix(journey.inst)
    k.proc = subprocess.Popen([journey.inst.file("korrix"), *args], env=journey.inst.env,
                              stdout=open(k.log, "wb"), stderr=subprocess.STDOUT)
    journey.korrix = k
    k.wait_caption(caption_regex)
    return k
