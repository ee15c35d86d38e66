#!/usr/bin/env python3
"""The level.dat files of the singleplayer tests and what the client must make of them,
written here with nothing but `struct`, `zlib`, `gzip` and `hashlib`, independently of
the C++ walker and writer:

    level_dat_care.py write FOLDER     the fixtures (committed in tests/singleplayer/fixtures/level_dat)
    level_dat_care.py read FILE        prints the "singleplayer_uuid" of Data as four
                                       signed ints, or "geen", after checking the file

For each case FOLDER/<case>.dat is the level.dat as Python's gzip writes it, and, when
the client must add the tag, FOLDER/<case>.golden holds the whole file it must write:
the NBT document rebuilt here with the 40-byte tag as Data's last child, in stored
DEFLATE blocks of at most 65,535 bytes, with CRC-32 and size. The player is "Steve",
whose offline UUID is computed here from MD5 as the game does.

    plain      every tag type, a List of count -1 and an empty List of End, a root
               child after Data
    big        a byte array that makes the edited document exactly 70,000 bytes
    depth64    compounds nested so the deepest payload lies at depth 64 (walked)
    depth65    one deeper (left alone)
    player     Data holds a "Player" compound (left alone)
    tagged     Data already holds "singleplayer_uuid" (left alone)
    no-data    the root has no Data compound (left alone)
    not-gzip   the NBT document without gzip (left alone)
    cut        the gzip file of "plain" without its last 20 bytes (left alone)
"""

import gzip
import hashlib
import os
import struct
import sys
import zlib

END, BYTE, SHORT, INT, LONG, FLOAT, DOUBLE, BYTE_ARRAY, STRING, LIST, COMPOUND, INT_ARRAY, LONG_ARRAY = range(13)


def text(value):
    raw = value.encode("utf-8")
    return struct.pack(">H", len(raw)) + raw


def named(kind, name, payload):
    return bytes([kind]) + text(name) + payload


def compound(children):
    return b"".join(named(k, n, p) for k, n, p in children) + bytes([END])


def offline_uuid(name):
    digest = bytearray(hashlib.md5(("OfflinePlayer:" + name).encode("utf-8")).digest())
    digest[6] = (digest[6] & 0x0F) | 0x30
    digest[8] = (digest[8] & 0x3F) | 0x80
    return bytes(digest)


def uuid_tag(uuid):
    return named(INT_ARRAY, "singleplayer_uuid", struct.pack(">i", 4) + uuid)


