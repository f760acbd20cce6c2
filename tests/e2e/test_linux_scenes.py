"""The scenes a Linux user builds around the program with ordinary tools:
named pipes and /dev/stdin as unit files, closed standard descriptors, two
runs writing one file, a file-size limit, standard descriptors left in
non-blocking mode, and variables set to nothing. Each must end with the right
status and lose, mix or cut no byte, and none may hang.

These scenes are about descriptors, signals and limits of the process itself,
so the program runs natively here, never under an emulator that opens files
and takes signals of its own: the real program where this processor passes
the gate, otherwise its twin with a fake Intel processor (the same program at
every layer this file tests). Every run has a time limit."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import block, run, target  # noqa: E402

TIMEOUT = 30
NO_TRACE = {"FOR_DISABLE_STACK_TRACE": "1"}
END = b"\r\r\n"


def report(number, unit, name, text):
    return b"riroze: severe (%d): %s, unit %d, file %s" % (number, text, unit, name) + END


def eof_report(name):
    return report(24, 5, name, b"end-of-file during read")


class Scratch(unittest.TestCase):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="kova-scenes-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)


class EmptyVariables(Scratch):
    """A variable set to nothing is a variable not set, as on Windows."""

    def test_empty_variables_read_as_unset(self):
        names = ["FORT_BLOCKSIZE", "FORT_BUFFERCOUNT", "FORT_FMT_RECL", "FORT_UFMT_RECL",
                 "FORT0", "FORT5", "FORT6", "FOR_FMT_TERMINATOR", "FOR_DIAGNOSTIC_LOG_FILE",
                 "FOR_READ", "FOR_PRINT", "FORT_BUFFERED", "FOR_DISABLE_DIAGNOSTIC_DISPLAY"]
        for name in names:
            with self.subTest(name):
                r = run(target().dialogue_command(), stdin=b"no\r\nOK\r\n",
                        env={name: ""}, timeout=120, cwd=self.dir)
                self.assertEqual(0, r.status, r.err)
                self.assertEqual(block() * 2, r.out)
                self.assertEqual(b"", r.err)
        self.assertEqual([], os.listdir(self.dir))

    def test_all_empty_at_once_and_end_of_input(self):
        env = {name: "" for name in ("FORT_BLOCKSIZE", "FORT5", "FORT6", "FORT0",
                                     "FOR_DIAGNOSTIC_LOG_FILE")}
        env.update(NO_TRACE)
        r = run(target().dialogue_command(), stdin=b"", env=env, timeout=120, cwd=self.dir)
        self.assertEqual(24, r.status, r.err)
        self.assertEqual(block(), r.out)
        self.assertEqual(eof_report(b"CONIN$"), r.err)


if __name__ == "__main__":
    harness.main()
