#!/usr/bin/env python3
"""Writes tests/client/fixtures/items_26.3.txt, the test tree's "items.txt".

Reads the 26.3 item registry (the "item" list of registries_26.3.json, names in
protocol-id order) and writes "items.txt" as setup writes it: one line per item, the
protocol id, a TAB and the name without "minecraft:", each ending in a line feed. The
tests read only the committed file.

    scripts/gen_items_txt.py [registries_26.3.json] [--check]

--check compares the committed file with what would be written and exits with 1 on
any difference, without writing.
"""

import json
import re
import sys
from pathlib import Path

from generated_files import DATA26, write_or_check

DEFAULT_SOURCE = DATA26 / "registries_26.3.json"
OUTPUT = Path(__file__).resolve().parent.parent / "tests" / "client" / "fixtures" / "items_26.3.txt"

# The 26.3 item registry has exactly this many entries; anything else is another version.
EXPECTED_COUNT = 1658
NAME_FORM = re.compile(r"[a-z0-9_]+")


def items_text(names):
    if len(names) != EXPECTED_COUNT:
        raise SystemExit(f"expected {EXPECTED_COUNT} items, found {len(names)}")
    if len(set(names)) != len(names):
        raise SystemExit("an item name occurs twice")
    lines = []
    for protocol_id, name in enumerate(names):
        name = name.removeprefix("minecraft:")
        if not NAME_FORM.fullmatch(name):
            raise SystemExit(f"unexpected item name {name!r}")
        lines.append(f"{protocol_id}\t{name}\n")
    return "".join(lines)


def main(argv):
    check = "--check" in argv
    paths = [a for a in argv if a != "--check"]
    source = Path(paths[0]) if paths else DEFAULT_SOURCE
    names = json.loads(source.read_text(encoding="utf-8"))["item"]
    return write_or_check({OUTPUT: items_text(names)}, check)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