def stored_gzip(data):
    out = bytearray(b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff")
    blocks = [data[i:i + 65535] for i in range(0, len(data), 65535)] or [b""]
    for i, block in enumerate(blocks):
        out += bytes([1 if i == len(blocks) - 1 else 0]) + struct.pack("<HH", len(block), len(block) ^ 0xFFFF) + block
    out += struct.pack("<II", zlib.crc32(data) & 0xFFFFFFFF, len(data) & 0xFFFFFFFF)
    return bytes(out)


def data_children_plain():
    version = compound([(STRING, "Name", text("26.3")), (INT, "Id", struct.pack(">i", 5023))])
    rows = compound([(BYTE, "k", b"\x01")])
    return [
        (STRING, "LevelName", text("Wereld \u00e9\u00e9n")),
        (INT, "DataVersion", struct.pack(">i", 5023)),
        (COMPOUND, "Version", version),
        (LIST, "min_een", bytes([INT]) + struct.pack(">i", -1)),
        (LIST, "leeg", bytes([END]) + struct.pack(">i", 0)),
        (LIST, "rijen", bytes([COMPOUND]) + struct.pack(">i", 2) + rows + rows),
        (LIST, "namen", bytes([STRING]) + struct.pack(">i", 2) + text("a") + text("bc")),
        (BYTE_ARRAY, "bytes", struct.pack(">i", 3) + b"\x01\x02\x03"),
        (INT_ARRAY, "ints", struct.pack(">i", -5)),
        (LONG_ARRAY, "longs", struct.pack(">i", 2) + struct.pack(">qq", -1, 7)),
        (SHORT, "kort", struct.pack(">h", -2)),
        (LONG, "LastPlayed", struct.pack(">q", 1_700_000_000_000)),
        (FLOAT, "f", struct.pack(">f", 0.5)),
        (DOUBLE, "d", struct.pack(">d", -0.25)),
        (BYTE, "hardcore", b"\x00"),
    ]


def document(data_children, after=(), root_name=""):
    """The NBT document and, with the tag added, what the client must make of it."""
    def build(extra):
        data = compound(list(data_children) + extra)
        return bytes([COMPOUND]) + text(root_name) + compound([(COMPOUND, "Data", data)] + list(after))
    return build([]), build([(INT_ARRAY, "singleplayer_uuid", struct.pack(">i", 4) + offline_uuid("Steve"))])


def nested(depth_of_leaf):
    """Data's child at depth 1 holds compounds down to a Byte whose payload lies at the depth."""
    payload = compound([(BYTE, "blad", b"\x07")])  # a compound at depth d - 1 holds the leaf
    for _ in range(depth_of_leaf - 2):
        payload = compound([(COMPOUND, "n", payload)])
    return [(COMPOUND, "n", payload)]


def cases():
    plain, plain_golden = document(data_children_plain(), after=[(STRING, "Na", text("achter Data"))])
    yield "plain", gzip.compress(plain, mtime=0), plain_golden
    # The array's length that makes the edited document 70,000 bytes.
    size = 70_000 - len(document([(BYTE_ARRAY, "groot", struct.pack(">i", 0))])[1])
    big, big_golden = document([(BYTE_ARRAY, "groot", struct.pack(">i", size) + (bytes(range(256)) * 300)[:size])])
    assert len(big_golden) == 70_000
    yield "big", gzip.compress(big, mtime=0), big_golden
    for depth, walked in ((64, True), (65, False)):
        doc, golden = document(nested(depth))
        yield f"depth{depth}", gzip.compress(doc, mtime=0), golden if walked else None
    player = document(data_children_plain() + [(COMPOUND, "Player", compound([(FLOAT, "Health", struct.pack(">f", 20))]))])[0]
    yield "player", gzip.compress(player, mtime=0), None
    tagged = document(data_children_plain()[:3] + [(INT_ARRAY, "singleplayer_uuid", struct.pack(">i", 4) + bytes(16))])[0]
    yield "tagged", gzip.compress(tagged, mtime=0), None
    no_data = bytes([COMPOUND]) + text("") + compound([(COMPOUND, "Gegevens", compound([]))])
    yield "no-data", gzip.compress(no_data, mtime=0), None
    yield "not-gzip", plain, None
    yield "cut", gzip.compress(plain, mtime=0)[:-20], None


def read_uuid(path):
    """Reads a level.dat as a plain NBT reader would, returning Data's singleplayer_uuid."""
    with open(path, "rb") as f:
        doc = gzip.decompress(f.read())
    pos = 0

    def take(n):
        nonlocal pos
        chunk = doc[pos:pos + n]
        if len(chunk) != n:
            raise ValueError("te kort")
        pos += n
        return chunk

    def payload(kind):
        if kind in (BYTE, SHORT, INT, LONG, FLOAT, DOUBLE):
            return take({BYTE: 1, SHORT: 2, INT: 4, LONG: 8, FLOAT: 4, DOUBLE: 8}[kind])
        if kind in (BYTE_ARRAY, INT_ARRAY, LONG_ARRAY):
            count = max(0, struct.unpack(">i", take(4))[0])
            raw = take(count * {BYTE_ARRAY: 1, INT_ARRAY: 4, LONG_ARRAY: 8}[kind])
            return struct.unpack(f">{count}i", raw) if kind == INT_ARRAY else raw
        if kind == STRING:
            return take(struct.unpack(">H", take(2))[0]).decode("utf-8")
        if kind == LIST:
            element = take(1)[0]
            return [payload(element) for _ in range(max(0, struct.unpack(">i", take(4))[0]))]
        if kind == COMPOUND:
            out = {}
            while True:
                child = take(1)[0]
                if child == END:
                    return out
                name = take(struct.unpack(">H", take(2))[0]).decode("utf-8")
                out[name] = payload(child)
        raise ValueError(f"type {kind}")

    if take(1)[0] != COMPOUND:
        raise ValueError("geen compound")
    take(struct.unpack(">H", take(2))[0])
    root = payload(COMPOUND)
    if pos != len(doc):
        raise ValueError("bytes na het document")
    return root["Data"].get("singleplayer_uuid")


def main(argv):
    if len(argv) == 2 and argv[0] == "write":
        os.makedirs(argv[1], exist_ok=True)
        for name, original, golden in cases():
            with open(os.path.join(argv[1], name + ".dat"), "wb") as f:
                f.write(original)
            if golden is not None:
                with open(os.path.join(argv[1], name + ".golden"), "wb") as f:
                    f.write(stored_gzip(golden))
        return 0
    if len(argv) == 2 and argv[0] == "read":
        uuid = read_uuid(argv[1])
        print("geen" if uuid is None else " ".join(str(v) for v in uuid))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
