"""The Debian package as a machine and its users get it.

The package is made with CPack from this build, checked with lintian, desktop-file-validate
and appstreamcli, and unpacked (dpkg -x) into a folder that stands for /. From there the
real korrix starts for a person with a fresh home folder and nothing else set: it lays out
that person's own installation under ~/.local/share/korrix and shows its page (the AppStream
screenshot is taken then). Opening a bookmark package with xdg-open, as a file manager without
a desktop environment does on a double-click, starts tessaro, which installs the package into
that person's installation. A second person gets an installation of their own that does not
see the first one's bookmarks. Run as root, the first person is an ordinary user (nobody),
for whom the program folder cannot be written."""

import glob
import os
import pwd
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "journeys"))
import korrixdriver as d  # noqa: E402

BUILD = os.path.abspath(d.BUILD)
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
TOOLS = ("korrix-reg", "korrix-skin", "korrix-bookmarks", "korrix-skinart", "korrix-skinshot")
PACKAGE = {}  # made once for every test of the run: work, deb, root


def version():
    with open(os.path.join(BUILD, "CPackConfig.cmake"), encoding="utf-8") as f:
        return re.search(r'set\(CPACK_PACKAGE_VERSION "([^"]+)"\)', f.read()).group(1)


def setUpModule():
    work = tempfile.mkdtemp(prefix="korrix-package-")
    # Every user reaches the unpacked programs, as under /usr.
    os.chmod(work, 0o755)
    PACKAGE["work"] = work
    out = os.path.join(work, "deb")
    d.run("cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out, timeout=900)
    PACKAGE["debs"] = sorted(glob.glob(os.path.join(out, "*.deb")))
    if len(PACKAGE["debs"]) != 1:
        raise AssertionError("cpack made %s" % PACKAGE["debs"])
    PACKAGE["deb"] = PACKAGE["debs"][0]
    root = os.path.join(work, "root")
    d.run("dpkg", "-x", PACKAGE["deb"], root)
    os.chmod(root, 0o755)
    PACKAGE["root"] = root


def tearDownModule():
    if "work" in PACKAGE:
        shutil.rmtree(PACKAGE["work"], ignore_errors=True)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError("%s is not a PNG" % path)
    return struct.unpack(">II", head[16:24])


class PackageContents(unittest.TestCase):

    def setUp(self):
        self.deb = PACKAGE["deb"]
        self.root = PACKAGE["root"]

    def field(self, name):
        return d.run("dpkg-deb", "-f", self.deb, name).strip()

    def test_name_fields_and_dependencies(self):
        arch = d.run("dpkg", "--print-architecture").strip()
        self.assertEqual(os.path.basename(self.deb), "korrix_%s_%s.deb" % (version(), arch))
        self.assertEqual(self.field("Package"), "korrix")
        self.assertEqual(self.field("Section"), "web")
        depends = self.field("Depends")
        # Computed from the binaries, plus what the programs load at run time.
        for needed in ("libqt6webenginewidgets6", "libqt6widgets6", "libcurl4", "libmspack0", "libc6",
                       "libqt6webenginecore6-bin", "qt6-qpa-plugins"):
            self.assertIn(needed, depends)
        description = self.field("Description")
        self.assertIn("skinnable tabbed web browser", description)
        self.assertIn("Belvane Club (korrix) es un navegador web", description)

    def test_installed_files(self):
        files = set()
        for line in d.run("dpkg-deb", "-c", self.deb).splitlines():
            path = line.split(None, 5)[5]
            files.add(path.split(" -> ")[0].lstrip("."))
        expected = {"/usr/lib/korrix/korrix", "/usr/lib/korrix/tessaro", "/usr/bin/korrix", "/usr/bin/tessaro",
                    "/usr/share/korrix/Prefs.ini", "/usr/share/korrix/ayuda/ayuda.html",
                    "/usr/share/korrix/ayuda/inicio.html",
                    "/usr/share/applications/korrix.desktop", "/usr/share/applications/tessaro.desktop",
                    "/usr/share/mime/packages/korrix.xml", "/usr/share/metainfo/korrix.metainfo.xml",
                    "/usr/share/icons/hicolor/scalable/apps/korrix.svg",
                    "/usr/share/doc/korrix/copyright", "/usr/share/doc/korrix/changelog.gz"}
        expected |= {"/usr/share/korrix/skins/%s.%s" % (s, e) for s in ("belvane", "azul") for e in ("dbr", "mbr", "ini")}
        expected |= {"/usr/share/korrix/bookmarks/%s.%s" % (f, e) for f in ("sms", "buscadores", "Ejemplos")
                     for e in ("dbb", "mbb")}
        expected |= {"/usr/share/icons/hicolor/%dx%d/apps/korrix.png" % (n, n) for n in ICON_SIZES}
        expected |= {"/usr/bin/" + t for t in TOOLS}
        # A manual page for every program a person can start by name.
        expected |= {"/usr/share/man/man1/%s.1.gz" % p for p in ("korrix", "tessaro") + TOOLS}
        self.assertEqual(sorted(expected - files), [])
        # The program folder is the shared one: no settings of its own.
        self.assertFalse([f for f in files if f.lower().endswith("prefs.ini") and f.startswith("/usr/lib/")])
        self.assertFalse([f for f in files if f.startswith("/usr/local")])
        # korrix and tessaro are started through links into their folder.
        for program in ("korrix", "tessaro"):
            link = os.path.join(self.root, "usr/bin", program)
            self.assertTrue(os.path.islink(link), link)
            self.assertEqual(os.path.realpath(link), os.path.join(self.root, "usr/lib/korrix", program))
        with open(os.path.join(self.root, "usr/share/korrix/Prefs.ini"), "rb") as f:
            self.assertNotIn(b"Path=", f.read())

    def test_icon_pictures_are_of_their_sizes(self):
        icons = os.path.join(self.root, "usr/share/icons/hicolor")
        for n in ICON_SIZES:
            self.assertEqual(png_size(os.path.join(icons, "%dx%d/apps/korrix.png" % (n, n))), (n, n))
        svg = ET.parse(os.path.join(icons, "scalable/apps/korrix.svg")).getroot()
        self.assertEqual((svg.get("viewBox"), svg.get("width"), svg.get("height")), ("0 0 256 256", "256", "256"))
        # The big icon shows the mark: an amber ring with a blue globe inside, on transparency.
        shot = subprocess.run(["convert", os.path.join(icons, "256x256/apps/korrix.png"), "-depth", "8", "rgba:-"],
                              stdout=subprocess.PIPE, check=True, timeout=d.WAIT).stdout

        def pixel(x, y):
            i = (y * 256 + x) * 4
            return tuple(shot[i:i + 4])

        self.assertEqual(pixel(2, 2)[3], 0)
        r, g, b, a = pixel(128, 12)
        self.assertTrue(a == 255 and r > 180 and b < 120, (r, g, b, a))
        r, g, b, a = pixel(144, 109)
        self.assertTrue(a == 255 and b > r, (r, g, b, a))

    def test_lintian_reports_no_error(self):
        out = subprocess.run(["lintian", "--tag-display-limit", "0", "--display-info", self.deb],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=900)
        text = out.stdout.decode(errors="replace")
        print("lintian:\n" + (text or "(nothing to say)\n"))
        self.assertEqual([l for l in text.splitlines() if l.startswith("E:")], [])

    def test_desktop_entries_and_metadata_validate(self):
        for entry in ("korrix.desktop", "tessaro.desktop"):
            out = subprocess.run(["desktop-file-validate", os.path.join(self.root, "usr/share/applications", entry)],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=d.WAIT)
            self.assertEqual((out.returncode, out.stdout.decode()), (0, ""), entry)
        out = subprocess.run(["appstreamcli", "validate", "--no-net",
                              os.path.join(self.root, "usr/share/metainfo/korrix.metainfo.xml")],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=d.WAIT)
        self.assertEqual(out.returncode, 0, out.stdout.decode())


class User:
    """A person on the machine: a home folder of their own and nothing else set, as a login
    gives it. With uid, the programs run as that user."""

    def __init__(self, name, uid=None):
        self.work = tempfile.mkdtemp(prefix="korrix-user-%s-" % name)
        os.chmod(self.work, 0o755)
        self.home = os.path.join(self.work, "home")
        os.makedirs(self.home)
        self.uid = uid
        self.gid = pwd.getpwuid(uid).pw_gid if uid is not None else None
        if uid is not None:
            os.chown(self.home, uid, self.gid)
        self.path = os.path.join(self.home, ".local/share/korrix")
        self.program = os.path.join(PACKAGE["root"], "usr/bin/korrix")
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "DISPLAY": os.environ["DISPLAY"],
            "LANG": "C.UTF-8",
            "QT_QPA_PLATFORM": "xcb",
            "QTWEBENGINE_DISABLE_SANDBOX": "1",
            "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu --no-sandbox",
        }

    def file(self, *parts):
        # korrixdriver starts "korrix" from the installation: here the packaged program.
        if parts == ("korrix",):
            return self.program
        return os.path.join(self.path, *parts)

    def as_user(self):
        if self.uid is None:
            return {}
        return {"user": self.uid, "group": self.gid, "extra_groups": []}

    def prefs(self):
        with open(self.file("Prefs.ini"), "rb") as f:
            return f.read().decode("cp1252")

    def remove(self):
        shutil.rmtree(self.work, ignore_errors=True)


