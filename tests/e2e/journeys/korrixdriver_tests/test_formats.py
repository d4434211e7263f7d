"""The files the programs read and write, as the journeys make and read them."""

import os
import shutil
import struct
import subprocess
import unittest

from korrixdriver import formats
from korrixdriver.bookwindow import BOOK_BUTTONS
from korrixdriver.mainwindow import MAIN_BUTTONS
from korrixdriver.pictures import near

from .support import TempFolder, built


def segment(marker, payload):
    """A JPEG marker segment: FF marker, the length (itself included), the payload."""
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def frame(marker, width, height):
    # precision, height, width, one component
    return segment(marker, bytes([8]) + struct.pack(">HH", height, width) + bytes([1, 1, 0x11, 0]))


class JpegSize(unittest.TestCase):
    def test_the_frame_header_past_other_segments(self):
        app0 = segment(0xE0, b"JFIF\0" + bytes(9))
        # A table whose bytes look like a frame header of their own: segments are skipped whole.
        table = segment(0xDB, bytes([0xFF, 0xC0, 0, 11, 8, 0, 9, 0, 9]) + bytes(60))
        for marker in (0xC0, 0xC1, 0xC2):
            with self.subTest(marker=hex(marker)):
                data = b"\xff\xd8" + app0 + table + frame(marker, 258, 156) + b"\xff\xda"
                self.assertEqual(formats.jpeg_size(data), (258, 156))

    def test_no_frame_header(self):
        with self.assertRaises(ValueError):
            formats.jpeg_size(b"\xff\xd8" + segment(0xE0, bytes(14)) + b"\xff\xd9")

    @unittest.skipUnless(shutil.which("convert"), "ImageMagick's convert is not installed")
    def test_a_picture_from_a_real_encoder(self):
        for w, h in ((258, 156), (17, 300)):
            with self.subTest(size=(w, h)):
                for progressive in ([], ["-interlace", "JPEG"]):
                    data = subprocess.run(["convert", "-size", "%dx%d" % (w, h), "xc:#336699", *progressive, "jpg:-"],
                                          stdout=subprocess.PIPE, check=True).stdout
                    self.assertEqual(formats.jpeg_size(data), (w, h))


class SkinSettings(TempFolder):
    def test_sections_and_keys_in_lower_case_texts_from_windows_1252(self):
        path = self.path("skin.ini")
        with open(path, "wb") as f:
            f.write("Huérfana=1\r\n[Direcciones]\r\n Left = 12 \r\nTop=3\r\n\r\n; nota\r\n"
                    "[ Estado ]\r\nColorFondo=$00FF8000\r\nTexto=a=b ñ\r\n"
                    "[direcciones]\r\nWIDTH=200\r\n".encode("cp1252"))
        self.assertEqual(formats.skin_settings(path), {
            "direcciones": {"left": "12", "top": "3", "width": "200"},
            "estado": {"colorfondo": "$00FF8000", "texto": "a=b ñ"},
        })


class SkinPlaces(unittest.TestCase):
    def test_the_centre_of_a_picture_scaled(self):
        places = formats.SkinPlaces.__new__(formats.SkinPlaces)
        places.places = {"BBACK_N": (10, 20, 30, 41)}
        self.assertEqual(places.centre("BBACK_N", 1.0), (25.0, 40.5))
        self.assertEqual(places.centre("BBACK_N", 1.28), (25 * 1.28, 40.5 * 1.28))

    def test_every_button_the_journeys_press_is_a_picture_of_the_shipped_skins(self):
        built("bin", "korrix-skin")
        for skin in ("belvane", "azul"):
            with self.subTest(skin=skin):
                places = formats.SkinPlaces(built("demo", "skins", skin + ".dbr")).places
                for control, picture in list(MAIN_BUTTONS.items()) + list(BOOK_BUTTONS.items()):
                    self.assertIn(picture, places, control)
                    left, top, w, h = places[picture]
                    # On the 800 x 600 form, pictures of buttons a person can press.
                    self.assertTrue(0 <= left < 800 and 0 <= top < 600 and 4 <= w <= 200 and 4 <= h <= 200,
                                    (control, places[picture]))


def record(description, address, offsets=(0, 0, 0, 0), checked=0, deleted=0, filler=b"\x7f"):
    """A 530-byte record as the store writes it; filler fills what the counted strings leave."""
    def counted(text):
        raw = text.encode("cp1252")
        return bytes([len(raw)]) + raw + filler * (255 - len(raw))
    return counted(description) + counted(address) + struct.pack("<iiii", *offsets) + bytes([checked, deleted])


