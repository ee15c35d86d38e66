#!/usr/bin/env python3
"""Writes small TrueType files for the face reader's tests and fuzz seeds: one sound
face with a square, a composite and a cmap, a face of scaled and nested composites,
and hostile variants that must fail the
face or leave a glyph missing, in bounded time and memory.

    python3 tests/tools/make_test_fonts.py <out folder> tests/ui/fuzz_seeds/truetype_fuzz
"""
import struct
import sys
from pathlib import Path


def font(tables):
    """tables: dict tag -> bytes, in directory order."""
    n = len(tables)
    out = struct.pack(">IHHHH", 0x00010000, n, 0, 0, 0)
    offset = 12 + 16 * n
    body = b""
    for i, (tag, data) in enumerate(tables.items()):
        out += tag.encode() + struct.pack(">III", 0, offset + len(body), len(data))
        body += data + (b"\0" * (-len(data) % 4) if i + 1 < n else b"")
    return out + body


def head(upem=1000, long_loca=1):
    return struct.pack(">IIII", 0x10000, 0, 0, 0x5F0F3CF5) + struct.pack(">HH", 0, upem) + b"\0" * 16 \
        + struct.pack(">hhhh", 0, 0, 1000, 1000) + struct.pack(">HHhhh", 0, 8, 2, long_loca, 0)


def hhea(asc=800, desc=-200, metrics=3):
    return struct.pack(">Ihhh", 0x10000, asc, desc, 0) + b"\0" * 24 + struct.pack(">H", metrics)


def maxp(glyphs):
    return struct.pack(">IH", 0x5000, glyphs)


def cmap_format4(pairs):
    """pairs: list of (start, end, delta); a closing 0xFFFF segment is added."""
    segs = pairs + [(0xFFFF, 0xFFFF, 1)]
    n = len(segs)
    sub = struct.pack(">HHHHHHH", 4, 0, 0, 2 * n, 0, 0, 0)
    sub += b"".join(struct.pack(">H", e) for _, e, _ in segs) + b"\0\0"
    sub += b"".join(struct.pack(">H", s) for s, _, _ in segs)
    sub += b"".join(struct.pack(">H", d & 0xFFFF) for _, _, d in segs)
    sub += b"\0\0" * n
    sub = sub[:2] + struct.pack(">H", len(sub) & 0xFFFF) + sub[4:]
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def cmap_format12(groups):
    sub = struct.pack(">HHIII", 12, 0, 16 + 12 * len(groups), 0, len(groups))
    sub += b"".join(struct.pack(">III", s, e, g) for s, e, g in groups)
    return struct.pack(">HHHHI", 0, 1, 3, 10, 12) + sub


def simple_glyph(contours):
    """contours: lists of (x, y, on) in font units; coordinates as i16 deltas."""
    ends, pts = [], []
    for c in contours:
        pts += c
        ends.append(len(pts) - 1)
    out = struct.pack(">hhhhh", len(contours), 0, 0, 0, 0)
    out += b"".join(struct.pack(">H", e) for e in ends) + struct.pack(">H", 0)
    out += bytes(1 if on else 0 for _, _, on in pts)
    px = py = 0
    xs, ys = b"", b""
    for x, y, _ in pts:
        xs += struct.pack(">H", (x - px) & 0xFFFF)
        ys += struct.pack(">H", (y - py) & 0xFFFF)
        px, py = x, y
    return out + xs + ys


SQUARE = [(100, 0, True), (100, 700, True), (600, 700, True), (600, 0, True)]


def glyf_loca(glyphs):
    glyf, loca = b"", [0]
    for g in glyphs:
        glyf += g + b"\0" * (-len(g) % 4)
        loca.append(len(glyf))
    return glyf, b"".join(struct.pack(">I", o) for o in loca)


def component(glyph, arg1, arg2, words=True, offsets=True, scale=()):
    """One component: i16 or i8 arguments, offsets or point numbers, and no scale, one
    scale (0x08), x and y scales (0x40) or a 2 x 2 matrix (0x80) in F2Dot14."""
    flags = (0x01 if words else 0) | (0x02 if offsets else 0) | {0: 0, 1: 0x08, 2: 0x40, 4: 0x80}[len(scale)]
    out = struct.pack(">HH", flags, glyph) + struct.pack(">hh" if words else ">bb", arg1, arg2)
    return out + b"".join(struct.pack(">h", round(v * 16384)) for v in scale)


