#!/usr/bin/env python3
"""Runs every generator of committed files (scripts/gen_*.py) with --check: each names
the file that differs from what its sources give. Exits 1 when any table is stale or a
generator fails. Without the game data (see generated_files.find_data26) nothing can be
compared: it says so on one line and exits 0, or 1 with --require.

    scripts/check_generated.py [--require]
"""
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from generated_files import DATA26, REPOSITORY  # noqa: E402


def main(argv):
    if not DATA26.is_dir():
        print(f"gegenereerde tabellen: NIET gecontroleerd, geen speldata in {DATA26} (zet ZARN_DATA26)")
        return 1 if "--require" in argv else 0
    stale_generators, broken_generators = [], []
    for generator in sorted((REPOSITORY / "scripts").glob("gen_*.py")):
        result = subprocess.run([sys.executable, str(generator), "--check"], capture_output=True, text=True,
                                cwd=REPOSITORY)
        if result.returncode != 0:
            # The generator's own lines name each stale file; a crash (a missing input, such
            # as the npm peers before they are installed) shows its last line and is named
            # as a generator that could not compare, not as a stale table.
            lines = result.stderr.strip().splitlines() or ["(geen uitvoer)"]
            stale = [line for line in lines if "out of date" in line]
            (stale_generators if stale else broken_generators).append(generator.name)
            for line in stale or lines[-1:]:
                print(f"{generator.name}: {line}")
    if stale_generators:
        print(f"gegenereerde tabellen: {len(stale_generators)} generator(en) geven iets anders dan wat er staat: "
              + ", ".join(stale_generators))
    if broken_generators:
        print(f"gegenereerde tabellen: {len(broken_generators)} generator(en) konden niet vergelijken: "
              + ", ".join(broken_generators))
    if stale_generators or broken_generators:
        return 1
    print(f"gegenereerde tabellen: alle generators kloppen met {DATA26}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
