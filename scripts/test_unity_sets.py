#!/usr/bin/env python3
"""Sorts each folder's test files into unity sets and writes cmake/test_unity_sets.cmake.

Compiles a folder's test files as one translation unit with clang (syntax only, with
the flags of a configured tree's compile_commands.json), moves every file an error
points into to the next set, and repeats until each set compiles on its own. Files of
the first set need no entry; later sets are listed, and the files that compile alone
(those including <windows.h>, and those already listed alone). Files of one set share
no file-scope function's name either, unless each keeps it in a namespace of its own.
Every set after the first costs its folder's headers parsed again: rather than let a
new test file fall into one, put its helpers in a namespace named after the file
(namespace { namespace <file>_test { ... } }). Run it after adding test files whose
helpers clash with others of their folder:

    scripts/test_unity_sets.py BUILD-FOLDER [FOLDER...]

BUILD-FOLDER is a clang tree configured with ZARN_TEST_UNITY=OFF (for its per-file
compile commands). Named folders are sorted again; the others keep their sets.
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parent.parent
TESTS = REPOSITORY / "tests"
OUTPUT = REPOSITORY / "cmake" / "test_unity_sets.cmake"
HEADER = """\
# Test files that share unity batches only with the files of their own set (their
# file-local names clash with those of a lower set of their folder), and those that
# compile alone. Every test file not named here is in its folder's first set. Made by
# scripts/test_unity_sets.py; a clash that only a real batch shows (a name of the file
# against one of a header a later file includes first) goes under ALONE by hand.
# A test file keeps its helpers in a namespace named after it, inside its anonymous
# namespace, wherever their names would meet another file's: a folder then needs one set,
# and each later set would be compiled again as batches of its own.
"""


def syntax_command(build, folder, command):
    """The file's compile command as a syntax check, its precompiled header as text."""
    out, skip = [], 0
    for arg in shlex.split(command):
        if skip:
            skip -= 1
            continue
        if arg in ("-o", "-c", "-Xclang"):
            skip = 1
            continue
        if arg.startswith(("-fsanitize", "-O", "-g")) or arg == "-Winvalid-pch":
            continue
        out.append(arg)
    # A copy: clang takes a .pch lying beside the header it is told to include.
    pch = Path(tempfile.gettempdir()) / f"zarn_unity_sets_{os.getpid()}_{folder}.hxx"
    pch.write_text((build / "CMakeFiles" / f"zarn_{folder}_tests.dir" / "cmake_pch.hxx").read_text())
    return out + ["-fsyntax-only", "-Werror", "-ferror-limit=0", "-include", str(pch)]


def failing_files(command, files):
    """The files of one translation unit of `files` that an error or warning points into."""
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as unit:
        for f in files:
            unit.write(f'#include "{f}"\n')
    try:
        result = subprocess.run(command + [unit.name], capture_output=True, text=True)
    finally:
        os.unlink(unit.name)
    if result.returncode == 0:
        return set()
    failing, current = set(), None
    included = re.compile(r"^In file included from " + re.escape(unit.name) + r":(\d+):")
    for line in result.stderr.splitlines():
        m = included.match(line)
        if m:
            current = files[int(m.group(1)) - 1]
            continue
        m = re.match(r"^(/[^:]+):\d+:\d+: (error|warning):", line)
        if m:
            # An error inside a header counts against the test file that included it.
            failing.add(m.group(1) if m.group(1) in files else current)
    failing.discard(None)
    if not failing:
        sys.exit(result.stderr[-3000:] + "\nde fout ligt buiten de testbestanden")
    return failing


FUNCTION = re.compile(r"^(?:static\s+|inline\s+|constexpr\s+|\[\[nodiscard\]\]\s+)*(?:const\s+)?"
                      r"[\w:<>,*&]+(?:<[^;{]*>)?[\s*&]+(\w+)\s*\(")
NOT_FUNCTIONS = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "INSTANTIATE_TEST_SUITE_P", "main", "operator"}


NAMESPACE = re.compile(r"^namespace (\w+) \{$")


