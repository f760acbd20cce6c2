"""The record layer's failures and limits as a user of the dialogue meets
them: standard output that cannot be written, standard input that cannot be
read, answer lines longer than the unit's buffer, file names from FORT5 and
FORT6, the record length, buffered files, the variables of the other
preconnected units, and the end-of-file line typed at a terminal."""
import errno
import os
import re
import shutil
import sys
import subprocess
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import M1, M2, M3, block, run, run_pty, target  # noqa: E402
from traceback_lines import FRAME, HEADER, text_lines  # noqa: E402

TIMEOUT = 60
NO_TRACE = {"FOR_DISABLE_STACK_TRACE": "1"}
END = b"\r\r\n"
EOF_LINE = b"riroze: severe (24): end-of-file during read, unit 5, file CONIN$" + END


def dialogue(stdin=b"OK\r\n", env=None, cwd=None, stdout=None, trace=False):
    extra = {} if trace else dict(NO_TRACE)
    extra.update(env or {})
    return run(target().dialogue_command(), stdin=stdin, env=extra, cwd=cwd, stdout=stdout,
               timeout=TIMEOUT)


def full_name(path):
    """The full path name that the run-time layer reports for `path`: under
    Wine the Unix root is drive Z:."""
    if target().windows:
        return b"Z:" + path.replace("/", "\\").encode()
    return path.encode()


def system_error_line(code):
    """The system-error line for the platform error behind `code` (an errno
    value): its exact text on Linux; on Windows only its shape, since the
    wording is the platform's."""
    if target().windows:
        return re.compile(rb"riroze: [^\r\n]+\r\r\n")
    return re.compile(re.escape(b"riroze: " + os.strerror(code).encode() + END))


def split_system_error(err):
    """The system-error line (with its line end) and the rest of the stream."""
    first, sep, rest = err.partition(END)
    return first + sep, rest


class WriteFailures(unittest.TestCase):
    """The first WRITE fails: the system-error line, then diagnostic 38."""

    def cases(self):
        cases = [("closed pipe", "pipe", {}, b"CONOUT$", errno.EPIPE),
                 ("full device", "/dev/full", {}, b"CONOUT$", errno.ENOSPC),
                 ("full device as CON", "/dev/full", {"FORT6": "CON"}, b"CON", errno.ENOSPC)]
        if not target().windows:
            cases.append(("full device by name", None, {"FORT6": "/dev/full"}, b"/dev/full",
                          errno.ENOSPC))
        return cases

    def write_to(self, where, env, trace=False):
        if where == "pipe":
            read_end, write_end = os.pipe()
            os.close(read_end)
            try:
                return dialogue(env=env, stdout=write_end, trace=trace)
            finally:
                os.close(write_end)
        if where is None:
            return dialogue(env=env, trace=trace)
        with open(where, "wb") as out:
            return dialogue(env=env, stdout=out, trace=trace)

    def test_first_write_fails_with_38(self):
        for label, where, env, name, code in self.cases():
            with self.subTest(case=label):
                r = self.write_to(where, env)
                self.assertEqual(r.status, 38)
                self.assertEqual(r.out, b"")
                system_line, rest = split_system_error(r.err)
                self.assertRegex(system_line, system_error_line(code))
                self.assertEqual(rest, b"riroze: severe (38): error during write, unit 6, file "
                                 + name + END)

    def test_traceback_follows_the_report(self):
        r = self.write_to("pipe", {}, trace=True)
        self.assertEqual(r.status, 38)
        lines = text_lines(r.err)
        self.assertEqual(lines[1], "riroze: severe (38): error during write, unit 6, file CONOUT$")
        self.assertEqual(lines[2], HEADER)
        self.assertRegex(lines[3], FRAME)


class ReadFailures(unittest.TestCase):
    def test_directory_as_standard_input_fails_with_39(self):
        fd = os.open(tempfile.gettempdir(), os.O_RDONLY)
        try:
            r = dialogue(stdin=fd)
            traced = dialogue(stdin=fd, trace=True)
        finally:
            os.close(fd)
        self.assertEqual((r.status, r.out), (39, block()))
        system_line, rest = split_system_error(r.err)
        self.assertRegex(system_line, system_error_line(errno.EISDIR))
        self.assertEqual(rest, b"riroze: severe (39): error during read, unit 5, file CONIN$" + END)
        lines = text_lines(traced.err)
        self.assertEqual(lines[1], "riroze: severe (39): error during read, unit 5, file CONIN$")
        self.assertEqual(lines[2], HEADER)
        self.assertRegex(lines[3], FRAME)


