"""The Windows release archive, built as a user builds it.

    python3 tests/release/test_release.py [--repo PATH] [unittest args]

Clones the repository's current commit into two folders of different names
and depths, runs `bash scripts/release.sh` in each, and checks that both give
byte-identical kova-check.exe and archives; then reads the executable back:
its PE header, imports, version resource and manifest, and runs it under Wine.
"""
import argparse
import hashlib
import io
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import harness  # noqa: E402

OBJDUMP = "x86_64-w64-mingw32-objdump"
WINDRES = "x86_64-w64-mingw32-windres"

# DLLs that Windows always loads from its system folder, whatever lies beside
# the executable: the known DLLs of Windows 7 to 11, and ntdll.
SYSTEM_DLLS = {
    "ntdll.dll", "kernel32.dll", "msvcrt.dll", "user32.dll", "gdi32.dll", "advapi32.dll",
    "sechost.dll", "rpcrt4.dll", "shell32.dll", "shlwapi.dll", "ole32.dll", "oleaut32.dll",
    "combase.dll", "ws2_32.dll", "nsi.dll", "imm32.dll", "psapi.dll", "imagehlp.dll",
    "comdlg32.dll", "setupapi.dll", "wldap32.dll", "normaliz.dll", "clbcatq.dll", "msctf.dll",
}

# The supported-OS identifiers of Windows 7, 8, 8.1, and 10 and 11.
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"

REPO = None


def git(repo, *args):
    return subprocess.run(["git", "-C", repo] + list(args), check=True, capture_output=True,
                          text=True).stdout.strip()


def build_release(repo, folder):
    """Clones `repo`'s current commit into `folder` and runs the release script
    there; returns (archive path, stdout of the script)."""
    subprocess.run(["git", "clone", "--quiet", "--no-hardlinks", repo, folder], check=True)
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    r = subprocess.run(["bash", "scripts/release.sh"], cwd=folder, env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=3600)
    if r.returncode != 0:
        raise AssertionError("release.sh in %s failed (%d):\n%s"
                             % (folder, r.returncode, r.stderr.decode(errors="replace")[-4000:]))
    return os.path.join(folder, r.stdout.decode().strip()), r.stdout


def read(path):
    with open(path, "rb") as f:
        return f.read()


