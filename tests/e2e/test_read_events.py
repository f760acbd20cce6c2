"""Control events at a later READ of the dialogue: after one rejected answer
the program reads a unit already connected (the first READ, which connects
unit 5, takes the statement's longer way). Control-C at `producer | kova-check-avx` ends
the producer too, so the read sees the end of its input as the event
arrives, or is cut short by the event where no control thread could be made.
The event wins, every run, also when the rejected answer left a lone
control-Z unread (the end-of-file key is a record of that byte alone, never
the tail of an earlier one). Also the event that comes just before a read
begins, where no control thread could be made, and a lone control-Z that the
end of the input completes after the event. Linux only: the events are
signals."""
import fcntl
import os
import shutil
import signal
import subprocess
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from test_control_races import REPORTS, finish, read_exactly, reports  # noqa: E402
from test_write_events import default_control_signals, without_a_thread  # noqa: E402

# Runs of each racy scene in the test command; the scenes were run 200 times
# in a row under load by hand.
RACE_RUNS = 20
# How long a run may go on after its event, with its input still open, before
# it counts as waiting for input: it ends within moments, or waits for ever.
HANG = 10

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
        if harness.target().threads_forbidden_breaks_it():
            self.skipTest("the address sanitizer's leak check needs a thread of its own")
        for name, answer in ANSWERS.items():
            with self.subTest(answer=name):
                self.check(answer, without_a_thread, 3)


def unread_bytes(fd):
    """The bytes that the pipe of descriptor `fd` holds unread."""
    return int.from_bytes(fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"), "little")


def ended_without_input(test, p):
    """The run ends after its event with its input still open; the input is
    closed only afterwards, or to end a run that waits for it."""
    try:
        p.wait(timeout=HANG)
        waited = False
    except subprocess.TimeoutExpired:
        waited = True
    r = finish(p)
    test.assertFalse(waited, "the event waited for the input to end")
    return r


def last_write_held():
    """kova-check under strace, which holds the prompt's last write on its way
    back (the sixth write of the block) for 0.3 s: an event sent once the
    block has been read arrives after that write and before the next wait."""
    return ["strace", "-qq", "-o", os.devnull, "-e", "trace=write",
            "-e", "inject=write:delay_exit=300000:when=6", harness.target().path("kova-check-avx")]


class EventJustBeforeARead(unittest.TestCase):
    """No control thread: control-C that arrives after the prompt's last write
    and before the read waits must end that read at once, with its report;
    the read must not wait for an answer first."""

    def setUp(self):
        if harness.target().windows:
            self.skipTest("the events are sent as signals on Linux")
        if harness.target().sanitized():
            # The thread sanitizer delays a signal's handler to a moment of
            # its own choosing and hands it another context than the one the
            # signal interrupted, which the guarded call needs to see.
            self.skipTest("a sanitizer's signal handling hides where the signal arrived")

    def prompt_then_event(self, command):
        program = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=harness.clean_env({"FOR_DISABLE_STACK_TRACE": "1"}),
                                   preexec_fn=without_a_thread)
        self.assertEqual(read_exactly(program.stdout, harness.block()), harness.block())
        pid = program.pid if command[0] != "strace" else traced_pid(program.pid)
        os.kill(pid, signal.SIGINT)
        return ended_without_input(self, program)

    def expect_the_event(self, r):
        self.assertEqual(reports(r.err), [REPORTS[signal.SIGINT][0]])
        self.assertEqual(r.status, 0)

    def test_event_as_the_prompt_ends(self):
        # The event as soon as the block has been read: it lands in the last
        # write, between it and the read, or in the read.
        for attempt in range(RACE_RUNS):
            with self.subTest(attempt=attempt):
                self.expect_the_event(self.prompt_then_event([harness.target().path("kova-check-avx")]))

    def test_event_between_the_last_write_and_the_read(self):
        # strace holds the prompt's last write on its way back (the sixth
        # write of the block), so the event is certain to arrive after that
        # write and before the read begins.
        if shutil.which("strace") is None:
            self.skipTest("needs strace")
        command = last_write_held()
        for attempt in range(3):
            with self.subTest(attempt=attempt):
                self.expect_the_event(self.prompt_then_event(command))

    def test_event_before_a_message_socket_waits(self):
        # Standard input a socket of sequenced packets, which the program
        # waits on in its own way (a message is taken whole): the event that
        # arrives as the prompt ends must end that wait too.
        import socket
        if shutil.which("strace") is None:
            self.skipTest("needs strace")
        command = last_write_held()
        for attempt in range(3):
            ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
            try:
                program = subprocess.Popen(command, stdin=theirs, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                           env=harness.clean_env({"FOR_DISABLE_STACK_TRACE": "1"}),
                                           preexec_fn=without_a_thread)
                theirs.close()
                self.assertEqual(read_exactly(program.stdout, harness.block()), harness.block())
                os.kill(traced_pid(program.pid), signal.SIGINT)
                try:
                    program.wait(timeout=HANG)
                    waited = False
                except subprocess.TimeoutExpired:
                    waited = True
                ours.close()
                r = finish(program)
            finally:
                ours.close()
            with self.subTest(attempt=attempt):
                self.assertFalse(waited, "the event waited for a message")
                self.expect_the_event(r)


def traced_pid(strace_pid):
    """The process id of the program that strace started."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        with open("/proc/%d/task/%d/children" % (strace_pid, strace_pid)) as f:
            children = f.read().split()
        if children:
            return int(children[0])
        time.sleep(0.005)
    raise AssertionError("strace started no program")


class ControlZThenEventThenEndOfInput(unittest.TestCase):
    """A lone control-Z typed at a pipe without its line end, then control-C,
    then the pipe closes: the event came before the end of the input that
    completes the control-Z's record, so the event wins, every run."""

    def setUp(self):
        if harness.target().windows:
            self.skipTest("the events are sent as signals on Linux")

    def scene(self, limits):
        program = subprocess.Popen([harness.target().path("kova-check-avx")], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=harness.clean_env({"FOR_DISABLE_STACK_TRACE": "1"}), preexec_fn=limits)
        self.assertEqual(read_exactly(program.stdout, harness.block()), harness.block())
        program.stdin.write(b"\x1a")
        program.stdin.flush()
        # The program has taken the control-Z and waits for the rest of the line.
        deadline = time.monotonic() + 30
        while unread_bytes(program.stdin.fileno()) != 0:
            if time.monotonic() > deadline:
                raise AssertionError("the program never read the control-Z")
            time.sleep(0.001)
        program.send_signal(signal.SIGINT)
        program.stdin.close()
        program.stdin = None
        return finish(program)

    def test_the_event_wins(self):
        variants = {"control thread": default_control_signals}
        if not harness.target().threads_forbidden_breaks_it():
            variants["no thread"] = without_a_thread
        for name, limits in variants.items():
            for attempt in range(RACE_RUNS):
                r = self.scene(limits)
                with self.subTest(variant=name, attempt=attempt):
                    self.assertEqual(reports(r.err), [REPORTS[signal.SIGINT][0]])
                    self.assertEqual(r.status, 0)


if __name__ == "__main__":
    harness.main()
