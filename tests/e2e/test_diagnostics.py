"""Numbered diagnostics as a user meets them: the report line on the error
stream, byte for byte, the exit status, the log file, the display switch,
FORT0, the dump flags, io_error_return's branches and, on Windows, a localized
message module. Runs the test programs diag_issue and diag_io_return."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import run, target  # noqa: E402

NO_TRACE = {"FOR_DISABLE_STACK_TRACE": "1"}
# The report line ends in CR LF and reaches the error stream through a text
# stream that sends each LF as CR LF.
END = b"\r\r\n"


def issue(items, env=None, cwd=None):
    extra = dict(NO_TRACE)
    extra["DIAG_ISSUE"] = items
    extra.update(env or {})
    return run(target().program("diag_issue"), env=extra, cwd=cwd)


def io_return(case, env=None):
    extra = dict(NO_TRACE)
    extra["DIAG_CASE"] = case
    extra.update(env or {})
    return run(target().program("diag_io_return"), env=extra)


def lines(out):
    return out.replace(b"\r\n", b"\n")


class Reports(unittest.TestCase):
    def test_report_lines_and_statuses(self):
        cases = [
            # items, report bytes, exit status, stdout
            ("0", b"riroze: no error" + END, 0, b"after 0\n"),
            ("525", b"riroze: warning (525): IEEE_DIVIDE_BY_ZERO is signaling" + END, 0, b"after 525\n"),
            ("200:event:control-C", b"riroze: error (200): program aborting due to control-C event" + END,
             0, b"after 200\n"),
            ("24:unit:5:CONIN$", b"riroze: severe (24): end-of-file during read, unit 5, file CONIN$" + END,
             24, b""),
            ("65575:unit:5:CONIN$", b"riroze: severe (39): error during read, unit 5, file CONIN$" + END,
             39, b""),
            ("201", b"riroze: severe (201): Message not found\r\n" + END, 201, b""),
        ]
        for items, report, status, out in cases:
            with self.subTest(items=items):
                r = issue(items)
                self.assertEqual(r.status, status)
                self.assertEqual(r.err, report)
                self.assertEqual(lines(r.out), out)

    def test_error_row_returns_and_program_goes_on(self):
        r = issue("200:event:control-BREAK;525;24:unit:5:CONIN$")
        self.assertEqual(r.err,
                         b"riroze: error (200): program aborting due to control-BREAK event" + END
                         + b"riroze: warning (525): IEEE_DIVIDE_BY_ZERO is signaling" + END
                         + b"riroze: severe (24): end-of-file during read, unit 5, file CONIN$" + END)
        self.assertEqual(lines(r.out), b"after 200\nafter 525\n")
        self.assertEqual(r.status, 24)

    def test_traceback_follows_only_after_the_first_line(self):
        r = run(target().program("diag_issue"), env={"DIAG_ISSUE": "24:unit:5:CONIN$"})
        self.assertEqual(r.status, 24)
        first = b"riroze: severe (24): end-of-file during read, unit 5, file CONIN$" + END
        self.assertTrue(r.err.startswith(first), r.err)

    def test_dump_flags_end_with_status_3_after_the_same_report(self):
        report = b"riroze: severe (38): error during write, unit 6, file CONOUT$" + END
        for env in ({"f77_dump_flag": "y"}, {"riroze_dump_flag": "1"}, {"riroze_dump_flag": "TRUE"}):
            with self.subTest(env=env):
                r = issue("38:unit:6:CONOUT$", env)
                self.assertEqual(r.status, 3)
                self.assertTrue(r.err.startswith(report), r.err)
        r = issue("38:unit:6:CONOUT$", {"f77_dump_flag": "0"})
        self.assertEqual(r.status, 38)

    def test_debugger_variables_alone_never_trap(self):
        for name in ("FOR__IS_DEBUGGER_PRESENT", "FOR_DEBUGGER_IS_PRESENT"):
            with self.subTest(name=name):
                r = issue("200:event:control-C;38:unit:6:CONOUT$", {name: "1"})
                self.assertEqual(lines(r.out), b"after 200\n")
                self.assertEqual(r.status, 38)


class Destinations(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="diag-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_log_file_is_created_then_appended(self):
        log = self.path("run.log")
        two = (b"riroze: warning (526): IEEE_INVALID is signaling" + END
               + b"riroze: severe (24): end-of-file during read, unit 5, file CONIN$" + END)
        r = issue("526;24:unit:5:CONIN$", {"FOR_DIAGNOSTIC_LOG_FILE": log})
        self.assertEqual(r.err, two)
        with open(log, "rb") as f:
            self.assertEqual(f.read(), two)
        issue("527", {"FOR_DIAGNOSTIC_LOG_FILE": log})
        with open(log, "rb") as f:
            self.assertEqual(f.read(), two + b"riroze: warning (527): IEEE_OVERFLOW is signaling" + END)

    def test_log_in_missing_folder_is_skipped(self):
        log = self.path(os.path.join("missing", "run.log"))
        r = issue("527", {"FOR_DIAGNOSTIC_LOG_FILE": log})
        self.assertEqual(r.err, b"riroze: warning (527): IEEE_OVERFLOW is signaling" + END)
        self.assertEqual(r.status, 0)
        self.assertFalse(os.path.exists(os.path.dirname(log)))

    def test_display_switch_with_log(self):
        line = b"riroze: warning (528): IEEE_UNDERFLOW is signaling" + END
        for value, shown in (("1", False), ("yes", False), ("True", False), ("0", True),
                             ("no", True), ("00", True), ("1a", True), ("", True)):
            with self.subTest(value=value):
                log = self.path("display-%s.log" % (value or "empty"))
                r = issue("528", {"FOR_DISABLE_DIAGNOSTIC_DISPLAY": value, "FOR_DIAGNOSTIC_LOG_FILE": log})
                self.assertEqual(r.err, line if shown else b"")
                with open(log, "rb") as f:
                    self.assertEqual(f.read(), line)

    def test_fort0_appends_every_report_to_its_file(self):
        err_file = self.path("unit0.txt")
        with open(err_file, "wb") as f:
            f.write(b"earlier\r\n")
        r = issue("525;39:unit:5:CONIN$", {"FORT0": err_file})
        self.assertEqual(r.err, b"")
        self.assertEqual(r.status, 39)
        with open(err_file, "rb") as f:
            self.assertEqual(f.read(), b"earlier\r\n"
                             + b"riroze: warning (525): IEEE_DIVIDE_BY_ZERO is signaling" + END
                             + b"riroze: severe (39): error during read, unit 5, file CONIN$" + END)


class IoErrorReturn(unittest.TestCase):
    def test_handled_branches_return_to_the_statement(self):
        for case, result in (("handled-error", b"result 39\n"), ("handled-end", b"result -1\n"),
                             ("handled-eor", b"result -2\n")):
            with self.subTest(case=case):
                r = io_return(case)
                self.assertEqual((r.status, lines(r.out), r.err), (0, result, b""))

    def test_error_handler_does_not_take_end_of_file(self):
        r = io_return("error-handler-at-end")
        self.assertEqual(r.err, b"riroze: severe (24): end-of-file during read, unit 7, file data.txt" + END)
        self.assertEqual((r.status, r.out), (24, b""))

    def test_unit_without_name(self):
        r = io_return("unnamed")
        self.assertEqual(r.err, b'riroze: severe (29): file not found, unit 7, file "Unknown"' + END)
        self.assertEqual(r.status, 29)

    def test_system_error_line_precedes_the_report(self):
        r = io_return("os-error-without-text")
        self.assertEqual(r.err, b"riroze: FormatMessage failed for sysmem message number 536870913" + END
                         + b"riroze: severe (38): error during write, unit 7, file data.txt" + END)
        self.assertEqual(r.status, 38)
        # A code with a system text: that text, whatever its wording, on one line.
        r = io_return("os-error")
        first, _, rest = r.err.partition(END)
        self.assertTrue(first.startswith(b"riroze: ") and len(first) > len(b"riroze: "), r.err)
        self.assertNotIn(b"FormatMessage", first)
        self.assertEqual(rest, b"riroze: severe (38): error during write, unit 7, file data.txt" + END)


class LocalizedModule(unittest.TestCase):
    """A copy of diag_issue with the module localized/1033/rododa_dez.dll
    beside it, found under Wine's thread locale 1033 (English locale)."""

    ENGLISH = {"LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"}

    def setUp(self):
        if not target().windows:
            self.skipTest("message modules exist on Windows only")
        self.folder = os.path.join(target().bin_dir, "localized")
        self.assertTrue(os.path.exists(os.path.join(self.folder, "1033", "rododa_dez.dll")))

    def issue(self, items, exe=None, cwd=None):
        env = dict(NO_TRACE, DIAG_ISSUE=items, **self.ENGLISH)
        return run([harness.WINE, exe or os.path.join(self.folder, "diag_issue.exe")], env=env, cwd=cwd)

    def test_localized_prefix_and_text(self):
        r = self.issue("24:unit:5:CONIN$")
        self.assertEqual(r.err, b"riroze: grave (24): fin de fichier en lecture, unite 5, fichier CONIN$" + END)
        self.assertEqual(r.status, 24)

    def test_mismatched_conversions_fall_back_to_the_built_in_text(self):
        r = self.issue("39:unit:5:CONIN$")
        self.assertEqual(r.err, b"riroze: grave (39): error during read, unit 5, file CONIN$" + END)

    def test_text_without_arguments_is_printed_as_data(self):
        r = self.issue("527")
        self.assertEqual(r.err, b"riroze: warning (527): IEEE_OVERFLOW 100%d signale" + END)

    def test_module_in_the_current_folder_is_not_used(self):
        # The build folder's own copy has no module beside it; running it from
        # the folder that holds one changes nothing.
        r = self.issue("24:unit:5:CONIN$", exe=target().path("diag_issue"), cwd=self.folder)
        self.assertEqual(r.err, b"riroze: severe (24): end-of-file during read, unit 5, file CONIN$" + END)


if __name__ == "__main__":
    harness.main()