def composite_of(components):
    """Components from component(), each but the last flagged as followed by more."""
    out = struct.pack(">hhhhh", -1, 0, 0, 0, 0)
    for i, c in enumerate(components):
        more = 0x20 if i + 1 < len(components) else 0
        out += struct.pack(">H", struct.unpack(">H", c[:2])[0] | more) + c[2:]
    return out


def composite(parts):
    """parts: (glyph, dx, dy) placed by i16 offsets."""
    return composite_of([component(g, dx, dy) for g, dx, dy in parts])


def composites_face():
    """Composites with every kind of scale, byte and word offsets, nesting under a
    scaled parent, and (glyph 7) a component placed by point matching. Left side
    bearings equal the boxes' xMin (both 0), so other readers do not shift outlines."""
    curve = [(0, 0, True), (300, 600, False), (600, 0, True), (450, -100, False)]
    glyphs = [
        b"",
        simple_glyph([SQUARE]),
        simple_glyph([curve]),
        composite_of([component(1, 10, -20, words=False, scale=(0.5,))]),
        composite_of([component(2, -300, 400, scale=(1.5, -0.75))]),
        composite_of([component(1, 50, 60, scale=(0.7071, 0.7071, -0.7071, 0.7071)), component(2, 0, 0)]),
        composite_of([component(5, 100, -100, scale=(0.5, 0.25, 0, 1)), component(3, -7, 9, words=False)]),
        composite_of([component(1, 0, 0), component(2, 3, 1, offsets=False)]),
    ]
    return face(glyphs, cmap=cmap_format4([(0x41, 0x47, 1 - 0x41)]),
                hmtx=b"".join(struct.pack(">Hh", 700, 0) for _ in glyphs), hmtx_last=False)


def face(glyphs, cmap=None, upem=1000, hmtx=None, drop=(), hmtx_last=True, loca_format=1, metrics=None):
    glyf, loca = glyf_loca(glyphs)
    tables = {
        "cmap": cmap if cmap is not None else cmap_format4([(0x41, 0x42, 1 - 0x41)]),
        "glyf": glyf, "head": head(upem, loca_format),
        "hhea": hhea(metrics=len(glyphs) if metrics is None else metrics),
        "hmtx": hmtx if hmtx is not None else b"".join(struct.pack(">Hh", 700, 100) for _ in glyphs),
        "loca": loca, "maxp": maxp(len(glyphs)),
    }
    for t in drop:
        del tables[t]
    if hmtx is not None and hmtx_last:  # a short hmtx goes last, so that the file ends where it does
        tables["hmtx"] = tables.pop("hmtx")
    return font(tables)


def cmap_of(*subtables):
    """Several cmap subtables, each given as the record and subtable that cmap_format4 or
    cmap_format12 make, optionally with other platform and encoding ids."""
    records, body = b"", b""
    for platform, encoding, single in subtables:
        sub = single[12:]
        records += struct.pack(">HHI", platform, encoding, 4 + 8 * len(subtables) + len(body))
        body += sub
    return struct.pack(">HH", 0, len(subtables)) + records + body


def contours_down_and_up():
    """500 contour end points that go 99, 0, 99, 0, …: a reader that follows them hands
    out the 100 points again for every other contour."""
    count = 500
    out = struct.pack(">hhhhh", count, 0, 0, 0, 0)
    out += b"".join(struct.pack(">H", 99 if i % 2 == 0 else 0) for i in range(count - 1)) + struct.pack(">H", 99)
    out += struct.pack(">H", 0)
    out += bytes([0x37] * 100)  # on-curve, x and y one positive byte each
    return out + bytes(range(1, 101)) + bytes(range(1, 101))


