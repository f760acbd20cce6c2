"""Control events that meet a failing write: control-C reaches every process
of a pipeline, so the reader after kova-check may end first and the next
write fail while the event is on its way or being handled; a terminal that
hangs up fails the writes to it as its SIGHUP arrives. The event wins, every
run: its report alone (no system-error line of the write, no write report)
and its status. Also the write that waits on a full pipe when no control
thread could be made: the event is taken there. Linux only: the events are
signals sent to the native fake-processor twin of kova-check."""
import fcntl
import os
import pty
import signal
import subprocess
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from test_control_races import REPORTS, finish, read_exactly, reports, thread_count, without_threads  # noqa: E402
from traceback_lines import HEADER, text_lines  # noqa: E402

NO_TRACE = {"FOR_DISABLE_STACK_TRACE": "1"}
# Repetitions of each racy scene in the test command; each was run 50 times
# and more under load while it was written.
REPEAT = 3


def full_pipe():
    """A pipe whose buffer is full: a process that writes to it waits."""
    r, w = os.pipe()
    fcntl.fcntl(w, fcntl.F_SETPIPE_SZ, 4096)
    fcntl.fcntl(w, fcntl.F_SETFL, os.O_NONBLOCK)
    try:
        while True:
            os.write(w, b"x" * 4096)
    except BlockingIOError:
        pass
    fcntl.fcntl(w, fcntl.F_SETFL, 0)
    return r, w


def in_system_call(pid, number):
    """True while the process is in system call `number` (x86-64 numbers)."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            return f.read().split()[0] == str(number)
    except (OSError, IndexError):
        return False


def blocked_in_write(pid):
    """True once the process waits in write(2)."""
    return in_system_call(pid, 1)


def wait_blocked_in_write(pid):
    deadline = time.monotonic() + 30
    while not blocked_in_write(pid):
        if time.monotonic() > deadline:
            raise AssertionError("the program never waited in a write")
        time.sleep(0.005)


def expect_event_alone(test, r, signo, trace):
    report, status = REPORTS[signo]
    lines = text_lines(r.err)
    test.assertEqual(reports(r.err), [report])
    test.assertEqual(lines[0], report)
    if trace:
        test.assertEqual(lines[1], HEADER)
    else:
        test.assertEqual(lines, [report])
    test.assertEqual(r.status, status)


def default_control_signals():
    """The control signals at their default action in a child, whatever the
    test runner itself was started with (an ignored signal stays ignored)."""
    for signo in REPORTS:
        signal.signal(signo, signal.SIG_DFL)


def without_a_thread():
    default_control_signals()
    without_threads()


def pipeline(reader, signo, trace, limits=default_control_signals):
    """`yes abc | kova-check-avx | reader` in a process group of its own, as
    a shell runs it; the signal goes to the whole group while kova-check
    streams its blocks to cat, or waits in a write to `sleep 60`, which reads
    nothing. Returns kova-check's result."""
    producer = subprocess.Popen(["yes", "abc"], stdout=subprocess.PIPE, process_group=0,
                                preexec_fn=default_control_signals)
    program = subprocess.Popen([harness.target().path("kova-check-avx")], stdin=producer.stdout,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               env=harness.clean_env(None if trace else NO_TRACE),
                               process_group=producer.pid, preexec_fn=limits)
    producer.stdout.close()
    command = ["cat"] if reader == "cat" else ["sleep", "60"]
    consumer = subprocess.Popen(command, stdin=program.stdout, stdout=subprocess.PIPE,
                                process_group=producer.pid, preexec_fn=default_control_signals)
    program.stdout.close()
    program.stdout = None  # the reader's now
    # The event comes once the program streams (its first block has passed
    # cat) or waits in a write that `sleep` never takes.
    if reader == "cat":
        if read_exactly(consumer.stdout, harness.block()) != harness.block():
            raise AssertionError("the program did not stream its blocks")
    else:
        wait_blocked_in_write(program.pid)
    os.killpg(producer.pid, signo)
    r = finish(program)
    producer.wait()
    consumer.communicate()
    return r


