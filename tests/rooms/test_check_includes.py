#!/usr/bin/env python3
"""The include check on small made-up trees: what it must refuse and what it must let pass."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import check_includes  # noqa: E402

CASES = [
    # (file, included header, refused)
    ("src/skin/TRecFile.cpp", "browser/TVPrincipal.h", True),         # up the chain
    ("src/browser/TVPrincipal.cpp", "startup/KorrixMain.h", True),    # up one tier
    ("src/browser/TVPrincipal.cpp", "bookmarks/TBook.h", False),      # down a tier
    ("src/skin/TRecFile.cpp", "cab/TCABFile.h", True),                # a sibling on the same tier
    ("src/bookmarks/store/TBookmarkRecord.cpp", "bookmarks/TBook.h", True),  # the windows above the store
    ("src/bookmarks/TBook.cpp", "bookmarks/store/TBookmarkRecord.h", False),
    ("src/updates/TDownload.cpp", "bookmarks/TBook.h", True),         # windows on the same tier
    ("src/settings/Prefs.cpp", "platform/ini.h", False),
    ("src/platform/ini.cpp", "settings/Prefs.h", True),
    ("src/installer/TForm1.cpp", "cab/TCABFile.h", False),
    ("src/installer/TForm1.cpp", "skin/TRecFile.h", False),          # the skin file and its checks
    ("src/installer/TForm1.cpp", "skin/SkinBudget.h", False),
    ("src/installer/TForm1.cpp", "skin/TRecImagen.h", True),         # not the skinned controls
    ("src/installer/TForm1.cpp", "browser/TVSkins.h", True),
    ("src/cab/TCABFile.cpp", "skin/SkinBudget.h", True),             # the installer's allowance only
    ("src/startup/KorrixMain.cpp", "installer/TForm1.h", True),
    ("tools/korrix-skin/main.cpp", "skin/TRecFile.h", False),
    ("tools/korrix-skin/main.cpp", "browser/TVPrincipal.h", True),
    ("src/browser/TVPrincipal.cpp", "manifest.h", False),            # a file of its own folder
    ("src/bookmarks/session/TBookSession.cpp", "bookmarks/store/TBookmarkFolder.h", False),  # the store below
    ("src/bookmarks/session/TBookSession.cpp", "bookmarks/TBook.h", True),   # the windows above the session
    ("src/bookmarks/session/TBookSession.cpp", "skin/TRecFile.h", True),     # a window room beside the store
    ("src/bookmarks/store/TBookmarkFolder.cpp", "bookmarks/session/TBookSession.h", True),
    ("src/bookmarks/TBook.cpp", "bookmarks/session/TBookSession.h", False),
    ("src/updates/TDownload.cpp", "bookmarks/session/TBookSession.h", False),
]

# (file, Qt header included with <>, refused): the rooms below the windows use Qt Core only.
SYSTEM_CASES = [
    ("src/bookmarks/session/TBookSession.cpp", "QObject", False),
    ("src/bookmarks/session/TBookSession.cpp", "QtCore/QString", False),
    ("src/bookmarks/session/TBookSession.cpp", "QWidget", True),
    ("src/bookmarks/session/TBookSession.cpp", "QImage", True),
    ("src/bookmarks/session/TBookSession.cpp", "QtWidgets/QDialog", True),
    ("src/bookmarks/store/TBookmarkFolder.cpp", "QPixmap", True),
    ("src/settings/Prefs.cpp", "QApplication", True),
    ("src/bookmarks/TBook.cpp", "QWidget", False),                   # the windows may
]


class IncludeCheck(unittest.TestCase):
    def test_each_case(self):
        for source, header, refused in CASES:
            with self.subTest(source=source, header=header), tempfile.TemporaryDirectory() as root:
                path = os.path.join(root, source)
                os.makedirs(os.path.dirname(path))
                with open(path, "w") as f:
                    f.write('#include <QString>\n\n  #  include "%s"\n' % header)
                found = check_includes.violations(root)
                self.assertEqual(bool(found), refused, found)
                if refused:
                    self.assertIn(source + ":3:", found[0])

    def test_core_only_rooms(self):
        for source, header, refused in SYSTEM_CASES:
            with self.subTest(source=source, header=header), tempfile.TemporaryDirectory() as root:
                path = os.path.join(root, source)
                os.makedirs(os.path.dirname(path))
                with open(path, "w") as f:
                    f.write('#include "platform/debug.h"\n#include <%s>\n' % header)
                found = check_includes.violations(root)
                self.assertEqual(bool(found), refused, found)
                if refused:
                    self.assertIn(source + ":2:", found[0])

    def test_this_checkout(self):
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
        self.assertEqual(check_includes.violations(root), [])


if __name__ == "__main__":
    unittest.main()
