"""The scenes a Linux user builds around the program with ordinary tools:
named pipes and /dev/stdin as unit files, closed standard descriptors, two
runs writing one file, a file-size limit, standard descriptors left in
non-blocking mode, and variables set to nothing. Each must end with the right
status and lose, mix or cut no byte, and none may hang.

These scenes are about descriptors, signals and limits of the process itself,
so the program runs natively here, never under an emulator that opens files
and takes signals of its own: the real program where this processor passes
the gate, otherwise its twin with a fake Intel processor (the same program at
every layer this file tests). Every run has a time limit."""
import errno
import fcntl
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import block, clean_env, run, target  # noqa: E402

TIMEOUT = 30
NO_TRACE = {"FOR_DISABLE_STACK_TRACE": "1"}
END = b"\r\r\n"


class LinuxScene(unittest.TestCase):
    def setUp(self):
        if target().windows:
            self.skipTest("a scene of the Linux build")
        super().setUp()


def program():
    """The dialogue program, run natively (see the banner)."""
    t = target()
    if t.windows:
        return t.dialogue_command()
    return t.command("kova-check" if t.host_passes_gate() else "kova-check-avx")


def report(number, unit, name, text):
    return b"riroze: severe (%d): %s, unit %d, file %s" % (number, text, unit, name) + END


def eof_report(name):
    return report(24, 5, name, b"end-of-file during read")


def write_report(name):
    return report(38, 6, name, b"error during write")


def system_line(code):
    return b"riroze: " + os.strerror(code).encode() + END


def start(env=None, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
          preexec_fn=None, cwd=None):
    extra = dict(NO_TRACE)
    extra.update(env or {})
    return subprocess.Popen(program(), stdin=stdin, stdout=stdout, stderr=stderr,
                            env=clean_env(extra), preexec_fn=preexec_fn, cwd=cwd)


def finish(p, stdin=None, timeout=TIMEOUT):
    """Waits for a started run; kills it and fails when it does not end in time."""
    try:
        out, err = p.communicate(stdin, timeout=timeout)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        raise AssertionError("the program did not end within %d s" % timeout)
    return harness.Result(p.returncode, out or b"", err or b"")


class Scratch(unittest.TestCase):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="kova-scenes-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def fifo(self, name="pipe"):
        path = self.path(name)
        os.mkfifo(path)
        return path


def read_pipe_until_end(fd, deadline):
    """Everything a non-blocking pipe reader gets until its writers have gone."""
    data = bytearray()
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 65536)
        except BlockingIOError:
            continue
        if not chunk:
            break
        data.extend(chunk)
    return bytes(data)


