#!/usr/bin/env python3
"""Fails when a room of src/ (or a tool) includes a header of a room above it.

The chain, from the bottom:
    platform  <-  settings  <-  skin, cab, bookmarks/store  <-  bookmarks/session
              <-  updates, bookmarks  <-  browser  <-  startup
A room may include its own headers and those of rooms on lower tiers, never those of a
room on its own tier or above. The installer may include cab, settings and platform, and the
bookmark store, whose rules put a bookmark package's folders in place for tessaro as for the
update check (one merge of a package into a person's folders, not two), and of the skin room
the skin file and the checks of whether korrix can wear a skin (one reading of what decodes,
for tessaro's refusal of a skin package as for korrix's), not its controls; the tools anything
below browser. The rooms below every window (CORE_ONLY) include no Qt header outside Qt
Core (no widgets, no pictures) and no room but each other and platform.

Usage: check_includes.py SOURCE_ROOT   (prints each offending line; exit status 1 if any)
"""
import os
import re
import sys

TIERS = {
    "platform": 0,
    "settings": 1,
    "skin": 2, "cab": 2, "bookmarks/store": 2,
    "bookmarks/session": 2.5,
    "updates": 3, "bookmarks": 3,
    "browser": 4,
    "startup": 5,
}
# Rooms outside the chain and the rooms they may use.
OUTSIDE = {
    "installer": {"installer", "cab", "bookmarks/store", "settings", "platform"},
    "tools": {room for room, tier in TIERS.items() if tier < TIERS["browser"]},
}
# Single headers of a room outside a room's list that it may include all the same.
OUTSIDE_HEADERS = {
    "installer": {"skin/TRecFile.h", "skin/SkinBudget.h", "skin/SkinErrors.h"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>')
# Rooms that stay below every window: Qt Core only.
CORE_ONLY = {"settings", "bookmarks/store", "bookmarks/session"}
# The Qt modules above Qt Core that a CORE_ONLY room may not include.
WINDOW_MODULES = ("QtGui", "QtWidgets", "QtWebEngineCore", "QtWebEngineWidgets", "QtOpenGL", "QtPrintSupport")
QT_INCLUDE_DIRS = ("/usr/include/x86_64-linux-gnu/qt6", "/usr/include/qt6")
# Window classes known without a Qt installation to look in.
KNOWN_WINDOW_HEADERS = {
    "QAction", "QApplication", "QColor", "QDialog", "QFont", "QGuiApplication", "QIcon", "QImage",
    "QLabel", "QListWidget", "QMenu", "QMessageBox", "QPainter", "QPalette", "QPixmap", "QTreeWidget",
    "QWidget",
}


def window_headers():
    """The headers of the Qt modules above Qt Core (from the Qt installation, when found)."""
    names = set(KNOWN_WINDOW_HEADERS)
    for base in QT_INCLUDE_DIRS:
        for module in WINDOW_MODULES:
            folder = os.path.join(base, module)
            if os.path.isdir(folder):
                names.update(n for n in os.listdir(folder) if n.startswith("Q") and "." not in n)
    return names


def is_window_header(header, names):
    """True for <QtWidgets/QWidget>, <QWidget> and the like; false for Qt Core's."""
    module = header.split("/", 1)[0]
    if "/" in header and module in WINDOW_MODULES:
        return True
    return header in names or module in WINDOW_MODULES


def room_of_header(path):
    """The room a quoted include such as "bookmarks/store/X.h" names, or None."""
    for room in sorted(TIERS, key=len, reverse=True):
        if path.startswith(room + "/"):
            return room
    if path.startswith("installer/"):
        return "installer"
    return None


def room_of_file(relative):
    """The room of a file below the source root: src/<room>/..., or tools."""
    parts = relative.split(os.sep)
    if parts[0] == "tools":
        return "tools"
    if parts[0] != "src" or len(parts) < 3:
        return None
    if parts[1] == "bookmarks" and parts[2] in ("store", "session"):
        return "bookmarks/" + parts[2]
    return parts[1]


def allowed(source_room, header_room, header=None):
    if header_room is None or header_room == source_room:
        return True
    if header in OUTSIDE_HEADERS.get(source_room, ()):
        return True
    # Below the windows only rooms below the windows (and the platform's seams).
    if source_room in CORE_ONLY and header_room not in CORE_ONLY | {"platform"}:
        return False
    if source_room in OUTSIDE:
        return header_room in OUTSIDE[source_room]
    if header_room == "installer":
        return False
    return TIERS[header_room] < TIERS[source_room]


def violations(root):
    found = []
    windows = window_headers()
    for top in ("src", "tools"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root)
                source_room = room_of_file(relative)
                if source_room is None:
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m and not allowed(source_room, room_of_header(m.group(1)), m.group(1)):
                            found.append(f"{relative}:{number}: {source_room} includes {m.group(1)}")
                        s = SYSTEM_INCLUDE.match(line)
                        if s and source_room in CORE_ONLY and is_window_header(s.group(1), windows):
                            found.append(f"{relative}:{number}: {source_room} (Qt Core only) includes <{s.group(1)}>")
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    found = violations(root)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) run up the chain of rooms", file=sys.stderr)
        return 1
    print("every include runs down the chain of rooms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
