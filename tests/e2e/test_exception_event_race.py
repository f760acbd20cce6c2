"""A processor exception on the main thread and a console control event on the
control thread at the same moment: whichever ends the process, the run ends
with one of the two statuses, each report is whole, and (under the thread
sanitizer) the two threads share nothing unsynchronised, the ExceptionContext
that the exit sequence releases included."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from traceback_lines import text_lines  # noqa: E402

REPORTS = {
    "riroze: severe (157): Program Exception - access violation": 157,
    "riroze: error (200): program aborting due to control-C event": 0,
}
RUNS = 30


class ExceptionDuringControlEvent(unittest.TestCase):
    def test_both_threads_end_cleanly(self):
        if harness.target().windows:
            self.skipTest("control events reach a Windows console only; the race is run on Linux")
        env = {"FOR_DISABLE_STACK_TRACE": "1"}
        for attempt in range(RUNS):
            with self.subTest(attempt=attempt):
                r = harness.run(harness.target().program("raise_during_event"), env=env, timeout=60)
                err = r.err.decode("latin-1")
                self.assertNotIn("ThreadSanitizer", err, err)
                reports = [line for line in text_lines(r.err) if line.startswith("riroze")]
                self.assertTrue(reports, err)
                for line in reports:
                    self.assertIn(line, REPORTS)
                self.assertIn(r.status, {REPORTS[line] for line in reports}, reports)


if __name__ == "__main__":
    harness.main()
