"""A first run as most Windows users meet it: double-clicked, kova-check is
alone on a console window that closes when it ends. There a refusal or a
severe report is followed by the line "Press Enter to close this window." and
a wait for Enter; everywhere else (a command prompt's window, a redirected
handle, after OK or a control event) the bytes and statuses are as ever.

Under Wine, a program started on a pseudo-terminal is alone on its console,
as a double-clicked one is; under `cmd /c` it shares it. Started with
CREATE_NO_WINDOW (win_console_launcher) it is alone on a console without a
window, every handle that console, as on Windows: nobody could press Enter,
so it never waits. On Linux a program is never alone in that sense: the
refusal on a terminal never waits."""
import fcntl
import os
import pty
import re
import select
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import ANSI, REFUSAL, WINE  # noqa: E402

PROMPT = b"Press Enter to close this window."


CURSOR_FORWARD = re.compile(rb"\x1b\[([0-9]*)C")


def screen(out):
    """What a console shows, without CRs: Wine's console moves the cursor
    forward over blanks, which become blanks again; other terminal control
    sequences are dropped."""
    blanks = CURSOR_FORWARD.sub(lambda m: b" " * int(m.group(1) or b"1"), out)
    return ANSI.sub(b"", blanks).replace(b"\r", b"")


class Terminal:
    """A program on a pseudo-terminal that is its controlling terminal, with
    every standard handle on it (stderr too, unless `stderr_pipe`), for tests
    that must look at the program between two keys. The terminal is 200
    columns wide, so that Wine's console breaks no line of the texts."""

    def __init__(self, cmd, env=None, stderr_pipe=False):
        self.cmd = cmd
        self.limit = harness.time_limit(cmd)
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 200, 0, 0))
        attrs = termios.tcgetattr(slave)
        attrs[1] &= ~termios.OPOST
        attrs[0] &= ~(termios.ICRNL | termios.INLCR | termios.IGNCR)
        attrs[3] &= ~(termios.ECHO | termios.ECHONL)
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
        self.err_r = None
        err_w = slave
        if stderr_pipe:
            self.err_r, err_w = os.pipe()
        self.p = subprocess.Popen(cmd, stdin=slave, stdout=slave, stderr=err_w,
                                  env=harness.clean_env(env),
                                  preexec_fn=harness._controlling_terminal)
        os.close(slave)
        if stderr_pipe:
            os.close(err_w)
        self.out = bytearray()
        self.err = bytearray()
        self.deadline = time.monotonic() + self.limit

    def pump(self, wait):
        fds = [self.master] + ([self.err_r] if self.err_r is not None else [])
        ready, _, _ = select.select(fds, [], [], wait)
        for fd in ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                data = b""
            (self.out if fd == self.master else self.err).extend(data)

    def wait_for(self, text):
        while text not in screen(self.out):
            if time.monotonic() > self.deadline:
                raise harness.RunTimedOut(harness.hang_message(
                    self.cmd, self.limit, "did not write %r" % text, self.out, self.err))
            if self.p.poll() is not None:
                self.pump(0.1)
                if text not in screen(self.out):
                    raise AssertionError("%s ended with %d before writing %r: %r" % (
                        " ".join(self.cmd), self.p.returncode, text, bytes(self.out)))
            self.pump(0.1)

    def still_running_after(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.pump(0.05)
        return self.p.poll() is None

    def type(self, keys):
        os.write(self.master, keys)

    def finish(self):
        """Waits for the end; returns the status, the terminal's output and
        the standard error."""
        try:
            while self.p.poll() is None:
                if time.monotonic() > self.deadline:
                    raise harness.RunTimedOut(harness.hang_message(
                        self.cmd, self.limit, "did not end", self.out, self.err))
                self.pump(0.05)
            self.pump(0.1)
        finally:
            self.close()
        return harness.Result(self.p.returncode, bytes(self.out), bytes(self.err))

    def close(self):
        """Ends the program if it still runs and releases the terminal."""
        if self.p.poll() is None:
            self.p.kill()
            self.p.wait()
        for fd in (self.master, self.err_r):
            if fd is not None:
                os.close(fd)
        self.master = self.err_r = None


def refusing_command():
    """A kova-check that refuses on this host: the Windows twin with a
    processor below the gate at the seam; on Linux the program itself, under
    a qemu model below the gate where the host passes it."""
    t = harness.target()
    if t.windows:
        return t.command("kova-check-below")
    if t.host_passes_gate() and not t.sanitized():
        return t.command("kova-check", cpu="Westmere")
    return t.command("kova-check")


class WindowsConsoleAlone(unittest.TestCase):
    def setUp(self):
        if not harness.target().windows:
            self.skipTest("Windows build only")

    def probe(self, cmd, stderr_pipe):
        r = harness.run_pty(cmd, stderr_pipe=stderr_pipe)
        self.assertEqual(r.status, 0, r)
        return screen(r.out).strip()

    def test_processes_on_the_console_alone_and_under_cmd(self):
        probe = harness.target().path("win_console_probe")
        self.assertEqual(self.probe([WINE, probe], stderr_pipe=False),
                         b"processes=1 in=1 out=1 err=1 window=1")
        self.assertEqual(self.probe([WINE, probe], stderr_pipe=True),
                         b"processes=1 in=1 out=1 err=0 window=1")
        self.assertEqual(self.probe([WINE, "cmd", "/c", probe], stderr_pipe=False),
                         b"processes=3 in=1 out=1 err=1 window=1")

    def test_refusal_alone_waits_for_enter_then_ends_with_1(self):
        term = Terminal(refusing_command())
        try:
            term.wait_for(PROMPT)
            self.assertTrue(term.still_running_after(2), "ended without waiting for Enter")
            self.assertEqual(screen(term.out), REFUSAL.replace(b"\r", b"") + PROMPT)
            term.type(harness.target().enter)
            r = term.finish()
        finally:
            term.close()
        self.assertEqual(r.status, 1)
        self.assertEqual(screen(r.out).rstrip(b"\n"), REFUSAL.replace(b"\r", b"") + PROMPT)

    def test_refusal_shared_or_redirected_is_as_ever(self):
        cmd = refusing_command()
        with self.subTest("under cmd /c"):
            r = Terminal([WINE, "cmd", "/c"] + cmd[1:]).finish()
            self.assertEqual((r.status, screen(r.out)), (1, REFUSAL.replace(b"\r", b"")))
        with self.subTest("standard error redirected"):
            r = Terminal(cmd, stderr_pipe=True).finish()
            self.assertEqual((r.status, screen(r.out), r.err), (1, REFUSAL.replace(b"\r", b""), b""))
        with self.subTest("every handle a pipe"):
            r = harness.run(cmd)
            self.assertEqual((r.status, r.out, r.err), (1, REFUSAL, b""))

    def test_severe_report_alone_waits_after_the_report(self):
        # FORT6 names a file in a folder that does not exist: the first record
        # on unit 6 cannot connect it, a severe report. Redirected, the same
        # report and status, without a wait.
        env = {"FORT6": "no such folder\\out.txt", "FOR_DISABLE_STACK_TRACE": "y"}
        piped = harness.run(harness.target().dialogue_command(), env=env)
        self.assertRegex(piped.err, rb"^riroze: severe \(29\): file not found, unit 6, file ")
        self.assertEqual((piped.status, piped.out), (29, b""))
        term = Terminal(harness.target().dialogue_command(), env=env)
        try:
            term.wait_for(PROMPT)
            self.assertTrue(term.still_running_after(2), "ended without waiting for Enter")
            self.assertEqual(screen(term.out), piped.err.replace(b"\r", b"") + PROMPT)
            term.type(harness.target().enter)
            alone = term.finish()
        finally:
            term.close()
        self.assertEqual(alone.status, 29)

    def test_stack_overflow_alone_waits_with_the_output_stream_locked(self):
        # The overflow's report and its wait run on the reporter thread while
        # the faulting thread holds the C library's standard output stream:
        # the wait must not touch that stream (a flush would wait forever).
        term = Terminal(harness.target().program("win_overflow_stdout_locked"))
        try:
            term.wait_for(PROMPT)
            self.assertTrue(term.still_running_after(1), "ended without waiting for Enter")
            term.type(harness.target().enter)
            r = term.finish()
        finally:
            term.close()
        self.assertEqual(r.status, 170)
        self.assertTrue(screen(r.out).startswith(
            b"riroze: severe (170): Program Exception - stack overflow\n"), r.out)

    def test_control_c_at_the_prompt_only_ends_the_wait(self):
        # The status stays the refusal's 1 or the report's 29, never the
        # event's 0, and no report 200 follows the prompt. Wine's console
        # does not cut the read short: the control handler ends the wait.
        t = harness.target()
        severe = {"FORT6": "no such folder\\out.txt", "FOR_DISABLE_STACK_TRACE": "y"}
        for cmd, env, status in [(refusing_command(), {}, 1),
                                 (t.dialogue_command(), severe, 29)]:
            with self.subTest(status=status):
                term = Terminal(cmd, env=env)
                try:
                    term.wait_for(PROMPT)
                    term.still_running_after(1)
                    term.type(b"\x03")
                    r = term.finish()
                finally:
                    term.close()
                self.assertEqual(r.status, status)
                shown = screen(r.out)
                self.assertTrue(shown.rstrip(b"\n").endswith(PROMPT), shown)
                self.assertNotIn(b"(200)", shown)

    def test_no_wait_after_ok_or_a_control_event(self):
        t = harness.target()
        control_c = b"riroze: error (200): program aborting due to control-C event\n"
        for keys, report in [(b"OK" + t.enter, b""), (b"\x03", control_c)]:
            with self.subTest(keys=keys):
                term = Terminal(t.dialogue_command(), env={"FOR_DISABLE_STACK_TRACE": "y"})
                try:
                    term.wait_for(b" OK ")
                    term.still_running_after(1)
                    term.type(keys)
                    r = term.finish()
                finally:
                    term.close()
                self.assertEqual(r.status, 0)
                shown = screen(r.out)
                self.assertNotIn(PROMPT, shown)
                if report:
                    self.assertIn(report, shown)


class WindowsConsoleNobodySees(unittest.TestCase):
    """Started on a console of its own that has no window (CREATE_NO_WINDOW)
    or a hidden one: a refusal and a severe report end at once with their
    statuses. Under Wine a console made with CREATE_NEW_CONSOLE gives the
    program no console handles at all, so the hidden window's own check is
    shown at the seam only (the unit tests); its row here holds the status."""

    def setUp(self):
        if not harness.target().windows:
            self.skipTest("Windows build only")

    def launch(self, how, program, argument=None, env=None, cwd=None):
        cmd = [WINE, harness.target().path("win_console_launcher"), how, program]
        return harness.run(cmd + ([argument] if argument else []), env=env, cwd=cwd)

    def test_a_console_without_a_window_is_alone_and_every_handle_is_it(self):
        with tempfile.TemporaryDirectory() as folder:
            r = self.launch("no-window", harness.target().path("win_console_probe"),
                            "probe.txt", cwd=folder)
            self.assertEqual(r.status, 0, r)
            with open(os.path.join(folder, "probe.txt"), "rb") as f:
                self.assertEqual(f.read().strip(), b"processes=1 in=1 out=1 err=1 window=0")

    def test_refusal_and_severe_report_end_without_waiting(self):
        t = harness.target()
        for how in ("no-window", "hidden-window"):
            with self.subTest(how=how, ending="refusal"):
                r = self.launch(how, t.path("kova-check-below"))
                self.assertEqual(r.status, 1, r)
            with self.subTest(how=how, ending="severe report"):
                with tempfile.TemporaryDirectory() as folder:
                    r = self.launch(how, t.dialogue_command()[-1], env={"FORT5": "missing.txt"},
                                    cwd=folder)
                self.assertEqual(r.status, 29, r)


class LinuxTerminal(unittest.TestCase):
    def setUp(self):
        if harness.target().windows:
            self.skipTest("Linux build only")

    def test_refusal_on_a_terminal_never_waits(self):
        r = harness.run_pty(refusing_command(), stderr_pipe=False)
        self.assertEqual((r.status, harness.strip_emulator_noise(r.out)), (1, REFUSAL))


if __name__ == "__main__":
    harness.main()
