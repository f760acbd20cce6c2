"""End-to-end tests of the processor gate: the real executables on processor
models under qemu-user (Linux build), on this host's own processor (both
builds), and with a localized message module under Wine (Windows build).

Refusals are checked byte for byte: 154 bytes on standard output, exit
status 1, nothing on standard error."""
import os
import shutil
import subprocess
import tempfile
import unittest

import harness
from harness import REFUSAL, Result, target

# Levels as the gate_level program prints them.
GENERIC, SSE3, SSE4_2, AES = 0x1, 0x800, 0x8000, 0x10000
AVX, AVX_F16C, AVX2 = 0x20000, 0x40000, 0x400000

# qemu models and the level each must get. qemu's TCG drops HLE and RTM from
# the Haswell and Skylake models, so they stop at AVX2.
MODEL_LEVELS = [
    ("Nehalem", SSE4_2),
    ("Westmere", AES),
    ("SandyBridge", AVX),
    ("IvyBridge", AVX_F16C),
    ("Haswell", AVX2),
    ("Haswell,-fma", AVX_F16C),
    ("Haswell,-xsave", AES),
    ("Haswell,-avx", AES),
    ("Haswell,family=15", SSE3),
    ("Haswell,vendor=AuthenticAMD", GENERIC),
    ("EPYC", GENERIC),
]

# qemu models and whether kova-check must refuse them.
MODEL_GATE = [
    ("Nehalem", True),                      # before AVX
    ("Westmere", True),                     # AES but no AVX
    ("EPYC", True),                         # AVX2, but not GenuineIntel
    ("Haswell,vendor=AuthenticAMD", True),
    ("Haswell,-xsave", True),               # AVX without OS-enabled AVX state
    ("Haswell,family=15", True),
    ("SandyBridge", False),                 # AVX
    ("Haswell", False),                     # AVX2
    ("Skylake-Client", False),
]

LOCALIZED_49 = b"Localized 49: not for this system (100% %s %d %1)."
LOCALIZED_50 = b"Localized 50: AVX is required."