class LongLines(unittest.TestCase):
    """An answer line far longer than the unit's 8192-byte buffer is one record."""

    CASES = [
        # input, blocks written, status, standard error
        (b"x" * 20000 + b"\r\nOK\r\n", 2, 0, b""),
        (b"OK  " + b"y" * 20000 + b"\nnever read\n", 1, 0, b""),
        (b"z" * 20000, 2, 24, EOF_LINE),
    ]

    def test_from_a_pipe(self):
        for stdin, blocks, status, err in self.CASES:
            with self.subTest(length=len(stdin), start=stdin[:4]):
                r = dialogue(stdin=stdin)
                self.assertEqual((r.status, r.out, r.err), (status, block() * blocks, err))

    def test_from_a_file(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "answers.txt")
            for stdin, blocks, status, err in self.CASES:
                with self.subTest(length=len(stdin), start=stdin[:4]):
                    with open(path, "wb") as f:
                        f.write(stdin)
                    with open(path, "rb") as f:
                        r = dialogue(stdin=f)
                    self.assertEqual((r.status, r.out, r.err), (status, block() * blocks, err))


class FileNames(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="io-names-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_fort5_name_with_blanks(self):
        with open(self.path("answers.txt"), "wb") as f:
            f.write(b"abc\nOK\n")
        r = dialogue(stdin=b"", env={"FORT5": "  answers.txt  "}, cwd=self.dir)
        self.assertEqual((r.status, r.out, r.err), (0, block() * 2, b""))
        r = dialogue(env={"FORT5": "  missing.txt  "}, cwd=self.dir)
        self.assertEqual((r.status, r.out), (29, block()))
        self.assertEqual(r.err, b"riroze: severe (29): file not found, unit 5, file "
                         + full_name(self.path("missing.txt")) + END)

    def test_fort6_in_a_missing_folder_fails_naming_the_full_path(self):
        r = dialogue(env={"FORT6": "nowhere/out.txt"}, cwd=self.dir)
        self.assertEqual((r.status, r.out), (29, b""))
        self.assertEqual(r.err, b"riroze: severe (29): file not found, unit 6, file "
                         + full_name(self.path("nowhere/out.txt")) + END)
        self.assertEqual(os.listdir(self.dir), [])

    def test_buffered_file_larger_than_the_buffer_keeps_its_records_in_order(self):
        # 60 blocks of 181 bytes: the 8192-byte buffer is written out as it
        # fills, the rest at exit.
        r = dialogue(stdin=b"no\n" * 59 + b"OK\n", env={"FORT6": "out.txt", "FORT_BUFFERED": "y"},
                     cwd=self.dir)
        self.assertEqual((r.status, r.out, r.err), (0, b"", b""))
        with open(self.path("out.txt"), "rb") as f:
            self.assertEqual(f.read(), block() * 60)

    def test_variables_of_the_other_preconnected_units_leave_5_and_6_alone(self):
        env = {"FOR_READ": "read.txt", "FOR_ACCEPT": "accept.txt", "FOR_TYPE": "type.txt",
               "FOR_PRINT": "print.txt"}
        r = dialogue(stdin=b"no\nOK\n", env=env, cwd=self.dir)
        self.assertEqual((r.status, r.out, r.err), (0, block() * 2, b""))
        self.assertEqual(os.listdir(self.dir), [])


class OpenedFiles(unittest.TestCase):
    """Standard output on a file that already holds something, opened the way
    a shell or another program opens it. The first record cuts the file behind
    itself only when it was written from the file's start; a file opened for
    appending or positioned at its end keeps all it held, and one opened for
    appending every line that a second writer appends while the dialogue runs
    (here between its blocks, so that the bytes are known). The same bytes on
    both systems: on Windows a launcher opens the file (FILE_APPEND_DATA
    alone, GENERIC_WRITE moved to the end as cmd's >> does, or GENERIC_WRITE
    at the start) and is the second writer; on Linux O_APPEND as a shell's >>,
    a plain open moved to the end, or a plain open as 1<> leaves it."""

    OLD = b"".join(b"old line %03d\n" % i for i in range(60))  # longer than two blocks
    ANSWERS = [b"no\r\n", b"OK\r\n"]

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="io-opened-")
        self.file = os.path.join(self.dir, "out.txt")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def opened_run(self, how, command, answers, env):
        """Runs `command` with standard output on the file opened as `how`
        says, answering `answers`; opened for appending, the second writer
        appends "writer NNNNNN" behind each block, before the answer to it."""
        t = target()
        if t.windows:
            return run([harness.WINE, t.path("win_append_launcher"), how, self.file, str(len(block())),
                        command[-1]], stdin=b"".join(answers), env=env, timeout=TIMEOUT)
        fd = os.open(self.file, os.O_WRONLY | (os.O_APPEND if how == "append" else 0))
        if how == "end":
            os.lseek(fd, 0, os.SEEK_END)
        p = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=fd, stderr=subprocess.PIPE,
                             env=harness.clean_env(env))
        os.close(fd)
        try:
            if how == "append":
                mine = os.open(self.file, os.O_WRONLY | os.O_APPEND)
                expected = len(self.OLD)
                for number, answer in enumerate(answers):
                    expected += len(block())
                    while os.fstat(mine).st_size < expected and p.poll() is None:
                        time.sleep(0.01)
                    expected += os.write(mine, b"writer %06d\n" % number)
                    p.stdin.write(answer)
                    p.stdin.flush()
                os.close(mine)
            out, err = p.communicate(b"" if how == "append" else b"".join(answers), timeout=TIMEOUT)
        except BaseException:
            p.kill()
            p.communicate()
            raise
        return harness.Result(p.returncode, out or b"", harness.strip_emulator_noise(err))

    def each_opening(self):
        for how in ("start", "end", "append"):
            with self.subTest(how):
                with open(self.file, "wb") as f:
                    f.write(self.OLD)
                yield how

    def test_only_a_file_written_from_its_start_is_cut(self):
        writers = b"".join(block() + b"writer %06d\n" % i for i in range(len(self.ANSWERS)))
        held = {"start": block() * 2, "end": self.OLD + block() * 2, "append": self.OLD + writers}
        for how in self.each_opening():
            r = self.opened_run(how, target().dialogue_command(), self.ANSWERS, NO_TRACE)
            self.assertEqual((r.status, r.err), (0, b""))
            with open(self.file, "rb") as f:
                self.assertEqual(f.read(), held[how])

    def test_the_platform_tells_a_handle_that_appends(self):
        # What the connection asks: does the handle append, where is it.
        told = {"start": b"at-end=0 position=0", "end": b"at-end=0 position=%d" % len(self.OLD),
                "append": b"at-end=1 position=0"}
        for how in self.each_opening():
            r = self.opened_run(how, target().program("platform_probe"), [], {"PLATFORM_PROBE": "writes-at-end"})
            self.assertEqual((r.status, r.err), (0, told[how] + b"\r\n"))


