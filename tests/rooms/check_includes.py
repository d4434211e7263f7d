#!/usr/bin/env python3
"""Fails when a room of src/ (or a tool) includes a header of a room above it.

The chain, from the bottom:
    platform  <-  settings  <-  skin, cab, bookmarks/store  <-  updates, bookmarks  <-  browser  <-  startup
A room may include its own headers and those of rooms on lower tiers, never those of a
room on its own tier or above. The installer may include cab, settings and platform, and the
bookmark store, whose rules put a bookmark package's folders in place for tessaro as for the
update check (one merge of a package into a person's folders, not two); the tools anything
below browser.

Usage: check_includes.py SOURCE_ROOT   (prints each offending line; exit status 1 if any)
"""
import os
import re
import sys

TIERS = {
    "platform": 0,
    "settings": 1,
    "skin": 2, "cab": 2, "bookmarks/store": 2,
    "updates": 3, "bookmarks": 3,
    "browser": 4,
    "startup": 5,
}
# Rooms outside the chain and the rooms they may use.
OUTSIDE = {
    "installer": {"installer", "cab", "bookmarks/store", "settings", "platform"},
    "tools": {room for room, tier in TIERS.items() if tier < TIERS["browser"]},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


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
    if parts[1] == "bookmarks" and parts[2] == "store":
        return "bookmarks/store"
    return parts[1]


def allowed(source_room, header_room):
    if header_room is None or header_room == source_room:
        return True
    if source_room in OUTSIDE:
        return header_room in OUTSIDE[source_room]
    if header_room == "installer":
        return False
    return TIERS[header_room] < TIERS[source_room]


def violations(root):
    found = []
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
                        if m and not allowed(source_room, room_of_header(m.group(1))):
                            found.append(f"{relative}:{number}: {source_room} includes {m.group(1)}")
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
