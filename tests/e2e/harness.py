"""Shared harness of the end-to-end tests: runs the real executables as a user
does, on Linux natively or under qemu-user, on Windows under Wine.

Every test script is run as
    python3 test_x.py --platform linux|windows --bin BUILD_DIR [unittest args]
and uses `target()` to find and start the programs of that build.
"""
import argparse
import fcntl
import os
import pty
import re
import select
import subprocess
import sys
import termios
import time
import unittest
from dataclasses import dataclass

WINE = os.environ.get("KOVA_WINE", "/usr/lib/wine/wine64")
QEMU = os.environ.get("KOVA_QEMU", "qemu-x86_64")
# An Intel processor model with AVX, for the dialogue on hosts that fail the gate.
AVX_MODEL = "Haswell"

REFUSAL = (b"\r\nFatal Error: This program was not built to run in your system.\r\n"
           b"Please verify that both the operating system and the processor support Intel(R) AVX.\r\n"
           b"\r\n")

M1 = bytes.fromhex("82A88E6782A282CC504382CC835683588365838082A882E682D1435055"
                   "82CD8141")
M2 = bytes.fromhex("4B4F56418376838D834F8389838082CC93AE8DEC8AC28BAB82C682B582C4"
                   "96E291E882A082E882DC82B982F18142")
M3 = bytes.fromhex("82C882A8814183818382838A976597CA939982CD814195CA937282B28A6D"
                   "944682AD82BE82B382A28142")
M4 = bytes.fromhex("8376838D834F8389838082F08F4997B982B782E982C982CD204F4B2082F0"
                   "93FC97CD82B582C482AD82BE82B382A28142")


def block(terminator=b"\r\n"):
    """One pass of the confirmation block with the given record terminator."""
    t = terminator
    return t + M1 + t + M2 + t + M3 + t + t + M4 + t


@dataclass
class Result:
    status: int
    out: bytes
    err: bytes


class Target:
    def __init__(self, platform, bin_dir):
        self.platform = platform
        self.bin_dir = os.path.abspath(bin_dir)
        self._host_passes = None

    @property
    def windows(self):
        return self.platform == "windows"

    @property
    def enter(self):
        """The key that ends a typed line: a Windows console (Wine's) reads the
        terminal raw and takes CR; a Linux terminal's line discipline takes LF."""
        return b"\r" if self.windows else b"\n"

    def path(self, name):
        return os.path.join(self.bin_dir, name + (".exe" if self.windows else ""))

    def command(self, name, cpu=None):
        """The command line that starts program `name`; `cpu` runs it under a
        qemu processor model (Linux builds only)."""
        if self.windows:
            assert cpu is None, "processor models are tested on the Linux build"
            return [WINE, self.path(name)]
        if cpu:
            return [QEMU, "-cpu", cpu, self.path(name)]
        return [self.path(name)]

    def host_passes_gate(self):
        if self._host_passes is None:
            linux = Target("linux", self.bin_dir) if not self.windows else None
            exe = os.path.join(self.bin_dir, "kova-check")
            if linux is None or not os.path.exists(exe):
                # A Windows build folder: ask the Linux build beside it, else assume not.
                exe = os.path.join(os.path.dirname(self.bin_dir), "linux", "kova-check")
            if os.path.exists(exe):
                r = run([exe], stdin=b"")
                self._host_passes = not (r.status == 1 and r.out == REFUSAL)
            else:
                self._host_passes = False
        return self._host_passes

    def sanitized(self):
        """True for a sanitizer build: its shadow memory is real memory under
        qemu-user, many gigabytes of it, so such builds never run there."""
        if self.windows:
            return False
        with open(self.path("kova-check"), "rb") as f:
            image = f.read()
        return b"__asan_init" in image or b"__tsan_init" in image

    def thread_sanitized(self):
        """True for a ThreadSanitizer build, whose own background thread sleeps
        now and then."""
        if self.windows:
            return False
        with open(self.path("kova-check"), "rb") as f:
            return b"__tsan_init" in f.read()

    def threads_forbidden_breaks_it(self):
        """True for an AddressSanitizer build: its leak check at the end needs
        a thread of its own, which no_threads.forbid_threads refuses."""
        if self.windows:
            return False
        return self.sanitized() and not self.thread_sanitized()

    def dialogue_command(self, name="kova-check"):
        """Starts a program that runs the dialogue past the processor gate: on a
        host whose processor fails the gate, the Linux build runs under an AVX
        model in qemu and the Windows build (and a sanitizer build) uses its
        fake-processor twin."""
        if self.host_passes_gate():
            return self.command(name)
        if self.windows or self.sanitized():
            return self.command(name + "-avx" if name == "kova-check" else name)
        return self.command(name, cpu=AVX_MODEL)

    def program(self, name):
        """A test program on the run-time layer (no processor gate of its own)."""
        return self.command(name)


