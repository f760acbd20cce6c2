"""Windows only: kova-check in a process group of its own. Started with
CREATE_NEW_PROCESS_GROUP (as `start /b` does), Windows starts a process with
control-C disabled; kova-check keeps it so: control-C is ignored and the
answer OK then ends with 0, while control-BREAK still gives report 200 and
status 1.

win_group_launcher starts the dialogue on its own console (a pseudo-terminal)
with pipes for the dialogue's input and output (copied to a file, byte for
byte) and sends control-C to the dialogue's group, or control-BREAK. Each
case that must be ignored has a twin in which the same event, sent the same
way, is reported: win_control_c_enabled, started the same way, turns
control-C back on; the event did arrive.

Under Wine (8): the flag is honoured, and GenerateConsoleCtrlEvent delivers
control-C to a group given by number; control-C typed on the console reaches
only the console's first process group, so it is not used here; no
control-BREAK is sent at all (GenerateConsoleCtrlEvent fails with error 6),
and a terminal has no BREAK key: that case is skipped there."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

# The report line ends in CR LF, which the text-mode error stream writes as
# CR CR LF.
CONTROL_C = b"riroze: error (200): program aborting due to control-C event\r\r\n"
CONTROL_BREAK = b"riroze: error (200): program aborting due to control-BREAK event\r\r\n"
NO_TRACE = {"FOR_DISABLE_STACK_TRACE": "y"}


class ProcessGroup(unittest.TestCase):
    def setUp(self):
        if not harness.target().windows:
            self.skipTest("Windows build only")

    def launch(self, event, program=None):
        """Runs the launcher; returns its status, the program's output and
        the standard error."""
        t = harness.target()
        program = program or t.dialogue_command()[-1]
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "out.bin")
            r = harness.run_pty([harness.WINE, t.path("win_group_launcher"), event, program,
                                 "Z:" + out.replace("/", "\\")], env=NO_TRACE)
            with open(out, "rb") as f:
                return harness.Result(r.status, f.read(), r.err)

    def test_control_c_is_ignored_in_a_new_group_and_ok_ends_with_0(self):
        r = self.launch("sent-c")
        self.assertEqual((r.status, r.err), (0, b""))
        self.assertEqual(r.out, harness.block())

    def test_the_same_control_c_reaches_a_new_group_with_control_c_turned_on(self):
        r = self.launch("sent-c", harness.target().path("win_control_c_enabled"))
        self.assertEqual((r.status, r.out, r.err), (0, b"ready\r\n", CONTROL_C))

    def test_control_break_still_ends_a_new_group_with_1(self):
        r = self.launch("sent-break")
        if r.status == 254 and r.err.startswith(b"GenerateConsoleCtrlEvent failed"):
            self.skipTest("the platform sends no control-BREAK: %r" % r.err.strip())
        self.assertEqual((r.status, r.err), (1, CONTROL_BREAK))
        self.assertEqual(r.out, harness.block())


if __name__ == "__main__":
    harness.main()
