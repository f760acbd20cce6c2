#!/usr/bin/env python3
"""Where the instructions of one dialogue pass go, by source file and line.

Reads two callgrind outputs made with --dump-instr=yes of the same program,
one run answered after 1 pass and one after N passes, and prints the
difference divided by N - 1: per source file, then the costliest lines.
Instructions are charged to the line they come from, inlined code included,
so the figures follow the code rather than the functions the compiler made.

    python3 bench/pass_lines.py run1.out runN.out N-1 [lines]
"""
import collections
import re
import sys


def line_costs(path):
    """Exclusive instruction counts per (source file, line) of one output."""
    cost = collections.Counter()
    names = {}
    file_name = current = None
    addr = line = 0
    after_call = False

    def name_of(text):
        m = re.match(r"\((\d+)\)(?:\s+(.*))?", text)
        if not m:
            return text
        if m.group(2):
            names[m.group(1)] = m.group(2)
        return names.get(m.group(1), text)

    def position(field, previous, hexadecimal):
        if field == "*":
            return previous
        if field[0] in "+-":
            step = int(field[1:], 16) if field[1:].startswith("0x") else int(field[1:])
            return previous + step if field[0] == "+" else previous - step
        return int(field, 16) if hexadecimal and field.startswith("0x") else int(field, 0)

    with open(path) as f:
        for raw in f:
            text = raw.rstrip("\n")
            if not text:
                continue
            if text.startswith("fl="):
                file_name = current = name_of(text[3:])
            elif text.startswith(("fi=", "fe=")):
                current = name_of(text[3:])
            elif text.startswith("fn="):
                current = file_name
            elif text.startswith(("cfi=", "cfl=")):
                name_of(text[4:])
            elif text.startswith("calls="):
                after_call = True  # the next cost line is the call's inclusive cost
            elif text[0].isdigit() or text[0] in "+-*":
                fields = text.split()
                addr = position(fields[0], addr, True)
                line = position(fields[1], line, False)
                count = int(fields[2]) if len(fields) > 2 else 0
                if after_call:
                    after_call = False
                    continue
                cost[(current, line)] += count
    return cost


def main():
    first, last, passes = sys.argv[1], sys.argv[2], float(sys.argv[3])
    shown = int(sys.argv[4]) if len(sys.argv) > 4 else 30
    a, b = line_costs(first), line_costs(last)
    per_line = {k: (b[k] - a.get(k, 0)) / passes for k in b}
    per_file = collections.Counter()
    for (f, _), v in per_line.items():
        per_file[f] += v
    print("per pass, by source file (??? is code without line information: the C library)")
    for f, v in per_file.most_common():
        if v >= 1:
            print("%8.0f  %s" % (v, f))
    print()
    print("per pass, the costliest lines")
    sources = {}
    for (f, n), v in sorted(per_line.items(), key=lambda kv: -kv[1])[:shown]:
        try:
            text = sources.setdefault(f, open(f).read().split("\n"))[n - 1].strip()
        except (OSError, IndexError, TypeError):
            text = ""
        print("%8.0f  %s:%d  %s" % (v, f, n, text[:90]))


if __name__ == "__main__":
    main()