class NamedPipes(LinuxScene, Scratch):
    """A named pipe as a unit's file behaves like a standard handle that is a
    pipe: its writer's end is the end of input (24), its reader's departure a
    failed write (38)."""

    def test_input_ends_when_the_writer_has_gone(self):
        fifo = self.fifo()
        # name, FORT5, fed through the named pipe (else through standard input)
        cases = [("named pipe", fifo, True), ("/dev/stdin fed by a pipe", "/dev/stdin", False)]
        for name, value, through_fifo in cases:
            with self.subTest(name):
                writer = None
                if through_fifo:
                    writer = subprocess.Popen(["sh", "-c", 'printf "no\\n" > "$0"', fifo])
                r = finish(start({"FORT5": value}), None if through_fifo else b"no\n")
                if writer:
                    writer.wait(timeout=TIMEOUT)
                self.assertEqual(24, r.status, r.err)
                self.assertEqual(block() * 2, r.out)
                self.assertEqual(eof_report(value.encode()), r.err)

    def test_process_substitution_ends_with_24(self):
        script = 'exec env FORT5=<(printf "no\\n") "$@"'
        r = run(["bash", "-c", script, "bash"] + program(), env=NO_TRACE, timeout=TIMEOUT)
        self.assertEqual(24, r.status, r.err)
        self.assertEqual(block() * 2, r.out)
        self.assertRegex(r.err, rb"^riroze: severe \(24\): end-of-file during read, unit 5, "
                                rb"file /dev/fd/[0-9]+\r\r\n$")

    def test_output_waits_for_its_reader_and_loses_nothing(self):
        fifo = self.fifo()
        p = start({"FORT6": fifo})
        p.stdin.write(b"OK\r\n")
        p.stdin.close()
        p.stdin = None
        time.sleep(0.5)  # the run has its answer and would end if it did not wait
        # Opened without waiting; the pipe keeps what was written while it is open.
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        try:
            r = finish(p)
            got = read_pipe_until_end(reader, time.monotonic() + 5)
        finally:
            os.close(reader)
        self.assertEqual(0, r.status, r.err)
        self.assertEqual(block(), got)
        self.assertEqual(b"", r.out + r.err)

    def test_reader_that_leaves_is_a_failed_write(self):
        fifo = self.fifo()
        first_pass = len(block())
        got = bytearray()

        def read_one_pass():
            with open(fifo, "rb", buffering=0) as f:
                while len(got) < first_pass:
                    chunk = f.read(first_pass - len(got))
                    if not chunk:
                        break
                    got.extend(chunk)

        reader = threading.Thread(target=read_one_pass, daemon=True)
        reader.start()
        # Far more answers than a pipe holds passes: a writer that never saw
        # the reader leave would wait for ever.
        r = finish(start({"FORT6": fifo}), b"no\r\n" * 2000)
        reader.join(TIMEOUT)
        self.assertEqual(38, r.status, r.err)
        self.assertEqual(block(), bytes(got))
        self.assertEqual(system_line(errno.EPIPE) + write_report(fifo.encode()), r.err)

    def test_log_pipe_without_reader_is_skipped(self):
        fifo = self.fifo()
        r = finish(start({"FOR_DIAGNOSTIC_LOG_FILE": fifo}), b"")
        self.assertEqual(24, r.status, r.err)
        self.assertEqual(block(), r.out)
        self.assertEqual(eof_report(b"CONIN$"), r.err)

    def test_log_pipe_with_a_reader_gets_the_report(self):
        fifo = self.fifo()
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        try:
            r = finish(start({"FOR_DIAGNOSTIC_LOG_FILE": fifo}), b"")
            got = read_pipe_until_end(reader, time.monotonic() + 5)
        finally:
            os.close(reader)
        self.assertEqual(24, r.status, r.err)
        self.assertEqual(eof_report(b"CONIN$"), got)
        self.assertEqual(eof_report(b"CONIN$"), r.err)

    def test_control_c_ends_a_wait_for_a_writer(self):
        fifo = self.fifo()
        p = start({"FORT5": fifo}, stdin=subprocess.DEVNULL)
        out = bytearray()
        deadline = time.monotonic() + TIMEOUT
        while len(out) < len(block()) and time.monotonic() < deadline:
            chunk = p.stdout.read1(65536)
            if not chunk:
                break
            out.extend(chunk)
        time.sleep(0.3)  # the read has begun to wait for a writer
        p.send_signal(signal.SIGINT)
        r = finish(p)
        self.assertEqual(0, r.status, r.err)
        self.assertEqual(block(), bytes(out) + r.out)
        self.assertEqual(b"riroze: error (200): program aborting due to control-C event" + END,
                         r.err)


def close_descriptor(fd):
    return lambda: os.close(fd)


class ClosedStandardDescriptors(LinuxScene, Scratch):
    """A standard descriptor closed when the program starts stays an invalid
    standard handle: a file opened by name never takes its place."""

    def test_files_by_name_never_take_a_closed_standard_descriptor(self):
        cases = [
            # closed, variables, answers, status, what the unit file holds
            ("standard error", 2, {}, b"", 24, block()),
            ("standard output", 1, {"FORT_BUFFERED": "1"}, b"OK\r\n", 0, block()),
            ("standard output, no buffering", 1, {}, b"OK\r\n", 0, block()),
        ]
        for name, fd, env, answers, status, held in cases:
            with self.subTest(name):
                out_file = self.path("out-%d.txt" % fd)
                env = dict(env, FORT6=out_file)
                p = start(env, stdout=subprocess.DEVNULL if fd == 1 else subprocess.PIPE,
                          stderr=subprocess.DEVNULL if fd == 2 else subprocess.PIPE,
                          preexec_fn=close_descriptor(fd))
                r = finish(p, answers)
                self.assertEqual(status, r.status, r.err)
                with open(out_file, "rb") as f:
                    self.assertEqual(held, f.read())
                os.unlink(out_file)

    def test_closed_standard_input_with_fort5_reads_the_file(self):
        in_file = self.path("answers.txt")
        with open(in_file, "wb") as f:
            f.write(b"no\r\nOK\r\n")
        p = start({"FORT5": in_file}, stdin=subprocess.DEVNULL, preexec_fn=close_descriptor(0))
        r = finish(p)
        self.assertEqual(0, r.status, r.err)
        self.assertEqual(block() * 2, r.out)
        self.assertEqual(b"", r.err)


