#!/usr/bin/env python3
"""Fails on any #include in src/ that points up the layering.

The folders depend only downwards:

    app -> driver -> gate, units -> diagnostics -> runtime -> platform

gate and units are siblings and include neither each other. The portable
folders reach the platform only through its seam headers (src/platform/*.h),
never a backend folder (posix/, win32/, x86/); a backend may include the seam
and other backends' shared headers. Usage: check_layers.py [source root].
"""
import os
import re
import sys

# Rank of each folder: a file may include its own folder or a lower rank.
RANKS = {
    "app": 5,
    "driver": 4,
    "gate": 3,
    "units": 3,
    "diagnostics": 2,
    "runtime": 1,
    "platform": 0,
}
ORDER = "app -> driver -> gate, units -> diagnostics -> runtime -> platform"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    """The layer folder of a path relative to src/, or None."""
    first = path.replace("\\", "/").split("/", 1)[0]
    return first if first in RANKS else None


def is_backend(path):
    parts = path.replace("\\", "/").split("/")
    return len(parts) > 2 and parts[0] == "platform"


def violation(source, target):
    """Why `source` may not include `target` (paths under src/), or None."""
    src_folder, dst_folder = folder_of(source), folder_of(target)
    if src_folder is None or dst_folder is None:
        return None
    if src_folder != "platform" and is_backend(target):
        return "a portable folder includes a platform backend"
    if src_folder == dst_folder:
        return None
    if RANKS[dst_folder] > RANKS[src_folder]:
        return "points up"
    if RANKS[dst_folder] == RANKS[src_folder]:
        return "points sideways"
    return None


def check(root):
    problems = []
    for directory, _, names in os.walk(root):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp", ".inc")):
                continue
            full = os.path.join(directory, name)
            source = os.path.relpath(full, root)
            with open(full, encoding="utf-8") as handle:
                for number, line in enumerate(handle, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    reason = violation(source, match.group(1))
                    if reason:
                        problems.append(f"{source}:{number}: includes {match.group(1)}: {reason}")
    return sorted(problems)


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_layers: {len(problems)} include(s) break the layering ({ORDER})")
        return 1
    print(f"check_layers: every include follows the layering ({ORDER})")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
