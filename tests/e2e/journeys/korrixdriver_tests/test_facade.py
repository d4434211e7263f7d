"""The driver as the journeys import it: one name space made of its modules."""

import ast
import glob
import os
import unittest

import korrixdriver
from korrixdriver import (bookwindow, common, formats, journey, mainwindow, messagebox, pictures, quicklist, servers,
                          skinchooser, tessaro, xinput)

MODULES = [common, xinput, pictures, formats, servers, mainwindow, journey, bookwindow, messagebox, tessaro,
           skinchooser, quicklist]
JOURNEYS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Facade(unittest.TestCase):
    def test_every_name_a_journey_uses_is_there(self):
        files = sorted(glob.glob(os.path.join(JOURNEYS, "test_*.py")))
        self.assertTrue(files)
        for path in files:
            with open(path, encoding="utf-8") as f:
                tree = ast.parse(f.read(), path)
            used = {n.attr for n in ast.walk(tree)
                    if isinstance(n, ast.Attribute) and isinstance(n.value, ast.Name) and n.value.id == "d"}
            with self.subTest(journey=os.path.basename(path)):
                self.assertTrue(used)
                self.assertEqual(sorted(n for n in used if not hasattr(korrixdriver, n)), [])

    def test_no_two_modules_give_the_same_name(self):
        # One would hide the other in the name space without a word.
        owner = {}
        for module in MODULES:
            for name in module.__all__:
                with self.subTest(name=name):
                    self.assertNotIn(name, owner, "%s and %s" % (owner.get(name), module.__name__))
                owner[name] = module.__name__
                self.assertIs(getattr(korrixdriver, name), getattr(module, name))


if __name__ == "__main__":
    unittest.main()
