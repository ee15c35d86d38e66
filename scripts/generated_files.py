"""Writing the committed files the generator scripts make, or checking them.

With --check a script writes nothing: it names each committed file that differs from
what its sources give and exits with 1, so a stale table never passes unnoticed.
"""
import sys
from pathlib import Path

# The game data the tables are made from: ../shared/data26 beside the repository.
DATA26 = Path(__file__).resolve().parent.parent.parent / "shared" / "data26"


def write_or_check(outputs, check):
    """outputs maps each path to its text; the exit status."""
    if check:
        stale = [path for path, text in outputs.items()
                 if not path.exists() or path.read_text(encoding="utf-8") != text]
        for path in stale:
            print(f"{path} is out of date", file=sys.stderr)
        return 1 if stale else 0
    for path, text in outputs.items():
        path.write_text(text, encoding="utf-8")
    return 0
