"""What run-time initialisation reads from the environment, seen through a test
program: the error mode of FOR_NOERROR_DIALOGS and the four record settings."""
import unittest

import harness
from harness import run, target


def probe(env):
    r = run(target().program("runtime_probe"), env=env)
    assert r.status == 0 and r.err == b"", r
    lines = r.out.replace(b"\r\n", b"\n").decode().splitlines()
    return dict(line.rsplit(" ", 1) for line in lines)


class RuntimeInitTest(unittest.TestCase):
    def test_no_error_dialogs_switch(self):
        for value, on in [("y", True), ("Yes", True), ("T", True), ("10", True),
                          ("0", False), ("00", False), ("no", False), ("1x", False),
                          ("", False), (None, False)]:
            with self.subTest(value=value):
                env = {} if value is None else {"FOR_NOERROR_DIALOGS": value}
                mode = int(probe(env)["error mode"], 16)
                # Under Wine the mode may carry bits of its own; ours are 0x8003.
                self.assertEqual(mode & 0x8003 == 0x8003, on, hex(mode))

    def test_record_settings(self):
        cases = [
            ({}, {"size": "-1", "count": "-1", "recl": "-1"}),
            ({"FORT_BLOCKSIZE": "1000", "FORT_BUFFERCOUNT": "127", "FORT_FMT_RECL": "40",
              "FORT_UFMT_RECL": "0"}, {"size": "1024", "count": "127", "recl": "40", "urecl": "0"}),
            ({"FORT_BLOCKSIZE": "512", "FORT_BUFFERCOUNT": "128"}, {"size": "512", "count": "-2"}),
            ({"FORT_BLOCKSIZE": "0"}, {"size": "0"}),
            ({"FORT_BLOCKSIZE": "-1", "FORT_FMT_RECL": "abc", "FORT_UFMT_RECL": "-7"},
             {"size": "-2", "recl": "-2", "urecl": "-2"}),
        ]
        for env, expected in cases:
            with self.subTest(env=env):
                seen = probe(env)
                got = {"size": seen["block size"], "count": seen["buffer count"],
                       "recl": seen["fmt recl"], "urecl": seen["ufmt recl"]}
                for key, value in expected.items():
                    self.assertEqual(got[key], value, key)

    def test_main_program_finds_the_threaded_mode(self):
        self.assertEqual(probe({})["reentrancy"], "2")


if __name__ == "__main__":
    harness.main()
