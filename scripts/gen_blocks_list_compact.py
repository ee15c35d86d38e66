#!/usr/bin/env python3
"""Writes tests/gamedata/fixtures/blocks_26.3.txt, the compact block list of the tests.

Reads the game's blocks report (the data generator's "blocks.json" form: block key ->
"states", each with "id" and "properties") and writes one line per block:

    name <TAB> first state id <TAB> key=v1|v2|...,key2=...

The states of a block are the product of its properties in the order written, the
last property changing fastest, with ids counting up from the first; the script checks
that this reproduces every state of the report before it writes anything. The test
fixture (tests/tools/gamedata_fixture.py) expands it into "blocks.txt", so the tests
never need the report itself.

    scripts/gen_blocks_list_compact.py [blocks_report.json] [--check]

--check compares the committed list with what would be written and exits with 1 on
any difference, without writing.
"""

import itertools
import json
import sys
from pathlib import Path

from generated_files import DATA26, write_or_check

DEFAULT_SOURCE = DATA26 / "blocks_report_26.3_derived.json"
OUTPUT = Path(__file__).resolve().parent.parent / "tests" / "gamedata" / "fixtures" / "blocks_26.3.txt"
EXPECTED_STATES = 35723


def compact_lines(report):
    lines = []
    total = 0
    for key, block in report.items():
        name = key[len("minecraft:"):] if key.startswith("minecraft:") else key
        states = sorted(block["states"], key=lambda s: s["id"])
        first = states[0]["id"]
        # The game runs through the properties in name order, the last one fastest.
        keys = sorted(states[0].get("properties", {}))
        # Values in the order the states run through them, which is not always the
        # order the report lists them in (chests, pistons).
        values = {k: [] for k in keys}
        for state in states:
            for k in keys:
                v = state["properties"][k]
                if v not in values[k]:
                    values[k].append(v)
        expanded = list(itertools.product(*(values[k] for k in keys)))
        if len(expanded) != len(states):
            raise SystemExit(f"{name}: {len(states)} states, product gives {len(expanded)}")
        for n, (combo, state) in enumerate(zip(expanded, states)):
            if state["id"] != first + n or dict(zip(keys, combo)) != state.get("properties", {}):
                raise SystemExit(f"{name}: state {state['id']} does not follow the product order")
        total += len(states)
        props = ",".join(f"{k}={'|'.join(values[k])}" for k in keys)
        lines.append(f"{name}\t{first}\t{props}")
    if total != EXPECTED_STATES:
        raise SystemExit(f"{total} states, expected {EXPECTED_STATES}")
    header = ("# Every block of Minecraft 26.3: name, first state id, properties with their values\n"
              "# in state order (the last property changes fastest). Made by\n"
              "# scripts/gen_blocks_list_compact.py; do not edit by hand.\n")
    return header + "\n".join(lines) + "\n"


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    source = args[0] if args else DEFAULT_SOURCE
    with open(source, encoding="utf-8") as f:
        text = compact_lines(json.load(f))
    return write_or_check({OUTPUT: text}, check)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
