"""What a program inherits when it starts: control signals that its parent
left ignored stay ignored (nohup, a background job of a non-interactive
shell), fault signals that its parent left blocked are still reported, a
standard descriptor that was closed is held by /dev/null, and on a system
with no /proc (a container, a chroot) a traceback still names its images.
Linux only: these are a Linux process's inheritance; the events are sent as
signals to the native fake-processor twin of kova-check."""
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from no_threads import forbid_threads  # noqa: E402
from test_control_races import REPORTS, read_exactly, reports  # noqa: E402
from traceback_lines import FRAME, text_lines  # noqa: E402

TIMEOUT = 60


def finish(p, answer=b""):
    try:
        out, err = p.communicate(answer, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        raise AssertionError("the program did not end")
    return harness.Result(p.returncode, out, err)


def without_threads():
    """A process that can make no second thread (no_threads.py)."""
    forbid_threads()


def starting(ignored=(), blocked=(), limited=False):
    """A preexec_fn: the signals `ignored` set to SIG_IGN, the signals
    `blocked` in the mask, and no room for a second thread if `limited`."""
    def prepare():
        for signo in ignored:
            signal.signal(signo, signal.SIG_IGN)
        if blocked:
            signal.pthread_sigmask(signal.SIG_BLOCK, blocked)
        if limited:
            without_threads()
    return prepare


def status_masks(pid):
    """The process's ignored signals and its main thread's blocked ones, as
    sets of signal numbers from /proc. The main thread is the one that a
    signal sent to the process meets first: one that it blocks stays pending,
    even when ignored, for a signal descriptor to take. (A thread that is just
    starting blocks every signal for a moment, so the others tell nothing.)"""
    def numbers(text):
        bits = int(text, 16)
        return {n for n in range(1, 65) if bits >> (n - 1) & 1}
    with open("/proc/%d/status" % pid) as f:
        fields = dict(line.split(":", 1) for line in f if ":" in line)
    return numbers(fields["SigIgn"].strip()), numbers(fields["SigBlk"].strip())


class LinuxOnly(unittest.TestCase):
    def setUp(self):
        if harness.target().windows:
            self.skipTest("signals, descriptors and /proc are a Linux process's inheritance; "
                          "Windows keeps control-C disabled where its parent disabled it")
        self.dialogue = harness.target().path("kova-check-avx")


class IgnoredControlSignals(LinuxOnly):
    """Each of SIGINT, SIGQUIT and SIGHUP is decided on its own at start: one
    that the parent left ignored stays ignored, with or without a control
    thread; the others still end the program with their report."""

    def start(self, cmd, preexec_fn):
        return subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=harness.clean_env(),
                                preexec_fn=preexec_fn)

    def assert_left_ignored(self, pid, signo):
        ignored, blocked = status_masks(pid)
        self.assertIn(signo, ignored, "no longer ignored")
        self.assertNotIn(signo, blocked, "blocked, so a signal descriptor would take it")

    def ignored_signal_then_answer(self, cmd, pid_of, signo, preexec_fn):
        """Sends `signo` once the block is shown, answers "no" and, at the
        block shown again, OK: the signal changes nothing."""
        p = self.start(cmd, preexec_fn)
        pid = pid_of(p)
        self.assertEqual(read_exactly(p.stdout, harness.block()), harness.block())
        self.assert_left_ignored(pid, signo)
        os.kill(pid, signo)
        p.stdin.write(b"no\n")
        p.stdin.flush()
        self.assertEqual(read_exactly(p.stdout, harness.block()), harness.block())
        r = finish(p, b"OK\n")
        self.assertEqual(reports(r.err), [])
        self.assertEqual(r.status, 0)
        return r

    def test_an_ignored_signal_changes_nothing(self):
        for limited in (False, True):
            if limited and harness.target().threads_forbidden_breaks_it():
                continue  # the address sanitizer's leak check needs a thread of its own
            for signo in REPORTS:
                with self.subTest(signal=signo.name, control_thread=not limited):
                    self.ignored_signal_then_answer(
                        [self.dialogue], lambda p: p.pid, signo,
                        starting(ignored=[signo], limited=limited))

    def test_all_three_ignored_need_no_control_thread(self):
        p = self.start([self.dialogue], starting(ignored=list(REPORTS)))
        self.assertEqual(read_exactly(p.stdout, harness.block()), harness.block())
        with open("/proc/%d/status" % p.pid) as f:
            threads = [line.split()[1] for line in f if line.startswith("Threads:")]
        for signo in REPORTS:
            self.assert_left_ignored(p.pid, signo)
            os.kill(p.pid, signo)
        p.stdin.write(b"no\n")
        p.stdin.flush()
        self.assertEqual(read_exactly(p.stdout, harness.block()), harness.block())
        r = finish(p, b"OK\n")
        self.assertEqual(threads, ["1"])
        self.assertEqual((r.status, r.err), (0, b""))

    def test_under_nohup_a_hang_up_changes_nothing(self):
        for limited in (False, True):
            if limited and harness.target().threads_forbidden_breaks_it():
                continue
            with self.subTest(control_thread=not limited):
                self.ignored_signal_then_answer(
                    ["nohup", self.dialogue], lambda p: p.pid, signal.SIGHUP,
                    starting(limited=limited))

    def test_a_background_job_of_a_script_ignores_control_c_and_quit(self):
        # A shell without job control starts `cmd &` with SIGINT and SIGQUIT
        # ignored (and its standard input on /dev/null, so the answers come
        # through descriptor 3); it tells the job's process id on its error
        # stream.
        script = 'exec 3<&0; "$0" <&3 3<&- & echo $! >&2; wait $!'
        for signo in (signal.SIGINT, signal.SIGQUIT):
            with self.subTest(signal=signo.name):
                r = self.ignored_signal_then_answer(
                    ["sh", "-c", script, self.dialogue],
                    lambda p: int(p.stderr.readline()), signo, None)
                self.assertEqual(r.err, b"")

    def test_an_ignored_signal_left_blocked_is_no_event_at_the_end_of_input(self):
        # The parent ignored the signal and left it blocked: sent after the
        # block, it stays pending for ever, and it is no event. The input
        # then ends: the end of input is reported, with no wait for an event
        # that will never come.
        for limited in (False, True):
            if limited and harness.target().threads_forbidden_breaks_it():
                continue
            for signo in REPORTS:
                with self.subTest(signal=signo.name, control_thread=not limited):
                    p = self.start([self.dialogue], starting(ignored=[signo], blocked=[signo], limited=limited))
                    self.assertEqual(read_exactly(p.stdout, harness.block()), harness.block())
                    os.kill(p.pid, signo)
                    r = finish(p)
                    self.assertEqual(reports(r.err),
                                     ["riroze: severe (24): end-of-file during read, unit 5, file CONIN$"])
                    self.assertEqual(r.status, 24)

    def test_a_signal_not_ignored_still_ends_the_program(self):
        cases = [(signal.SIGINT, signal.SIGHUP), (signal.SIGQUIT, signal.SIGINT),
                 (signal.SIGHUP, signal.SIGQUIT)]
        for limited in (False, True):
            if limited and harness.target().threads_forbidden_breaks_it():
                continue
            for ignored, sent in cases:
                report, status = REPORTS[sent]
                with self.subTest(ignored=ignored.name, sent=sent.name,
                                  control_thread=not limited):
                    p = self.start([self.dialogue], starting(ignored=[ignored], limited=limited))
                    self.assertEqual(read_exactly(p.stdout, harness.block()), harness.block())
                    p.send_signal(sent)
                    r = finish(p)
                    self.assertEqual(reports(r.err), [report])
                    self.assertEqual(r.status, status)


