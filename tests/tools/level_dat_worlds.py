#!/usr/bin/env python3
"""Writes a worlds folder of small test worlds for the world-list tests.

Each world's level.dat is written here from the NBT and gzip formats with nothing but
`struct` and `gzip`, independently of the C++ readers:

    level_dat_worlds.py FOLDER
    level_dat_worlds.py --menu FOLDER

--menu writes only the three worlds the title menu's window tests open:

    huidig          "Huidige wereld" of 26.3 (DataVersion 5023), played last
    oud             "Oude wereld" of 1.20.4 (DataVersion 3700), played before it
    weg             "Weg ermee" of 26.3, played first

Otherwise:

The worlds (folder name: what its level.dat holds):

    full            every tag the summary reads, old-style difficulty, Player.UUID
    empty-data      a Data compound without tags
    new-difficulty  difficulty_settings "hard" + hardcore 1, the old tags saying
                    Difficulty 0 and hardcore 0
    difficulty-7    Difficulty 7
    difficulty-neg  Difficulty -1
    uuid-three      a three-number singleplayer_uuid and a four-number Player.UUID
    sp-uuid         a four-number singleplayer_uuid (long array) beside Player.UUID
    blank-name      LevelName of only spaces
    root-list       a level.dat whose root is a list, not a compound
    not-gzip        the NBT document without the gzip layer (not listed)
    no-level-dat    a folder with other files only (not listed)
    deep            lists nested 200 deep inside Data (not listed)
    bomb            64 MiB of zeros in one gzip member (not listed)
    loose.dat       a file, not a folder (not listed)
"""

import gzip
import os
import struct
import sys

END, BYTE, SHORT, INT, LONG, FLOAT, DOUBLE, BYTE_ARRAY, STRING, LIST, COMPOUND, INT_ARRAY, LONG_ARRAY = range(13)


def name_bytes(text):
    raw = text.encode("utf-8")
    return struct.pack(">H", len(raw)) + raw


def payload(tag_type, value):
    if tag_type == BYTE:
        return struct.pack(">b", value)
    if tag_type == SHORT:
        return struct.pack(">h", value)
    if tag_type == INT:
        return struct.pack(">i", value)
    if tag_type == LONG:
        return struct.pack(">q", value)
    if tag_type == DOUBLE:
        return struct.pack(">d", value)
    if tag_type == STRING:
        return name_bytes(value)
    if tag_type == INT_ARRAY:
        return struct.pack(">i", len(value)) + b"".join(struct.pack(">i", v) for v in value)
    if tag_type == LONG_ARRAY:
        return struct.pack(">i", len(value)) + b"".join(struct.pack(">q", v) for v in value)
    if tag_type == LIST:
        element_type, elements = value
        return struct.pack(">bi", element_type, len(elements)) + b"".join(payload(element_type, e) for e in elements)
    if tag_type == COMPOUND:
        out = b""
        for key, (member_type, member_value) in value:
            out += bytes([member_type]) + name_bytes(key) + payload(member_type, member_value)
        return out + bytes([END])
    raise ValueError(tag_type)


def document(root_type, root_value):
    """The file form: type byte, root name (empty), payload."""
    return bytes([root_type]) + name_bytes("") + payload(root_type, root_value)


def level(data_members):
    return document(COMPOUND, [("Data", (COMPOUND, data_members))])


def write_world(folder, name, raw, compress=True):
    path = os.path.join(folder, name)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, "level.dat"), "wb") as out:
        out.write(gzip.compress(raw) if compress else raw)


def menu_worlds(folder):
    os.makedirs(folder, exist_ok=True)
    for name, title, version, data_version, played in (("huidig", "Huidige wereld", "26.3", 5023, 1767225600000),
                                                        ("oud", "Oude wereld", "1.20.4", 3700, 1704067200000),
                                                        ("weg", "Weg ermee", "26.3", 5023, 1672531200000)):
        write_world(folder, name, level([
            ("LevelName", (STRING, title)),
            ("LastPlayed", (LONG, played)),
            ("GameType", (INT, 0)),
            ("Difficulty", (BYTE, 2)),
            ("Version", (COMPOUND, [("Name", (STRING, version)), ("Id", (INT, data_version))])),
            ("DataVersion", (INT, data_version)),
        ]))


def main():
    if sys.argv[1] == "--menu":
        menu_worlds(sys.argv[2])
        return
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write_world(folder, "full", level([
        ("LevelName", (STRING, " Mijn wereld ")),
        ("LastPlayed", (LONG, 1704067200000)),
        ("GameType", (INT, 1)),
        ("Difficulty", (BYTE, 2)),
        ("hardcore", (BYTE, 1)),
        ("allowCommands", (BYTE, 1)),
        ("Version", (COMPOUND, [("Name", (STRING, "26.3")), ("Id", (INT, 5023))])),
        ("DataVersion", (INT, 5023)),
        ("Player", (COMPOUND, [("UUID", (INT_ARRAY, [1, 2, 3, -1])),
                               ("Inventory", (LIST, (COMPOUND, [[("Slot", (BYTE, 0))]])))])),
    ]))
    write_world(folder, "empty-data", level([]))
    write_world(folder, "new-difficulty", level([
        ("difficulty_settings", (COMPOUND, [("difficulty", (STRING, "hard")), ("hardcore", (BYTE, 1))])),
        ("Difficulty", (BYTE, 0)),
        ("hardcore", (BYTE, 0)),
        ("LastPlayed", (LONG, 1704067200001)),
    ]))
    write_world(folder, "difficulty-7", level([("Difficulty", (BYTE, 7)), ("LastPlayed", (LONG, 3))]))
    write_world(folder, "difficulty-neg", level([("Difficulty", (BYTE, -1)), ("LastPlayed", (LONG, 2))]))
    write_world(folder, "uuid-three", level([
        ("singleplayer_uuid", (LIST, (INT, [7, 8, 9]))),
        ("Player", (COMPOUND, [("UUID", (INT_ARRAY, [4, 5, 6, 7]))])),
    ]))
    write_world(folder, "sp-uuid", level([
        ("singleplayer_uuid", (LONG_ARRAY, [10, 11, 12, 0x100000005])),
        ("Player", (COMPOUND, [("UUID", (INT_ARRAY, [4, 5, 6, 7]))])),
    ]))
    write_world(folder, "blank-name", level([("LevelName", (STRING, "   "))]))
    write_world(folder, "root-list", document(LIST, (INT, [1, 2])))
    write_world(folder, "not-gzip", level([("LevelName", (STRING, "kaal"))]), compress=False)
    os.makedirs(os.path.join(folder, "no-level-dat"), exist_ok=True)
    with open(os.path.join(folder, "no-level-dat", "level.dat_old"), "wb") as out:
        out.write(gzip.compress(level([])))
    deep = (INT, [])
    for _ in range(200):
        deep = (LIST, [deep])
    write_world(folder, "deep", level([("nest", (LIST, deep))]))
    write_world(folder, "bomb", bomb_document())
    with open(os.path.join(folder, "loose.dat"), "wb") as out:
        out.write(gzip.compress(level([])))


def bomb_document():
    zeros = 64 << 20
    return (bytes([COMPOUND]) + name_bytes("") + bytes([COMPOUND]) + name_bytes("Data") +
            bytes([BYTE_ARRAY]) + name_bytes("Fill") + struct.pack(">i", zeros) + bytes(zeros) +
            bytes([END, END]))


if __name__ == "__main__":
    main()
