"""Every form of program stop, through a test program on the run-time layer."""
import unittest

import harness
from harness import run, target

NO_TRACE = {"FOR_DISABLE_STACK_TRACE": "1"}


class StopFormTest(unittest.TestCase):
    def stop(self, form):
        env = dict(NO_TRACE)
        env["STOP_FORM"] = form
        return run(target().program("stop_forms"), env=env)

    def test_forms(self):
        cases = [
            # form, status, standard output, standard error
            ("empty", 0, b"", b""),
            ("code3", 3, b"", b""),
            ("message", 0, b"", b"DONE\r\n"),
            ("compat", 0, b"Stop - Program terminated.\r\n", b""),
            ("compat_code", 7, b"Return code 7\r\n", b""),
            ("compat_msg", 0, b"BYE\r\n", b""),
        ]
        for form, status, out, err in cases:
            with self.subTest(form=form):
                r = self.stop(form)
                self.assertEqual((r.status, r.out, r.err), (status, out, err))

    def test_each_float_flag_gives_exactly_its_warning(self):
        cases = [
            # form, warnings expected (the denormal flag has none)
            ("fp_invalid", [b"riroze: warning (526): IEEE_INVALID is signaling"]),
            ("fp_divide", [b"riroze: warning (525): IEEE_DIVIDE_BY_ZERO is signaling"]),
            ("fp_overflow", [b"riroze: warning (527): IEEE_OVERFLOW is signaling"]),
            ("fp_underflow", [b"riroze: warning (528): IEEE_UNDERFLOW is signaling"]),
            ("fp_denormal", []),
        ]
        for form, warnings in cases:
            with self.subTest(form=form):
                r = self.stop(form)
                self.assertEqual((r.status, r.out), (0, b""))
                self.assertEqual(r.err, b"".join(w + b"\r\r\n" for w in warnings))

    def test_raised_float_flags_are_reported_in_order(self):
        r = self.stop("fpflags")
        self.assertEqual(r.status, 0)
        self.assertEqual(r.out, b"")
        self.assertEqual(r.err,
                         b"riroze: warning (525): IEEE_DIVIDE_BY_ZERO is signaling\r\r\n"
                         b"riroze: warning (527): IEEE_OVERFLOW is signaling\r\r\n")


class StopForCallerThatHandlesErrors(unittest.TestCase):
    """A stop whose message unit cannot be connected or written: the failure's
    number goes back to a caller that handles errors itself; otherwise it is
    reported, and a failed connection names the file "unknown"."""

    def stop(self, form, fort0):
        env = dict(NO_TRACE, STOP_FORM=form, FORT0=fort0)
        return run(target().program("stop_forms"), env=env)

    def test_failures_returned_or_reported(self):
        missing = "/nonexistent-kova-dir/stop.txt"
        if target().windows:
            missing = "Z:\\nonexistent-kova-dir\\stop.txt"
        cases = [
            # form, FORT0, status, standard output, standard error
            ("handled_message", missing, 0, b"returned 29\n", b""),
            ("message_unchecked", missing, 29, b"",
             b"riroze: severe (29): file not found, unit 0, file unknown\r\r\n"),
        ]
        if not target().windows:
            cases.append(("handled_message", "/dev/full", 0, b"returned 38\n", b""))
        for form, fort0, status, out, err in cases:
            with self.subTest(form=form, fort0=fort0):
                r = self.stop(form, fort0)
                self.assertEqual((r.status, r.out.replace(b"\r\n", b"\n"), r.err),
                                 (status, out, err))


if __name__ == "__main__":
    harness.main()
