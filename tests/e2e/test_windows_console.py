"""Windows only: the Japanese text on a console whose output code page is not
932. Wine's console on a UTF-8 terminal is such a console: the program must
hand it the characters (UTF-16), not the code page 932 bytes, and the terminal
then shows them as UTF-8. Redirected output keeps the code page 932 bytes."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

UTF8_TERMINAL = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
LINES = [m.decode("cp932") for m in (harness.M1, harness.M2, harness.M3, harness.M4)]


class JapaneseOnAConsole(unittest.TestCase):
    def setUp(self):
        if not harness.target().windows:
            self.skipTest("Windows build only")

    def screen(self, env):
        t = harness.target()
        r = harness.run_pty(t.dialogue_command(), [(b" OK ", b"OK" + t.enter)],
                            env=dict(UTF8_TERMINAL, **env), timeout=180)
        self.assertEqual(r.status, 0)
        return harness.ANSI.sub(b"", r.out).decode("utf-8", "replace").replace("\r", "")

    def test_every_line_reads_as_japanese(self):
        lines = self.screen({}).split("\n")
        self.assertEqual(lines[:6], [""] + LINES[:3] + ["", LINES[3]])

    def test_character_split_between_two_writes(self):
        # The record is longer than the 512-byte block: its first write ends
        # with the lead byte of a double-byte character.
        r = harness.run_pty(harness.target().program("win_long_japanese"),
                            env=dict(UTF8_TERMINAL, FORT_BLOCKSIZE="512"), timeout=180)
        self.assertEqual(r.status, 0)
        screen = harness.ANSI.sub(b"", r.out).decode("utf-8", "replace")
        self.assertEqual(screen.replace("\r", "").replace("\n", ""), "[" + "\u304a" * 300 + "]")

    def test_redirected_output_keeps_the_code_page_932_bytes(self):
        r = harness.run(harness.target().dialogue_command(), stdin=b"OK\r\n", env=UTF8_TERMINAL)
        self.assertEqual(r.status, 0)
        self.assertEqual(r.out, harness.block())


if __name__ == "__main__":
    harness.main()
