"""Screenshots and what their pixels tell."""

import shutil
import subprocess
import unittest

from korrixdriver import pictures
from korrixdriver.pictures import Shot

from .support import BLACK, WHITE, canvas, paint


class ShotPixels(unittest.TestCase):
    def setUp(self):
        # 3 x 2, every pixel its own colour: (x, y) -> (10x, 10y, 7).
        self.shot = Shot(3, 2, bytes(v for y in range(2) for x in range(3) for v in (10 * x, 10 * y, 7)))

    def test_pixels_lie_row_after_row(self):
        self.assertEqual(self.shot.pixel(2, 1), (20, 10, 7))
        self.assertEqual(self.shot.pixel(0, 1), (0, 10, 7))
        self.assertEqual(self.shot.pixel(1.9, 0.2), (10, 0, 7))  # places in between fall to their pixel

    def test_mean_of_a_rectangle_clipped_to_the_screen(self):
        self.assertEqual(self.shot.mean(1, 0, 2, 2), (15, 5, 7))
        # Reaching past the right and bottom edges and above the top counts only what is there.
        self.assertEqual(self.shot.mean(2, -5, 10, 10), (20, 5, 7))
        self.assertEqual(self.shot.mean(5, 5, 2, 2), (0, 0, 0))

    def test_count_of_matching_pixels_clipped_to_the_screen(self):
        self.assertEqual(self.shot.count(0, 0, 3, 2, lambda p: p[0] >= 10), 4)
        self.assertEqual(self.shot.count(-4, 1, 100, 100, lambda p: True), 3)


class Ppm(unittest.TestCase):
    def test_the_bytes_after_the_header_are_the_picture(self):
        body = bytes(range(18))
        shot = pictures.shot_from_ppm(b"P6\n3 2\n255\n" + body)
        self.assertEqual((shot.width, shot.height), (3, 2))
        self.assertEqual(shot.pixel(0, 1), (9, 10, 11))

    def test_other_depths_and_kinds_are_refused(self):
        for ppm in (b"P6\n3 2\n65535\n" + bytes(36), b"P3\n1 1\n255\n0 0 0\n", b"\x89PNG"):
            with self.subTest(ppm=ppm[:12]), self.assertRaises(RuntimeError):
                pictures.shot_from_ppm(ppm)


class Colours(unittest.TestCase):
    def test_near_sums_the_channels_differences(self):
        rows = [((10, 10, 10), (20, 30, 20), 40, True),   # 10 + 20 + 10: just within
                ((10, 10, 10), (20, 31, 20), 40, False),  # one past
                ((200, 0, 0), (160, 0, 0), 40, True),
                ((0, 0, 0), (0, 0, 41), 40, False),
                ((5, 5, 5), (5, 5, 5), 0, True)]
        for a, b, tolerance, expected in rows:
            with self.subTest(a=a, b=b, tolerance=tolerance):
                self.assertEqual(pictures.near(a, b, tolerance), expected)
                self.assertEqual(pictures.near(b, a, tolerance), expected)

    def test_rgb_reads_hex_pairs_in_order(self):
        self.assertEqual(pictures.rgb("#0a1bFf"), (10, 27, 255))

    def test_kinds_of_pixel(self):
        rows = [  # pixel, highlight, ink, dark
            ((40, 80, 200), True, False, False),    # the selection's blue
            ((160, 160, 230), False, False, False), # light blue: 70 bluer than red only
            ((99, 0, 180), True, True, False),      # 81 bluer
            ((100, 0, 180), False, True, False),    # 80 bluer
            ((0, 0, 151), True, True, False),
            ((0, 0, 150), False, True, False),      # not blue enough
            ((99, 99, 101), False, True, False),    # grey letters: 299
            ((100, 100, 100), False, False, False), # 300: the light ground's side
            ((33, 33, 33), False, True, True),      # 99: frame dark
            ((34, 33, 33), False, True, False)]
        for p, highlight, ink, dark in rows:
            with self.subTest(p=p):
                self.assertEqual(pictures.is_highlight(p), highlight)
                self.assertEqual(pictures.is_ink(p), ink)
                self.assertEqual(pictures.is_dark(p), dark)


class TextLines(unittest.TestCase):
    def test_bands_of_ink_rows_top_to_bottom(self):
        shot = canvas(40, 40)
        paint(shot, 5, 2, 10, 3, BLACK)    # rows 2-4
        paint(shot, 5, 7, 10, 2, BLACK)    # rows 7-8: two faint rows apart, the same line
        paint(shot, 5, 13, 10, 4, BLACK)   # rows 13-16: four rows apart, a line of its own
        paint(shot, 5, 20, 2, 1, BLACK)    # row 20: two pixels only, too few to be text
        paint(shot, 5, 30, 10, 2, BLACK)   # rows 30-31
        paint(shot, 30, 34, 8, 3, BLACK)   # rows 34-36, outside the rectangle's columns
        self.assertEqual(pictures.text_lines(shot, 0, 0, 20, 32), [(2, 8), (13, 16), (30, 31)])
        self.assertEqual(pictures.text_lines(shot, 0, 0, 20, 32, min_ink=1), [(2, 8), (13, 16), (20, 20), (30, 31)])

    def test_a_line_at_the_rectangles_bottom_edge_is_closed_there(self):
        shot = paint(canvas(10, 10), 0, 6, 10, 4, BLACK)
        self.assertEqual(pictures.text_lines(shot, 0, 0, 10, 8), [(6, 7)])

    def test_ink_columns_of_a_band(self):
        shot = paint(paint(canvas(30, 10), 4, 2, 3, 2, BLACK), 20, 3, 1, 1, BLACK)
        self.assertEqual(pictures.ink_columns(shot, 0, 30, (2, 3)), (4, 20))
        self.assertEqual(pictures.ink_columns(shot, 0, 20, (2, 3)), (4, 6))
        self.assertIsNone(pictures.ink_columns(shot, 0, 30, (6, 9)))


@unittest.skipUnless(shutil.which("convert"), "ImageMagick's convert is not installed")
class JpegColour(unittest.TestCase):
    def test_the_mean_colour_of_a_picture(self):
        for colour in ("#d02010", "#10c0e0"):
            with self.subTest(colour=colour):
                jpeg = subprocess.run(["convert", "-size", "40x30", "xc:" + colour, "jpg:-"], stdout=subprocess.PIPE,
                                      check=True).stdout
                self.assertTrue(pictures.near(pictures.jpeg_colour(jpeg), pictures.rgb(colour), 12))


if __name__ == "__main__":
    unittest.main()
