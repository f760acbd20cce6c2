"""Helpers of the traceback, exception and control-event end-to-end tests:
the error stream as text lines, the traceback's line shapes, and a run on a
terminal that is the program's controlling terminal (so that typed control
characters become signals, which is also how Wine's console sees them)."""
import fcntl
import os
import pty
import re
import select
import subprocess
import termios
import time

import harness

HEADER = "Image              PC                Routine            Line        Source             "
FRAME = re.compile(r"^(.{17})  ([0-9A-F]{16})  (.{17})  (.{10})  (.*)$")
OVERFLOW_LINE = "Stack trace buffer overflow; further frames not shown."
# Wine's own diagnostics on the error stream ("0044:err:...", "wine: ...").
WINE_NOISE = re.compile(r"^([0-9a-f]{4}:(err|fixme|warn|trace):|wine: )")
ANSI = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]")


def text_lines(data):
    """The error stream as text lines, without line ends, escape sequences or
    the messages that Wine itself writes."""
    text = ANSI.sub("", data.decode("latin-1"))
    lines = [line.rstrip("\r") for line in text.split("\n")]
    lines = [line for line in lines if not WINE_NOISE.match(line)]
    while lines and lines[-1] == "":
        lines.pop()
    return lines


def image_column(name):
    """The image column of a brief traceback line for program `name`."""
    image = name + (".exe" if harness.target().windows else "")
    return "%-17.17s" % image


def crash_status(code, signo):
    """The status of a process ended by the platform's own handling of an
    exception: killed by the signal on Linux; under Wine the low byte of the
    exception code."""
    return code & 0xFF if harness.target().windows else -signo


def run_on_terminal(cmd, expect, keys, env=None, timeout=120, settle=1.0):
    """Runs `cmd` with standard input and output on a pseudo-terminal that is
    its controlling terminal and standard error on a pipe; once the output
    holds `expect`, waits `settle` seconds and types `keys`. Returns the
    harness Result. Never waits past `timeout`."""
    master, slave = pty.openpty()
    err_r, err_w = os.pipe()

    def controlling_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    p = subprocess.Popen(cmd, stdin=slave, stdout=slave, stderr=err_w,
                         env=harness.clean_env(env), preexec_fn=controlling_terminal)
    os.close(slave)
    os.close(err_w)
    out, err = bytearray(), bytearray()
    deadline = time.monotonic() + timeout
    typed_at = None

    def pump(wait):
        got = False
        ready, _, _ = select.select([master, err_r], [], [], wait)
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
        while p.poll() is None:
            if time.monotonic() > deadline:
                p.kill()
                p.wait()
                raise AssertionError("timed out; output %r, error stream %r"
                                     % (bytes(out[-400:]), bytes(err[-400:])))
            pump(0.05)
            if typed_at is None and expect in ANSI.sub("", out.decode("latin-1")).encode("latin-1"):
                typed_at = time.monotonic() + settle
            if typed_at is not None and typed_at != 0 and time.monotonic() >= typed_at:
                os.write(master, keys)
                typed_at = 0
        while pump(0.05):
            pass
    finally:
        os.close(master)
        os.close(err_r)
    return harness.Result(p.returncode, bytes(out), harness.strip_emulator_noise(bytes(err)))