class RecordLength(unittest.TestCase):
    def test_fmt_recl_limits_unit_6_records(self):
        if target().windows:
            self.skipTest("the record length is the portable core's; checked on the Linux build")
        records = [b"", M1, M2, M3, b"", harness.M4]
        overflow = b"riroze: severe (66): output statement overflows record, unit 6, file CONOUT$" + END
        # FORT_FMT_RECL, records written before the failure (None: no failure)
        for recl, written in (("40", 2), ("47", 5), ("48", None)):
            with self.subTest(recl=recl):
                r = dialogue(env={"FORT_FMT_RECL": recl})
                if written is None:
                    self.assertEqual((r.status, r.out, r.err), (0, block(), b""))
                    continue
                self.assertEqual(r.status, 66)
                self.assertEqual(r.out, b"".join(rec + b"\r\n" for rec in records[:written]))
                self.assertEqual(r.err, overflow)
        r = dialogue(env={"FORT_FMT_RECL": "40"}, trace=True)
        lines = text_lines(r.err)
        self.assertEqual(lines[0], overflow[:-len(END)].decode())
        self.assertEqual(lines[1], HEADER)
        self.assertRegex(lines[2], FRAME)


class Terminal(unittest.TestCase):
    def test_control_z_line_ends_input_with_24(self):
        if target().windows:
            self.skipTest("Wine's console drops control-Z")
        # On a Linux terminal control-Z is the suspend key: control-V before it
        # enters the byte 1A itself, as the Windows console passes it.
        steps = [(harness.M4 + b"\r\r\n", b"\x16\x1a" + target().enter)]
        r = run_pty(target().dialogue_command(), steps, env=NO_TRACE, timeout=TIMEOUT)
        self.assertEqual((r.status, r.out, r.err), (24, block(b"\r\r\n"), EOF_LINE))


if __name__ == "__main__":
    harness.main()
