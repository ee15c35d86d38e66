#!/usr/bin/env python3
"""Writes the smallest game-data folder that the launcher counts as ready, so that
"Spelen" starts the game at once instead of fetching the data first.

    launcher_game_data.py DATA_DIR

The block list has the game version's header and two blocks; the item and entity
lists are empty, and the client jar is an empty ZIP whose file name holds the version.
The game starts on it with plain colours at its title menu.
"""
import os
import sys
import zipfile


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
    return 0


if __name__ == "__main__":
    sys.exit(main())
