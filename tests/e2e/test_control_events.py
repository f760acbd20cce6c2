"""Console control events: control-C, control-BREAK and window-CLOSE are
reported as diagnostic 200 with a traceback of the handler's thread, the units
are closed and the process ends with the event's number. Typed on the
terminal as a user does (control-C is byte 03, control-BREAK on Linux is the
quit key, byte 1C), or sent as the signal that stands for the event."""
import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from traceback_lines import FRAME, HEADER, run_on_terminal, text_lines  # noqa: E402

CONTROL_C = "riroze: error (200): program aborting due to control-C event"
CONTROL_BREAK = "riroze: error (200): program aborting due to control-BREAK event"
WINDOW_CLOSE = "riroze: error (200): program aborting due to window-CLOSE event"


def reports(lines):
    return [line for line in lines if line.startswith("riroze")]


class ControlEvents(unittest.TestCase):
    def assert_report_with_traceback(self, r, report, status):
        lines = text_lines(r.err)
        self.assertEqual(r.status, status, lines[:3])
        self.assertEqual(reports(lines), [report])
        self.assertEqual(lines[0], report)
        self.assertEqual(lines[1], HEADER)
        self.assertGreater(len(lines), 2)
        for line in lines[2:]:
            self.assertRegex(line, FRAME)

    def test_keys_typed_with_no_unit_in_use(self):
        keys = [(b"\x03", CONTROL_C, 0)]
        if not harness.target().windows:  # a Unix terminal has no BREAK key: its quit key
            keys.append((b"\x1c", CONTROL_BREAK, 1))
        for key, report, status in keys:
            with self.subTest(report):
                r = run_on_terminal(harness.target().program("control_sleep"), b"ready", key)
                self.assert_report_with_traceback(r, report, status)

    def test_signals_that_stand_for_the_events(self):
        if harness.target().windows:
            self.skipTest("the signals stand for the console events on Linux only")
        for signo, report, status in [(signal.SIGINT, CONTROL_C, 0),
                                      (signal.SIGQUIT, CONTROL_BREAK, 1),
                                      (signal.SIGHUP, WINDOW_CLOSE, 2)]:
            with self.subTest(report):
                p = subprocess.Popen(harness.target().program("control_sleep"),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=harness.clean_env())
                self.assertEqual(p.stdout.readline(), b"ready\n")
                p.send_signal(signo)
                out, err = p.communicate(timeout=60)
                self.assert_report_with_traceback(harness.Result(p.returncode, out, err),
                                                  report, status)

    def test_disabled_traceback(self):
        r = run_on_terminal(harness.target().program("control_sleep"), b"ready", b"\x03",
                            env={"FOR_DISABLE_STACK_TRACE": "yes"})
        self.assertEqual(r.status, 0)
        self.assertEqual(text_lines(r.err), [CONTROL_C])

    def test_program_handler_takes_the_event(self):
        r = run_on_terminal(harness.target().program("control_own_handler"), b"ready", b"\x03")
        self.assertEqual(r.status, 42)
        self.assertEqual(reports(text_lines(r.err)), [])

    def test_control_c_while_the_dialogue_waits_for_its_answer(self):
        # The last record of the block holds " OK "; the answer is read after it.
        # The control event's ending wins: one report, status 0, and no hang.
        started = time.monotonic()
        r = run_on_terminal(harness.target().dialogue_command(), b"OK", b"\x03", timeout=180,
                            settle=3.0)
        self.assert_report_with_traceback(r, CONTROL_C, 0)
        self.assertLess(time.monotonic() - started, 170)


if __name__ == "__main__":
    harness.main()
