"""Processor exceptions on the main thread: each is reported as its numbered
diagnostic with a traceback that starts at the faulting instruction, and the
process ends with the diagnostic's number (severe rows) or through run-time
finish with exit_status set (floating-point rows)."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from traceback_lines import (FRAME, HEADER, OVERFLOW_LINE, crash_status, image_column,  # noqa: E402
                             text_lines)

# program, report line, exit status
REPORTS = [
    ("raise_access", "riroze: severe (157): Program Exception - access violation", 157),
    ("raise_illegal", "riroze: severe (168): Program Exception - illegal instruction", 168),
    ("raise_divide", "riroze: severe (164): Program Exception - integer divide by zero", 164),
    ("raise_breakpoint", "riroze: severe (159): Program Exception - breakpoint", 159),
    ("raise_float_divide", "riroze: error (73): floating divide by zero", 73),
    ("raise_traced", "riroze: severe (168): Program Exception - illegal instruction", 168),
    ("raise_privileged", "riroze: severe (166): Program Exception - privileged instruction", 166),
    ("raise_denormal",
     "riroze: severe (162): Program Exception - denormal floating-point operand", 162),
]


def run(name, env=None):
    return harness.run(harness.target().program(name), env=env)


def reports(lines):
    return [line for line in lines if line.startswith("riroze")]


class ExceptionReports(unittest.TestCase):
    def test_report_traceback_and_status(self):
        for name, report, status in REPORTS:
            with self.subTest(name):
                r = run(name)
                lines = text_lines(r.err)
                self.assertEqual(r.status, status, lines[:3])
                self.assertEqual(lines[0], report)
                self.assertEqual(lines[1], HEADER)
                # The first frame is the faulting instruction in the program's image.
                first = FRAME.match(lines[2])
                self.assertIsNotNone(first, lines[2])
                self.assertEqual(first.group(1), image_column(name))
                for line in lines[2:]:
                    self.assertRegex(line, FRAME)
                self.assertEqual(reports(lines), [report])

    def test_correlation_record_names_routine_line_and_source(self):
        lines = text_lines(run("raise_traced").err)
        first = FRAME.match(lines[2])
        self.assertIsNotNone(first, lines[:3])
        self.assertEqual(first.group(3), "traced_fault     ")
        self.assertEqual(first.group(4), "        41")
        self.assertEqual(first.group(5), "traced_fault.asm")
        # Frames outside the record stay Unknown.
        second = FRAME.match(lines[3])
        self.assertEqual((second.group(3).strip(), second.group(4).strip(), second.group(5)),
                         ("Unknown", "Unknown", "Unknown"))

    def test_stack_overflow_is_written_raw_and_cut_at_the_buffer(self):
        r = run("raise_stack_overflow")
        self.assertEqual(r.status, 170)
        lines = text_lines(r.err)
        self.assertEqual(lines[0], "riroze: severe (170): Program Exception - stack overflow")
        self.assertEqual(lines[1], HEADER)
        self.assertEqual(lines[-1], OVERFLOW_LINE)
        # One raw write: the report line's own CR LF, traceback lines with LF
        # alone, and no more than the 16384-byte report buffer.
        start = r.err.index(b"riroze: severe (170)")
        raw = r.err[start:]
        self.assertTrue(raw.startswith(b"riroze: severe (170): Program Exception - stack overflow\r\nImage"))
        self.assertNotIn(b"\r\r\n", raw)
        self.assertLess(len(raw), 16384)

    def test_error_report_of_the_program_returns(self):
        r = run("raise_error_report")
        self.assertEqual(r.status, 0)
        self.assertEqual(r.out.replace(b"\r\n", b"\n"), b"returned\n")
        lines = text_lines(r.err)
        self.assertEqual(lines[0], "riroze: error (140): floating inexact")
        self.assertEqual(lines[1], HEADER)
        # Without exception information the walk starts in its own routine, in
        # the program's image, and ends in the system's libraries.
        self.assertEqual(FRAME.match(lines[2]).group(1), image_column("raise_error_report"))
        images = [FRAME.match(line).group(1).strip().lower() for line in lines[2:]]
        system = ("kernel32.dll", "ntdll.dll") if harness.target().windows else ("libc.so.6",)
        self.assertTrue(any(image in system for image in images), images)

    def test_switches(self):
        cases = [
            # FOR_IGNORE_EXCEPTIONS: no report; the platform ends the process.
            ("raise_access", {"FOR_IGNORE_EXCEPTIONS": "yes"}, [], crash_status(0xC0000005, 11)),
            ("raise_access", {"FOR_IGNORE_EXCEPTIONS": "0"},
             ["riroze: severe (157): Program Exception - access violation"], 157),
            # A debugger by the environment: the report is made and does not end
            # the process; the exception goes on to the platform, which does.
            ("raise_access", {"FOR__IS_DEBUGGER_PRESENT": "1"},
             ["riroze: severe (157): Program Exception - access violation"],
             crash_status(0xC0000005, 11)),
            # The floating-point row filtered twice is reported once.
            ("raise_float_divide", {"FOR__IS_DEBUGGER_PRESENT": "y"},
             ["riroze: error (73): floating divide by zero"], crash_status(0xC000008E, 8)),
            # The breakpoint row under a debugger: no report, the region is left.
            ("raise_breakpoint", {"FOR__IS_DEBUGGER_PRESENT": "true"}, [], 0),
            # The disposition's variable is not the reporter's debugger test,
            # and does not keep a severe report from ending the process.
            ("raise_breakpoint", {"FOR_DEBUGGER_IS_PRESENT": "1"},
             ["riroze: severe (159): Program Exception - breakpoint"], 159),
            ("raise_access", {"FOR_DEBUGGER_IS_PRESENT": "1"},
             ["riroze: severe (157): Program Exception - access violation"], 157),
        ]
        for name, env, expected, status in cases:
            with self.subTest(name=name, env=env):
                r = run(name, env)
                self.assertEqual(reports(text_lines(r.err)), expected)
                self.assertEqual(r.status, status)

    def test_fault_while_the_allocator_lock_is_held_is_reported(self):
        # The report takes no lock that the faulting thread may hold: a hang
        # here (the run's time limit) is a report that waited for one.
        if harness.target().sanitized():
            self.skipTest("a sanitizer's allocator takes the place of the program's own")
        cases = [
            ("access", "riroze: severe (157): Program Exception - access violation", 157),
            ("overflow", "riroze: severe (170): Program Exception - stack overflow", 170),
        ]
        for form, report, status in cases:
            with self.subTest(form=form):
                r = harness.run(harness.target().program("raise_in_allocator"),
                                env={"ALLOCATOR_FAULT": form}, timeout=60)
                lines = text_lines(r.err)
                self.assertEqual((r.status, lines[:2]), (status, [report, HEADER]))
                self.assertRegex(lines[2], FRAME)
                self.assertEqual(FRAME.match(lines[2]).group(1), image_column("raise_in_allocator"))

    def test_disabled_traceback_leaves_the_report_line_alone(self):
        r = run("raise_access", {"FOR_DISABLE_STACK_TRACE": "1"})
        self.assertEqual(r.status, 157)
        self.assertEqual(text_lines(r.err),
                         ["riroze: severe (157): Program Exception - access violation"])

    def test_verbose_traceback(self):
        for variable in ("TBK_ENABLE_VERBOSE_STACK_TRACE", "FOR_ENABLE_VERBOSE_STACK_TRACE"):
            with self.subTest(variable):
                r = run("raise_traced", {variable: "yes"})
                self.assertEqual(r.status, 168)
                lines = text_lines(r.err)
                self.assertEqual(lines[0],
                                 "riroze: severe (168): Program Exception - illegal instruction")
                dump = lines.index("Hex Dump Of Exception Record Context Information:")
                follows = lines.index("Traceback symbolic or hex stack dump follows:")
                self.assertLess(dump, follows)
                eip = [line for line in lines if line.startswith("CS:  ")][0].split()[3]
                frame0 = lines.index("--------- Frame # 0 ---------------------------------------")
                self.assertEqual(lines[frame0 + 2 : frame0 + 7], [
                    "Image:         " + image_column("raise_traced").strip(),
                    "PC:            " + eip,
                    "Routine name:  traced_fault",
                    "Source file:   /src/kova/tools/traced_fault.asm",
                    "Line number:   41",
                ])
                self.assertIn("--------- Frame # 1 ---------------------------------------", lines)
                self.assertNotIn(HEADER, lines)


if __name__ == "__main__":
    harness.main()