def fonts():
    sound = [b"", simple_glyph([SQUARE]), composite([(1, 0, 0), (1, 700, 0)])]
    made = {"sound.ttf": face(sound), "composites.ttf": composites_face()}
    made["five_bytes.ttf"] = made["sound.ttf"][:5]
    made["directory_past_end.ttf"] = made["sound.ttf"][:40]
    whole = bytearray(made["sound.ttf"])
    struct.pack_into(">I", whole, 12 + 8, len(whole))  # the cmap record points past the end
    made["cmap_past_end.ttf"] = bytes(whole)
    made["upem_zero.ttf"] = face(sound, upem=0)
    made["format12_huge.ttf"] = face(sound, cmap=cmap_format12([(0, 0xFFFFFFFF, 1)] * 100000))
    overlapping = cmap_format4([(0, 0xFFFE, 1)] * 32766)
    made["format4_overlapping.ttf"] = face(sound, cmap=overlapping)
    made["self_composite.ttf"] = face([b"", simple_glyph([SQUARE]), composite([(2, 0, 0)] * 100)])
    made["deep_composite.ttf"] = face([b"", simple_glyph([SQUARE])] + [composite([(i, 0, 0)]) for i in range(1, 11)])
    repeat = bytearray(simple_glyph([SQUARE]))
    flags_at = 10 + 2 + 2
    repeat[flags_at:flags_at + 4] = bytes([0x01 | 0x08, 255, 0x01, 0x01])  # one flag repeated past the 4 points
    made["flag_repeat_overshoot.ttf"] = face([b"", bytes(repeat) + b"\x7f\xff" * 300])
    # Deltas of 32767 summed over 60,000 points: about 2·10^9 units, beyond i32 pixels.
    far = [(32767 * i, 32767 * (i % 2), True) for i in range(60000)]
    huge = simple_glyph([far])
    made["huge_coordinates.ttf"] = face([b"", huge], upem=16)
    made["missing_hmtx_bytes.ttf"] = face(sound, hmtx=b"\0")
    made["no_glyf.ttf"] = face(sound, drop=("glyf",))
    made["contours_down_and_up.ttf"] = face([b"", contours_down_and_up()])
    made["loca_format_2.ttf"] = face(sound, loca_format=2)
    # Two full-repertoire maps that cannot be used (groups past the end of the file;
    # groups that each cover 65,537 code points) before a usable BMP map.
    good = cmap_format4([(0x41, 0x42, 1 - 0x41)])
    truncated = bytearray(cmap_format12([(0x41, 0x42, 1)]))
    struct.pack_into(">I", truncated, 12 + 12, 0xFFFFFFFF)
    made["cmap_fallback.ttf"] = face(sound, cmap=cmap_of((3, 10, bytes(truncated)),
                                                         (0, 4, cmap_format12([(0, 0xFFFFFFFF, 1)] * 20)),
                                                         (3, 1, good)))
    # Glyph 2's loca range starts where the directory ends "glyf" (before glyph 3, which
    # the file still holds): its bytes belong to no glyph table.
    past = face(sound + [simple_glyph([SQUARE])])
    glyf_len = len(glyf_loca(sound)[0])
    loca_at = past.index(b"loca")
    loca_offset = struct.unpack(">I", past[loca_at + 8:loca_at + 12])[0]
    past = bytearray(past)
    glyf_at = struct.unpack(">I", past[past.index(b"glyf") + 8:past.index(b"glyf") + 12])[0]
    struct.pack_into(">II", past, past.index(b"glyf") + 8, glyf_at, glyf_len)  # glyf ends before glyph 3
    struct.pack_into(">II", past, loca_offset + 4 * 2, glyf_len, glyf_len + 40)
    made["loca_past_glyf.ttf"] = bytes(past)
    # An hmtx of one byte in the middle of the file: the advances would come from "loca".
    made["short_hmtx_inside.ttf"] = face(sound, hmtx=b"\0", hmtx_last=False)
    made["no_long_metrics.ttf"] = face(sound, metrics=0)
    # 60,000 points placed five times by one composite: beyond what one glyph may hand out.
    many = [(i % 1000, (i * 7) % 1000, True) for i in range(60000)]
    made["many_points.ttf"] = face([b"", simple_glyph([many]), composite([(1, 0, 0)] * 5)])
    return made


def main():
    """Every font into the first folder; the small ones (fuzz seeds) into the others."""
    for i, target in enumerate(sys.argv[1:]):
        folder = Path(target)
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in fonts().items():
            if i == 0 or len(data) < 4096:
                (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