def file_scope_functions(path):
    """The names of the functions a test file defines at file scope (in column 0), each
    behind the named namespace it stands in: a file that keeps its helpers in a namespace
    of its own (namespace { namespace <file> { ... } }) shares no name with another."""
    names, inside = set(), []
    for line in Path(path).read_text().splitlines():
        m = NAMESPACE.match(line)
        if m:
            inside.append(m.group(1))
            continue
        if re.match(r"^\}  // namespace \w+$", line) and inside:
            inside.pop()
            continue
        m = FUNCTION.match(line)
        if m and m.group(1) not in NOT_FUNCTIONS:
            names.add("::".join(inside + [m.group(1)]))
    return names


def sort_folder(build, folder, entries, kept_alone):
    """The folder's sets (the first needs no entry) and the files that compile alone."""
    command = syntax_command(build, folder, entries[0]["command"])
    pending = sorted(e["file"] for e in entries)
    # <windows.h> defines macros (min, max, near, ERROR, ...) that would reach the files
    # after it in a Windows batch, which this Linux check does not see; a file named
    # alone before (a clash only a real batch showed) stays alone.
    alone = [f for f in pending
             if "<windows.h>" in Path(f).read_text() or f.rsplit("/tests/", 1)[1] in kept_alone]
    pending = [f for f in pending if f not in alone]
    sets = []
    while pending:
        # Functions of one name in two files of a set would compile as overloads, and a
        # call in one file could then take the other's better match: the later file
        # waits for a later set.
        current, seen = [], set()
        for f in pending:
            names = file_scope_functions(f)
            if not names & seen:
                current.append(f)
                seen |= names
        while failing := failing_files(command, current):
            current = [f for f in current if f not in failing]
        sets.append(current)
        pending = [f for f in pending if f not in current]
    relative = lambda files: [f.rsplit("/tests/", 1)[1] for f in files]  # noqa: E731
    return [relative(s) for s in sets if s], relative(alone)


def read_lists():
    """The lists of the committed file: {"SET_<n>" or "ALONE": [files]}."""
    lists, name = {}, None
    if OUTPUT.exists():
        for line in OUTPUT.read_text().splitlines():
            m = re.match(r"^set\(ZARN_TEST_UNITY_(SET_\d+|ALONE)$", line)
            if m:
                name = m.group(1)
                lists[name] = []
            elif name and line.strip() and line.strip() != ")":
                lists[name].append(line.strip())
    return lists


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    build = Path(argv[1]).resolve()
    commands = json.loads((build / "compile_commands.json").read_text())
    lists = read_lists()
    lists.setdefault("ALONE", [])
    folders = argv[2:] or sorted(p.name for p in TESTS.iterdir() if p.is_dir())
    for folder in folders:
        if any("/Unity/" in e["file"] for e in commands if f"/zarn_{folder}_tests.dir/" in e["command"]):
            sys.exit(f"{build} bouwt de tests in batches: configureer met -DZARN_TEST_UNITY=OFF")
        entries = [e for e in commands
                   if f"/zarn_{folder}_tests.dir/" in e["command"] and e["file"].endswith("_test.cpp")]
        if not entries:
            continue
        sets, alone = sort_folder(build, folder, entries, set(lists["ALONE"]))
        for files in lists.values():
            files[:] = [f for f in files if not f.startswith(folder + "/")]
        for number, files in enumerate(sets[1:], start=2):
            lists.setdefault(f"SET_{number}", []).extend(files)
        lists["ALONE"].extend(alone)
        print(folder, "sets of", ", ".join(str(len(s)) for s in sets), "files,", len(alone), "alone", flush=True)
    text = HEADER
    order = sorted((k for k in lists if k.startswith("SET_")), key=lambda k: int(k[4:])) + ["ALONE"]
    for name in order:
        if lists[name]:
            text += f"set(ZARN_TEST_UNITY_{name}\n" + "".join(f"  {f}\n" for f in sorted(lists[name])) + ")\n"
    OUTPUT.write_text(text)


if __name__ == "__main__":
    main(sys.argv)
