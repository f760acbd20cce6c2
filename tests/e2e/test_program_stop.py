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

    def test_raised_float_flags_are_reported_in_order(self):
        r = self.stop("fpflags")
        self.assertEqual(r.status, 0)
        self.assertEqual(r.out, b"")
        self.assertEqual(r.err,
                         b"riroze: warning (525): IEEE_DIVIDE_BY_ZERO is signaling\r\r\n"
                         b"riroze: warning (527): IEEE_OVERFLOW is signaling\r\r\n")


if __name__ == "__main__":
    harness.main()
