"""A program that reads its own output: when units 5 and 6 reach one regular
file (FORT5 and FORT6 naming it, `< f >> f`, `1<>f < f`), the dialogue would
take its own lines back as answers and grow the file until the disk is full.
The second unit to be connected, unit 5, is refused with 14 "file already
open on another unit" after the first block; the file holds that block and
nothing more. Two files, the null device for both, and one terminal for both
are connected as always. Every run has a time limit: a run that loops fails
on it."""
import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import block, run, run_pty, target  # noqa: E402

TIMEOUT = 60
NO_TRACE = {"FOR_DISABLE_STACK_TRACE": "y"}
REFUSED = rb"riroze: severe \(14\): file already open on another unit, unit 5, file (.+)"


def dialogue(env=None, stdin=b"OK\r\n", stdout=None, cwd=None):
    extra = dict(NO_TRACE)
    extra.update(env or {})
    return run(target().dialogue_command(), stdin=stdin, env=extra, stdout=stdout, cwd=cwd,
               timeout=TIMEOUT)


class OwnOutputTest(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, content):
        with open(self.path(name), "wb") as f:
            f.write(content)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def assert_refused(self, r, name_end):
        """Status 14, one report naming unit 5 and a name that ends in `name_end`."""
        self.assertEqual(14, r.status, r.err)
        m = re.fullmatch(REFUSED, r.err.rstrip(b"\r\n"))
        self.assertIsNotNone(m, r.err)
        self.assertTrue(m.group(1).endswith(name_end), m.group(1))

    def test_fort5_and_fort6_naming_one_file(self):
        self.write("f", b"OK\r\n")
        r = dialogue({"FORT5": "f", "FORT6": "f"}, cwd=self.dir)
        self.assert_refused(r, b"f")
        self.assertEqual(b"", r.out)
        self.assertEqual(block(), self.read("f"))

    def skip_under_wine(self):
        if target().windows:
            # Wine cannot tell the file of an inherited standard handle (see the
            # README's Wine table): the seam test has this case the Windows way.
            self.skipTest("Wine answers GetFileInformationByHandle of an inherited handle with error 6")

    def test_standard_input_from_the_file_that_standard_output_appends_to(self):
        self.skip_under_wine()
        self.write("f", b"no\r\n")
        with open(self.path("f"), "rb") as source, open(self.path("f"), "ab") as sink:
            r = dialogue(stdin=source, stdout=sink)
        self.assert_refused(r, b"CONIN$")
        self.assertEqual(b"no\r\n" + block(), self.read("f"))

    def test_standard_output_opened_both_ways_on_the_input_file(self):
        self.skip_under_wine()
        self.write("f", b"no\r\n" * 100)
        with open(self.path("f"), "rb") as source, open(self.path("f"), "r+b") as both:
            r = dialogue(stdin=source, stdout=both)
        self.assert_refused(r, b"CONIN$")
        # The first record cut the file behind itself, as on any file.
        self.assertEqual(block(), self.read("f"))

    def test_two_files_are_connected_as_always(self):
        self.write("in.txt", b"no\r\nOK\r\n")
        r = dialogue({"FORT5": "in.txt", "FORT6": "out.txt"}, cwd=self.dir)
        self.assertEqual(0, r.status, r.err)
        self.assertEqual(block() * 2, self.read("out.txt"))
        # FORT6=CON: looking at unit 6 from unit 5 must see it as the writer
        # it is (standard output), not switch it to standard input.
        for env in ({}, {"FORT6": "CON"}):
            with open(self.path("in.txt"), "rb") as source, open(self.path("out.txt"), "wb") as sink:
                r = dialogue(env, stdin=source, stdout=sink)
            self.assertEqual(0, r.status, (env, r.err))
            self.assertEqual(block() * 2, self.read("out.txt"), env)

    def test_the_null_device_for_both_is_connected_as_always(self):
        null = "NUL" if target().windows else os.devnull
        r = dialogue({"FORT5": null, "FORT6": null}, stdin=b"")
        self.assertEqual(24, r.status, r.err)
        self.assertRegex(r.err, rb"^riroze: severe \(24\): end-of-file during read, unit 5, file ")
        if not target().windows:
            with open(os.devnull, "rb") as source, open(os.devnull, "wb") as sink:
                r = dialogue(stdin=source, stdout=sink)
            self.assertEqual(24, r.status, r.err)
            self.assertRegex(r.err, rb"^riroze: severe \(24\): end-of-file during read, unit 5, file CONIN\$")

    def test_one_terminal_for_both_is_connected_as_always(self):
        if target().windows:
            # Wine's console re-encodes what reaches a pty: compare the text only.
            r = run_pty(target().dialogue_command(), [(b" OK ", b"OK" + target().enter)])
            self.assertEqual(0, r.status, r.err)
            return
        console_block = block(b"\r\r\n")
        r = run_pty(target().dialogue_command(), [(console_block, b"no" + target().enter),
                                                  (console_block * 2, b"OK" + target().enter)])
        self.assertEqual(0, r.status, r.err)
        self.assertEqual(console_block * 2, r.out)


if __name__ == "__main__":
    harness.main()
