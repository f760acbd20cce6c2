"""Windows only: the files that FORT0 and FOR_DIAGNOSTIC_LOG_FILE name get the
reports whatever the process started with and wherever the report comes from:
a process without a console and without standard handles (DETACHED_PROCESS,
as a service or a scheduled task may start it; win_console_launcher detached
starts the dialogue so), and a processor exception while the faulting thread holds
the process heap's lock: its report reads both names and opens both files
without the heap (a stack overflow is reported by another thread, which
would wait for that lock forever)."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

TIMEOUT = 120
END = b"\r\r\n"


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class Detached(unittest.TestCase):
    def setUp(self):
        if not harness.target().windows:
            self.skipTest("Windows build only")
        self._dir = tempfile.TemporaryDirectory()
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def launch(self, env):
        t = harness.target()
        program = windows_path(t.dialogue_command()[-1])
        return harness.run([harness.WINE, t.path("win_console_launcher"), "detached", program],
                           env=dict(env, FORT5="missing.txt"), cwd=self.dir, timeout=TIMEOUT)

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def report(self):
        return (b"riroze: severe (29): file not found, unit 5, file "
                + windows_path(os.path.join(self.dir, "missing.txt")).encode() + END)

    def test_fort0_file_gets_the_report(self):
        r = self.launch({"FORT0": "err.log", "FOR_DISABLE_STACK_TRACE": "1"})
        self.assertEqual(29, r.status, r.err)
        self.assertEqual(self.report(), self.read("err.log"))

    def test_fort0_file_gets_the_report_and_its_traceback_as_the_log_does(self):
        r = self.launch({"FORT0": "err.log", "FOR_DIAGNOSTIC_LOG_FILE": "run.log"})
        self.assertEqual(29, r.status, r.err)
        text = self.read("err.log")
        self.assertTrue(text.startswith(self.report()), text)
        self.assertGreater(text.count(b"\n"), 2, text)  # the traceback follows
        self.assertEqual(self.read("run.log"), text)

    def test_without_fort0_the_report_reaches_the_log_alone(self):
        r = self.launch({"FOR_DIAGNOSTIC_LOG_FILE": "run.log", "FOR_DISABLE_STACK_TRACE": "1"})
        self.assertEqual(29, r.status, r.err)
        self.assertEqual(self.report(), self.read("run.log"))
        self.assertEqual(["run.log"], os.listdir(self.dir))


class FaultsWithTheHeapLocked(unittest.TestCase):
    def setUp(self):
        if not harness.target().windows:
            self.skipTest("Windows build only")

    def test_report_reaches_fort0_and_the_log(self):
        # Names outside code page 1252 (the C locale's under Wine), read from
        # the wide environment on the report path too.
        cases = (("win_access_heap_locked", b"riroze: severe (157): Program Exception - access violation" + END),
                 # Written raw, with one write: the line ends in CR LF.
                 ("win_overflow_heap_locked", b"riroze: severe (170): Program Exception - stack overflow\r\n"))
        for name, expected in cases:
            for trace in (False, True):
                with self.subTest(name, traceback=trace), tempfile.TemporaryDirectory() as here:
                    env = {"FORT0": "한국.err", "FOR_DIAGNOSTIC_LOG_FILE": "한국.log"}
                    if not trace:
                        env["FOR_DISABLE_STACK_TRACE"] = "1"
                    r = harness.run(harness.target().program(name), env=env, cwd=here, timeout=60)
                    self.assertEqual((int(expected[16:19]), b""), (r.status, r.err))
                    for log in ("한국.err", "한국.log"):
                        with open(os.path.join(here, log), "rb") as f:
                            text = f.read()
                        if trace:
                            self.assertTrue(text.startswith(expected), (log, text[:200]))
                            self.assertGreater(text.count(b"\n"), 2, (log, text))
                        else:
                            self.assertEqual(expected, text, log)


if __name__ == "__main__":
    harness.main()
