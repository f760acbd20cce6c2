"""The platform seam on the real backends: the probe program runs one check per
case and the bytes it writes must be the same on Linux and under Wine, except
where the platforms themselves differ (the form of a full path, the code of a
broken pipe)."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


class PlatformProbe(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="probe-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def probe(self, name, stdin=b"", stdout=None, timeout=None):
        t = harness.target()
        return harness.run(t.program("platform_probe"), stdin=stdin, env={"PLATFORM_PROBE": name},
                           cwd=self.dir, stdout=stdout, timeout=timeout)

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def test_text_mode_output(self):
        cases = [
            ("text-stdout", 0, b"a\r\nb\r\r\nc\r\n", b""),
            # buffered stream flushed by exit_process; error stream written at once
            ("streams", 5, b"one\r\ntwo", b"err\r\n"),
        ]
        for name, status, out, err in cases:
            with self.subTest(name):
                r = self.probe(name)
                self.assertEqual((r.status, r.out, r.err), (status, out, err))

    def test_file_types_of_standard_handles(self):
        # stdout is always the harness's pipe, stderr its pipe as well
        self.write("in.txt", b"data\n")
        with open(os.path.join(self.dir, "in.txt"), "rb") as disk, open(os.devnull, "rb") as null:
            for label, stdin, expected in [("pipe", b"", b"3 3 3\n"), ("disk", disk, b"1 3 3\n"),
                                           ("null device", null, b"2 3 3\n")]:
                with self.subTest(label):
                    r = self.probe("types", stdin=stdin)
                    self.assertEqual((r.status, r.out), (0, expected))

    def test_open_error_codes(self):
        self.write("exists.txt", b"keep?")
        os.mkdir(os.path.join(self.dir, "adir"))
        r = self.probe("open-errors")
        self.assertEqual(r.out, b"missing=2 nodir=3 createnew=80 dir=5 always=183 made=0\n")
        self.assertEqual(self.read("exists.txt"), b"")  # CREATE_ALWAYS emptied it
        self.assertTrue(os.path.exists(os.path.join(self.dir, "fresh.txt")))

    def test_full_path_of_relative_name(self):
        r = self.probe("full-path")
        real = os.path.realpath(self.dir)
        if harness.target().windows:
            path = ("Z:" + real.replace("/", "\\") + "\\a.txt").encode()
        else:
            path = (real + "/a.txt").encode()
        # length, the path, then the size needed (with the NUL) for a buffer one byte short
        self.assertEqual(r.out, b"%d|%s|%d|xyz\n" % (len(path), path, len(path) + 1))

    def test_write_seek_truncate_read(self):
        r = self.probe("file-io")
        self.assertEqual(r.out, b"put=11 pos=5 cut=1 end=5 read=hello eof=1/0 negative=131\n")
        self.assertEqual(self.read("io.txt"), b"hello")

    def test_device_names_open_devices(self):
        r = self.probe("devices")
        self.assertEqual(r.out, b"NUL=2,1,5 nul.txt=2,1,5 \n")
        self.assertEqual(os.listdir(self.dir), [])

    def test_broken_pipe_fails_the_write(self):
        t = harness.target()
        # The reader is gone before the program starts, so that its write
        # cannot land in the pipe first.
        reader, writer = os.pipe()
        os.close(reader)
        try:
            p = subprocess.Popen(t.program("platform_probe"), stdin=subprocess.DEVNULL, stdout=writer,
                                 stderr=subprocess.PIPE, env=harness.clean_env({"PLATFORM_PROBE": "broken-pipe"}),
                                 cwd=self.dir)
        finally:
            os.close(writer)
        err = p.stderr.read()
        self.assertEqual(p.wait(timeout=120), 1)
        # Linux: EPIPE is 109. Windows says 232; Wine says 233.
        codes = [b"code=232", b"code=233", b"code=109"] if t.windows else [b"code=109"]
        self.assertTrue(err.startswith(b"ok=0 ") and any(c in err for c in codes), err)

    def test_process_endings(self):
        cases = [
            # exit-time code ending the process again: the first status, no hang
            ("exit-nested", 4, b""),
            # a second thread ending it during the first exit waits: the first status
            ("exit-race", 11, b""),
            # abort: status 3, no exit-time list, the buffered output is lost
            ("abort", 3, b""),
        ]
        for name, status, out in cases:
            with self.subTest(name):
                r = self.probe(name)
                self.assertEqual((r.status, r.out, r.err), (status, out, b""))

    def test_error_stream_reopened_in_append_mode(self):
        self.write("log.txt", b"old\r\n")
        r = self.probe("reopen")
        self.assertEqual(r.out, b"0 1\n")
        self.assertEqual(r.err, b"kept\r\n")  # a failed reopen keeps the old target
        # the stream and the process's standard error handle both follow the file
        self.assertEqual(self.read("log.txt"), b"old\r\na\r\nraw\n")

    def test_appends(self):
        r = self.probe("append")
        self.assertEqual(r.out, b"11110\n")
        self.assertEqual(self.read("t.txt"), b"x\r\nyx\r\ny")
        self.assertEqual(self.read("r.txt"), b"x\nyx\ny")

    def test_locks_exclude_other_threads(self):
        # 400,000 waits on a contended mutex: under Wine each is a round trip to
        # its server, 2.5 minutes on a 2-core machine loaded elevenfold.
        r = self.probe("locks", timeout=420)
        self.assertEqual(r.out, b"mutex=200000 section=200000\n")

    def test_a_mutex_abandoned_by_its_ending_owner_is_taken_and_freed_by_one_release(self):
        # Windows hands the mutex over abandoned; on Linux a unit-table mutex
        # stays with a thread that ended holding it.
        if not harness.target().windows:
            self.skipTest("Windows hands over abandoned mutexes")
        r = self.probe("abandoned-mutex")
        self.assertEqual(r.out, b"table taken=1 freed=1\ninline taken=1 freed=1\n")

    def test_debugger_subsystem_and_error_text(self):
        r = self.probe("misc")
        self.assertEqual(r.out, b"debugger=0 windowed=0 text=1\n")


if __name__ == "__main__":
    harness.main()
