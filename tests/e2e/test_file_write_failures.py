"""Writes that a file refuses, as a Linux user meets them.

A full disk (a 16 KiB tmpfs with one 4 KiB page free): a record that the
disk takes only in part is cut back, so the file ends on a record boundary
with every record that fitted, and the run ends 38 with the system's text of
the write ("No space left on device"). Through FORT6 and through `>` alike;
a buffered unit reports the failure once (38), and the close at exit does not
write the lost buffer again.

A standard output opened for reading only (`1<file`): the write fails, and
the report gives that failure's words ("Bad file descriptor"), never those of
a call made after it.

The program runs natively (a tmpfs mount and descriptors of the process
itself), with a time limit on every run."""
import errno
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import block, run, target  # noqa: E402

TIMEOUT = 30
NO_TRACE = {"FOR_DISABLE_STACK_TRACE": "1"}
END = b"\r\r\n"
PAGE = 4096
# Enough answers for more passes than one page holds (a block is 181 bytes).
ANSWERS = b"no\r\n" * 100


def program():
    t = target()
    return t.command("kova-check" if t.host_passes_gate() else "kova-check-avx")


def system_line(code):
    return b"riroze: " + os.strerror(code).encode() + END


def write_report(name):
    return b"riroze: severe (38): error during write, unit 6, file " + name + END


class LinuxOnly(unittest.TestCase):
    def setUp(self):
        if target().windows:
            self.skipTest("a scene of the Linux build (the Windows path is tested at the seam)")
        super().setUp()


class FullDisk(LinuxOnly):
    @classmethod
    def setUpClass(cls):
        cls.mount = None
        if target().windows:
            return
        point = tempfile.mkdtemp(prefix="kova-full-disk-")
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", point],
                           capture_output=True)
        if r.returncode != 0:
            os.rmdir(point)
            raise unittest.SkipTest("a small tmpfs cannot be mounted here: %s"
                                    % r.stderr.decode(errors="replace").strip())
        cls.mount = point

    @classmethod
    def tearDownClass(cls):
        if cls.mount is not None:
            try:
                subprocess.run(["umount", cls.mount], check=True, capture_output=True)
            finally:
                os.rmdir(cls.mount)

    def setUp(self):
        super().setUp()
        for name in os.listdir(self.mount):
            os.unlink(os.path.join(self.mount, name))
        with open(os.path.join(self.mount, "filler"), "wb") as f:
            f.write(b"\0" * (3 * PAGE))
        st = os.statvfs(self.mount)
        self.assertEqual(PAGE, st.f_bavail * st.f_frsize, "one page is left free")
        self.out = os.path.join(self.mount, "out")

    def run_until_full(self, how, env=None):
        extra = dict(NO_TRACE)
        extra.update(env or {})
        if how == "FORT6":
            extra["FORT6"] = self.out
            return run(program(), stdin=ANSWERS, env=extra, timeout=TIMEOUT), self.out.encode()
        with open(self.out, "wb") as sink:
            return run(program(), stdin=ANSWERS, env=extra, timeout=TIMEOUT, stdout=sink), b"CONOUT$"

    def held(self):
        with open(self.out, "rb") as f:
            return f.read()

    def test_a_record_the_disk_takes_in_part_is_cut_back(self):
        whole = block() * 100
        for how in ("FORT6", "standard output"):
            with self.subTest(how=how):
                if os.path.exists(self.out):
                    os.unlink(self.out)
                r, name = self.run_until_full(how)
                self.assertEqual(38, r.status, r.err)
                self.assertEqual(system_line(errno.ENOSPC) + write_report(name), r.err)
                held = self.held()
                # Whole records, and every record that fitted.
                self.assertTrue(whole.startswith(held))
                self.assertTrue(held.endswith(b"\r\n"), held[-8:])
                self.assertLess(len(held), PAGE)
                next_end = whole.index(b"\r\n", len(held)) + 2
                self.assertGreater(next_end, PAGE)

    def test_a_buffered_unit_reports_the_full_disk_once(self):
        r, name = self.run_until_full("FORT6", {"FORT_BUFFERED": "yes"})
        self.assertEqual(38, r.status, r.err)
        self.assertEqual(system_line(errno.ENOSPC) + write_report(name), r.err)
        # The one buffer (8192 bytes, more than the page) was refused whole.
        self.assertEqual(b"", self.held())


class FirstFailureWords(LinuxOnly):
    def test_standard_output_opened_for_reading_only(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "f")
            with open(path, "wb") as f:
                f.write(b"kept")
            with open(path, "rb") as read_only:
                r = run(program(), stdin=b"no\r\n", env=NO_TRACE, timeout=TIMEOUT, stdout=read_only)
            self.assertEqual(38, r.status, r.err)
            self.assertEqual(system_line(errno.EBADF) + write_report(b"CONOUT$"), r.err)
            with open(path, "rb") as f:
                self.assertEqual(b"kept", f.read())


if __name__ == "__main__":
    harness.main()