class EventOnItsWayToABrokenPipe(unittest.TestCase):
    """Control-C reaches the processes of a pipeline one after the other, so
    the reader may be gone before the signal has reached kova-check: the
    write that finds the reader gone waits a moment for the event, which then
    wins. Shown with a reader that ends by itself and the signal sent while
    kova-check waits after its broken pipe; a run in which the test never
    saw that wait proves nothing and is run again."""

    def setUp(self):
        if harness.target().windows:
            self.skipTest("the events are sent as signals on Linux")

    def scene(self, limits):
        """Returns kova-check's result, or None when the wait was not seen."""
        producer = subprocess.Popen(["yes", "no"], stdout=subprocess.PIPE, preexec_fn=default_control_signals)
        program = subprocess.Popen([harness.target().path("kova-check-avx")], stdin=producer.stdout,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=harness.clean_env(NO_TRACE), preexec_fn=limits)
        producer.stdout.close()
        read_exactly(program.stdout, harness.block())
        program.stdout.close()  # the reader has gone
        program.stdout = None
        deadline = time.monotonic() + 30
        seen = False
        while program.poll() is None and time.monotonic() < deadline:
            if in_system_call(program.pid, 35):  # nanosleep
                seen = True
                program.send_signal(signal.SIGINT)
                break
        r = finish(program)
        producer.kill()
        producer.wait()
        return r if seen else None

    def test_the_event_wins_over_the_broken_pipe(self):
        variants = {"control thread": default_control_signals}
        if not harness.target().threads_forbidden_breaks_it():
            variants["no thread"] = without_a_thread
        for name, limits in variants.items():
            seen = 0
            for attempt in range(20):
                r = self.scene(limits)
                if r is None:
                    continue
                seen += 1
                with self.subTest(variant=name, attempt=attempt):
                    expect_event_alone(self, r, signal.SIGINT, False)
                if seen == 3:
                    break
            self.assertGreater(seen, 0, "%s: kova-check never waited after its broken pipe" % name)


class EventWinsOverAFailingWrite(unittest.TestCase):
    def setUp(self):
        if harness.target().windows:
            self.skipTest("the events are sent as signals on Linux")
        self.dialogue = harness.target().path("kova-check-avx")

    def test_reader_ended_by_the_same_event(self):
        for reader in ("cat", "sleep"):
            for signo in REPORTS:
                for trace in (True, False):
                    for attempt in range(REPEAT):
                        with self.subTest(reader=reader, signal=signo.name, trace=trace, attempt=attempt):
                            expect_event_alone(self, pipeline(reader, signo, trace), signo, trace)

    def test_terminal_hang_up_while_kova_check_leads_it(self):
        # kova-check leads its terminal, as a login session's program, and
        # streams `yes abc` to it or waits there at the prompt: the terminal's
        # window closes (its master side is closed), the writes to it fail with
        # EIO or the read finds its end, and the kernel's SIGHUP of the hang-up
        # arrives. Without a control thread that SIGHUP is recorded, and the
        # backend's own, raised at the failed transfer, must not be taken for
        # a second event that ends the process unreported.
        variants = [default_control_signals]
        if not harness.target().threads_forbidden_breaks_it():
            variants.append(without_a_thread)
        for scene in ("stream", "prompt"):
            for limits in variants:
                for attempt in range(3 * REPEAT):
                    trace = attempt % 2 == 0
                    master, slave = pty.openpty()
                    producer = None
                    if scene == "stream":
                        producer = subprocess.Popen(["yes", "abc"], stdout=subprocess.PIPE)

                    def lead_terminal(limits=limits):
                        limits()
                        os.setsid()
                        fcntl.ioctl(1, termios.TIOCSCTTY, 0)

                    program = subprocess.Popen([self.dialogue],
                                               stdin=producer.stdout if producer else slave, stdout=slave,
                                               stderr=subprocess.PIPE, preexec_fn=lead_terminal,
                                               env=harness.clean_env(None if trace else NO_TRACE))
                    if producer is not None:
                        producer.stdout.close()
                    os.close(slave)
                    got = 0
                    while got < (2 if producer else 1) * len(harness.block()):
                        got += len(os.read(master, 65536))
                    os.close(master)
                    r = finish(program)
                    if producer is not None:
                        producer.wait()
                    with self.subTest(scene=scene, control_thread=limits is default_control_signals,
                                      attempt=attempt, trace=trace):
                        expect_event_alone(self, r, signal.SIGHUP, trace)