def pe_header(image):
    """The COFF header's fields of a PE image: machine, sections, time stamp,
    symbol table pointer and count, characteristics."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    assert image[pe:pe + 4] == b"PE\0\0", "not a PE image"
    machine, sections, stamp, symtab, symbols, _, flags = struct.unpack_from("<HHIIIHH", image, pe + 4)
    return dict(machine=machine, sections=sections, stamp=stamp, symtab=symtab, symbols=symbols,
                flags=flags)


def rc_strings(block):
    """The text of a resource's data as windres decompiles it: quoted lines,
    doubled quotes, C escapes."""
    text = "".join(m.group(1) for m in re.finditer(r'^\s*"(.*)"\s*$', block, re.M))
    return text.replace('""', '"').encode("latin-1").decode("unicode_escape")


class Release(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="kova-release-")
        with open(os.path.join(REPO, "VERSION")) as f:
            cls.version = f.readline().strip()
        cls.epoch = int(git(REPO, "log", "-1", "--format=%ct"))
        cls.folders = [os.path.join(cls.tmp, "a"),
                       os.path.join(cls.tmp, "a much longer folder", "second copy")]
        cls.archives = []
        for folder in cls.folders:
            archive, _ = build_release(REPO, folder)
            cls.archives.append(archive)
        cls.exe_path = os.path.join(cls.folders[0], "build", "release", "kova-check.exe")
        cls.exe = read(cls.exe_path)
        # The README gives no figure that would drift: the size is shown here.
        sys.stderr.write("release executable kova-check.exe: %s bytes (%.0f KiB)\n"
                         % (format(len(cls.exe), ","), len(cls.exe) / 1024))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_two_builds_in_different_folders_are_byte_identical(self):
        exes = [read(os.path.join(f, "build", "release", "kova-check.exe")) for f in self.folders]
        archives = [read(a) for a in self.archives]
        self.assertEqual(hashlib.sha256(exes[0]).hexdigest(), hashlib.sha256(exes[1]).hexdigest())
        self.assertEqual(hashlib.sha256(archives[0]).hexdigest(),
                         hashlib.sha256(archives[1]).hexdigest())

    def test_archive_name_entries_dates_and_sums(self):
        self.assertEqual(os.path.relpath(self.archives[0], self.folders[0]),
                         os.path.join("dist", "kova-check-%s-win64.zip" % self.version))
        with zipfile.ZipFile(self.archives[0]) as z:
            infos = z.infolist()
            self.assertEqual([i.filename for i in infos], ["README.txt", "SHA256SUMS", "kova-check.exe"])
            files = {i.filename: z.read(i) for i in infos}
        stamp = time.gmtime(max(self.epoch, 315532800))[:6]
        for info in infos:
            self.assertEqual(info.date_time[:5], stamp[:5], info.filename)
            self.assertEqual(info.extra, b"", info.filename)
        self.assertEqual(files["kova-check.exe"], self.exe)
        sums = dict(reversed(line.split("  ")) for line in files["SHA256SUMS"].decode().splitlines())
        self.assertEqual(sorted(sums), ["README.txt", "kova-check.exe"])
        for name, digest in sums.items():
            self.assertEqual(hashlib.sha256(files[name]).hexdigest(), digest, name)
        readme = files["README.txt"]
        self.assertIn(("kova-check %s for 64-bit Windows" % self.version).encode(), readme)
        self.assertNotIn(b"@", readme)
        self.assertEqual(readme.count(b"\n"), readme.count(b"\r\n"))

    def test_no_time_stamp_symbols_debug_information_or_build_folder(self):
        header = pe_header(self.exe)
        self.assertEqual(header["machine"], 0x8664)
        self.assertEqual(header["stamp"], 0)
        self.assertEqual((header["symtab"], header["symbols"]), (0, 0))
        sections = subprocess.run([OBJDUMP, "-h", self.exe_path], check=True, capture_output=True,
                                  text=True).stdout
        self.assertNotRegex(sections, r"\.debug_|\.zdebug")
        for folder in self.folders:
            for path in (folder, os.path.join(folder, "build", "release")):
                self.assertNotIn(path.encode(), self.exe)
        self.assertNotIn(self.tmp.encode(), self.exe)

    def test_imports_only_dlls_windows_takes_from_its_system_folder(self):
        dump = subprocess.run([OBJDUMP, "-p", self.exe_path], check=True, capture_output=True,
                              text=True).stdout
        dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", dump)}
        self.assertIn("kernel32.dll", dlls)
        self.assertEqual(dlls - SYSTEM_DLLS, set())

    def decompiled_resources(self):
        return subprocess.run([WINDRES, "-i", self.exe_path, "-O", "rc"], check=True,
                              capture_output=True, text=True).stdout

    def test_version_resource(self):
        rc = self.decompiled_resources()
        numbers = ", ".join(self.version.split(".") + ["0"])
        self.assertRegex(rc, r"\n\s*FILEVERSION %s\n" % numbers)
        self.assertRegex(rc, r"\n\s*PRODUCTVERSION %s\n" % numbers)
        self.assertRegex(rc, r"\n\s*FILETYPE 0x1\n")  # an application
        values = dict(re.findall(r'VALUE "(\w+)", "([^"]*)"', rc))
        self.assertEqual(values, {
            "CompanyName": "kova-check project",
            "FileDescription": "Checks whether this PC can run the KOVA analysis program",
            "FileVersion": self.version,
            "InternalName": "kova-check",
            "OriginalFilename": "kova-check.exe",
            "ProductName": "kova-check",
            "ProductVersion": self.version,
        })

    def test_manifest(self):
        rc = self.decompiled_resources()
        found = re.search(r"\n1 24 /\* RT_MANIFEST \*/\nBEGIN\n(.*?)\nEND\n", rc, re.S)
        self.assertIsNotNone(found, "no manifest resource 1")
        text = rc_strings(found.group(1))
        root = ET.parse(io.StringIO(text)).getroot()
        self.assertEqual(root.tag, ASM_V1 + "assembly")
        levels = [(e.get("level"), e.get("uiAccess"))
                  for e in root.iter(ASM_V3 + "requestedExecutionLevel")]
        self.assertEqual(levels, [("asInvoker", "false")])
        self.assertEqual({e.get("Id") for e in root.iter(COMPAT + "supportedOS")}, SUPPORTED_OS)
        # Nothing may change the console's code page or the process's.
        tags = {e.tag.split("}")[-1] for e in root.iter()}
        self.assertNotIn("activeCodePage", tags)
        self.assertNotIn("activeCodePage", text)

    def test_runs_under_wine(self):
        r = harness.run([harness.WINE, self.exe_path], stdin=b"", timeout=60)
        if r.status == 1:
            self.assertEqual(r.out, harness.REFUSAL)
        else:  # a host whose processor passes the gate: the dialogue, then end of input
            self.assertEqual((r.status, r.out), (24, harness.block()))


def main():
    global REPO
    parser = argparse.ArgumentParser()
    parser.add_argument("--repo", default=os.path.normpath(os.path.join(HERE, "..", "..")))
    args, rest = parser.parse_known_args()
    REPO = os.path.abspath(args.repo)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