class TwoWritersOfOneFile(LinuxScene, Scratch):
    """The unit's file is shared for reading only: while one run writes it, a
    second run's connection falls back to read access and its first WRITE
    fails with 47; readers go on reading."""

    def test_second_writer_is_read_only(self):
        shared = self.path("shared.txt")
        first = start({"FORT6": shared})
        # The first run has written its block and waits for its answer.
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline and (not os.path.exists(shared)
                                               or os.path.getsize(shared) < len(block())):
            time.sleep(0.05)
        second = finish(start({"FORT6": shared}), b"OK\r\n")
        reader = finish(start({"FORT5": shared}), b"")
        first_result = finish(first, b"OK\r\n")

        self.assertEqual(47, second.status, second.err)
        self.assertEqual(report(47, 6, shared.encode(), b"write to READONLY file"), second.err)
        self.assertEqual(b"", second.out)
        # The reader took the six records of the block, none of them OK.
        self.assertEqual(24, reader.status, reader.err)
        self.assertEqual(block() * 7, reader.out)
        self.assertEqual(eof_report(shared.encode()), reader.err)
        self.assertEqual(0, first_result.status, first_result.err)
        with open(shared, "rb") as f:
            self.assertEqual(block(), f.read())

    def test_writers_one_after_the_other_both_write(self):
        shared = self.path("shared.txt")
        for _ in range(2):
            r = finish(start({"FORT6": shared}), b"OK\r\n")
            self.assertEqual(0, r.status, r.err)
        with open(shared, "rb") as f:
            self.assertEqual(block(), f.read())


