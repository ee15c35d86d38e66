#!/usr/bin/env python3
"""ZIP fixtures and Python's zipfile as the reference reader.

  zip_cases.py make ARCHIVE       writes a small archive with stored and deflated
                                  entries, an empty entry, a folder entry, a UTF-8
                                  name and an archive comment (fixed seed)
  zip_cases.py dump ARCHIVE OUT   writes OUT.names (one line per distinct entry
                                  name: the raw name bytes, a tab, the size) and
                                  OUT.data (every entry's bytes as zipfile reads
                                  them, in the same order)
"""
import random
import sys
import zipfile


def make(path):
    rng = random.Random(1106)
    text = "".join(f"regel {i}: {'abc' * (i % 7)}\n" for i in range(4000)).encode()
    noise = bytes(rng.randrange(256) for _ in range(50000))
    with zipfile.ZipFile(path, "w", allowZip64=False) as z:
        z.comment = b"archief voor de zip-tests"
        z.writestr(zipfile.ZipInfo("stored.txt"), b"opgeslagen, niet gecomprimeerd\n")
        z.writestr("deflated.txt", text, compress_type=zipfile.ZIP_DEFLATED)
        z.writestr("fast/level1.txt", text[:30000], compress_type=zipfile.ZIP_DEFLATED, compresslevel=1)
        z.writestr("noise.bin", noise, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
        z.writestr("noise-stored.bin", noise[:1000], compress_type=zipfile.ZIP_STORED)
        z.writestr("empty-deflated", b"", compress_type=zipfile.ZIP_DEFLATED)
        z.writestr("empty-stored", b"", compress_type=zipfile.ZIP_STORED)
        z.writestr("map/", b"")
        z.writestr("map/ünïcode-naam é.json", '{"tekst": "€ ✓"}'.encode(),
                   compress_type=zipfile.ZIP_DEFLATED)


def raw_name(info):
    return info.filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")


def dump(path, out):
    with zipfile.ZipFile(path) as z, open(out + ".names", "wb") as names, \
            open(out + ".data", "wb") as data:
        seen = set()
        for info in z.infolist():
            if info.filename in seen:
                continue
            seen.add(info.filename)
            body = z.read(info.filename)  # the last header of a name wins, as in zipfile
            names.write(raw_name(info) + b"\t" + str(len(body)).encode() + b"\n")
            data.write(body)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        dump(sys.argv[2], sys.argv[3])
