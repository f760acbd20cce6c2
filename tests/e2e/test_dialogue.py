"""The confirmation dialogue as a user meets it: answers typed or redirected,
output to a pipe, a file or a console, and the end of input."""
import os
import tempfile
import unittest

import harness
from harness import block, run, run_pty, target

CRLF_BLOCK = block(b"\r\n")
CONSOLE_BLOCK = block(b"\r\r\n")
EOF_LINE = b"riroze: severe (24): end-of-file during read, unit 5, file CONIN$\r\r\n"
NO_TRACE = {"FOR_DISABLE_STACK_TRACE": "1"}


class AnswerTest(unittest.TestCase):
    def dialogue(self, stdin, env=None):
        return run(target().dialogue_command(), stdin=stdin, env=env)

    def test_block_is_181_bytes_redirected(self):
        self.assertEqual(len(CRLF_BLOCK), 181)
        r = self.dialogue(b"OK\r\n")
        self.assertEqual((r.status, r.out, r.err), (0, CRLF_BLOCK, b""))

    def test_accepted_answers_end_after_one_pass(self):
        for answer in [b"OK\n", b"OK\r\n", b"OK \n", b"OK  \n", b"OK  anything at all\n",
                       b"OK", b"OK  x"]:
            with self.subTest(answer=answer):
                r = self.dialogue(answer)
                self.assertEqual((r.status, r.out, r.err), (0, CRLF_BLOCK, b""))

    def test_rejected_answers_repeat_the_block(self):
        fullwidth_ok = bytes.fromhex("826E826A")  # O and K as double-byte characters
        for answer in [b"ok", b"Ok", b"oK", b"OKAY", b"OK x", b"OK\t", b" OK", b"",
                       fullwidth_ok, b"O\rK", b"\x1aOK"]:
            with self.subTest(answer=answer):
                r = self.dialogue(answer + b"\n" + b"OK\n")
                self.assertEqual((r.status, r.out, r.err), (0, CRLF_BLOCK * 2, b""))

    def test_answers_typed_ahead_are_taken_one_per_pass(self):
        r = self.dialogue(b"abc\ndef\r\n\nOK\nnever read\n")
        self.assertEqual((r.status, r.out), (0, CRLF_BLOCK * 4))

    def test_last_line_without_line_end(self):
        r = self.dialogue(b"abc\r\nOK")
        self.assertEqual((r.status, r.out), (0, CRLF_BLOCK * 2))

    def test_empty_input_ends_with_diagnostic_24(self):
        r = self.dialogue(b"", env=NO_TRACE)
        self.assertEqual((r.status, r.out, r.err), (24, CRLF_BLOCK, EOF_LINE))

    def test_exhausted_input_ends_with_diagnostic_24(self):
        r = self.dialogue(b"no\nstill no\n", env=NO_TRACE)
        self.assertEqual((r.status, r.out, r.err), (24, CRLF_BLOCK * 3, EOF_LINE))

    def test_control_z_line_is_end_of_input(self):
        r = self.dialogue(b"abc\n\x1a\r\nOK\n", env=NO_TRACE)
        self.assertEqual((r.status, r.out, r.err), (24, CRLF_BLOCK * 2, EOF_LINE))

    def test_end_of_input_report_is_followed_by_a_traceback(self):
        r = self.dialogue(b"")
        self.assertEqual(r.status, 24)
        self.assertTrue(r.err.startswith(EOF_LINE), r.err)
        self.assertGreater(len(r.err), len(EOF_LINE))


class RedirectionTest(unittest.TestCase):
    def test_input_from_a_file_with_two_answers(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "answers.txt")
            with open(path, "wb") as f:
                f.write(b"abc\r\nOK\r\n")
            with open(path, "rb") as f:
                r = run(target().dialogue_command(), stdin=f)
        self.assertEqual((r.status, r.out, r.err), (0, CRLF_BLOCK * 2, b""))

    def test_input_from_an_empty_file(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "empty.txt")
            open(path, "wb").close()
            with open(path, "rb") as f:
                r = run(target().dialogue_command(), stdin=f, env=NO_TRACE)
        self.assertEqual((r.status, r.out, r.err), (24, CRLF_BLOCK, EOF_LINE))

    def test_output_to_a_file_holds_one_block(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "out.bin")
            with open(path, "wb") as out:
                r = run(target().dialogue_command(), stdin=b"OK\n", stdout=out)
            with open(path, "rb") as f:
                data = f.read()
        self.assertEqual((r.status, r.err), (0, b""))
        self.assertEqual(data, CRLF_BLOCK)

    def test_output_to_an_existing_longer_file_is_cut_after_the_records(self):
        if target().windows:
            self.skipTest("Wine cannot cut a file through an inherited standard handle "
                          "(SetEndOfFile answers ERROR_INVALID_HANDLE)")
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "out.bin")
            with open(path, "wb") as f:
                f.write(b"x" * 5000)
            with open(path, "r+b") as out:  # opened without truncation
                r = run(target().dialogue_command(), stdin=b"OK\n", stdout=out)
            with open(path, "rb") as f:
                data = f.read()
        self.assertEqual(r.status, 0)
        self.assertEqual(data, CRLF_BLOCK)


class ConsoleTest(unittest.TestCase):
    def test_console_gets_cr_cr_lf_and_ok_ends(self):
        if target().windows:
            # Wine's console re-encodes what reaches a pty: compare the text only.
            r = run_pty(target().dialogue_command(), [(b" OK ", b"OK" + target().enter)])
            self.assertEqual(r.status, 0)
            self.assertIn(b"KOVA", r.out)
            self.assertIn(b"CPU", r.out)
            return
        r = run_pty(target().dialogue_command(), [(harness.M4, b"OK" + target().enter)])
        self.assertEqual(r.status, 0)
        # Nothing but the block reaches the terminal (input is not echoed).
        self.assertTrue(r.out.startswith(CONSOLE_BLOCK), r.out)
        self.assertEqual(len(CONSOLE_BLOCK), 187)
        self.assertEqual(r.err, b"")

    def test_console_rejected_answer_repeats(self):
        if target().windows:
            self.skipTest("byte-exact console output is checked on the Linux build")
        enter = target().enter
        steps = [(harness.M4 + b"\r\r\n", b"no" + enter), (CONSOLE_BLOCK * 2, b"OK" + enter)]
        r = run_pty(target().dialogue_command(), steps)
        self.assertEqual(r.status, 0)
        self.assertEqual(r.out.count(CONSOLE_BLOCK), 2, r.out)


if __name__ == "__main__":
    harness.main()