class AppendingWriters(LinuxScene, Scratch):
    """Standard output opened for appending (>>) is never cut: a second writer
    appending while the program appends, or a second run of the program
    appending to the same file, loses no byte. Only a file written from its
    start is cut behind the first record, once. The losses came from a race
    (a cut just after a record), so each scene appends many times over."""

    def traced_cuts(self, opened):
        """The ftruncate calls of one run answered OK, with standard output
        on a file that already holds a line, opened by `opened` (a file
        descriptor from a path)."""
        if shutil.which("strace") is None:
            self.skipTest("needs strace")
        path, trace = self.path("out.txt"), self.path("trace")
        with open(path, "wb") as f:
            f.write(b"a line before\n" * 20)
        fd = opened(path)
        try:
            r = run(["strace", "-f", "-qq", "-e", "trace=ftruncate", "-o", trace] + program(), stdin=b"OK\r\n",
                    env=NO_TRACE, timeout=TIMEOUT, stdout=fd)
        finally:
            os.close(fd)
        self.assertEqual(0, r.status, r.err)
        with open(trace, "rb") as f:
            return f.read().count(b"ftruncate(")

    def test_only_a_file_written_from_its_start_is_cut(self):
        def at_end(path):
            fd = os.open(path, os.O_WRONLY)
            os.lseek(fd, 0, os.SEEK_END)
            return fd
        for what, opened, cuts in (
                (">>", lambda path: os.open(path, os.O_WRONLY | os.O_APPEND), 0),
                ("1<>", lambda path: os.open(path, os.O_RDWR), 1),
                ("moved to its end by its opener", at_end, 0)):
            with self.subTest(what):
                self.assertEqual(cuts, self.traced_cuts(opened))

    def test_a_name_of_the_appending_standard_output_appends_too(self):
        # FORT6=/dev/stdout opens the file behind descriptor 1 anew; under >>
        # it must append as descriptor 1 does, not write from the start and
        # cut the file behind its first record.
        log = self.path("log.txt")
        for name in ("/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"):
            with self.subTest(name):
                with open(log, "wb") as f:
                    f.write(b"a line before\n" * 20)
                with open(log, "ab") as out:
                    r = finish(start(env=dict(NO_TRACE, FORT6=name), stdout=out), b"no\r\nOK\r\n")
                self.assertEqual(0, r.status, r.err)
                with open(log, "rb") as f:
                    self.assertEqual(b"a line before\n" * 20 + block() * 2, f.read())
        # Written from its start (>), the same name still cuts behind the first record.
        with open(log, "wb") as f:
            f.write(b"a line before\n" * 200)
        with open(log, "r+b") as out:
            r = finish(start(env=dict(NO_TRACE, FORT6="/dev/stdout"), stdout=out), b"OK\r\n")
        self.assertEqual(0, r.status, r.err)
        with open(log, "rb") as f:
            self.assertEqual(block(), f.read())

    def test_a_second_writer_loses_no_line(self):
        log = self.path("log.txt")
        with open(log, "wb") as f:
            f.write(b"before\n")
        stop = threading.Event()
        written = [0]

        def second_writer():
            fd = os.open(log, os.O_WRONLY | os.O_APPEND)
            while not stop.is_set():
                os.write(fd, b"writer %07d\n" % written[0])
                written[0] += 1
            os.close(fd)

        writer = threading.Thread(target=second_writer)
        writer.start()
        runs = 40
        try:
            for _ in range(runs):
                with open(log, "ab") as out:
                    r = finish(start(stdout=out), b"no\r\nOK\r\n")
                self.assertEqual(0, r.status, r.err)
        finally:
            stop.set()
            writer.join()
        with open(log, "rb") as f:
            lines = f.read().split(b"\n")
        self.assertEqual(b"before", lines[0])
        theirs = [line for line in lines if line.startswith(b"writer ")]
        self.assertEqual([b"writer %07d" % i for i in range(written[0])], theirs)
        ours = b"\n".join(line for line in lines[1:] if not line.startswith(b"writer "))
        self.assertEqual(block() * 2 * runs, ours)

    def test_two_runs_appending_to_one_file_keep_all_they_wrote(self):
        log = self.path("log.txt")
        blocks = 301
        answers = b"no\r\n" * (blocks - 1) + b"OK\r\n"
        for _ in range(10):
            with open(log, "wb"):
                pass
            with open(log, "ab") as one, open(log, "ab") as other:
                runs = [start(stdout=one), start(stdout=other)]
                results = [None, None]
                feeders = [threading.Thread(target=lambda i=i: results.__setitem__(i, finish(runs[i], answers)))
                           for i in range(2)]
                for feeder in feeders:
                    feeder.start()
                for feeder in feeders:
                    feeder.join()
            for r in results:
                self.assertEqual(0, r.status, r.err)
            with open(log, "rb") as f:
                held = f.read()
            # Each record is one write that lands whole: both runs' records, all of them.
            self.assertEqual(2 * blocks * len(block()), len(held))
            for record in block().split(b"\r\n")[:-1]:
                self.assertEqual(2 * blocks * block().count(record + b"\r\n"), held.count(record + b"\r\n"))


class MessageSockets(LinuxScene):
    """A socket that carries messages as standard input (a socket pair of
    sequenced packets or datagrams): each message is taken whole and its rest
    kept as read-ahead, so that the answers are those of a pipe with the same
    bytes; a message may hold several lines or part of one. The end of a
    sequenced-packet socket, and a message of no bytes, is the end of input
    (24); a datagram socket has no end of its own, so its rows end with an
    empty datagram."""

    ROWS = [
        # messages, status, blocks written
        ([b"OK\n"], 0, 1),
        ([b"no\r\n", b"OK\r\n"], 0, 2),
        ([b"no\nOK\n"], 0, 2),
        ([b"no\n", b"O", b"K\n"], 0, 2),
        ([b"x" * 20000 + b"\n", b"OK\n"], 0, 2),  # a message longer than the unit's buffer
        ([b"no\n"], 24, 2),
    ]

    def test_each_message_is_read_whole(self):
        import socket
        for kind in (socket.SOCK_SEQPACKET, socket.SOCK_DGRAM):
            for messages, status, blocks in self.ROWS:
                with self.subTest(kind=kind.name, messages=[m[:8] for m in messages]):
                    ours, theirs = socket.socketpair(socket.AF_UNIX, kind)
                    # Room for the long message in one datagram.
                    ours.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1 << 20)
                    for message in messages:
                        ours.send(message)
                    if kind == socket.SOCK_DGRAM:
                        ours.send(b"")
                    ours.close()
                    try:
                        r = finish(start(stdin=theirs))
                    finally:
                        theirs.close()
                    self.assertEqual(status, r.status, r.err)
                    self.assertEqual(block() * blocks, r.out)
                    self.assertEqual(eof_report(b"CONIN$") if status == 24 else b"", r.err)