class BlockedFaultSignals(LinuxOnly):
    """A fault whose signal the parent left blocked is reported as usual."""

    def test_report_and_status(self):
        cases = [
            ("raise_access", signal.SIGSEGV,
             "riroze: severe (157): Program Exception - access violation", 157),
            ("raise_divide", signal.SIGFPE,
             "riroze: severe (164): Program Exception - integer divide by zero", 164),
            ("raise_illegal", signal.SIGILL,
             "riroze: severe (168): Program Exception - illegal instruction", 168),
            ("raise_breakpoint", signal.SIGTRAP,
             "riroze: severe (159): Program Exception - breakpoint", 159),
        ]
        for name, signo, report, status in cases:
            with self.subTest(name):
                p = subprocess.Popen(harness.target().program(name), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     env=harness.clean_env(),
                                     preexec_fn=starting(blocked=[signo]))
                r = finish(p)
                lines = text_lines(r.err)
                self.assertEqual(r.status, status, lines[:3])
                self.assertEqual(reports(r.err), [report])
                self.assertRegex(lines[2], FRAME)


class ClosedStandardDescriptors(LinuxOnly):
    """A standard descriptor that was closed at start is held open on
    /dev/null for the whole run, so that no file can take its number."""

    def test_held_by_the_null_device(self):
        with tempfile.TemporaryDirectory() as folder:
            for fd in (1, 2):
                with self.subTest(descriptor=fd):
                    out_file = os.path.join(folder, "out-%d.txt" % fd)
                    p = subprocess.Popen([self.dialogue], stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                         env=harness.clean_env({"FORT6": out_file}),
                                         preexec_fn=lambda fd=fd: os.close(fd))
                    # The block in the unit's file: the program waits for its answer.
                    deadline = time.monotonic() + TIMEOUT
                    while time.monotonic() < deadline and (
                            not os.path.exists(out_file)
                            or os.path.getsize(out_file) < len(harness.block())):
                        time.sleep(0.02)
                    try:
                        held = os.readlink("/proc/%d/fd/%d" % (p.pid, fd))
                    except FileNotFoundError:
                        held = "(closed)"
                    r = finish(p, b"OK\n")
                    self.assertEqual(held, "/dev/null")
                    self.assertEqual(r.status, 0)


