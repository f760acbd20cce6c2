"""The table of environment variables in src/runtime/environment_variables.inc
and the README's table name the same variables, and the sources read no
variable except through the table's accessors.

    python3 tests/scripts/test_environment_table.py [unittest args]
"""
import collections
import os
import re
import unittest

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TABLE = os.path.join("src", "runtime", "environment_variables.inc")

TEXT = r'"[^"\n]*"(?:\s*"[^"\n]*")*'  # adjacent literals make one text
ROW = re.compile(r'^RIROZE_ENV_(\w+)\(\s*(\w+)\s*,\s*%s\s*,\s*%s\s*\)' % (TEXT, TEXT), re.M)
ROW_START = re.compile(r"^RIROZE_ENV_", re.M)
KINDS = {"FLAG", "TEXT", "NUMBER", "FILE", "UNIT_FILE", "NO_EFFECT"}
LITERAL = re.compile(r'"([A-Za-z_][A-Za-z0-9_-]*)"')
STRING_OR_COMMENT = re.compile(r'"(?:[^"\\\n]|\\.)*"|//.*')
# Where the environment itself is read: the seam with its backends' readers of
# file names, and the accessors over it.
RAW_READS = re.compile(r"\b(environment_value|env_flag|getenv)\s*\(")
RAW_READERS = {
    "platform/environment.cpp", "platform/environment.h",
    "platform/posix/environment_names.cpp", "platform/win32/environment_names.cpp",
    "runtime/env_flag.cpp", "runtime/env_flag.h", "runtime/environment_variables.cpp",
}


def table_rows(text):
    """(kind, name) of every row, and the problems of rows that do not parse."""
    rows = [m.groups() for m in ROW.finditer(text)]
    problems = []
    if len(rows) != len(ROW_START.findall(text)):
        problems.append("%s: a row that is not RIROZE_ENV_<KIND>(NAME, \"when\", \"help\")" % TABLE)
    for kind, name in rows:
        if kind not in KINDS:
            problems.append("%s: %s has the unknown kind %s" % (TABLE, name, kind))
    return rows, problems


def readme_variables(text):
    """The variables of the first column of the README's table."""
    section = text.split("\n## Environment variables\n", 1)[1].split("\n## ", 1)[0]
    names = []
    for line in section.splitlines():
        if line.startswith("|") and not line.startswith("|---"):
            names += re.findall(r"`([^`]+)`", line.split("|")[1])
    return names


def source_problems(files, rows):
    """Reads of the environment that go round the table: a variable's name
    written as a literal outside it, or a direct read outside the accessors.
    `files` maps paths under src/ to their text."""
    names = {name for _, name in rows}
    families = [name[:-1] for kind, name in rows if kind == "UNIT_FILE"]
    problems = []
    for path, text in sorted(files.items()):
        if path == "runtime/environment_variables.inc":
            continue
        for number, line in enumerate(text.splitlines(), 1):
            line = STRING_OR_COMMENT.sub(lambda m: "" if m.group(0).startswith("//") else m.group(0), line)
            for literal in LITERAL.findall(line):
                if literal in names or any(re.fullmatch(re.escape(f) + r"-?\d*", literal)
                                           for f in families):
                    problems.append("src/%s:%d: names %s outside the table" % (path, number, literal))
            if path not in RAW_READERS and RAW_READS.search(line):
                problems.append("src/%s:%d: reads the environment outside the table's accessors"
                                % (path, number))
    return problems


def problems_of(table_text, readme_text, sources):
    rows, problems = table_rows(table_text)
    declared = [name for _, name in rows]
    documented = readme_variables(readme_text)
    problems += ["twice: " + n for n, count in collections.Counter(declared).items() if count > 1]
    problems += ["not in the README: " + n for n in declared if n not in documented]
    problems += ["not in the table: " + n for n in documented if n not in declared]
    return problems + source_problems(sources, rows)


def read(path):
    with open(os.path.join(REPO, path), encoding="utf-8") as f:
        return f.read()


def project_sources():
    sources = {}
    root = os.path.join(REPO, "src")
    for folder, _, names in os.walk(root):
        for name in names:
            if name.endswith((".cpp", ".h", ".inc")):
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                sources[path] = read(os.path.join("src", path))
    return sources


README = """# x

## Environment variables

| Variable | Effect |
|---|---|
| `FOR_A`, `FOR_B` | on: something |
| `FORTn` | file of unit n (`FORT0`) |

## Next
| `FOR_LATER` | not in the section |
"""

TABLE_TEXT = """#define RIROZE_ENV_FLAG(name, when, help)
RIROZE_ENV_FLAG(FOR_A, "at start-up", "something")
RIROZE_ENV_FILE(FOR_B, "at each report",
                "something else")
RIROZE_ENV_UNIT_FILE(FORTn, "at each connection", "file of unit n")
#undef RIROZE_ENV_FLAG
"""


class Fixtures(unittest.TestCase):
    def test_table(self):
        reading = 'bool on() { return env_on(EnvFlag::FOR_A); }\n'
        cases = [
            # what changes, table, README, sources, expected problems
            ("nothing", TABLE_TEXT, README, {"units/a.cpp": reading}, []),
            ("a README row goes", TABLE_TEXT, README.replace(", `FOR_B`", ""), {},
             ["not in the README: FOR_B"]),
            ("a table row goes", TABLE_TEXT.replace('RIROZE_ENV_FLAG(FOR_A, "at start-up", "something")\n', ""),
             README, {}, ["not in the table: FOR_A"]),
            ("a row twice", TABLE_TEXT + 'RIROZE_ENV_FLAG(FOR_A, "again", "again")\n', README, {},
             ["twice: FOR_A"]),
            ("a row that does not parse", TABLE_TEXT + "RIROZE_ENV_FLAG(FOR_C)\n", README, {},
             ["%s: a row that is not RIROZE_ENV_<KIND>(NAME, \"when\", \"help\")" % TABLE]),
            ("an unknown kind", TABLE_TEXT.replace("ENV_FILE", "ENV_PATH"), README, {},
             ["%s: FOR_B has the unknown kind PATH" % TABLE]),
            ("a literal name", TABLE_TEXT, README,
             {"units/a.cpp": reading + 'const char* v = get("FOR_B");\n'},
             ["src/units/a.cpp:2: names FOR_B outside the table"]),
            ("a literal of the family", TABLE_TEXT, README,
             {"units/b.cpp": 'name("FORT", n);\nname("FORT7");\nname("FORTRAN");  // "FORT5"\n'},
             ["src/units/b.cpp:1: names FORT outside the table",
              "src/units/b.cpp:2: names FORT7 outside the table"]),
            ("a direct read", TABLE_TEXT, README,
             {"diagnostics/c.cpp": 'if (env_flag("FOR_NEW")) {}\n',
              "gate/d.cpp": 'const char* v = platform::environment_value(name);\n',
              "runtime/env_flag.cpp": 'const char* v = platform::environment_value(name);\n'},
             ["src/diagnostics/c.cpp:1: reads the environment outside the table's accessors",
              "src/gate/d.cpp:1: reads the environment outside the table's accessors"]),
        ]
        for what, table, readme, sources, expected in cases:
            with self.subTest(what):
                self.assertEqual(problems_of(table, readme, sources), expected)


class ProjectTree(unittest.TestCase):
    def test_table_readme_and_sources_agree(self):
        self.assertEqual(problems_of(read(TABLE), read("README.md"), project_sources()), [])


if __name__ == "__main__":
    unittest.main()