class FileSizeLimit(LinuxScene, Scratch):
    """A write past the file-size limit is a failed write (38, "File too
    large"), not a killing signal, and no record is cut."""

    def test_limit_fails_the_write_with_38_and_cuts_no_record(self):
        whole = block() * 3
        for limit in (100, len(block()), len(block()) + 3):
            for where in ("FORT6", "standard output"):
                with self.subTest(limit=limit, where=where):
                    out_file = self.path("out.txt")
                    if os.path.exists(out_file):
                        os.unlink(out_file)
                    cmd = ["prlimit", "--fsize=%d" % limit, "--"] + program()
                    env = dict(NO_TRACE)
                    if where == "FORT6":
                        env["FORT6"] = out_file
                        r = run(cmd, stdin=b"no\r\n" * 5, env=env, timeout=TIMEOUT)
                        name = out_file.encode()
                    else:
                        with open(out_file, "wb") as out:
                            r = run(cmd, stdin=b"no\r\n" * 5, env=env, timeout=TIMEOUT,
                                    stdout=out)
                        name = b"CONOUT$"
                    self.assertEqual(38, r.status, r.err)
                    self.assertEqual(system_line(errno.EFBIG) + write_report(name), r.err)
                    with open(out_file, "rb") as f:
                        held = f.read()
                    self.assertLessEqual(len(held), limit)
                    self.assertTrue(whole.startswith(held))
                    # Whole records only, and every record that fitted is there.
                    self.assertTrue(held == b"" or held.endswith(b"\r\n"))
                    next_end = whole.index(b"\r\n", len(held)) + 2
                    self.assertGreater(next_end, limit)

    def test_report_keeps_the_lines_that_fit_the_error_streams_file(self):
        # The error stream a regular file under the same limit: the report and
        # its traceback together do not fit, the report's own lines do.
        limit = 256
        out_file, err_file = self.path("out.txt"), self.path("err.txt")
        with open(out_file, "wb") as out, open(err_file, "wb") as err:
            p = subprocess.run(["prlimit", "--fsize=%d" % limit, "--"] + program(), input=b"no\r\n" * 5,
                               stdout=out, stderr=err, env=clean_env(), timeout=TIMEOUT)
        self.assertEqual(38, p.returncode)
        with open(err_file, "rb") as f:
            held = f.read()
        self.assertTrue(held.startswith(system_line(errno.EFBIG) + write_report(b"CONOUT$")), held)
        self.assertLessEqual(len(held), limit)
        self.assertTrue(held.endswith(b"\r\n"))


    def test_a_long_report_keeps_its_whole_lines_once(self):
        # A verbose traceback is larger than the converter's 4 KiB: it goes
        # out in several writes of whole lines, and the first one that would
        # pass the limit leaves the lines before it in place, each once, as
        # many as fit. The same for the diagnostic log under that limit.
        verbose = {"TBK_ENABLE_VERBOSE_STACK_TRACE": "1"}
        addresses = re.compile(rb"[0-9A-F]{16}")  # stack addresses differ from run to run
        err_file, log_file = self.path("err.txt"), self.path("log.txt")

        def report_text(limit, where):
            for name in (err_file, log_file):
                if os.path.exists(name):
                    os.unlink(name)
            env = dict(verbose)
            if where == "log file":
                env["FOR_DIAGNOSTIC_LOG_FILE"] = log_file
            cmd = (["prlimit", "--fsize=%d" % limit, "--"] if limit else []) + program()
            with open(err_file if where == "error stream" else os.devnull, "wb") as err:
                p = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                                   env=clean_env(env), timeout=TIMEOUT)
            self.assertEqual(24, p.returncode)
            with open(err_file if where == "error stream" else log_file, "rb") as f:
                return addresses.sub(b"X" * 16, f.read())

        for where in ("error stream", "log file"):
            whole = report_text(None, where)
            self.assertGreater(len(whole), 8192)
            for limit in (2048, 5120, 6144, 7168, 8192):
                with self.subTest(where=where, limit=limit):
                    held = report_text(limit, where)
                    self.assertTrue(whole.startswith(held), held[-200:])
                    self.assertTrue(held.endswith(b"\r\n"), held[-200:])
                    self.assertEqual(1, held.count(b"riroze: severe (24)"))
                    self.assertGreater(whole.index(b"\n", len(held)) + 1, limit)