def frames(err):
    """The image, routine, line and source of each traceback line: all but the
    program counter, which a shared library's random load address changes."""
    return [(m.group(1), m.group(3), m.group(4), m.group(5))
            for m in map(FRAME.match, text_lines(err)) if m]


class WithoutProc(LinuxOnly):
    """With a tmpfs mounted over /proc in a mount namespace of its own, a
    report's traceback is the one that the program gives with /proc."""

    def without_proc(self, command):
        script = 'mount -t tmpfs none /proc && exec "$@"'
        return harness.run(["unshare", "--mount", "--propagation", "private",
                            "sh", "-c", script, "sh"] + command)

    def test_traceback_is_whole(self):
        if harness.target().sanitized():
            self.skipTest("a sanitizer's run-time reads /proc when the program starts and ends")
        probe = subprocess.run(["unshare", "--mount", "sh", "-c", "mount -t tmpfs none /proc"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if probe.returncode != 0:
            self.skipTest("no mount namespace here: %s" % probe.stderr.decode().strip())
        t = harness.target()
        commands = [(name, t.program(name)) for name in ("raise_traced", "raise_error_report", "raise_stack_overflow")]
        # kova-check itself, a static executable as scripts/run.sh builds it,
        # natively: its twin with a fake Intel processor where this one fails
        # the gate (linked the same way), since qemu answers /proc/self/exe
        # itself. Its end of input is the report here.
        commands.append(("kova-check", t.command("kova-check" if t.host_passes_gate() else "kova-check-avx")))
        for name, command in commands:
            with self.subTest(name):
                usual = harness.run(command)
                r = self.without_proc(command)
                self.assertEqual(r.status, usual.status)
                self.assertEqual(reports(r.err), reports(usual.err))
                self.assertGreater(len(frames(usual.err)), 1)
                self.assertEqual(frames(r.err), frames(usual.err))


if __name__ == "__main__":
    harness.main()