_TARGET = None


def target():
    return _TARGET


def clean_env(extra=None):
    """The environment of a run: none of the run-time layer's variables unless given."""
    env = {k: v for k, v in os.environ.items()
           if not (k.startswith("FOR") or k.startswith("TBK_") or k.endswith("_dump_flag"))}
    env["WINEDEBUG"] = "-all"
    # An exception left to the platform ends the program; Wine would start its
    # debugger for it first.
    env["WINEDLLOVERRIDES"] = "winedbg.exe=d"
    if extra:
        env.update(extra)
    return env


# Every run of a program has its own time limit, so that a hang fails within a
# minute or two and names the test and the command, long before the whole
# file's limit. A native run takes well under a second, one under qemu a
# second or two; under Wine a run that reports an exception takes 8 to 13 s on
# a 2-core machine loaded fifteen-fold (the image-help library starts slowly),
# and the first console read several seconds. The limits leave room for that;
# KOVA_TIME_LIMIT_SCALE multiplies them on a slower machine. A test that knows
# its run is long passes its own `timeout`.
TIME_LIMITS = {"native": 30, "qemu": 60, "wine": 90}


def time_limit(cmd):
    """The time limit in seconds of one run of `cmd`."""
    kind = "wine" if cmd and cmd[0] == WINE else "qemu" if cmd and cmd[0] == QEMU else "native"
    return TIME_LIMITS[kind] * float(os.environ.get("KOVA_TIME_LIMIT_SCALE", "1"))


_CURRENT_TEST = None


def current_case():
    """The test (and sub-test) that is running, as unittest names it."""
    if _CURRENT_TEST is None:
        return "(outside a test)"
    case = getattr(_CURRENT_TEST, "_subtest", None) or _CURRENT_TEST
    return case.id()


class _NamingResult(unittest.TextTestResult):
    """Remembers the running test, for the message of a run that hangs."""
    def startTest(self, test):
        global _CURRENT_TEST
        _CURRENT_TEST = test
        super().startTest(test)

    def stopTest(self, test):
        global _CURRENT_TEST
        _CURRENT_TEST = None
        super().stopTest(test)


class RunTimedOut(AssertionError):
    pass


# The one hang known under Wine: a library load on another thread waits while
# a console control handler has not returned, so a report that races a control
# event stops at the traceback's first use of dbghelp.dll.
WINE_HANG_CAUSE = ("; under Wine a library load on another thread waits while a console control "
                   "handler runs, so a report racing a control event hangs at the traceback's "
                   "first use of dbghelp.dll")


def hang_message(cmd, limit, what, out=b"", err=b""):
    cause = WINE_HANG_CAUSE if cmd and cmd[0] == WINE else ""
    return "%s: %s %s within its limit of %.0f s (output so far %r, error stream %r)%s" % (
        current_case(), " ".join(cmd), what, limit, bytes(out[-200:]), bytes(err[-200:]), cause)


def run(cmd, stdin=b"", env=None, timeout=None, cwd=None, stdout=None):
    """Runs a command with pipes; `stdin` is bytes, or an open file object.
    A run that outlives `timeout` seconds (by default the limit of its kind,
    `time_limit`) is killed and fails, naming the test and the command.

    A program under Wine that hangs is started once more: Wine itself now and
    then hangs at start-up (seen once in hundreds of runs, never reproduced);
    a program that really hangs hangs twice and fails. Likewise a run whose
    Wine client lost its server."""
    limit = timeout if timeout is not None else time_limit(cmd)
    attempts = 2 if cmd and cmd[0] == WINE and isinstance(stdin, (bytes, bytearray)) else 1
    for attempt in range(attempts):
        try:
            result = _run_once(cmd, stdin, env, limit, cwd, stdout)
        except RunTimedOut:
            if attempt + 1 == attempts:
                raise
            sys.stderr.write("note: %s: %s hung under Wine; running it once more\n"
                             % (current_case(), " ".join(cmd)))
            continue
        # Wine's own client lost its server (it was just shutting down): the
        # program never ran.
        if attempt + 1 < attempts and result.err.startswith(b"wine client error"):
            sys.stderr.write("note: Wine lost its server; running %s once more\n" % " ".join(cmd))
            continue
        return result


