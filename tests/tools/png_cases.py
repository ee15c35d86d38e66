#!/usr/bin/env python3
"""Writes PNG test images and ImageMagick's decoding of each.

Usage: png_cases.py OUT_DIR

For every case NAME it writes NAME.png, NAME.rgba16 (the pixels as ImageMagick decodes
them, like `convert NAME.png -endian MSB -depth 16 rgba:-`) and NAME.rgba8 (the same
with `-depth 8`). Most images come from the small writer below
(zlib + struct, every row with a random filter), which reaches every colour type, bit
depth and tRNS form; a few are encoded by ImageMagick itself. Seeds are fixed.
"""
import os
import random
import struct
import subprocess
import sys
import zlib

CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(kind, row, prior, bpp):
    out = bytearray(len(row))
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prior[i]
        c = prior[i - bpp] if i >= bpp else 0
        pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out[i] = (x - pred) & 0xFF
    return bytes([kind]) + bytes(out)


def pack_samples(samples, depth):
    """Packs one row of samples of the given depth, most significant bits first."""
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def make_png(rng, width, height, ctype, depth, sample_rows, palette=None, trns=None,
             idat_parts=1, filters=None):
    channels = CHANNELS[ctype]
    bpp = max(1, channels * depth // 8)
    raw, prior = bytearray(), None
    for y, samples in enumerate(sample_rows):
        row = pack_samples(samples, depth)
        prior = prior or bytes(len(row))
        kind = filters[y % len(filters)] if filters else rng.randrange(5)
        raw += filter_row(kind, row, prior, bpp)
        prior = row
    data = zlib.compress(bytes(raw), 6)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, ctype, 0, 0, 0))
    if palette is not None:
        out += chunk(b"PLTE", b"".join(bytes(p) for p in palette))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    step = max(1, -(-len(data) // idat_parts))
    for start in range(0, len(data), step):
        out += chunk(b"IDAT", data[start:start + step])
    out += chunk(b"IEND", b"")
    return out


def written_cases():
    rng = random.Random(20261214)
    cases = {}

    def rows(width, height, per_pixel):
        return [[v for _ in range(width) for v in per_pixel()] for _ in range(height)]

    # Grey at every depth, without and with a colour key that some pixels match.
    for depth in (1, 2, 4, 8, 16):
        top = (1 << depth) - 1
        for keyed in (False, True):
            width = 9 if depth == 1 else 13
            if depth == 16 and keyed:
                # Samples that share the key's high byte must stay opaque.
                choices = [0x1234, 0x1299, 0xFFFF, 0x0000]
                sample = lambda: [rng.choice(choices)]
                key = 0x1234
            else:
                sample = lambda: [rng.randint(0, top)]
                key = rng.randint(0, top)
            trns = struct.pack(">H", key) if keyed else None
            name = f"grey{depth}{'_key' if keyed else ''}"
            cases[name] = make_png(rng, width, 7, 0, depth, rows(width, 7, sample), trns=trns)

    # RGB, plain and with a key; colours drawn from a few so the key matches often.
    for depth in (8, 16):
        top = (1 << depth) - 1
        colours = [[rng.randint(0, top) for _ in range(3)] for _ in range(4)]
        if depth == 16:
            colours.append([colours[0][0] ^ 0x0001, colours[0][1], colours[0][2]])
        for keyed in (False, True):
            trns = struct.pack(">HHH", *colours[0]) if keyed else None
            name = f"rgb{depth}{'_key' if keyed else ''}"
            cases[name] = make_png(rng, 11, 6, 2, depth,
                                   rows(11, 6, lambda: rng.choice(colours)), trns=trns)

    # Palettes at every depth, with full and short tRNS.
    for depth in (1, 2, 4, 8):
        size = min(1 << depth, 200)
        palette = [[rng.randrange(256) for _ in range(3)] for _ in range(size)]
        for variant in ("", "_trns", "_short_trns"):
            trns = None
            if variant == "_trns":
                trns = bytes(rng.randrange(256) for _ in range(size))
            elif variant == "_short_trns":
                trns = bytes(rng.randrange(256) for _ in range(max(1, size // 2)))
            width = 9 if depth < 8 else 15
            cases[f"palette{depth}{variant}"] = make_png(
                rng, width, 5, 3, depth, rows(width, 5, lambda: [rng.randrange(size)]),
                palette=palette, trns=trns)

    for depth in (8, 16):
        top = (1 << depth) - 1
        cases[f"grey_alpha{depth}"] = make_png(
            rng, 10, 6, 4, depth, rows(10, 6, lambda: [rng.randint(0, top), rng.randint(0, top)]))
        cases[f"rgba{depth}"] = make_png(
            rng, 10, 6, 6, depth, rows(10, 6, lambda: [rng.randint(0, top) for _ in range(4)]))

    # One filter type throughout, on smooth data where the filters really predict.
    for kind in range(5):
        smooth = [[(x * 7 + y * 3 + (x * y) % 5 + c * 40) & 0xFF for x in range(40) for c in range(4)]
                  for y in range(16)]
        cases[f"rgba8_filter{kind}"] = make_png(rng, 40, 16, 6, 8, smooth, filters=[kind])
        smooth3 = [[v for i, v in enumerate(r) if i % 4 != 3] for r in smooth]
        cases[f"rgb8_filter{kind}"] = make_png(rng, 40, 16, 2, 8, smooth3, filters=[kind])

    # Eight bytes a pixel through every filter in turn: the widest unfilter step.
    smooth16 = [[(x * 1031 + y * 517 + c * 9000 + (x * y) % 7) & 0xFFFF for x in range(12) for c in range(4)]
                for y in range(10)]
    cases["rgba16_filters"] = make_png(rng, 12, 10, 6, 16, smooth16, filters=[0, 1, 2, 3, 4])

    cases["width1"] = make_png(rng, 1, 9, 6, 8, rows(1, 9, lambda: [rng.randrange(256) for _ in range(4)]))
    cases["idat_split"] = make_png(rng, 33, 21, 2, 8,
                                   rows(33, 21, lambda: [rng.randrange(256) for _ in range(3)]),
                                   idat_parts=5)
    return cases


def imagemagick_cases(out_dir):
    """Images encoded by ImageMagick, which picks its own filters and chunks."""
    made = []
    specs = {
        "im_rgba8": ["-size", "61x37", "gradient:#ff000080-#0000ffff", "PNG32:"],
        "im_rgb8": ["-size", "61x37", "plasma:fractal", "PNG24:"],
        "im_palette": ["-size", "61x37", "gradient:red-blue", "-colors", "50", "PNG8:"],
        "im_grey": ["-size", "61x37", "gradient:", "-colorspace", "Gray", "-depth", "8", "PNG:"],
        "im_rgba16": ["-size", "61x37", "gradient:#ff000080-#0000ffff", "PNG64:"],
    }
    for name, args in specs.items():
        path = os.path.join(out_dir, name + ".png")
        *options, kind = args
        subprocess.run(["convert", "-seed", "7", *options, kind + path], check=True)
        made.append(name)
    return made


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    names = []
    for name, data in written_cases().items():
        with open(os.path.join(out_dir, name + ".png"), "wb") as f:
            f.write(data)
        names.append(name)
    names += imagemagick_cases(out_dir)
    # One mogrify run per depth decodes every case (a process per file is slow).
    for depth in (8, 16):
        scratch = os.path.join(out_dir, f"depth{depth}")
        os.makedirs(scratch, exist_ok=True)
        subprocess.run(["mogrify", "-path", scratch, "-endian", "MSB", "-depth", str(depth),
                        "-format", "rgba"] + [os.path.join(out_dir, n + ".png") for n in names],
                       check=True)
        for name in names:
            os.replace(os.path.join(scratch, name + ".rgba"),
                       os.path.join(out_dir, f"{name}.rgba{depth}"))
    with open(os.path.join(out_dir, "cases.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