class PackagedKorrix(d.Korrix):
    """korrix from the unpacked package, started by name as a user."""

    def start(self, *args, caption_regex="^Belvane Club"):
        with open(self.log, "wb") as log:
            self.proc = subprocess.Popen([self.inst.program, *args], env=self.inst.env, cwd=self.inst.home,
                                         stdout=log, stderr=subprocess.STDOUT, **self.inst.as_user())
        self.wait_caption(caption_regex)
        self.focus(self.main())
        return self


class UsersOfThePackage(unittest.TestCase):

    wm = None

    @classmethod
    def setUpClass(cls):
        cls.wm = d.start_window_manager()

    @classmethod
    def tearDownClass(cls):
        if cls.wm:
            cls.wm.terminate()
            cls.wm.wait(10)

    def setUp(self):
        self.server = d.PageServer()
        self.addCleanup(self.server.close)
        self.running = []
        self.addCleanup(self._stop)

    def _stop(self):
        for k in self.running:
            k.stop()

    def user(self, name, uid=None):
        u = User(name, uid)
        self.addCleanup(u.remove)
        return u

    def start(self, user, address, title):
        k = PackagedKorrix(user)
        self.running.append(k)
        return k.start(*([address] if address else []), caption_regex="^Belvane Club - %s$" % title)

    def assertLaidOut(self, user):
        shared = os.path.join(PACKAGE["root"], "usr/share/korrix")
        self.assertIn("Path=%s\r\n" % user.path, user.prefs())
        for folder in ("skins", "bookmarks", "ayuda"):
            for name in os.listdir(os.path.join(shared, folder)):
                with open(os.path.join(shared, folder, name), "rb") as a, open(user.file(folder, name), "rb") as b:
                    self.assertEqual(a.read(), b.read(), name)

    def package(self, folder, title):
        """A bookmark package made with the packaged tools, readable by every user."""
        made = os.path.join(PACKAGE["work"], "made")
        os.makedirs(made, exist_ok=True)
        os.chmod(made, 0o755)
        tool = os.path.join(PACKAGE["root"], "usr/bin/korrix-bookmarks")
        d.run(tool, "add", made, folder, "--description", "Primera de " + folder,
              "--address", self.server.page("/%s.html" % folder, title, title, "#e8e0f0"))
        package = os.path.join(made, folder.capitalize() + ".twb")
        d.run(tool, "pack", made, folder, package)
        os.chmod(package, 0o644)
        return package

    def test_each_user_gets_an_installation_of_their_own_and_opens_packages_with_xdg_open(self):
        ordinary = pwd.getpwnam("nobody").pw_uid if os.geteuid() == 0 else None
        first = self.user("first", ordinary)
        # Started from the menu: no address, so the start page of the user's help folder.
        k = self.start(first, None, "Bienvenido a Belvane Club")
        self.assertLaidOut(first)
        if ordinary is not None:
            self.assertEqual(os.stat(first.file("Prefs.ini")).st_uid, ordinary)
        # What a person sees: the start page in the browser's window. This is the AppStream shot.
        shot = d.screenshot("appstream-korrix")
        w, h = d.screen_size()
        self.assertTrue(d.near(shot.pixel(w // 2, h - 60), (0xf4, 0xf1, 0xea)), shot.pixel(w // 2, h - 60))

        # A double-click in a file manager without a desktop environment: xdg-open in its
        # generic mode, with the types and the entry the first start registered.
        package = self.package("viajes", "Pagina Viajes")
        out = subprocess.run(["xdg-open", package], env=first.env, cwd=first.home, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, timeout=d.WAIT * 2, **first.as_user())
        self.assertEqual(out.returncode, 0, out.stdout.decode(errors="replace"))
        self.assertTrue(os.path.exists(first.file("bookmarks", "viajes.dbb")))
        self.assertTrue(os.path.exists(first.file("bookmarks", "viajes.mbb")))
        k.stop()

        # Another person on the same machine: a new installation of their own.
        second = self.user("second")
        self.start(second, self.server.page("/a.html", "Pagina A", "A", "#e0f0e0"), "Pagina A")
        self.assertLaidOut(second)
        self.assertFalse(os.path.exists(second.file("bookmarks", "viajes.dbb")))
        self.assertIn("Path=%s\r\n" % first.path, first.prefs())
        # Nothing was written beside the programs.
        self.assertEqual(sorted(os.listdir(os.path.join(PACKAGE["root"], "usr/lib/korrix"))), ["korrix", "tessaro"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
