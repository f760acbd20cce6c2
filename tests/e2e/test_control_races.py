"""Control events that meet another ending: the read's end of input at a
pipeline that control-C ends as a whole, the answer OK arriving with the
event, and events in a process that could make no thread to take them. The
outcome must be the same every run: one ending, and when the event's report
is printed, the event's status. Linux only: the events are signals sent to
the native fake-processor twin of kova-check (the race needs the real timing,
not an emulator's)."""
import os
import shutil
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from no_threads import forbid_threads  # noqa: E402
from traceback_lines import HEADER, text_lines  # noqa: E402

REPORTS = {
    signal.SIGINT: ("riroze: error (200): program aborting due to control-C event", 0),
    signal.SIGQUIT: ("riroze: error (200): program aborting due to control-BREAK event", 1),
    signal.SIGHUP: ("riroze: error (200): program aborting due to window-CLOSE event", 2),
}


def reports(err):
    return [line for line in text_lines(err) if line.startswith("riroze")]


def read_exactly(stream, expected):
    data = b""
    while len(data) < len(expected):
        chunk = os.read(stream.fileno(), len(expected) - len(data))
        if not chunk:
            break
        data += chunk
    return data


def answer(p):
    """Types OK; the program may have ended already."""
    try:
        p.stdin.write(b"OK\n")
        p.stdin.flush()
    except BrokenPipeError:
        pass


def finish(p):
    try:
        out, err = p.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        raise AssertionError("the program did not end")
    return harness.Result(p.returncode, out, err)


class ControlRaces(unittest.TestCase):
    def setUp(self):
        if harness.target().windows:
            self.skipTest("the events are sent as signals on Linux")
        self.dialogue = harness.target().path("kova-check-avx")

    def test_control_c_at_a_pipeline_gives_one_report_and_status_0_every_run(self):
        # `sleep 60 | kova-check` in a process group of its own, as a shell
        # runs a pipeline; control-C at the terminal goes to the whole group,
        # so the producer dies and the read may see end of input first.
        for attempt in range(50):
            producer = subprocess.Popen(["sleep", "60"], stdout=subprocess.PIPE,
                                        process_group=0)
            consumer = subprocess.Popen([self.dialogue], stdin=producer.stdout,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=harness.clean_env(), process_group=producer.pid)
            producer.stdout.close()
            self.assertEqual(read_exactly(consumer.stdout, harness.block()), harness.block())
            os.killpg(producer.pid, signal.SIGINT)
            r = finish(consumer)
            producer.wait()
            with self.subTest(attempt=attempt):
                self.assertEqual(reports(r.err), [REPORTS[signal.SIGINT][0]])
                self.assertEqual(r.status, 0)

    def test_answer_and_event_at_the_same_moment_end_once(self):
        # OK is typed as the window closes (or control-C is pressed): either
        # the answer ends the run (status 0, nothing on the error stream) or
        # the event does (its report alone, its status), never a mix.
        seen = set()
        for attempt in range(100):
            signo = signal.SIGHUP if attempt % 2 == 0 else signal.SIGINT
            report, status = REPORTS[signo]
            p = subprocess.Popen([self.dialogue], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, env=harness.clean_env())
            self.assertEqual(read_exactly(p.stdout, harness.block()), harness.block())
            if attempt % 4 < 2:
                answer(p)
                p.send_signal(signo)
            else:
                p.send_signal(signo)
                answer(p)
            r = finish(p)
            with self.subTest(attempt=attempt):
                if reports(r.err):
                    self.assertEqual(reports(r.err), [report])
                    self.assertEqual(r.status, status)
                    seen.add("event")
                else:
                    self.assertEqual((r.status, r.err), (0, b""))
                    seen.add("answer")
        sys.stderr.write("endings seen: %s\n" % ", ".join(sorted(seen)))

    def test_end_of_input_at_a_character_device_waits_for_nothing(self):
        # </dev/null: the end of input is decided at once from whether a
        # control event has arrived, never by sleeping first.
        if shutil.which("strace") is None:
            self.skipTest("needs strace")
        if harness.target().thread_sanitized():
            self.skipTest("ThreadSanitizer's own thread sleeps")
        log = os.path.join(os.environ.get("TMPDIR", "/tmp"), "kova-sleeps-%d.txt" % os.getpid())
        try:
            with open(os.devnull, "rb") as null:
                r = harness.run(["strace", "-f", "-qq", "-e", "trace=nanosleep,clock_nanosleep",
                                 "-o", log, self.dialogue], stdin=null)
            with open(log) as f:
                sleeps = [line for line in f if "sleep" in line]
        finally:
            if os.path.exists(log):
                os.unlink(log)
        self.assertEqual(r.status, 24)
        self.assertEqual(reports(r.err)[0],
                         "riroze: severe (24): end-of-file during read, unit 5, file CONIN$")
        self.assertEqual(sleeps, [])


def without_threads():
    """A process that can make no second thread (no_threads.py)."""
    forbid_threads()


def thread_count(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("Threads:"):
                return int(line.split()[1])
    return -1


class ControlEventsWithoutAThread(unittest.TestCase):
    """No control thread can be made: the events still end the program, with
    their report and status, taken by the thread that they interrupt."""

    def setUp(self):
        if harness.target().windows:
            self.skipTest("the thread and memory limits are Linux's")
        if harness.target().threads_forbidden_breaks_it():
            self.skipTest("the address sanitizer's leak check needs a thread of its own")

    def run_limited(self, name, ready, signo):
        p = subprocess.Popen([harness.target().path(name)], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             env=harness.clean_env(), preexec_fn=without_threads)
        self.assertEqual(read_exactly(p.stdout, ready), ready)
        threads = thread_count(p.pid)
        p.send_signal(signo)
        r = finish(p)
        return threads, r

    def test_events_end_the_program(self):
        cases = [("kova-check-avx", harness.block(), signo) for signo in REPORTS]
        cases.append(("control_sleep", b"ready\n", signal.SIGINT))
        for name, ready, signo in cases:
            report, status = REPORTS[signo]
            with self.subTest(program=name, signal=signo.name):
                threads, r = self.run_limited(name, ready, signo)
                self.assertEqual(threads, 1, "the limit let a control thread be made")
                lines = text_lines(r.err)
                self.assertEqual(reports(r.err), [report])
                self.assertEqual(lines[0], report)
                self.assertEqual(lines[1], HEADER)
                self.assertEqual(r.status, status)


if __name__ == "__main__":
    harness.main()
