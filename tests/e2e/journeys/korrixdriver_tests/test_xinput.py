"""The window system's answers as the driver reads them, and the input it sends, with the
commands stood in for (no X server)."""

import unittest
from unittest import mock

from korrixdriver import xinput


class Commands:
    """Stands in for run(): records every command and answers from a table of
    (first words of the command) -> output; a command it has no answer for prints nothing."""

    def __init__(self, answers=None):
        self.answers = answers or {}
        self.calls = []

    def __call__(self, *cmd, check=True, timeout=None):
        self.calls.append(list(cmd))
        for start, out in self.answers.items():
            if tuple(cmd[:len(start)]) == start:
                return out(cmd) if callable(out) else out
        return ""


class XTest(unittest.TestCase):
    def commands(self, answers=None):
        fake = Commands(answers)
        patcher = mock.patch.object(xinput, "run", fake)
        patcher.start()
        self.addCleanup(patcher.stop)
        # The steps of a drag wait a little between moves; here nothing moves.
        sleeper = mock.patch.object(xinput.time, "sleep", lambda s: None)
        sleeper.start()
        self.addCleanup(sleeper.stop)
        return fake


class Reading(XTest):
    def test_geometry_of_a_window(self):
        self.commands({("xdotool", "getwindowgeometry"): "WINDOW=4194311\nX=-3\nY=120\nWIDTH=501\nHEIGHT=350\nSCREEN=0\n"})
        self.assertEqual(xinput.geometry(4194311), (-3, 120, 501, 350))

    def test_client_area_from_xwininfo(self):
        out = ("\nxwininfo: Window id: 0x400007 \"Graphic Bookmarks\"\n\n  Absolute upper-left X:  -12\n"
               "  Absolute upper-left Y:  231\n  Relative upper-left X:  0\n  Relative upper-left Y:  0\n"
               "  Width: 501\n  Height: 350\n  Depth: 24\n  Border width: 0\n")
        self.commands({("xwininfo", "-id"): out})
        self.assertEqual(xinput.client_area(0x400007), (-12, 231, 501, 350))

    def test_screen_size_from_xdpyinfo(self):
        self.commands({("xdpyinfo",): "screen #0:\n  dimensions:    1280x1024 pixels (338x270 millimeters)\n"})
        self.assertEqual(xinput.screen_size(), (1280, 1024))

    def test_windows_of_a_process_by_caption(self):
        fake = self.commands({("xdotool", "search"): "41943\n41950\n"})
        self.assertEqual(xinput.windows("^Belvane", pid=77), [41943, 41950])
        self.assertEqual(fake.calls[-1], ["xdotool", "search", "--all", "--onlyvisible", "--pid", "77", "--name", "^Belvane"])
        xinput.windows("x", visible=False)
        self.assertEqual(fake.calls[-1], ["xdotool", "search", "--all", "--name", "x"])

    def test_no_windows(self):
        self.commands()
        self.assertEqual(xinput.windows("nothing"), [])
        self.assertIsNone(xinput.active_window())

    def test_a_window_manager_runs_while_its_check_window_exists(self):
        root = "_NET_SUPPORTING_WM_CHECK(WINDOW): window id # 0x600003\n"
        alive = "_NET_SUPPORTING_WM_CHECK(WINDOW): window id # 0x600003\n_NET_WM_NAME(UTF8_STRING) = \"Openbox\"\n"
        gone = ""  # xprop tells of a BadWindow on its error output only
        rows = [(root, alive, True),
                (root, gone, False),  # an openbox that died left the property behind
                ("_NET_SUPPORTING_WM_CHECK:  not found.\n", alive, False)]
        for on_root, on_check, expected in rows:
            with self.subTest(on_root=on_root, on_check=on_check):
                fake = self.commands({("xprop", "-root"): on_root, ("xprop", "-id", "0x600003"): on_check})
                self.assertEqual(xinput.window_manager_running(), expected)
                if expected:
                    self.assertIn(["xprop", "-id", "0x600003"], fake.calls)


class Input(XTest):
    def pointer_at(self, x, y):
        return {("xdotool", "getmouselocation"): "x:%d y:%d screen:0 window:123\n" % (x, y)}

    def test_move_waits_for_the_pointer_unless_it_is_there(self):
        fake = self.commands(self.pointer_at(10, 20))
        xinput.move(10.4, 20.9)  # whole pixels: it is there already, and a --sync move would wait in vain
        self.assertNotIn("mousemove", [c[1] for c in fake.calls])
        xinput.move(11.6, 20)
        self.assertEqual(fake.calls[-1], ["xdotool", "mousemove", "--sync", "11", "20"])

    def test_click_moves_then_presses(self):
        fake = self.commands(self.pointer_at(0, 0))
        xinput.click(30, 40, button=3, repeat=2)
        self.assertEqual([c for c in fake.calls if c[1] != "getmouselocation"],
                         [["xdotool", "mousemove", "--sync", "30", "40"],
                          ["xdotool", "click", "--repeat", "2", "--delay", "80", "3"]])

    def test_wheel_turns_down_and_up(self):
        fake = self.commands(self.pointer_at(5, 5))
        xinput.wheel(5, 5, turns=3)
        xinput.wheel(5, 5, down=False)
        self.assertEqual([c[-1] for c in fake.calls if c[1] == "click"], ["5", "4"])
        self.assertEqual([c[3] for c in fake.calls if c[1] == "click"], ["3", "1"])

    def test_drag_holds_the_button_and_the_modifier_the_whole_way(self):
        where = [0, 0]

        def location(cmd):
            return "x:%d y:%d screen:0\n" % tuple(where)

        def moved(cmd):
            where[:] = [int(cmd[3]), int(cmd[4])]
            return ""

        fake = self.commands({("xdotool", "getmouselocation"): location, ("xdotool", "mousemove"): moved})
        xinput.drag(100, 50, 220, 80, modifier="shift")
        sent = [c[1:] for c in fake.calls if c[1] != "getmouselocation"]
        self.assertEqual(sent[0], ["keydown", "shift"])
        self.assertEqual(sent[1], ["mousemove", "--sync", "100", "50"])
        self.assertEqual(sent[2], ["mousedown", "1"])
        self.assertEqual(sent[-3], ["mousemove", "--sync", "220", "80"])
        self.assertEqual(sent[-2:], [["mouseup", "1"], ["keyup", "shift"]])
        steps = [(int(c[2]), int(c[3])) for c in sent[3:-2]]
        self.assertGreaterEqual(len(steps), 5)  # on its way in steps, not in one jump
        self.assertEqual(steps, sorted(steps))

    def test_keys_one_stroke_each_and_text_typed(self):
        fake = self.commands()
        xinput.key("ctrl+l", "Return")
        xinput.type_text("ñandú")
        self.assertEqual(fake.calls, [["xdotool", "key", "--delay", "40", "ctrl+l"],
                                      ["xdotool", "key", "--delay", "40", "Return"],
                                      ["xdotool", "type", "--delay", "20", "ñandú"]])

    def test_keyboard_layout_set_and_the_old_one_given(self):
        fake = self.commands({("setxkbmap", "-query"): "rules:      evdev\nmodel:      pc105\nlayout:     us\n"})
        self.assertEqual(xinput.keyboard_layout("es"), "us")
        self.assertEqual(fake.calls[-1], ["setxkbmap", "-layout", "es"])


if __name__ == "__main__":
    unittest.main()