def _run_once(cmd, stdin, env, limit, cwd, stdout):
    stdin_arg = subprocess.PIPE if isinstance(stdin, (bytes, bytearray)) else stdin
    p = subprocess.Popen(cmd, stdin=stdin_arg, stdout=stdout or subprocess.PIPE,
                         stderr=subprocess.PIPE, env=clean_env(env), cwd=cwd)
    try:
        out, err = p.communicate(stdin if stdin_arg is subprocess.PIPE else None,
                                 timeout=limit)
    except subprocess.TimeoutExpired:
        p.kill()
        out = err = b""
        try:
            out, err = p.communicate(timeout=5)
        except subprocess.TimeoutExpired:
            # Something else holds the pipes open (a Wine service started by
            # this program inherited them): give up on them.
            pass
        raise RunTimedOut(hang_message(cmd, limit, "did not end", out or b"", err or b""))
    return Result(p.returncode, out or b"", strip_emulator_noise(err))


def strip_emulator_noise(err):
    """Drops qemu-user's own warnings about processor features it cannot
    emulate; they are not the program's output."""
    if b"qemu-x86_64: warning:" not in err:
        return err
    return b"".join(line for line in err.splitlines(keepends=True)
                    if not line.startswith(b"qemu-x86_64: warning:"))


def _controlling_terminal():
    # The child leads a new session with the pty as its controlling terminal,
    # so that control characters typed on it become signals.
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


# Terminal control sequences (Wine's console writes them around its output).
ANSI = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")


def run_pty(cmd, steps=(), env=None, timeout=None, cwd=None, stderr_pipe=True, settle=0.0):
    """Runs a command with standard input and output on a pseudo-terminal.

    `steps` is a sequence of (expect, send): wait until the output so far
    contains `expect` (bytes, or None for no wait), then write `send` to the
    terminal. Returns the status, everything read from the terminal, and the
    standard error (a pipe unless `stderr_pipe` is false).

    The terminal passes output unchanged (no LF to CR LF of its own) and does
    not echo, so what is read is exactly what the program wrote; input bytes
    arrive unchanged (type `target().enter` to end a line). `expect` is matched
    against the output without terminal control sequences; `settle` seconds
    pass between seeing it and typing. The whole run has the time limit of
    `run`; a run that outlives it is killed and fails, naming the test, the
    command and what it waited for."""
    limit = timeout if timeout is not None else time_limit(cmd)
    master, slave = pty.openpty()
    attrs = termios.tcgetattr(slave)
    attrs[1] &= ~termios.OPOST
    attrs[0] &= ~(termios.ICRNL | termios.INLCR | termios.IGNCR)
    attrs[3] &= ~(termios.ECHO | termios.ECHONL)
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    err_r = err_w = None
    if stderr_pipe:
        err_r, err_w = os.pipe()
    p = subprocess.Popen(cmd, stdin=slave, stdout=slave, stderr=err_w if stderr_pipe else slave,
                         env=clean_env(env), cwd=cwd, preexec_fn=_controlling_terminal)
    os.close(slave)
    if err_w is not None:
        os.close(err_w)
    out = bytearray()
    err = bytearray()
    deadline = time.monotonic() + limit

    def pump(wait):
        fds = [master] + ([err_r] if err_r is not None else [])
        ready, _, _ = select.select(fds, [], [], wait)
        got = False
        for fd in ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                data = b""
            if data:
                (out if fd == master else err).extend(data)
                got = True
        return got

    try:
        for expect, send in steps:
            while expect is not None and expect not in ANSI.sub(b"", bytes(out)):
                if time.monotonic() > deadline:
                    raise RunTimedOut(hang_message(cmd, limit, "did not write %r" % expect, out, err))
                pump(0.1)
            settle_until = time.monotonic() + settle
            while time.monotonic() < settle_until:
                pump(0.05)
            if send:
                os.write(master, send)
        while p.poll() is None:
            if time.monotonic() > deadline:
                raise RunTimedOut(hang_message(cmd, limit, "did not end", out, err))
            pump(0.05)
        while pump(0.05):
            pass
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
        os.close(master)
        if err_r is not None:
            os.close(err_r)
    return Result(p.returncode, bytes(out), strip_emulator_noise(bytes(err)))


def main():
    global _TARGET
    parser = argparse.ArgumentParser()
    parser.add_argument("--platform", choices=["linux", "windows"], required=True)
    parser.add_argument("--bin", required=True)
    args, rest = parser.parse_known_args()
    _TARGET = Target(args.platform, args.bin)
    unittest.main(argv=[sys.argv[0]] + rest,
                  testRunner=unittest.TextTestRunner(resultclass=_NamingResult, verbosity=2))
