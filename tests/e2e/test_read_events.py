"""Control events at a later READ of the dialogue: after one rejected answer
the program reads with its plain read (the first READ, which connects unit 5,
runs the general statement). Control-C at `producer | kova-check-avx` ends
the producer too, so the read sees the end of its input as the event
arrives, or is cut short by the event where no control thread could be made.
The event wins, every run, also when the rejected answer left a lone
control-Z unread (the end-of-file key is a record of that byte alone, never
the tail of an earlier one). Linux only: the events are signals."""
import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from test_control_races import REPORTS, finish, read_exactly, reports  # noqa: E402
from test_write_events import default_control_signals, without_a_thread  # noqa: E402

# The answers the user typed before the event: a plain rejected one, and one
# whose unread tail (the program reads four characters) is a lone control-Z.
ANSWERS = {"rejected": b"abc\n", "control-Z tail": b"abcd\x1a\n"}


def wait_blocked_in_read(pid):
    """Waits until the process waits in read(2) (system call 0 on x86-64)."""
    deadline = time.monotonic() + 30
    while True:
        try:
            with open("/proc/%d/syscall" % pid) as f:
                if f.read().split()[0] == "0":
                    return
        except (OSError, IndexError):
            pass
        if time.monotonic() > deadline:
            raise AssertionError("the program never waited in a read")
        time.sleep(0.005)


class EventAtTheSecondRead(unittest.TestCase):
    def setUp(self):
        if harness.target().windows:
            self.skipTest("the events are sent as signals on Linux")

    def answered_then_event(self, answer, limits):
        """`(type the answer; wait) | kova-check-avx` as one process group:
        control-C to the group once the program waits for its second answer."""
        producer = subprocess.Popen(["sh", "-c", 'printf "$1"; exec sleep 60', "sh", answer.decode("latin-1")],
                                    stdout=subprocess.PIPE, process_group=0, preexec_fn=default_control_signals)
        program = subprocess.Popen([harness.target().path("kova-check-avx")], stdin=producer.stdout,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=harness.clean_env(),
                                   process_group=producer.pid, preexec_fn=limits)
        producer.stdout.close()
        two_blocks = 2 * harness.block()
        self.assertEqual(read_exactly(program.stdout, two_blocks), two_blocks)
        wait_blocked_in_read(program.pid)
        os.killpg(producer.pid, signal.SIGINT)
        r = finish(program)
        producer.wait()
        return r

    def check(self, answer, limits, repeat):
        report, status = REPORTS[signal.SIGINT]
        for attempt in range(repeat):
            r = self.answered_then_event(answer, limits)
            with self.subTest(attempt=attempt):
                self.assertEqual(reports(r.err), [report])
                self.assertEqual(r.status, status)
                self.assertEqual(r.out, b"")  # nothing after the second block

    def test_with_the_control_thread(self):
        for name, answer in ANSWERS.items():
            with self.subTest(answer=name):
                self.check(answer, default_control_signals, 10)

    def test_without_a_control_thread(self):
        if harness.target().sanitized():
            self.skipTest("a sanitizer's shadow memory does not fit the address-space limit")
        for name, answer in ANSWERS.items():
            with self.subTest(answer=name):
                self.check(answer, without_a_thread, 3)


if __name__ == "__main__":
    harness.main()
