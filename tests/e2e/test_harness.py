"""The harness's own time limit per run: a program that hangs is killed when
its run's limit passes, and the failure names the test and the command. The
limits are shrunk here so that a hang costs seconds; the program that hangs is
control_sleep, which sleeps a minute after its first read."""
import contextlib
import io
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

SHORT = {"native": 2, "qemu": 2, "wine": 15}


class TimeLimits(unittest.TestCase):
    def setUp(self):
        saved = dict(harness.TIME_LIMITS)
        harness.TIME_LIMITS.update(SHORT)
        self.addCleanup(harness.TIME_LIMITS.update, saved)
        self.cmd = harness.target().program("control_sleep")
        self.limit = harness.time_limit(self.cmd)

    def assert_names_case_and_command(self, message, what):
        self.assertIn(self.id(), message)
        self.assertIn(" ".join(self.cmd) + " " + what, message)
        self.assertIn("within its limit of %.0f s" % self.limit, message)
        # Under Wine the message names the one hang known there.
        self.assertEqual(harness.WINE_HANG_CAUSE in message, harness.target().windows, message)

    def test_a_piped_run_that_hangs_fails_at_its_limit(self):
        notes = io.StringIO()
        with contextlib.redirect_stderr(notes):
            with self.assertRaises(harness.RunTimedOut) as caught:
                harness.run(self.cmd)
        self.assert_names_case_and_command(str(caught.exception), "did not end")
        self.assertIn("ready", str(caught.exception))
        # Under Wine a run that hangs is started once more before it fails.
        retried = "hung under Wine; running it once more" in notes.getvalue()
        self.assertEqual(retried, harness.target().windows, notes.getvalue())

    def test_a_sub_test_is_named(self):
        if harness.target().windows:
            self.skipTest("the naming is the harness's own, the same on both platforms")
        with self.subTest(case="one row"):
            with contextlib.redirect_stderr(io.StringIO()):
                with self.assertRaises(harness.RunTimedOut) as caught:
                    harness.run(self.cmd)
            self.assertIn("%s (case='one row')" % self.id(), str(caught.exception))

    def test_a_terminal_run_that_never_writes_what_is_awaited(self):
        with self.assertRaises(harness.RunTimedOut) as caught:
            harness.run_pty(self.cmd, [(b"never written", b"")])
        self.assert_names_case_and_command(str(caught.exception), "did not write b'never written'")

    def test_a_terminal_run_that_never_ends(self):
        with self.assertRaises(harness.RunTimedOut) as caught:
            harness.run_pty(self.cmd, [(b"ready", b"")])
        self.assert_names_case_and_command(str(caught.exception), "did not end")


if __name__ == "__main__":
    harness.main()
