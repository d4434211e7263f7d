"""Pictures and stand-ins the driver's tests share."""

import os
import shutil
import tempfile
import unittest

from korrixdriver import Shot

WHITE, BLACK = (255, 255, 255), (0, 0, 0)


def canvas(width, height, colour=WHITE):
    """A Shot of one colour, painted with paint()."""
    return Shot(width, height, bytearray(bytes(colour) * (width * height)))


def paint(shot, x, y, w, h, colour):
    """Fills a rectangle of shot with colour."""
    for yy in range(y, y + h):
        for xx in range(x, x + w):
            i = (yy * shot.width + xx) * 3
            shot.rgb[i:i + 3] = bytes(colour)
    return shot


class FakeInstallation:
    """An installation folder that is only a temporary folder: file() as the real one."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="driver-test-")
        self.work = self.path

    def file(self, *parts):
        return os.path.join(self.path, *parts)

    def write(self, relative, data):
        path = self.file(relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


class TempFolder(unittest.TestCase):
    """A test with a temporary folder of its own (self.dir), removed afterwards."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="driver-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)


def built(*parts):
    """A file of the build folder (KORRIX_BUILD_DIR); the test is skipped when no build is named,
    and fails when the build lacks it."""
    build = os.environ.get("KORRIX_BUILD_DIR")
    if not build:
        raise unittest.SkipTest("KORRIX_BUILD_DIR names no build")
    path = os.path.join(build, *parts)
    if not os.path.exists(path):
        raise AssertionError("the build has no %s" % path)
    return path
