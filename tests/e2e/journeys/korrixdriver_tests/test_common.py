"""Commands and bounded waits."""

import unittest

from korrixdriver import common


class Run(unittest.TestCase):
    def test_gives_the_standard_output_as_text(self):
        self.assertEqual(common.run("sh", "-c", "printf 'a\\303\\261b'; echo err >&2"), "a\u00f1b")

    def test_a_failing_command_fails_with_its_error_output(self):
        with self.assertRaises(RuntimeError) as caught:
            common.run("sh", "-c", "echo partial; printf 'sin \\145spacio\\n' >&2; exit 3")
        self.assertIn("(3)", str(caught.exception))
        self.assertIn("sin espacio", str(caught.exception))  # its error output, not the command's text

    def test_unchecked_the_output_of_a_failure_is_given(self):
        self.assertEqual(common.run("sh", "-c", "echo partial; exit 3", check=False), "partial\n")


class WaitFor(unittest.TestCase):
    def test_gives_the_first_true_answer(self):
        answers = iter([None, 0, "", [], "found", "later"])
        calls = []

        def probe():
            calls.append(1)
            return next(answers)

        self.assertEqual(common.wait_for("it", probe, timeout=60, interval=0), "found")
        self.assertEqual(len(calls), 5)

    def test_fails_past_its_bound_naming_what_it_waited_for(self):
        calls = []
        with self.assertRaises(AssertionError) as caught:
            common.wait_for("the green light", lambda: calls.append(1), timeout=-1, interval=0)
        self.assertIn("the green light", str(caught.exception))
        self.assertEqual(len(calls), 1)  # asked before it gives up


if __name__ == "__main__":
    unittest.main()
