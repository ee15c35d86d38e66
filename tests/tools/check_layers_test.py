#!/usr/bin/env python3
"""The layer check on a scratch copy of src/ and tests/: the tree as it is passes, and
each deliberate wrong include fails with the file, the line and the rule broken."""
import os
import shutil
import subprocess
import sys
import tempfile

root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
script = os.path.join(root, "scripts", "check_layers.py")


def run(tree):
    result = subprocess.run([sys.executable, script, tree], capture_output=True, text=True)
    return result.returncode, result.stdout


def scratch_tree(folder):
    shutil.copytree(os.path.join(root, "src"), os.path.join(folder, "src"))
    # The C++ files of tests/ only: fixtures and the npm peers are large.
    shutil.copytree(os.path.join(root, "tests"), os.path.join(folder, "tests"),
                    ignore=shutil.ignore_patterns("node_modules", "fixtures", "fuzz_seeds", "*.py", "*.js"))
    os.makedirs(os.path.join(folder, "cmake"))
    shutil.copy(os.path.join(root, "cmake", "layers.txt"), os.path.join(folder, "cmake"))
    shutil.copy(os.path.join(root, "CMakeLists.txt"), folder)


def append_line(folder, relative, text):
    path = os.path.join(folder, relative)
    count = 0
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            count = sum(1 for _ in f)
    with open(path, "a", encoding="utf-8") as f:
        f.write(text + "\n")
    return count + 1


# (file, added line, the start of the expected report after "file:line: ")
CASES = [
    ("src/net/conn.cpp", '#include "cli/cli.h"', 'net (laag 4) mag "cli/cli.h" van cli (laag 13) niet insluiten'),
    ("src/foundation/json.cpp", '#include "net/session.h"', 'foundation (laag 3) mag "net/session.h"'),
    ("src/base/utf8.cpp", '#include "platform/clock.h"', 'base (laag 1) mag "platform/clock.h"'),
    ("src/net/session.cpp", '#include "../cli/bot.h"', '"../cli/bot.h": sluit in met het pad onder src/'),
    ("src/foundation/zip.cpp", "#include <unistd.h>", "<unistd.h> is een systeemheader"),
    ("src/net/ping.cpp", '#include "ping.h"', '"ping.h": sluit in met het pad onder src/'),
    # Every suffix counts, also one the tree does not use yet.
    ("src/world/extra.hpp", '#include "client/game_state.h"', 'world (laag 6) mag "client/game_state.h" van client'),
    ("src/render/mesh_section.cpp", "#include ZARN_HEADER", "#include ZARN_HEADER: sluit in met de naam van de header"),
    # Tests keep to their folder's layer and the extras CMakeLists.txt names for them.
    ("tests/world/chunk_decode_test.cpp", '#include "client/game_state.h"', 'tests/world (laag 6) mag "client/game_state.h"'),
    ("tests/foundation/json_fuzz.cpp", '#include "net/conn.h"', 'tests/foundation (laag 3) mag "net/conn.h"'),
]

failures = 0
with tempfile.TemporaryDirectory() as folder:
    scratch_tree(folder)
    code, out = run(folder)
    if code != 0 or out:
        print(f"the unchanged tree should pass; exit {code}:\n{out}")
        failures += 1
    for relative, line, expected in CASES:
        number = append_line(folder, relative, line)
        code, out = run(folder)
        want = f"{relative}:{number}: {expected}"
        if code != 1 or not out.startswith(want):
            print(f"{relative} + {line!r}: expected exit 1 and\n  {want}\ngot exit {code}:\n  {out}")
            failures += 1
        # Back to a clean tree for the next case.
        if os.path.exists(os.path.join(root, relative)):
            shutil.copy(os.path.join(root, relative), os.path.join(folder, relative))
        else:
            os.remove(os.path.join(folder, relative))

print(f"layer check: {len(CASES) + 1 - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