def run(cmd, stdin=b"", env=None, cwd=None, timeout=60):
    """Runs a command with pipes; a run that outlives `timeout` is killed (so
    that no program is left behind) and fails the test."""
    try:
        p = subprocess.run(cmd, input=stdin, capture_output=True, env=harness.clean_env(env),
                           cwd=cwd, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise AssertionError("%s did not end within %d s" % (" ".join(cmd), timeout))
    return Result(p.returncode, p.stdout, p.stderr)


def sanitized(path):
    """True for a sanitizer build: its shadow memory is real memory under
    qemu-user, many gigabytes of it, so such builds are not run there."""
    with open(path, "rb") as f:
        image = f.read()
    return b"__asan_init" in image or b"__tsan_init" in image


def own_stderr(err):
    """Standard error without qemu's warnings about features its TCG lacks."""
    return b"".join(line for line in err.splitlines(keepends=True)
                    if not line.startswith(b"qemu-x86_64: warning"))


def host_meets_gate():
    """Whether this host's processor and kernel give LEVEL_AVX or above, read
    from /proc/cpuinfo: GenuineIntel, family 6, AVX with XSAVE (the kernel
    hides "avx" when it has not enabled the AVX register state)."""
    info = {}
    with open("/proc/cpuinfo") as f:
        for line in f:
            if ":" in line:
                key, _, value = line.partition(":")
                info.setdefault(key.strip(), value.strip())
            elif info:
                break
    flags = info.get("flags", "").split()
    return (info.get("vendor_id") == "GenuineIntel" and info.get("cpu family") == "6"
            and "avx" in flags and "xsave" in flags)


class GateCase(unittest.TestCase):
    def assert_refused(self, r, qemu=False):
        self.assertEqual(r.out, REFUSAL)
        self.assertEqual(len(r.out), 154)
        self.assertEqual(r.status, 1)
        self.assertEqual(own_stderr(r.err) if qemu else r.err, b"")

    def assert_passed(self, r):
        self.assertFalse(r.out.startswith(REFUSAL[:20]), r.out[:80])
        self.assertNotEqual(r.status, 1)


class GateOnProcessorModels(GateCase):
    """The Linux build under qemu processor models."""

    def setUp(self):
        if target().windows:
            self.skipTest("processor models run the Linux build")
        if sanitized(target().path("kova-check")):
            self.skipTest("sanitizer builds are not run under qemu")

    def test_levels_of_models(self):
        for model, level in MODEL_LEVELS:
            with self.subTest(model=model):
                r = run(target().command("gate_level", cpu=model))
                self.assertEqual(r.status, 0)
                self.assertEqual(r.out.replace(b"\r\n", b"\n"), b"level 0x%08x\n" % level)

    def test_gate_decision_of_models(self):
        for model, refuses in MODEL_GATE:
            with self.subTest(model=model):
                r = run(target().command("kova-check", cpu=model))
                if refuses:
                    self.assert_refused(r, qemu=True)
                else:
                    self.assert_passed(r)


class GateOnThisHost(GateCase):
    """kova-check on the processor of this host, natively or under Wine."""

    def test_host_decision(self):
        if target().windows:
            # The Windows build alone in a folder: no localized module beside it.
            with tempfile.TemporaryDirectory() as folder:
                exe = shutil.copy(target().path("kova-check"), folder)
                r = run([harness.WINE, exe])
        else:
            r = run(target().command("kova-check"))
        if host_meets_gate():
            self.assert_passed(r)
        else:
            self.assert_refused(r)

    def test_harness_agrees_with_cpuinfo(self):
        # The other end-to-end tests choose their programs by this answer.
        self.assertEqual(target().host_passes_gate(), host_meets_gate())

    def test_both_builds_classify_alike(self):
        if not target().windows:
            self.skipTest("compares the Windows build with the Linux one")
        linux = os.path.join(os.path.dirname(target().bin_dir), "linux", "gate_level")
        if not os.path.exists(linux):
            self.skipTest("no Linux build beside the Windows one")
        mine = run(target().command("gate_level"))
        theirs = run([linux])
        self.assertEqual(mine.status, 0)
        self.assertEqual(mine.out.replace(b"\r\n", b"\n"), theirs.out.replace(b"\r\n", b"\n"))


class GateMessageModule(GateCase):
    """The localized module 1033/zar_oza.dll (built from tests/modules/zar_oza.mc
    into the build's modules/zar_oza folder, away from the programs, so that no
    other test meets it) beside a copy of kova-check.exe. Wine's thread locale
    follows LC_ALL."""

    def setUp(self):
        if not target().windows:
            self.skipTest("message modules exist on Windows only")
        if host_meets_gate():
            self.skipTest("this host passes the gate: no refusal to localize")
        self.module = os.path.join(target().bin_dir, "modules", "zar_oza", "1033", "zar_oza.dll")
        self.assertTrue(os.path.exists(self.module), self.module)
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.exe = shutil.copy(target().path("kova-check"), self.folder.name)
        os.mkdir(os.path.join(self.folder.name, "1033"))
        shutil.copy(self.module, os.path.join(self.folder.name, "1033"))

    def test_module_replaces_texts(self):
        r = run([harness.WINE, self.exe], stdin=b"", env={"LC_ALL": "en_US.UTF-8"})
        # Entry 49 loses its CR LF and keeps its conversions as written. Entry 50
        # ends in a lone LF in the module, which is kept and followed by the
        # printed line feed; Wine's FormatMessageA hands a lone LF back as CR LF,
        # which is then removed like any final CR LF. Both forms are sound.
        head = b"\r\n" + LOCALIZED_49 + b"\r\n" + LOCALIZED_50
        self.assertIn(r.out, [head + b"\r\n\r\n",          # LF came back as CR LF
                              head + b"\r\n\r\n\r\n"])     # LF kept
        self.assertEqual(r.status, 1)
        self.assertEqual(r.err, b"")

    def test_other_locale_uses_built_in_texts(self):
        r = run([harness.WINE, self.exe], stdin=b"", env={"LC_ALL": "ja_JP.UTF-8"})
        self.assert_refused(r)

    def test_module_in_current_directory_is_ignored(self):
        with tempfile.TemporaryDirectory() as home, tempfile.TemporaryDirectory() as cwd:
            exe = shutil.copy(target().path("kova-check"), home)
            os.mkdir(os.path.join(cwd, "1033"))
            shutil.copy(self.module, os.path.join(cwd, "1033"))
            shutil.copy(self.module, cwd)
            r = run([harness.WINE, exe], stdin=b"", env={"LC_ALL": "en_US.UTF-8"}, cwd=cwd)
        self.assert_refused(r)


if __name__ == "__main__":
    harness.main()