# A shell that leads the terminal, as a login shell or `sh -c` does: the
# kernel sends the hang-up's SIGHUP to the leader alone, and to kova-check only
# once the leader has ended. This leader outlives the hang-up (it catches
# SIGHUP), so kova-check learns of it from its own transfers: a write that
# fails with EIO, a read that finds the end; with `passes` set, the leader
# passes the SIGHUP on to kova-check as well, as a login shell does to its
# jobs. The terminal is its standard output, or its standard input where the
# output is not a terminal. It reports kova-check's status on descriptor
# `status_fd`.
LEADER = ("import sys\nsys.path.insert(0, %r)\nfrom no_threads import forbid_threads\n"
          % os.path.dirname(os.path.abspath(__file__))) + r"""
import fcntl, os, resource, signal, subprocess, sys, termios
variant, passes, program, status_fd = sys.argv[1], sys.argv[2] == "passes", sys.argv[3], int(sys.argv[4])
child = []

def pass_on(*_):
    for pid in child if passes else ():
        try:
            os.kill(pid, signal.SIGHUP)
        except ProcessLookupError:  # already ended and collected
            pass

signal.signal(signal.SIGHUP, pass_on)
os.setsid()
fcntl.ioctl(1 if os.isatty(1) else 0, termios.TIOCSCTTY, 0)

def limits():
    for signo in (signal.SIGINT, signal.SIGQUIT, signal.SIGHUP):
        signal.signal(signo, signal.SIG_DFL)
    if variant == "no thread":
        forbid_threads()
    if variant == "SIGHUP ignored":
        signal.signal(signal.SIGHUP, signal.SIG_IGN)

p = subprocess.Popen([program], preexec_fn=limits, pass_fds=())
child.append(p.pid)
while True:
    try:
        status = p.wait()
        break
    except InterruptedError:
        pass
os.write(status_fd, str(status).encode())
"""


def under_a_leading_shell(program, scene, variant, env, passes=False):
    """kova-check under LEADER on a new terminal: streaming `yes abc` to it
    ("stream"), waiting at the prompt for the answer typed there ("prompt"),
    or, with its output a full pipe, waiting to write its first record before
    it reads its answer from the terminal ("held output"). The terminal's
    window closes (its master side) once a block has been shown, or while the
    first record waits; then the held output is drained. Returns kova-check's
    result."""
    master, slave = pty.openpty()
    status_r, status_w = os.pipe()
    producer = None
    held_r = held_w = None
    stdout = slave
    if scene == "stream":
        producer = subprocess.Popen(["yes", "abc"], stdout=subprocess.PIPE)
        stdin = producer.stdout
    else:
        stdin = slave
    if scene == "held output":
        held_r, held_w = full_pipe()
        stdout = held_w
    leader = subprocess.Popen([sys.executable, "-c", LEADER, variant, "passes" if passes else "keeps",
                               program, str(status_w)],
                              stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                              pass_fds=(status_w,), env=env)
    os.close(slave)
    os.close(status_w)
    if producer is not None:
        producer.stdout.close()
    if held_w is not None:
        os.close(held_w)
        wait_blocked_in_write(program_pid_under(leader.pid))
        os.close(master)
        drained = b""
        while len(drained) < 4096 + len(harness.block()):
            chunk = os.read(held_r, 65536)
            if not chunk:
                break
            drained += chunk
        os.close(held_r)
    else:
        shown = 0
        while shown < (2 if scene == "stream" else 1) * len(harness.block()):
            shown += len(os.read(master, 65536))
        os.close(master)
    try:
        _, err = leader.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        leader.kill()
        leader.communicate()
        raise AssertionError("the program did not end after the hang-up")
    with os.fdopen(status_r, "rb") as f:
        status = int(f.read() or b"-999")
    if producer is not None:
        producer.kill()
        producer.wait()
    return harness.Result(status, b"", err)


