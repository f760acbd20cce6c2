"""scripts/run.sh as a new user runs it: its standard output carries the
program's bytes and nothing else, even when the installer has work to do.

    python3 tests/scripts/test_run_script.py [unittest args]

The package tools are replaced by fakes on PATH that report every package
missing and print what an installer prints, so the installing step really
runs without touching the machine's packages.
"""
import os
import stat
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

FAKE_DPKG_QUERY = "#!/bin/sh\nexit 1\n"  # every package missing
FAKE_APT_GET = ('#!/bin/sh\necho "Reading package lists... (fake apt-get $*)"\n'
                'echo "fake apt-get warning" >&2\nexit 0\n')


def write_tool(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, stat.S_IRWXU)


class RunScript(unittest.TestCase):
    def test_standard_output_is_the_programs_alone(self):
        with tempfile.TemporaryDirectory() as tools:
            write_tool(tools, "dpkg-query", FAKE_DPKG_QUERY)
            write_tool(tools, "apt-get", FAKE_APT_GET)
            env = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"])
            script = subprocess.run(["bash", "scripts/run.sh"], cwd=REPO, env=env,
                                    stdin=subprocess.DEVNULL, capture_output=True, timeout=1800)
        program = subprocess.run([os.path.join(REPO, "build", "linux", "kova-check")],
                                 stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual((script.returncode, script.stdout), (program.returncode, program.stdout),
                         script.stderr.decode(errors="replace")[-2000:])
        progress = [line for line in script.stderr.decode().splitlines() if line.startswith("run.sh: ")]
        self.assertEqual(progress, ["run.sh: installing what is missing",
                                    "run.sh: configuring (preset linux)",
                                    "run.sh: building kova-check"])
        self.assertNotIn(b"fake apt-get", script.stderr)
        with open(os.path.join(REPO, "build", "run.log"), "rb") as f:
            log = f.read()
        self.assertIn(b"Reading package lists... (fake apt-get", log)
        self.assertIn(b"fake apt-get warning", log)


if __name__ == "__main__":
    unittest.main(verbosity=2)
