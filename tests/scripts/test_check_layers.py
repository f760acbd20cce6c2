"""scripts/check_layers.py: which includes break the layering, and that the
checker fails on a tree that has one.

    python3 tests/scripts/test_check_layers.py [unittest args]
"""
import os
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCRIPT = os.path.join(REPO, "scripts", "check_layers.py")
sys.path.insert(0, os.path.join(REPO, "scripts"))
import check_layers  # noqa: E402


class Violation(unittest.TestCase):
    def test_table(self):
        cases = [
            # source, included, expected reason (None: allowed)
            ("diagnostics/traceback.cpp", "driver/runtime.h", "points up"),
            ("diagnostics/traceback.cpp", "gate/gate.h", "points up"),
            ("units/write.cpp", "driver/runtime.h", "points up"),
            ("runtime/env_flag.cpp", "diagnostics/diagnostics.h", "points up"),
            ("platform/environment.cpp", "runtime/env_flag.h", "points up"),
            ("platform/posix/files.cpp", "units/unit_block.h", "points up"),
            ("gate/classify.cpp", "units/unit_block.h", "points sideways"),
            ("units/read.cpp", "gate/gate.h", "points sideways"),
            ("units/read.cpp", "platform/posix/posix_io.h", "a portable folder includes a platform backend"),
            ("driver/start.cpp", "gate/gate.h", None),
            ("app/main_program.cpp", "units/unit_block.h", None),
            ("units/read.cpp", "diagnostics/diagnostics.h", None),
            ("diagnostics/traceback.cpp", "runtime/env_flag.h", None),
            ("runtime/env_flag.cpp", "platform/environment.h", None),
            ("platform/posix/files.cpp", "platform/posix/posix_io.h", None),
            ("platform/win32/files.cpp", "platform/x86/float_fault_code.h", None),
            ("units/read.cpp", "units/format.h", None),
            # A room of units is the units layer, both as includer and included.
            ("units/records/read.cpp", "units/formats/format.h", None),
            ("units/records/write.cpp", "driver/runtime.h", "points up"),
            ("gate/classify.cpp", "units/table/unit_block.h", "points sideways"),
            ("units/table/unit_locks.cpp", "platform/posix/posix_io.h", "a portable folder includes a platform backend"),
        ]
        for source, target, reason in cases:
            with self.subTest(source=source, target=target):
                self.assertEqual(check_layers.violation(source, target), reason)


class WholeTree(unittest.TestCase):
    def run_checker(self, files):
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w") as f:
                    f.write(text)
            return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)

    def test_upward_include_fails_and_is_named(self):
        result = self.run_checker({
            "units/write.cpp": '#include "units/unit_block.h"\n#include "driver/runtime.h"\n',
            "units/unit_block.h": "#pragma once\n",
            "driver/runtime.h": "#pragma once\n",
        })
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("units/write.cpp:2: includes driver/runtime.h: points up", result.stdout)
        self.assertNotIn("unit_block.h:", result.stdout)

    def test_downward_tree_passes(self):
        result = self.run_checker({
            "driver/runtime.cpp": '#include "units/unit_block.h"\n#include <atomic>\n',
            "units/unit_block.h": '#include "runtime/runtime_state.h"\n',
            "runtime/runtime_state.h": '#include "platform/threads.h"\n',
        })
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_project_tree_passes(self):
        result = subprocess.run([sys.executable, SCRIPT], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
