"""Record statements and units the dialogue never reaches, through the test
programs io_records and io_units: reversion, statements without items, a
format without a data edit descriptor, a recursive statement, units in the
hash buckets, and failures of the close at exit."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import run, target  # noqa: E402
from traceback_lines import FRAME, HEADER, text_lines  # noqa: E402

NO_TRACE = {"FOR_DISABLE_STACK_TRACE": "1"}
# A report line ends in CR LF and goes through the text-mode error stream.
END = b"\r\r\n"
NO_EDIT = (b"riroze: severe (105): there is no data-edit-descriptor to match a data-item "
           b"in the I/O list, unit 6, file CONOUT$")
RECURSIVE = b"riroze: severe (40): recursive I/O operation, unit 6, file unknown"


def program(name, case, env=None, stdin=b"", cwd=None, trace=False):
    extra = {} if trace else dict(NO_TRACE)
    extra["IO_CASE"] = case
    extra.update(env or {})
    return run(target().program(name), stdin=stdin, env=extra, cwd=cwd, timeout=60)


def full_name(path):
    """The full path name that the run-time layer reports for `path`: under
    Wine the Unix root is drive Z:."""
    if target().windows:
        return b"Z:" + path.replace("/", "\\").encode()
    return path.encode()


class RecordStatements(unittest.TestCase):
    def test_statement_shapes(self):
        cases = [
            # case, standard input, status, standard output, standard error
            ("reversion", b"", 0, b"a\r\nbb\r\nccc\r\n\r\n", b""),
            ("read-items", b"first\nsecond\r\nthird\n", 0, b"seco\r\nthir\r\n", b""),
            ("no-edit", b"", 105, b"", NO_EDIT + END),
        ]
        for case, stdin, status, out, err in cases:
            with self.subTest(case=case):
                r = program("io_records", case, stdin=stdin)
                self.assertEqual((r.status, r.out, r.err), (status, out, err))

    def test_recursive_statement_fails_with_40(self):
        r = program("io_units", "recursive")
        self.assertEqual((r.status, r.out, r.err), (40, b"first\r\n", RECURSIVE + END))


class UnitsAtExit(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="io-units-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def content(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def test_hash_units_reach_their_files(self):
        # Buffered, the records reach the files only when the exit handler
        # closes each unit of the chain.
        for buffered in ("", "yes"):
            with self.subTest(buffered=buffered):
                for name in os.listdir(self.dir):
                    os.remove(self.path(name))
                env = {"FORT621": "  six.txt  ", "FORT_BUFFERED": buffered}
                r = program("io_units", "hash-units", env=env, cwd=self.dir)
                self.assertEqual((r.status, r.out, r.err), (0, b"", b""))
                self.assertEqual(sorted(os.listdir(self.dir)), ["fort.100", "fort.1142", "six.txt"])
                self.assertEqual(self.content("fort.100"), b"hundred\r\n")
                self.assertEqual(self.content("six.txt"), b"six hundred twenty-one\r\n")
                self.assertEqual(self.content("fort.1142"), b"eleven hundred forty-two\r\n")

    def test_failed_close_at_exit_is_28_naming_the_file(self):
        r = program("io_units", "lost-handle", env={"FORT7": "seven.txt"}, cwd=self.dir)
        self.assertEqual(r.status, 28)
        self.assertEqual(r.err, b"riroze: severe (28): CLOSE error, unit 7, file "
                         + full_name(self.path("seven.txt")) + END)
        self.assertEqual(self.content("seven.txt"), b"seven\r\n")

    def test_report_raised_in_the_exit_walk_ends_it(self):
        # Both records wait in their buffers; unit 7 is closed first and fails,
        # its report ends the process, and unit 8 is never closed.
        env = {"FORT7": "seven.txt", "FORT8": "eight.txt", "FORT_BUFFERED": "y"}
        r = program("io_units", "lost-first", env=env, cwd=self.dir)
        self.assertEqual(r.status, 28)
        self.assertEqual(r.err, b"riroze: severe (28): CLOSE error, unit 7, file "
                         + full_name(self.path("seven.txt")) + END)
        self.assertEqual(self.content("seven.txt"), b"")
        self.assertEqual(self.content("eight.txt"), b"")


class Tracebacks(unittest.TestCase):
    def test_reports_without_the_trace_switch(self):
        # A report of the exit walk has none: the exit handler has released
        # the exception context before it closes the units.
        with tempfile.TemporaryDirectory() as d:
            cases = [("io_records", "no-edit", {}, NO_EDIT, True),
                     ("io_units", "recursive", {}, RECURSIVE, True),
                     ("io_units", "lost-handle", {"FORT7": "seven.txt"},
                      b"riroze: severe (28): CLOSE error, unit 7, file "
                      + full_name(os.path.join(d, "seven.txt")), False)]
            for name, case, env, first, traced in cases:
                with self.subTest(case=case):
                    r = program(name, case, env=env, cwd=d, trace=True)
                    lines = text_lines(r.err)
                    self.assertEqual(lines[0], first.decode("latin-1"))
                    if not traced:
                        self.assertEqual(len(lines), 1, r.err)
                        continue
                    self.assertEqual(lines[1], HEADER)
                    self.assertGreater(len(lines), 2)
                    for line in lines[2:]:
                        self.assertRegex(line, FRAME)


if __name__ == "__main__":
    harness.main()
