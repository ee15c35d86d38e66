#!/usr/bin/env python3
"""Writes compressed streams made by Python's zlib and gzip, with their expected
output, for the decoder tests. Usage: inflate_streams.py OUTDIR

Every case becomes OUTDIR/<name>.in (the stream) and OUTDIR/<name>.out (the data);
OUTDIR/manifest.txt lists "<name> <raw|zlib|gzip>" one per line. Fixed seeds only."""
import gzip
import os
import random
import struct
import sys
import zlib

out_dir = sys.argv[1]
os.makedirs(out_dir, exist_ok=True)
rng = random.Random(1104)
manifest = []


def case(name, kind, stream, data):
    with open(os.path.join(out_dir, name + ".in"), "wb") as f:
        f.write(stream)
    with open(os.path.join(out_dir, name + ".out"), "wb") as f:
        f.write(data)
    manifest.append(f"{name} {kind}")


def random_bytes(n):
    return bytes(rng.getrandbits(8) for _ in range(n))


def words(n):
    vocab = [b"stone", b"dirt", b"minecraft:", b"chunk", b"{", b"}", b'"name":', b" ", b"\n", b"0", b"42"]
    out = bytearray()
    while len(out) < n:
        out += rng.choice(vocab)
    return bytes(out[:n])


block = random_bytes(40000)
data_sets = {
    "empty": b"",
    "one": b"x",
    "random1k": random_bytes(1000),
    "random100k": random_bytes(100000),
    "text200k": words(200000),
    "zeros300k": bytes(300000),
    "period3": b"abc" * 5000,
    "repeat_far": block + block[:30000] + block,  # distances near the 32 KiB window edge
}

for dname, data in data_sets.items():
    for level in range(10):
        case(f"zlib_{dname}_l{level}", "zlib", zlib.compress(data, level), data)
    for strategy_name, strategy in (("fixed", zlib.Z_FIXED), ("huffman", zlib.Z_HUFFMAN_ONLY), ("rle", zlib.Z_RLE)):
        c = zlib.compressobj(6, zlib.DEFLATED, -15, 8, strategy)
        case(f"raw_{dname}_{strategy_name}", "raw", c.compress(data) + c.flush(), data)
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    case(f"raw_{dname}_l9", "raw", c.compress(data) + c.flush(), data)
    case(f"gzip_{dname}", "gzip", gzip.compress(data, 6, mtime=0), data)

# Small windows and memory levels, and flushes that leave empty stored blocks and
# many block boundaries in the middle of the stream.
text = data_sets["text200k"]
for wbits in (9, 12):
    c = zlib.compressobj(9, zlib.DEFLATED, wbits, 1)
    case(f"zlib_text_wbits{wbits}", "zlib", c.compress(text) + c.flush(), text)
c = zlib.compressobj(6)
pieces = []
for i in range(0, 60000, 7000):
    pieces.append(c.compress(text[i:i + 7000]))
    pieces.append(c.flush(zlib.Z_SYNC_FLUSH if i % 14000 else zlib.Z_FULL_FLUSH))
pieces.append(c.flush())
case("zlib_flushes", "zlib", b"".join(pieces), text[:63000])

# gzip headers with every optional field, and a file of two members.
payload = words(5000)
body = zlib.compressobj(9, zlib.DEFLATED, -15)
deflated = body.compress(payload) + body.flush()
trailer = struct.pack("<II", zlib.crc32(payload), len(payload))
extra = b"AB" + struct.pack("<H", 3) + b"xyz"
header = b"\x1f\x8b\x08" + bytes([0x04 | 0x08 | 0x10 | 0x02]) + struct.pack("<I", 0) + b"\x00\x03"
header += struct.pack("<H", len(extra)) + extra + b"level.dat\x00" + b"a comment\x00"
header += struct.pack("<H", zlib.crc32(header) & 0xFFFF)
case("gzip_all_header_fields", "gzip", header + deflated + trailer, payload)
case("gzip_two_members", "gzip", gzip.compress(payload, mtime=0) + gzip.compress(b"second", mtime=0), payload)

with open(os.path.join(out_dir, "manifest.txt"), "w") as f:
    f.write("\n".join(manifest) + "\n")
