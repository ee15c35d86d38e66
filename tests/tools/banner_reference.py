#!/usr/bin/env python3
"""Independent reference for composing a banner texture, for differential tests.

Mode "compose". Standard input:
  image NAME WIDTH HEIGHT HEX     one line per image of the banner image table, its
                                  RGBA bytes row by row as hexadecimal
  banner BASE [ASSET:COLOUR ...]  the banner: base colour name, then its pattern layers
Answer: one line, the composed RGBA bytes as hexadecimal, or "none" when the table has
no "banner_base".

Written from the description of the composition alone: the canvas is a copy of
"banner_base"; the base layer ("base" tinted with the base colour) and then every
pattern layer are painted over it; a layer whose image is missing or of another size
is skipped; a pixel with layer alpha a = A / 255 above 0 becomes, for R, G and B,
round(canvas * (1 - a) + tint / 255 * layer * a) clamped to 0..255; the canvas alpha
stays. Arithmetic is done in IEEE single precision, as a 32-bit float would.
"""
import struct
import sys

DYES = {
    "white": 0xF9FFFE, "orange": 0xF9801D, "magenta": 0xC74EBD, "light_blue": 0x3AB3DA,
    "yellow": 0xFED83D, "lime": 0x80C71F, "pink": 0xF38BAA, "gray": 0x474F52,
    "light_gray": 0x9D9D97, "cyan": 0x169C9C, "purple": 0x8932B8, "blue": 0x3C44AA,
    "brown": 0x835432, "green": 0x5E7C16, "red": 0xB02E26, "black": 0x1D1D21,
}


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def round_half_away(value):
    return int(value + 0.5) if value >= 0 else -int(-value + 0.5)


def compose(images, base, layers):
    if "banner_base" not in images:
        return None
    width, height, canvas = images["banner_base"]
    canvas = bytearray(canvas)
    for asset, colour in [("base", base)] + layers:
        if asset not in images:
            continue
        w, h, pixels = images[asset]
        if (w, h) != (width, height):
            continue
        tint = DYES.get(colour, 0xFFFFFF)
        t = [f32(((tint >> 16) & 255) / 255), f32(((tint >> 8) & 255) / 255), f32((tint & 255) / 255)]
        for i in range(width * height):
            alpha = pixels[i * 4 + 3]
            if alpha == 0:
                continue
            a = f32(alpha / 255)
            for c in range(3):
                keep = f32(canvas[i * 4 + c] * f32(1 - a))
                add = f32(f32(t[c] * pixels[i * 4 + c]) * a)
                value = round_half_away(f32(keep + add))
                canvas[i * 4 + c] = max(0, min(255, value))
    return bytes(canvas)


def main():
    if sys.argv[1:] != ["compose"]:
        sys.exit("usage: banner_reference.py compose")
    images = {}
    for line in sys.stdin:
        fields = line.split()
        if not fields:
            continue
        if fields[0] == "image":
            images[fields[1]] = (int(fields[2]), int(fields[3]), bytes.fromhex(fields[4]))
        elif fields[0] == "banner":
            layers = [tuple(item.split(":", 1)) for item in fields[2:]]
            result = compose(images, fields[1], layers)
            print("none" if result is None else result.hex())


if __name__ == "__main__":
    main()
