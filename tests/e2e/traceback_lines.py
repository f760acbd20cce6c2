"""Helpers of the traceback, exception and control-event end-to-end tests:
the error stream as text lines, the traceback's line shapes, and a run on a
terminal that is the program's controlling terminal (so that typed control
characters become signals, which is also how Wine's console sees them)."""
import re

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
    holds `expect`, waits `settle` seconds and types `keys`. Never waits past
    `timeout`."""
    return harness.run_pty(cmd, [(expect, keys)], env=env, timeout=timeout, settle=settle)