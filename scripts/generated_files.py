"""Writing the committed files the generator scripts make, or checking them.

With --check a script writes nothing: it names each committed file that differs from
what its sources give and exits with 1, so a stale table never passes unnoticed.
"""
import json
import os
import subprocess
import sys
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parent.parent


def find_data26():
    """The game data the tables are made from: ZARN_DATA26 when set, else shared/data26
    beside the repository, or beside the main checkout when this is a git worktree."""
    if os.environ.get("ZARN_DATA26"):
        return Path(os.environ["ZARN_DATA26"])
    candidates = [REPOSITORY.parent / "shared" / "data26"]
    try:
        common = subprocess.run(["git", "-C", str(REPOSITORY), "rev-parse", "--path-format=absolute",
                                 "--git-common-dir"], capture_output=True, text=True, check=True).stdout.strip()
        candidates.append(Path(common).parent.parent / "shared" / "data26")
    except (OSError, subprocess.CalledProcessError):
        pass
    return next((c for c in candidates if c.is_dir()), candidates[0])


DATA26 = find_data26()


def write_or_check(outputs, check):
    """outputs maps each path to its text; the exit status."""
    if check:
        stale = [path for path, text in outputs.items()
                 if not path.exists() or path.read_text(encoding="utf-8") != text]
        for path in stale:
            print(f"{path} is out of date: {Path(sys.argv[0]).as_posix()} writes it anew", file=sys.stderr)
        return 1 if stale else 0
    for path, text in outputs.items():
        path.write_text(text, encoding="utf-8")
    return 0


def load_entity_types(source):
    """The entity types of a minecraft-data entities file, as its list of entries (the
    file holds either the list or an object with it under "entities")."""
    with open(source, encoding="utf-8") as f:
        document = json.load(f)
    return document["entities"] if isinstance(document, dict) else document
