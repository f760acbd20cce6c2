"""FORT5=CON and FORT0 with blanks, on both platforms.

CON names the console both ways: a unit connected to it reads standard input
and writes standard output, from its very first statement. FORT0's name loses
the blanks around it, as FORT5's and FORT6's do."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import block, run, target  # noqa: E402


class ConsoleUnitReads(unittest.TestCase):
    def test_fort5_con_reads_a_pipe(self):
        for value in ("CON", " CON ", "CON.txt"):
            with self.subTest(fort5=value):
                r = run(target().dialogue_command(), stdin=b"no\r\nOK\r\n", env={"FORT5": value})
                self.assertEqual((0, b""), (r.status, r.err))
                self.assertEqual(block() * 2, r.out)

    def test_fort5_con_ends_at_the_end_of_a_pipe(self):
        r = run(target().dialogue_command(), stdin=b"", env={"FORT5": "CON", "FOR_DISABLE_STACK_TRACE": "1"})
        self.assertEqual(24, r.status)
        self.assertEqual(b"riroze: severe (24): end-of-file during read, unit 5, file CON\r\r\n", r.err)

    def test_fort5_con_reads_a_console(self):
        t = target()
        r = harness.run_pty(t.dialogue_command(), [(b" OK ", b"OK" + t.enter)],
                            env={"FORT5": "CON"}, timeout=180 if t.windows else None)
        self.assertEqual((0, b""), (r.status, r.err))
        if not t.windows:  # Wine's console re-encodes what reaches the terminal
            self.assertEqual(block().replace(b"\r\n", b"\r\r\n"), r.out)  # CR CR LF on a console


class Fort0Blanks(unittest.TestCase):
    def test_reports_go_to_the_file_without_the_blanks_around_its_name(self):
        with tempfile.TemporaryDirectory() as folder:
            r = run(target().dialogue_command(), stdin=b"",
                    env={"FORT0": "  err.log ", "FOR_DISABLE_STACK_TRACE": "1"}, cwd=folder)
            self.assertEqual(24, r.status)
            self.assertEqual(b"", r.err)
            self.assertEqual(["err.log"], os.listdir(folder))
            with open(os.path.join(folder, "err.log"), "rb") as f:
                self.assertEqual(b"riroze: severe (24): end-of-file during read, unit 5, file CONIN$\r\r\n",
                                 f.read())


if __name__ == "__main__":
    harness.main()