def set_nonblocking(fd):
    fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)


def is_nonblocking(fd):
    return fcntl.fcntl(fd, fcntl.F_GETFL) & os.O_NONBLOCK != 0


class NonBlockingStandardDescriptors(LinuxScene):
    """Standard descriptors that another program left in non-blocking mode:
    the program waits until they are ready, loses nothing, and leaves their
    mode as it found it."""

    def test_input_waits_for_the_answer(self):
        read_end, write_end = os.pipe()
        set_nonblocking(read_end)
        try:
            p = start(stdin=read_end)
            time.sleep(0.5)  # the first read finds the pipe empty
            os.write(write_end, b"no\r\n")
            time.sleep(0.3)
            os.write(write_end, b"OK\r\n")
            r = finish(p)
            self.assertEqual(0, r.status, r.err)
            self.assertEqual(block() * 2, r.out)
            self.assertEqual(b"", r.err)
            self.assertTrue(is_nonblocking(read_end))
        finally:
            os.close(read_end)
            os.close(write_end)

    def test_output_waits_for_a_full_pipe(self):
        passes = 2000  # far more than the pipe holds
        expected = block() * passes
        read_end, write_end = os.pipe()
        set_nonblocking(write_end)
        try:
            p = start(stdout=write_end)
            p.stdin.write(b"no\r\n" * (passes - 1) + b"OK\r\n")
            p.stdin.close()
            p.stdin = None
            time.sleep(0.5)  # the pipe fills before anything is read
            got = bytearray()
            deadline = time.monotonic() + TIMEOUT
            while len(got) < len(expected) and time.monotonic() < deadline:
                ready, _, _ = select.select([read_end], [], [], 0.1)
                if ready:
                    got.extend(os.read(read_end, 65536))
                elif p.poll() is not None:
                    break
            r = finish(p)
            self.assertEqual(0, r.status, r.err)
            self.assertEqual(b"", r.err)
            self.assertEqual(len(expected), len(got))
            self.assertEqual(expected, bytes(got))
            self.assertTrue(is_nonblocking(write_end))
        finally:
            os.close(read_end)
            os.close(write_end)


class EmptyVariables(Scratch):
    """A variable set to nothing is a variable not set, as on Windows."""

    def test_empty_variables_read_as_unset(self):
        names = ["FORT_BLOCKSIZE", "FORT_BUFFERCOUNT", "FORT_FMT_RECL", "FORT_UFMT_RECL",
                 "FORT0", "FORT5", "FORT6", "FOR_FMT_TERMINATOR", "FOR_DIAGNOSTIC_LOG_FILE",
                 "FOR_READ", "FOR_PRINT", "FORT_BUFFERED", "FOR_DISABLE_DIAGNOSTIC_DISPLAY"]
        for name in names:
            with self.subTest(name):
                r = run(target().dialogue_command(), stdin=b"no\r\nOK\r\n",
                        env={name: ""}, timeout=120, cwd=self.dir)
                self.assertEqual(0, r.status, r.err)
                self.assertEqual(block() * 2, r.out)
                self.assertEqual(b"", r.err)
        self.assertEqual([], os.listdir(self.dir))

    def test_all_empty_at_once_and_end_of_input(self):
        env = {name: "" for name in ("FORT_BLOCKSIZE", "FORT5", "FORT6", "FORT0",
                                     "FOR_DIAGNOSTIC_LOG_FILE")}
        env.update(NO_TRACE)
        r = run(target().dialogue_command(), stdin=b"", env=env, timeout=120, cwd=self.dir)
        self.assertEqual(24, r.status, r.err)
        self.assertEqual(block(), r.out)
        self.assertEqual(eof_report(b"CONIN$"), r.err)


if __name__ == "__main__":
    harness.main()
