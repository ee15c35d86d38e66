#!/usr/bin/env python3
"""Writes the smallest game-data folder that the launcher counts as ready, so that
"Spelen" starts the game at once instead of fetching the data first.

    launcher_game_data.py DATA_DIR

The block list has the game version's header and two blocks; the item and entity
lists are empty, "entity-models.txt" holds no layer, and the client jar is an empty ZIP whose file name holds the version.
The game starts on it with plain colours at its title menu.
"""
import os
import re
import sys
import zipfile

INC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "entity_geometry.inc")


def pinned_commit():
    with open(INC, encoding="utf-8") as f:
        return re.search(r'"commit ([0-9a-f]{40})', f.read()).group(1)


def main():
    data = os.path.abspath(sys.argv[1])
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "blocks.txt"), "w") as f:
        f.write("tovi-blocks 1 26.3\n0\tair\t\n1\tstone\t\n")
    for name in ("items.txt", "entities.txt"):
        open(os.path.join(data, name), "w").close()
    jar = os.path.join(data, "client-26.3.jar")
    zipfile.ZipFile(jar, "w").close()
    with open(os.path.join(data, "client-jar.txt"), "w") as f:
        f.write(jar + "\n")
    # The mobs' shapes as set-up marks them, with no layer: every mob a stand-in.
    with open(os.path.join(data, "entity-models.txt"), "w") as f:
        f.write("# zarn entity-models " + pinned_commit() + "\n# einde\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
