"""What the record layer leaves out, reached by a program (io_left_out):
internal files (unit -5), output under FIRST_CHARACTER carriage control, the
advance specifier and statement keyword lists each end with diagnostic 8,
naming the statement and the check's number, and do nothing else first."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import run, target  # noqa: E402

# A report line ends in CR LF and goes through the text-mode error stream.
END = b"\r\r\n"


def check_failed(statement, number):
    return (b"riroze: severe (8): internal consistency check failure, file %s, line %d"
            % (statement, number)) + END


WRITE = b"write_formatted_sequential"
READ = b"read_formatted_sequential"


class LeftOut(unittest.TestCase):
    def test_each_path_fails_its_own_check(self):
        cases = [
            # case, statement, check number
            ("internal-write", WRITE, 506),
            ("internal-read", READ, 506),
            ("first-character", WRITE, 507),
            ("advance-write", WRITE, 504),
            ("advance-read", READ, 504),
            ("keywords-write", WRITE, 505),
            ("keywords-read", READ, 505),
        ]
        for case, statement, number in cases:
            with self.subTest(case=case), tempfile.TemporaryDirectory() as d:
                env = {"IO_CASE": case, "FOR_DISABLE_STACK_TRACE": "1"}
                r = run(target().program("io_left_out"), stdin=b"OK\n", env=env, cwd=d,
                        timeout=60)
                self.assertEqual((r.status, r.out, r.err),
                                 (8, b"", check_failed(statement, number)))
                # No file is made for the unit (fort.-5 for internal files).
                self.assertEqual(os.listdir(d), [])


if __name__ == "__main__":
    harness.main()