def program_pid_under(leader_pid):
    """The process id of the leader's one child, once it has started it."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        try:
            with open("/proc/%d/task/%d/children" % (leader_pid, leader_pid)) as f:
                children = f.read().split()
            if children:
                return int(children[0])
        except OSError:
            pass
        time.sleep(0.005)
    raise AssertionError("the leader started no program")


class HangUpUnderALeadingShell(unittest.TestCase):
    """The terminal's window closes while a shell leads it: the first failed
    write or end of input on the hung-up terminal is the window-close event,
    also for a read that begins after the hang-up (the output held until
    then), and also when the leader passes its SIGHUP on.
    A SIGHUP that the parent left ignored (nohup) stays ignored there too: the
    failure is then reported as it is."""

    def setUp(self):
        if harness.target().windows:
            self.skipTest("a terminal's hang-up is Linux's; Windows sends the close event itself")
        self.dialogue = harness.target().path("kova-check-avx")

    def test_window_close_event(self):
        variants = ["control thread", "SIGHUP ignored"]
        if not harness.target().threads_forbidden_breaks_it():
            variants.append("no thread")
        for scene in ("stream", "prompt", "held output"):
            for variant in variants:
                for attempt in range(2 * REPEAT):
                    trace = attempt % 2 == 0
                    passes = attempt % 3 == 1
                    r = under_a_leading_shell(self.dialogue, scene, variant,
                                              harness.clean_env(None if trace else NO_TRACE), passes)
                    with self.subTest(scene=scene, variant=variant, passes_sighup_on=passes, attempt=attempt):
                        if variant != "SIGHUP ignored":
                            expect_event_alone(self, r, signal.SIGHUP, trace)
                        elif scene == "stream":
                            self.assertEqual(r.status, 38)
                            self.assertIn("riroze: Input/output error", reports(r.err))
                        else:
                            # The hung-up terminal ends the read, or fails it
                            # (EIO), as the kernel has it at that moment.
                            self.assertIn(r.status, (24, 39))
                            self.assertIn(reports(r.err)[:1],
                                          [["riroze: severe (24): end-of-file during read, unit 5, file CONIN$"],
                                           ["riroze: Input/output error"]])


class EventAtAWriteWithoutAThread(unittest.TestCase):
    """No control thread can be made: the thread that a control signal
    interrupts takes the event, also in a write that waits on a full pipe."""

    def setUp(self):
        if harness.target().windows:
            self.skipTest("the thread and memory limits are Linux's")
        if harness.target().threads_forbidden_breaks_it():
            self.skipTest("the address sanitizer's leak check needs a thread of its own")
        self.dialogue = harness.target().path("kova-check-avx")

    def test_event_taken_at_a_write_that_waits(self):
        # `yes abc | kova-check-avx | (a reader that reads nothing)`: the pipe
        # fills, the write waits, control-C arrives: the first one is the
        # event, not lost.
        for signo in REPORTS:
            for trace in (True, False):
                with self.subTest(signal=signo.name, trace=trace):
                    held_r, held_w = full_pipe()
                    producer = subprocess.Popen(["yes", "abc"], stdout=subprocess.PIPE)
                    program = subprocess.Popen([self.dialogue], stdin=producer.stdout, stdout=held_w,
                                               stderr=subprocess.PIPE, preexec_fn=without_a_thread,
                                               env=harness.clean_env(None if trace else NO_TRACE))
                    producer.stdout.close()
                    os.close(held_w)
                    wait_blocked_in_write(program.pid)
                    self.assertEqual(thread_count(program.pid), 1, "the limit let a control thread be made")
                    program.send_signal(signo)
                    r = finish(program)
                    producer.kill()
                    producer.wait()
                    os.close(held_r)
                    expect_event_alone(self, r, signo, trace)

    def test_reader_ended_by_the_same_event(self):
        for reader in ("cat", "sleep"):
            for signo in REPORTS:
                for attempt in range(REPEAT):
                    trace = attempt % 2 == 0
                    with self.subTest(reader=reader, signal=signo.name, attempt=attempt):
                        r = pipeline(reader, signo, trace, limits=without_a_thread)
                        expect_event_alone(self, r, signo, trace)

    def test_more_events_while_the_report_waits(self):
        # The error stream is a full pipe: control-C at the prompt is taken
        # there and its report waits to be written; two more come 0.2 s apart
        # while it waits, then the pipe is drained. The event being handled
        # is not interrupted: its report comes whole, and its status.
        for trace in (True, False):
            with self.subTest(trace=trace):
                held_r, held_w = full_pipe()
                program = subprocess.Popen([self.dialogue], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                           stderr=held_w, preexec_fn=without_a_thread,
                                           env=harness.clean_env(None if trace else NO_TRACE))
                os.close(held_w)
                self.assertEqual(read_exactly(program.stdout, harness.block()), harness.block())
                program.send_signal(signal.SIGINT)
                wait_blocked_in_write(program.pid)
                for _ in range(2):
                    time.sleep(0.2)
                    program.send_signal(signal.SIGINT)
                err = b""
                while True:
                    chunk = os.read(held_r, 65536)
                    if not chunk:
                        break
                    err += chunk
                os.close(held_r)
                r = finish(program)
                expect_event_alone(self, harness.Result(r.status, r.out, err.lstrip(b"x")), signal.SIGINT, trace)


if __name__ == "__main__":
    harness.main()
