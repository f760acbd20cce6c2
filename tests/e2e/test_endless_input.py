"""Endless standard input (/dev/zero): a line that never ends fills the
record buffer up to its largest size, 2^31 bytes, and the READ ends with
diagnostic 98 there, in bounded memory, instead of growing the buffer until
memory runs out."""
import os
import resource
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import block, run, target  # noqa: E402

GIB = 1 << 30
# Address space the run may take: room for the largest record buffer and the
# program, and a bound that stops a buffer that keeps growing long before it
# takes the machine's memory.
ADDRESS_SPACE = 6 * GIB
OUT_OF_BUFFER = (b"riroze: severe (98): cannot allocate memory for the file buffer - "
                 b"out of memory, unit 5, file CONIN$\r\r\n")


class EndlessInput(unittest.TestCase):
    def test_dev_zero_ends_with_98_in_bounded_memory(self):
        if target().windows:
            self.skipTest("/dev/zero is a Linux device")
        if target().sanitized():
            self.skipTest("a sanitizer build reserves far more address space than the program")
        # The dialogue's twin with a fake Intel processor, run natively: under
        # qemu the emulator's own address space would count against the limit.
        cmd = ["prlimit", "--as=%d" % ADDRESS_SPACE, target().path("kova-check-avx")]
        with open("/dev/zero", "rb") as zero:
            r = run(cmd, stdin=zero, env={"FOR_DISABLE_STACK_TRACE": "1"}, timeout=300)
        self.assertEqual((r.status, r.out, r.err), (98, block(), OUT_OF_BUFFER))
        # The largest of this process's children so far: this run.
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024
        self.assertLess(peak, 3 * GIB, "peak resident memory %d bytes" % peak)


if __name__ == "__main__":
    harness.main()
