#!/usr/bin/env python3
"""Writes compact copies of the 26.3 data generator's block and registry reports into
tests/gamedata/fixtures/reports26/, from ../shared/data26/. The fake data generator of
the setup tests (tests/tools/fake_java.py) expands them into "blocks.json" and
"registries.json" again; the tests never read ../shared.

blocks.tsv: one line per block: name, first state id, offset of the default state,
and its properties in the order the states count through them ("key=v1,v2;key2=...",
the last key changing fastest), tab-separated. The script checks that expanding each
line gives the report's states exactly.
registries.tsv: "registry<TAB>name" lines in protocol-id order, for the item and
entity type registries.

  scripts/make_setup_reports.py [data26-folder]
"""
import itertools
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "gamedata", "fixtures", "reports26")


def expand(first_id, keys):
    combos = itertools.product(*[values for _, values in keys]) if keys else [()]
    states = []
    for i, combo in enumerate(combos):
        state = {"id": first_id + i}
        if keys:
            state["properties"] = {k: v for (k, _), v in zip(keys, combo)}
        states.append(state)
    return states


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "..", "shared", "data26")
    with open(os.path.join(source, "blocks_report_26.3_derived.json")) as f:
        blocks = json.load(f)
    lines = []
    for name, block in blocks.items():
        states = block["states"]
        # The counting order: the key whose value changes soonest counts fastest.
        def stride(key):
            base = states[0]["properties"][key]
            return next((i for i, s in enumerate(states) if s["properties"][key] != base), len(states))
        order = sorted(states[0].get("properties", {}).keys(), key=stride, reverse=True)
        keys = [(k, block["properties"][k]) for k in order]
        first = states[0]["id"]
        default = next(i for i, s in enumerate(states) if s.get("default"))
        got = expand(first, keys)
        want = [{k: v for k, v in s.items() if k != "default"} for s in states]
        if got != want:  # compared as dicts: member order does not count
            sys.exit(f"{name}: the states are not the product of its properties")
        props = ";".join(k + "=" + ",".join(values) for k, values in keys)
        lines.append(f"{name}\t{first}\t{default}\t{props}\n")
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "blocks.tsv"), "w", newline="\n") as f:
        f.writelines(lines)
    with open(os.path.join(source, "registries_26.3.json")) as f:
        registries = json.load(f)
    with open(os.path.join(OUT, "registries.tsv"), "w", newline="\n") as f:
        for registry in ("item", "entity_type"):
            for name in registries[registry]:
                f.write(f"minecraft:{registry}\t{name}\n")
    print(f"{len(lines)} blocks, {sum(len(b['states']) for b in blocks.values())} states")


if __name__ == "__main__":
    main()