class FolderRecords(TempFolder):
    def test_fields_of_each_record_in_file_order(self):
        dbb = self.path("f.dbb")
        with open(dbb, "wb") as f:
            f.write(record("Año nuevo", "http://a.test/", (0, 12, 12, -1), checked=1))
            f.write(record("", "file:///x", (7, 0, 300000, 70000), deleted=1, filler=b"garbage!"[:1]))
            f.write(b"\0" * 100)  # a torn last record is no record
        self.assertEqual(formats.folder_records(dbb), [
            {"Description": "Año nuevo", "Address": "http://a.test/", "NotesOffset": 0, "NotesSize": 12,
             "PictureOffset": 12, "PictureSize": -1, "Checked": 1, "Deleted": 0},
            {"Description": "", "Address": "file:///x", "NotesOffset": 7, "NotesSize": 0,
             "PictureOffset": 300000, "PictureSize": 70000, "Checked": 0, "Deleted": 1},
        ])

    def test_blob_run(self):
        mbb = self.path("f.mbb")
        with open(mbb, "wb") as f:
            f.write(b"0123456789")
        self.assertEqual(formats.blob_run(mbb, 3, 4), b"3456")
        self.assertEqual(formats.blob_run(mbb, 8, 4), b"89")

    @unittest.skipUnless(shutil.which("convert"), "ImageMagick's convert is not installed")
    def test_a_folder_made_by_the_bookmarks_tool_reads_back(self):
        built("bin", "korrix-bookmarks")
        formats.make_folder(self.dir, "Viajes", [("Playa de Nerja", "http://nerja.test/", "#e01010"),
                                                 ("Señales", "http://senales.test/", None)])
        records = formats.folder_records(self.path("Viajes.dbb"))
        self.assertEqual([(r["Description"], r["Address"], r["Deleted"]) for r in records],
                         [("Playa de Nerja", "http://nerja.test/", 0), ("Señales", "http://senales.test/", 0)])
        picture = formats.blob_run(self.path("Viajes.mbb"), records[0]["PictureOffset"], records[0]["PictureSize"])
        self.assertEqual(formats.jpeg_size(picture), (258, 156))
        from korrixdriver.pictures import jpeg_colour
        self.assertTrue(near(jpeg_colour(picture), (224, 16, 16), 30), jpeg_colour(picture))
        self.assertLessEqual(records[1]["PictureSize"], 0)


@unittest.skipUnless(shutil.which("gcab"), "gcab is not installed")
class Cabinets(TempFolder):
    def setUp(self):
        super().setUp()
        os.makedirs(self.path("src", "skins"))
        self.files = {"Prefs.txt": b"uno\r\n", os.path.join("skins", "a.dbr"): b"\0\1\2" * 20000}
        for name, data in self.files.items():
            with open(self.path("src", name), "wb") as f:
                f.write(data)

    def extracted(self, cab):
        out = self.path("out-" + os.path.basename(cab))
        os.makedirs(out)
        subprocess.run(["gcab", "-x", "-C", out, cab], check=True, stdout=subprocess.DEVNULL)
        return formats.tree(out)

    def test_packed_files_come_back_under_their_own_names(self):
        # As a package's maker packs them: a file in a folder goes in under its name alone.
        for compress in (True, False):
            with self.subTest(compress=compress):
                cab = formats.make_cabinet(self.path("p%d.cab" % compress), self.path("src"), sorted(self.files),
                                           compress=compress)
                found = self.extracted(cab)
                self.assertEqual(sorted(found), ["Prefs.txt", "a.dbr"])
                self.assertTrue(found["Prefs.txt"] == self.files["Prefs.txt"])
                self.assertTrue(found["a.dbr"] == self.files[os.path.join("skins", "a.dbr")])

    def test_compressed_unless_told_otherwise(self):
        packed = formats.make_cabinet(self.path("z.cab"), self.path("src"), sorted(self.files))
        stored = formats.make_cabinet(self.path("s.cab"), self.path("src"), sorted(self.files), compress=False)
        self.assertLess(os.path.getsize(packed) * 4, os.path.getsize(stored))

    def test_a_missing_file_fails(self):
        with self.assertRaises(RuntimeError):
            formats.make_cabinet(self.path("m.cab"), self.path("src"), ["nada.txt"])


class Tree(TempFolder):
    def test_every_file_by_its_relative_path(self):
        os.makedirs(self.path("a", "b"))
        os.makedirs(self.path("empty"))
        for name, data in (("top", b"1"), (os.path.join("a", "b", "deep"), b"22")):
            with open(self.path(name), "wb") as f:
                f.write(data)
        self.assertEqual(formats.tree(self.dir), {"top": b"1", os.path.join("a", "b", "deep"): b"22"})


if __name__ == "__main__":
    unittest.main()
