#!/usr/bin/env python3
"""Independent reference for the biome colour map's cell choice, for differential tests.

Reads lines from standard input and writes one answer line per input line.
  cell:   each line is "seed x y z" (seed an unsigned 64-bit decimal, the block
          coordinates signed 32-bit decimals); answer: "qx qy qz corner", the chosen
          biome cell and the corner number (4 = x + 1, 2 = y + 1, 1 = z + 1).
  fiddle: each line is an unsigned 64-bit hash in decimal; answer: the jitter as a
          hexadecimal float (float.hex).
Written from the description of the map alone: Python integers are masked to 64 and
32 bits by hand, floats are IEEE doubles as in the client.
"""
import sys

M64 = (1 << 64) - 1


def s32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def step(s, v):
    return (s * ((s * 6364136223846793005 + 1442695040888963407) & M64) + (v & M64)) & M64


def fiddle(h):
    return (((h >> 24) % 1024) / 1024.0 - 0.5) * 0.9


def cell(seed, x, y, z):
    i, j, k = s32(x - 2), s32(y - 2), s32(z - 2)
    bx, by, bz = i >> 2, j >> 2, k >> 2
    fx, fy, fz = (i & 3) * 0.25, (j & 3) * 0.25, (k & 3) * 0.25
    best = None
    for c in range(8):
        cx = s32(bx + 1) if c & 4 else bx
        cy = s32(by + 1) if c & 2 else by
        cz = s32(bz + 1) if c & 1 else bz
        ox = fx - 1.0 if c & 4 else fx
        oy = fy - 1.0 if c & 2 else fy
        oz = fz - 1.0 if c & 1 else fz
        h = step(seed, cx)
        for v in (cy, cz, cx, cy, cz):
            h = step(h, v)
        dx = fiddle(h)
        h = step(h, seed)
        dy = fiddle(h)
        h = step(h, seed)
        dz = fiddle(h)
        d = (oz + dz) ** 2 + (oy + dy) ** 2 + (ox + dx) ** 2
        if best is None or d < best[0]:
            best = (d, cx, cy, cz, c)
    return best[1:]


def main():
    mode = sys.argv[1]
    out = []
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        if mode == "cell":
            seed, x, y, z = int(parts[0]), int(parts[1]), int(parts[2]), int(parts[3])
            out.append("%d %d %d %d" % cell(seed, x, y, z))
        elif mode == "fiddle":
            out.append(fiddle(int(parts[0])).hex())
        else:
            sys.exit("unknown mode " + mode)
    sys.stdout.write("\n".join(out) + ("\n" if out else ""))


if __name__ == "__main__":
    main()
