"""A tracer is not a debugger: with `strace -f` in front, every ending keeps
its status and its bytes. Each scene runs twice, plainly and under strace,
both without address randomisation so that the traceback's addresses match;
the two runs must agree byte for byte. Linux only (strace traces a native
process; under qemu-user it would trace the emulator, so the dialogue runs as
its fake-processor twin)."""
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

STRACE = ["strace", "-f", "-o", "/dev/null"]
FIXED_ADDRESSES = ["setarch", "x86_64", "-R"]


def traced_process(pid):
    """The process that a command started under strace became: strace's only child."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        try:
            with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                children = f.read().split()
        except FileNotFoundError:
            children = []
        if children:
            return int(children[0])
        time.sleep(0.01)
    raise AssertionError("strace started no process")


def run_scene(cmd, traced, stdin=b"", env=None, stdout=None, signo=None, ready=b""):
    """Runs `cmd` (under strace when `traced`) and returns its Result. With
    `signo`, waits until the program has written `ready` and then sends it the
    signal."""
    full = FIXED_ADDRESSES + (STRACE if traced else []) + cmd
    p = subprocess.Popen(full, stdin=subprocess.PIPE, stdout=stdout or subprocess.PIPE,
                         stderr=subprocess.PIPE, env=harness.clean_env(env))
    out = b""
    if signo is not None:
        while len(out) < len(ready):
            chunk = os.read(p.stdout.fileno(), len(ready) - len(out))
            if not chunk:
                break
            out += chunk
        if out != ready:
            p.kill()
            p.communicate()
            raise AssertionError("%s wrote %r" % (" ".join(full), out))
        os.kill(traced_process(p.pid) if traced else p.pid, signo)
    try:
        rest, err = p.communicate(stdin, timeout=60)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        raise AssertionError("%s did not end" % " ".join(full))
    return harness.Result(p.returncode, out + (rest or b""), err)


@unittest.skipIf(shutil.which("strace") is None or shutil.which("setarch") is None,
                 "needs strace and setarch")
class TracerIsNotADebugger(unittest.TestCase):
    def setUp(self):
        if harness.target().windows:
            self.skipTest("tracers are a Linux notion")

    def test_every_ending_is_the_same_under_strace(self):
        t = harness.target()
        dialogue = [t.path("kova-check-avx")]
        with open("/dev/full", "wb") as full:
            scenes = [
                # name, command, keyword arguments, expected status
                ("end of input", dialogue, {}, 24),
                ("write failure", dialogue, {"stdout": full, "stdin": b"OK\n"}, 38),
                ("control-C at the prompt", [t.path("control_sleep")],
                 {"signo": signal.SIGINT, "ready": b"ready\n"}, 0),
                ("control-C at the dialogue's read", dialogue,
                 {"signo": signal.SIGINT, "ready": harness.block()}, 0),
                ("access violation", [t.path("raise_access")], {}, 157),
                ("dump flag", dialogue, {"env": {"f77_dump_flag": "y"}}, 3),
            ]
            for name, cmd, kwargs, status in scenes:
                with self.subTest(name):
                    plain = run_scene(cmd, False, **kwargs)
                    traced = run_scene(cmd, True, **kwargs)
                    self.assertEqual(plain.status, status, plain.err[:200])
                    self.assertEqual(traced.status, status, traced.err[:200])
                    self.assertEqual(traced.err, plain.err)
                    self.assertEqual(traced.out, plain.out)
                    self.assertTrue(plain.err.startswith(b"riroze: "), plain.err[:200])


if __name__ == "__main__":
    harness.main()
