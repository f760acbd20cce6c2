"""Windows only: file names under the Japanese locale (ANSI code page 932) and
the Western one (1252).

Names come from the wide (UTF-16) environment and are opened in that form, so
a name or a current folder outside the code page (Korean, or é, which code
page 932 would turn into e; ＼ and ｂ, which code page 1252 would turn into \
and b) still names the file the user typed, never a look-alike. Reports show
the name in the code page, with ? for what it lacks. Folder and file are split in UTF-16: a double-byte character whose
trail byte is 0x5C (表 = 95 5C, 能 = 94 5C, ソ = 83 5C) never splits a name.
The name limit of 256 counts characters, not bytes."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import block, run, target  # noqa: E402

JAPANESE = {"LANG": "ja_JP.UTF-8", "LC_ALL": "ja_JP.UTF-8"}
# Wine takes code page 1252 for the C locale; its UTF-8 form hands the
# environment over in UTF-8.
WESTERN = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
NO_TRACE = {"FOR_DISABLE_STACK_TRACE": "1"}
END = b"\r\r\n"
TIMEOUT = 180  # the first run in a new locale may update the Wine prefix


def japanese_locale():
    """Makes the Unix locale ja_JP.UTF-8 if it is missing (Wine takes its
    Windows locale, and so the ANSI code page, from it); None when it is
    there, else the reason it cannot be had."""
    have = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    if any(name.lower().replace("-", "") == "ja_jp.utf8" for name in have):
        return None
    try:
        made = subprocess.run(["localedef", "-i", "ja_JP", "-f", "UTF-8", "ja_JP.UTF-8"],
                              capture_output=True, text=True, timeout=120)
    except (OSError, subprocess.TimeoutExpired) as e:
        return "localedef could not run: %s" % e
    if made.returncode != 0:
        return "localedef failed: %s" % (made.stderr.strip() or made.returncode)
    return None


class JapaneseNames(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.reason = None
        if not target().windows:
            cls.reason = "ANSI code pages are Windows'"
        else:
            cls.reason = japanese_locale()

    def setUp(self):
        if self.reason:
            self.skipTest(self.reason)
        self._dir = tempfile.TemporaryDirectory()
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def folder(self, *parts):
        path = os.path.join(self.dir, *parts)
        os.makedirs(path, exist_ok=True)
        return path

    def dialogue(self, env, cwd, stdin=b"OK\r\n", exe=None):
        cmd = [harness.WINE, exe] if exe else target().dialogue_command()
        return run(cmd, stdin=stdin, env=dict(JAPANESE, **env), cwd=cwd, timeout=TIMEOUT)

    def test_relative_name_lands_in_the_current_folder_whatever_its_name(self):
        cases = [
            ("한국어", None),        # no character of it in code page 932
            ("café", "cafe"),       # é is e under code page 932's best fit
            ("表示", None),          # in the code page: trail bytes 0x5C
        ]
        for name, look_alike in cases:
            with self.subTest(folder=name):
                here = self.folder(name)
                other = self.folder(look_alike) if look_alike else None
                r = self.dialogue({"FORT6": "out.txt"}, cwd=here)
                self.assertEqual((0, b""), (r.status, r.err))
                with open(os.path.join(here, "out.txt"), "rb") as f:
                    self.assertEqual(block(), f.read())
                if other:
                    self.assertEqual([], os.listdir(other))

    def test_reports_name_the_file_as_given_when_its_folder_is_outside_the_code_page(self):
        here = self.folder("한국어")
        r = self.dialogue(dict(NO_TRACE, FORT5="missing.txt"), cwd=here)
        self.assertEqual(29, r.status)
        self.assertEqual(b"riroze: severe (29): file not found, unit 5, file missing.txt" + END, r.err)

    def test_reports_name_the_full_path_in_code_page_932_when_it_carries_it(self):
        here = self.folder("表示")
        r = self.dialogue(dict(NO_TRACE, FORT5="ソ.txt"), cwd=here)
        self.assertEqual(29, r.status)
        line = r.err.decode("cp932")
        self.assertTrue(line.startswith("riroze: severe (29): file not found, unit 5, file Z:"), line)
        self.assertTrue(line.endswith("\\表示\\ソ.txt\r\r\n"), line)

    def test_name_of_more_than_256_bytes_but_fewer_characters_is_accepted(self):
        # 80 + 1 + 60 + 4 characters, 290 bytes in code page 932, in a folder
        # whose name ends in the trail byte 0x5C.
        inner = "表" * 80
        self.folder(inner)
        name = inner + "\\" + "ソ" * 60 + ".txt"
        self.assertGreater(len(name.encode("cp932")) + len(self.dir), 256)
        self.assertLess(len(name) + len(self.dir) + 3, 256)
        r = self.dialogue({"FORT6": name}, cwd=self.dir)
        self.assertEqual((0, b""), (r.status, r.err))
        with open(os.path.join(self.dir, inner, "ソ" * 60 + ".txt"), "rb") as f:
            self.assertEqual(block(), f.read())

    def test_name_of_more_than_256_characters_gives_43(self):
        # 260 characters, 320 bytes: refused before any open, and the report
        # shows its first 256 characters (316 bytes), not its first 256 bytes.
        name = "表" * 60 + "b" * 200
        r = self.dialogue(dict(NO_TRACE, FORT6=name), cwd=self.dir)
        self.assertEqual(43, r.status)
        self.assertEqual(b"riroze: severe (43): file name specification error, unit 6, file "
                         + name[:256].encode("cp932") + END, r.err)

    def test_log_file_and_fort0_in_a_folder_outside_the_code_page(self):
        here = self.folder("한국어")
        r = self.dialogue(dict(NO_TRACE, FORT0="err.log", FOR_DIAGNOSTIC_LOG_FILE="run.log"), cwd=here,
                          stdin=b"")
        self.assertEqual(24, r.status)
        expected = b"riroze: severe (24): end-of-file during read, unit 5, file CONIN$" + END
        for log in ("err.log", "run.log"):
            with open(os.path.join(here, log), "rb") as f:
                self.assertEqual(expected, f.read(), log)

    def test_traceback_names_the_executable_whole(self):
        # 表 ends in 0x5C: a byte-wise search for the last "\" would cut the
        # name after it ("示チェック.exe"). The folder 能力 ends in 0x5C too.
        folder = self.folder("能力")
        exe = os.path.join(folder, "表示チェック.exe")
        shutil.copy(target().path("kova-check-avx"), exe)
        r = self.dialogue({}, cwd=folder, stdin=b"", exe=exe)
        self.assertEqual(24, r.status)
        images = [line.split(b" ", 1)[0] for line in r.err.split(b"\n")[2:] if line.strip()]
        self.assertIn("表示チェック.exe".encode("cp932"), images, r.err)
        self.assertNotIn("示チェック.exe".encode("cp932"), images, r.err)

    def test_message_module_is_found_beside_a_japanese_name(self):
        # The module's folder is the executable's, cut at the last "\": in a
        # folder named outside the code page, or beside an executable whose
        # name holds a trail byte 0x5C.
        module = os.path.join(target().bin_dir, "localized", "1033", "rododa_dez.dll")
        self.assertTrue(os.path.exists(module))
        for folder_name, exe_name in (("한국어", "diag_issue.exe"), ("能力", "表示.exe")):
            with self.subTest(folder=folder_name, exe=exe_name):
                folder = self.folder(folder_name)
                os.makedirs(os.path.join(folder, "1041"), exist_ok=True)
                shutil.copy(module, os.path.join(folder, "1041"))
                exe = os.path.join(folder, exe_name)
                shutil.copy(target().path("diag_issue"), exe)
                r = run([harness.WINE, exe], env=dict(JAPANESE, DIAG_ISSUE="24:unit:5:CONIN$", **NO_TRACE),
                        timeout=TIMEOUT)
                self.assertEqual(24, r.status)
                self.assertEqual(b"riroze: grave (24): fin de fichier en lecture, unite 5, fichier CONIN$" + END,
                                 r.err)


def windows_path(path):
    """The path as Wine names it (drive Z: is the Unix root)."""
    return "Z:" + path.replace("/", "\\")


class NamesOutsideTheCodePage(unittest.TestCase):
    """FORT0, FORT5, FORT6 and FOR_DIAGNOSTIC_LOG_FILE with names that the ANSI
    code page cannot carry: each names exactly the file typed. `shown` is the
    report's form of the name: ? for each character that the code page lacks."""
    # (locale, code page, name, what a report shows of it)
    CASES = (
        (JAPANESE, "cp932", "café.txt", "caf?.txt"),
        (JAPANESE, "cp932", "한국.txt", "??.txt"),
        (WESTERN, "cp1252", "한국.txt", "??.txt"),
        (WESTERN, "cp1252", "a＼ｂ.txt", "a??.txt"),
    )

    @classmethod
    def setUpClass(cls):
        cls.reason = None if target().windows else "ANSI code pages are Windows'"
        if cls.reason is None:
            cls.reason = japanese_locale()

    def setUp(self):
        if self.reason:
            self.skipTest(self.reason)

    def each_case(self):
        """Each case with a fresh folder of its own; run each in a subTest."""
        for locale, code_page, name, shown in self.CASES:
            here = tempfile.mkdtemp()
            self.addCleanup(shutil.rmtree, here, True)
            # The folder that a\\b.txt would be in: it must stay empty.
            os.mkdir(os.path.join(here, "a"))
            yield locale, code_page, name, shown, here

    def dialogue(self, locale, env, cwd, stdin=b"OK\r\n"):
        return run(target().dialogue_command(), stdin=stdin, env=dict(locale, **env), cwd=cwd, timeout=TIMEOUT)

    def assertFiles(self, here, names):
        self.assertEqual(sorted(["a"] + names), sorted(os.listdir(here)))
        self.assertEqual([], os.listdir(os.path.join(here, "a")))

    def test_fort6_writes_the_file_named(self):
        for locale, code_page, name, shown, here in self.each_case():
            with self.subTest(locale=locale["LANG"], name=name):
                r = self.dialogue(locale, {"FORT6": name}, here)
                self.assertEqual((0, b""), (r.status, r.err))
                with open(os.path.join(here, name), "rb") as f:
                    self.assertEqual(block(), f.read())
                self.assertFiles(here, [name])

    def test_fort6_by_full_path_through_a_folder_outside_the_code_page(self):
        # As FORT6=%USERPROFILE%\out.txt for a user named outside the code page.
        for locale, code_page, name, shown, here in self.each_case():
            with self.subTest(locale=locale["LANG"], name=name):
                folder = os.path.join(here, os.path.splitext(name)[0])
                os.mkdir(folder)
                r = self.dialogue(locale, {"FORT6": windows_path(os.path.join(folder, "out.txt"))}, here)
                self.assertEqual((0, b""), (r.status, r.err))
                with open(os.path.join(folder, "out.txt"), "rb") as f:
                    self.assertEqual(block(), f.read())

    def test_fort5_reads_the_file_named(self):
        # The look-alikes the code page would make of the name hold an answer
        # that is not OK: reading one would end with 24.
        for locale, code_page, name, shown, here in self.each_case():
            with self.subTest(locale=locale["LANG"], name=name):
                with open(os.path.join(here, name), "wb") as f:
                    f.write(b"OK\r\n")
                look_alike = name.encode(code_page, errors="replace").decode(code_page)
                for other in {look_alike, name.replace("＼", "/").replace("ｂ", "b"), "cafe.txt"} - {name}:
                    with open(os.path.join(here, other), "wb") as f:
                        f.write(b"no\r\n")
                r = self.dialogue(locale, {"FORT5": name}, here, stdin=b"")
                self.assertEqual((0, b""), (r.status, r.err))
                self.assertEqual(block(), r.out)

    def test_missing_fort5_file_is_29_showing_what_the_code_page_lacks_as_question_marks(self):
        for locale, code_page, name, shown, here in self.each_case():
            with self.subTest(locale=locale["LANG"], name=name):
                r = self.dialogue(locale, dict(NO_TRACE, FORT5=name), here, stdin=b"")
                self.assertEqual(29, r.status)
                self.assertEqual(b"riroze: severe (29): file not found, unit 5, file " + shown.encode(code_page) + END,
                                 r.err)
                self.assertFiles(here, [])

    def test_fort0_and_the_log_file_get_the_report(self):
        for locale, code_page, name, shown, here in self.each_case():
            with self.subTest(locale=locale["LANG"], name=name):
                stem, _ = os.path.splitext(name)
                err_log, run_log = stem + ".err", stem + ".log"
                r = self.dialogue(locale, dict(NO_TRACE, FORT0=err_log, FOR_DIAGNOSTIC_LOG_FILE=run_log), here,
                                  stdin=b"")
                self.assertEqual((24, b""), (r.status, r.err))
                expected = b"riroze: severe (24): end-of-file during read, unit 5, file CONIN$" + END
                for log in (err_log, run_log):
                    with open(os.path.join(here, log), "rb") as f:
                        self.assertEqual(expected, f.read(), log)
                self.assertFiles(here, [err_log, run_log])


if __name__ == "__main__":
    harness.main()
