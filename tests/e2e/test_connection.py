"""End-to-end tests of the connection of units 5 and 6: files and devices named
by FORT5 and FORT6, the record settings and FOR_FMT_TERMINATOR, as a user sees
them through the dialogue's output, the files it writes and its reports."""
import os
import re
import stat
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import block, run, target  # noqa: E402

TIMEOUT = 60


def dialogue(env=None, stdin=b"OK\r\n", cwd=None):
    return run(target().dialogue_command(), stdin=stdin, env=env, cwd=cwd, timeout=TIMEOUT)


def report_line(err):
    """The first line of the standard error stream, without its line end."""
    return err.split(b"\r\n", 1)[0].rstrip(b"\r")


class ConnectionTest(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.dir = self._dir.name

    def tearDown(self):
        for name in os.listdir(self.dir):
            os.chmod(os.path.join(self.dir, name), stat.S_IWUSR | stat.S_IRUSR)
        self._dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_fort6_file_gets_the_records_and_is_cut_after_them(self):
        for value in ("out.txt", "  out.txt  "):
            with self.subTest(fort6=value):
                with open(self.path("out.txt"), "wb") as f:
                    f.write(b"X" * 1000)
                r = dialogue({"FORT6": value}, cwd=self.dir)
                self.assertEqual(0, r.status, r.err)
                self.assertEqual(b"", r.out)
                self.assertEqual(b"", r.err)
                with open(self.path("out.txt"), "rb") as f:
                    self.assertEqual(block(), f.read())

    def test_blank_only_fort5_and_fort6_are_unset(self):
        # A value of blanks only names no file: the unit keeps its standard
        # handle, as an unset variable leaves it.
        for env in ({"FORT5": " "}, {"FORT6": "   "}, {"FORT5": "  ", "FORT6": " "}):
            with self.subTest(env=env):
                r = dialogue(env, stdin=b"no\r\nOK\r\n", cwd=self.dir)
                self.assertEqual((0, b""), (r.status, r.err))
                self.assertEqual(block() * 2, r.out)
                self.assertEqual([], os.listdir(self.dir))

    def test_fort6_creates_a_missing_file(self):
        r = dialogue({"FORT6": "new.txt"}, stdin=b"no\r\nOK\r\n", cwd=self.dir)
        self.assertEqual(0, r.status, r.err)
        with open(self.path("new.txt"), "rb") as f:
            self.assertEqual(block() * 2, f.read())

    def test_fort5_file_supplies_the_answers(self):
        with open(self.path("answers.txt"), "wb") as f:
            f.write(b"abc\r\nOK")
        r = dialogue({"FORT5": "answers.txt"}, stdin=b"", cwd=self.dir)
        self.assertEqual(0, r.status, r.err)
        self.assertEqual(block() * 2, r.out)

    def test_missing_fort5_file_ends_with_29_naming_the_full_path(self):
        r = dialogue({"FORT5": "missing.txt", "FOR_DISABLE_STACK_TRACE": "y"}, cwd=self.dir)
        self.assertEqual(29, r.status)
        self.assertEqual(block(), r.out)
        m = re.fullmatch(rb"riroze: severe \(29\): file not found, unit 5, file (.+)",
                         report_line(r.err))
        self.assertIsNotNone(m, r.err)
        name = m.group(1)
        self.assertTrue(name.endswith(b"missing.txt"), name)
        if not target().windows:
            self.assertEqual(self.path("missing.txt").encode(), name)

    @unittest.skipIf(hasattr(os, "geteuid") and os.geteuid() == 0,
                     "the superuser may write a read-only file")
    def test_read_only_fort6_file_fails_the_first_write_with_47(self):
        with open(self.path("locked.txt"), "wb") as f:
            f.write(b"keep")
        os.chmod(self.path("locked.txt"), stat.S_IRUSR)
        r = dialogue({"FORT6": "locked.txt", "FOR_DISABLE_STACK_TRACE": "y"}, cwd=self.dir)
        self.assertEqual(47, r.status)
        self.assertRegex(report_line(r.err),
                         rb"^riroze: severe \(47\): write to READONLY file, unit 6, file .+locked\.txt$")
        with open(self.path("locked.txt"), "rb") as f:
            self.assertEqual(b"keep", f.read())

    def test_fort6_devices(self):
        for value, expected_out in (("NUL", b""), ("CON", block()), ("CONOUT$", block())):
            with self.subTest(fort6=value):
                r = dialogue({"FORT6": value}, cwd=self.dir)
                self.assertEqual(0, r.status, r.err)
                self.assertEqual(expected_out, r.out)
                self.assertEqual([], os.listdir(self.dir))

    def test_invalid_record_settings_fail_the_first_write(self):
        cases = (("FORT_FMT_RECL", "abc", 99, b"FORT_FMT_RECL environment variable has erroneous syntax"),
                 ("FORT_BLOCKSIZE", "-1", 106, b"FORT_BLOCKSIZE environment variable has erroneous syntax"),
                 ("FORT_BLOCKSIZE", "abc", 106, b"FORT_BLOCKSIZE environment variable has erroneous syntax"),
                 ("FORT_BUFFERCOUNT", "128", 107, b"FORT_BUFFERCOUNT environment variable has erroneous syntax"))
        for name, value, number, text in cases:
            with self.subTest(variable=name, value=value):
                r = dialogue({name: value, "FOR_DISABLE_STACK_TRACE": "y"})
                self.assertEqual(number, r.status)
                self.assertEqual(b"", r.out)
                self.assertEqual(b"riroze: severe (%d): " % number + text, report_line(r.err))

    def test_terminator_setting(self):
        cases = (("LF", b"OK\n", block(b"\n")),
                 ("CRLF;LF:6", b"OK\r\n", block(b"\n")),
                 ("CR:5", b"OK\r", block()),
                 ("CR", b"no\rOK\r", block(b"\r") * 2))
        for value, answer, expected_out in cases:
            with self.subTest(setting=value):
                r = dialogue({"FOR_FMT_TERMINATOR": value}, stdin=answer)
                self.assertEqual(0, r.status, r.err)
                self.assertEqual(expected_out, r.out)
                self.assertEqual(b"", r.err)

    def test_unparsable_terminator_setting_warns_once_and_goes_on(self):
        r = dialogue({"FOR_FMT_TERMINATOR": "lf"}, stdin=b"no\r\nOK\r\n")
        self.assertEqual(0, r.status, r.err)
        self.assertEqual(block() * 2, r.out)
        # Exactly one warning, without a traceback.
        self.assertEqual(b"riroze: warning (96): FOR_FMT_TERMINATOR environment variable has "
                         b"erroneous syntax\r\r\n", r.err)

    def test_buffered_file_output_reaches_the_file_at_exit(self):
        r = dialogue({"FORT6": "out.txt", "FORT_BUFFERED": "yes"}, stdin=b"a\r\nb\r\nOK\r\n",
                     cwd=self.dir)
        self.assertEqual(0, r.status, r.err)
        with open(self.path("out.txt"), "rb") as f:
            self.assertEqual(block() * 3, f.read())


if __name__ == "__main__":
    harness.main()
