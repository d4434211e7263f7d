"""The files korrix and tessaro read and write, as a journey makes and checks them: JPEG frame
headers, a skin's places and settings, bookmark folders (records and blob), cabinets and
folder trees."""

import os
import re
import shutil
import struct
import subprocess
import tempfile

from .common import TOOLS, WAIT, run

__all__ = [
    "jpeg_size",
    "SkinPlaces",
    "skin_settings",
    "RECORD_SIZE",
    "counted",
    "folder_records",
    "blob_run",
    "make_folder",
    "make_cabinet",
    "tree",
]


def jpeg_size(data):
    """(width, height) from a JPEG's frame header."""
    i = 2
    while i + 9 < len(data):
        if data[i] != 0xFF:
            i += 1
            continue
        marker = data[i + 1]
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack(">HH", data[i + 5:i + 9])
            return w, h
        i += 2 + length
    raise ValueError("no frame header")


class SkinPlaces:
    """Where a skin puts its pictures, on the 800-pixel form: name -> (left, top, w, h)."""

    def __init__(self, dbr):
        out = tempfile.mkdtemp(prefix="skin-")
        try:
            run(os.path.join(TOOLS, "korrix-skin"), "extract", dbr, out)
            self.places = {}
            with open(os.path.join(out, "manifest.txt"), encoding="utf-8") as f:
                for line in f:
                    fields = line.rstrip("\r\n").split("\t")
                    if len(fields) != 4 or fields[0].startswith("#") or fields[1] != "2":
                        continue
                    name, _, info, file = fields
                    m = re.match(r"(-?\d+),(-?\d+)", info)
                    if not m:
                        continue
                    with open(os.path.join(out, file), "rb") as pic:
                        w, h = jpeg_size(pic.read())
                    self.places[name] = (int(m.group(1)), int(m.group(2)), w, h)
        finally:
            shutil.rmtree(out, ignore_errors=True)

    def centre(self, picture, scale):
        left, top, w, h = self.places[picture]
        return (left + w / 2) * scale, (top + h / 2) * scale


def skin_settings(path):
    """A skin's settings file as {section: {key: value}}, names in lower case."""
    out, section = {}, None
    with open(path, "rb") as f:
        for raw in f.read().decode("cp1252").splitlines():
            line = raw.strip()
            if line.startswith("[") and line.endswith("]"):
                section = out.setdefault(line[1:-1].strip().lower(), {})
            elif "=" in line and section is not None:
                k, v = line.split("=", 1)
                section[k.strip().lower()] = v.strip()
    return out


RECORD_SIZE = 530


def counted(raw):
    """A counted string of a record (length byte, 255 bytes) as text."""
    return raw[1:1 + raw[0]].decode("cp1252")


def folder_records(dbb):
    """The records of a folder's record file, in file order: dicts of their fields,
    texts decoded from Windows-1252."""
    with open(dbb, "rb") as f:
        data = f.read()
    records = []
    for i in range(len(data) // RECORD_SIZE):
        r = data[i * RECORD_SIZE:(i + 1) * RECORD_SIZE]
        notes_offset, notes_size, picture_offset, picture_size = struct.unpack("<iiii", r[512:528])
        records.append({"Description": counted(r[0:256]), "Address": counted(r[256:512]),
                        "NotesOffset": notes_offset, "NotesSize": notes_size,
                        "PictureOffset": picture_offset, "PictureSize": picture_size,
                        "Checked": r[528], "Deleted": r[529]})
    return records


def blob_run(mbb, offset, size):
    """size bytes of a folder's blob file from offset."""
    with open(mbb, "rb") as f:
        f.seek(offset)
        return f.read(size)


def make_folder(directory, name, bookmarks):
    """Writes the folder name into directory with korrix-bookmarks, one bookmark per
    (description, address, colour): colour ("#rrggbb") paints the whole thumbnail, None
    leaves the bookmark without one."""
    work = tempfile.mkdtemp(prefix="folder-")
    try:
        for i, (description, address, colour) in enumerate(bookmarks):
            cmd = [os.path.join(TOOLS, "korrix-bookmarks"), "add", directory, name,
                   "--description", description, "--address", address]
            if colour:
                picture = os.path.join(work, "%d.jpg" % i)
                run("convert", "-size", "258x156", "xc:" + colour, "jpg:" + picture)
                cmd += ["--picture", picture]
            run(*cmd)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def make_cabinet(path, folder, names, compress=True):
    """Packs the files names of folder into the cabinet path with gcab, as a package's maker
    does (MSZIP unless compress is false)."""
    env = dict(os.environ, TZ="UTC")
    cmd = ["gcab", "-c", "-n"] + (["-z"] if compress else []) + [path] + list(names)
    out = subprocess.run(cmd, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=WAIT)
    if out.returncode != 0:
        raise RuntimeError("gcab failed: %s" % out.stderr.decode(errors="replace"))
    return path


def tree(folder):
    """Every file under folder as {relative path: bytes}."""
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found
