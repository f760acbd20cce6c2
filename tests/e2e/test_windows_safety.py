"""Windows only: what a user's PC can do to the program that Wine alone does
not show. A stack overflow or an access violation while the program holds the
process heap's lock; a debugger attached; a dbghelp.dll lying beside the
executable. The programs and tools come from tests/windows."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from traceback_lines import FRAME, HEADER, OVERFLOW_LINE, crash_status, text_lines  # noqa: E402

ACCESS = "riroze: severe (157): Program Exception - access violation"
OVERFLOW = "riroze: severe (170): Program Exception - stack overflow"


class WindowsOnly(unittest.TestCase):
    def setUp(self):
        if not harness.target().windows:
            self.skipTest("Windows build only")


def reports(lines):
    return [line for line in lines if line.startswith("riroze")]


class FaultsWithTheHeapLocked(WindowsOnly):
    """The report of a processor exception takes no lock the faulting thread
    may hold: each program ends with its one report, a traceback and its
    status instead of hanging."""

    def test_each_ends_with_its_report_and_status(self):
        cases = [
            ("win_overflow_heap_locked", OVERFLOW, 170),
            ("win_overflow_allocating", OVERFLOW, 170),
            ("win_overflow_small_frames", OVERFLOW, 170),
            ("win_access_heap_locked", ACCESS, 157),
        ]
        for name, report, status in cases:
            with self.subTest(name):
                r = harness.run(harness.target().program(name), timeout=60)
                lines = text_lines(r.err)
                self.assertEqual(r.status, status, lines[:3])
                self.assertEqual(reports(lines), [report])
                self.assertEqual(lines[1], HEADER)
                self.assertRegex(lines[2], FRAME)

    def test_overflow_while_allocating_every_run(self):
        # Where the stack runs out differs from run to run.
        for attempt in range(5):
            with self.subTest(attempt=attempt):
                r = harness.run(harness.target().program("win_overflow_allocating"), timeout=60)
                self.assertEqual(r.status, 170)
                self.assertEqual(reports(text_lines(r.err)), [OVERFLOW])
                self.assertEqual(text_lines(r.err)[-1], OVERFLOW_LINE)


class UnderADebugger(WindowsOnly):
    """With a debugger attached that passes every exception on, the exception
    is reported once, the report does not end the process, and the debugger's
    second chance ends it as the platform ends any debugged process."""

    def debugged(self, name, env=None):
        t = harness.target()
        return harness.run([harness.WINE, t.path("win_debugger"), t.path(name)], env=env, timeout=90)

    def test_access_violation_is_reported_once(self):
        platform_end = self.debugged("raise_access", {"FOR_IGNORE_EXCEPTIONS": "yes"})
        self.assertEqual(reports(text_lines(platform_end.err)), [])
        r = self.debugged("raise_access")
        lines = text_lines(r.err)
        self.assertEqual(reports(lines), [ACCESS])
        self.assertEqual(lines[1], HEADER)
        self.assertRegex(lines[2], FRAME)
        self.assertEqual(r.status, platform_end.status)
        self.assertEqual(r.status, crash_status(0xC0000005, 11))

    def test_breakpoint_is_not_reported(self):
        r = self.debugged("raise_breakpoint")
        self.assertEqual(reports(text_lines(r.err)), [])

    def test_floating_point_row_is_reported_once(self):
        r = self.debugged("raise_float_divide")
        self.assertEqual(reports(text_lines(r.err)),
                         ["riroze: error (73): floating divide by zero"])


class PlantedImageHelpLibrary(WindowsOnly):
    """A dbghelp.dll beside the executable is never loaded, even with Wine
    told to prefer it; tracebacks still come from the system's library."""

    def run_planted(self, name, stdin=b""):
        folder = os.path.join(harness.target().bin_dir, "planted")
        with tempfile.TemporaryDirectory() as tmp:
            mark = os.path.join(tmp, "loaded")
            env = {"KOVA_PLANTED_MARK": "Z:" + mark.replace("/", "\\"),
                   "WINEDLLOVERRIDES": "winedbg.exe=d;dbghelp=n,b"}
            r = harness.run([harness.WINE, os.path.join(folder, name + ".exe")], stdin=stdin,
                            env=env, timeout=90)
            return r, os.path.exists(mark)

    def test_end_of_input_report_walks_with_the_system_library(self):
        r, loaded = self.run_planted("kova-check-avx")
        self.assertFalse(loaded, "the planted dbghelp.dll was loaded")
        lines = text_lines(r.err)
        self.assertEqual(r.status, 24, lines[:3])
        self.assertEqual(lines[1], HEADER)
        self.assertRegex(lines[2], FRAME)

    def test_exception_report_never_loads_it(self):
        r, loaded = self.run_planted("raise_access")
        self.assertFalse(loaded, "the planted dbghelp.dll was loaded")
        self.assertEqual(r.status, 157)
        self.assertEqual(reports(text_lines(r.err)), [ACCESS])

    def test_imports_only_libraries_of_the_system_folder(self):
        import subprocess
        dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p",
                               harness.target().path("kova-check")],
                              capture_output=True, text=True, check=True).stdout
        names = sorted(line.split(":", 1)[1].strip().lower()
                       for line in dump.splitlines() if "DLL Name:" in line)
        self.assertEqual(names, ["kernel32.dll", "msvcrt.dll"])


if __name__ == "__main__":
    harness.main()
