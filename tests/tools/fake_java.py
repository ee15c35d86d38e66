#!/usr/bin/env python3
"""Stands in for a Java runtime in the setup tests. "-version" prints a version
banner (FAKE_JAVA_VERSION, default 25.0.1) on standard error. With the data
generator's arguments it writes generated/reports/blocks.json and registries.json in
the current folder, copied from FAKE_REPORTS, after some log lines. The setup
fixture (setup_fixture.py) fills that folder once with write_reports, which expands
the compact 26.3 copies in tests/gamedata/fixtures/reports26: expanding them in
every run cost more than the program under test spent on them. FAKE_JAVA_MODE changes
the generator: "no-report" writes nothing, "fail" writes the reports and exits 3.
Each run appends its arguments and folder as one JSON line to FAKE_JAVA_LOG."""
import itertools
import json
import os
import shutil
import sys

GENERATOR = ["-DbundlerMainClass=net.minecraft.data.Main", "-jar", "server.jar", "--reports"]


def blocks_report(path):
    report = {}
    with open(path) as f:
        for line in f:
            name, first, default, props = line.rstrip("\n").split("\t")
            keys = [(k, v.split(",")) for k, v in (p.split("=", 1) for p in props.split(";"))] if props else []
            states = []
            combos = itertools.product(*[values for _, values in keys]) if keys else [()]
            for i, combo in enumerate(combos):
                state = {"id": int(first) + i}
                if i == int(default):
                    state["default"] = True
                if keys:
                    state["properties"] = {k: v for (k, _), v in zip(keys, combo)}
                states.append(state)
            entry = {"states": states}
            if keys:
                entry["properties"] = {k: values for k, values in keys}
            report[name] = entry
    return report


def registries_report(path):
    report = {}
    with open(path) as f:
        for line in f:
            registry, name = line.rstrip("\n").split("\t")
            entries = report.setdefault(registry, {"entries": {}})["entries"]
            entries["minecraft:" + name] = {"protocol_id": len(entries)}
    return report


def write_reports(compact, out, blocks=None):
    """Expands the compact reports in folder compact into out/blocks.json and
    out/registries.json; blocks is the blocks report when the caller has it."""
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "blocks.json"), "w") as f:
        json.dump(blocks if blocks is not None else blocks_report(os.path.join(compact, "blocks.tsv")), f)
    with open(os.path.join(out, "registries.json"), "w") as f:
        json.dump(registries_report(os.path.join(compact, "registries.tsv")), f)


def main(argv):
    log = os.environ.get("FAKE_JAVA_LOG")
    if log:
        with open(log, "a") as f:
            f.write(json.dumps({"args": argv, "cwd": os.getcwd()}) + "\n")
    if argv == ["-version"]:
        version = os.environ.get("FAKE_JAVA_VERSION", "25.0.1")
        sys.stderr.write(f'openjdk version "{version}" 2025-10-21\nOpenJDK Runtime Environment (build {version}+9)\n')
        return 0
    if argv != GENERATOR:
        sys.stderr.write("Error: unexpected arguments\n")
        return 1
    if not os.path.isfile("server.jar"):
        sys.stderr.write("Error: Unable to access jarfile server.jar\n")
        return 1
    mode = os.environ.get("FAKE_JAVA_MODE", "ok")
    for n in range(1, 21):
        print(f"[Worker-Main] INFO regel {n}")
    if mode == "no-report":
        sys.stderr.write("Exception in thread main: geen rapport\n")
        return 0
    reports = os.path.join("generated", "reports")
    os.makedirs(reports, exist_ok=True)
    for name in ("blocks.json", "registries.json"):
        shutil.copyfile(os.path.join(os.environ["FAKE_REPORTS"], name), os.path.join(reports, name))
    return 3 if mode == "fail" else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
