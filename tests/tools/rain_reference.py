#!/usr/bin/env python3
"""The drops of one rain tick, written from the rules of java.util.Random.

Mode "attempts": the first input line is "<clock ticks> <rain level>", the second
lists the skipped columns as "dx,dz" pairs (offsets 0..20 from the player's cell
minus 10), possibly none. The output is the attempt count, then one line per
attempt: "dx dz" and, for a column that is not skipped, the two in-block
offsets with 17 significant digits; last, "sound <nextInt(3)>" when an attempt
was not skipped.
"""
import struct
import sys

MASK = (1 << 48) - 1
MULTIPLIER = 0x5DEECE66D


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


class JavaRandom:
    def __init__(self, scrambled):
        self.seed = scrambled & MASK

    def next(self, bits):
        self.seed = (self.seed * MULTIPLIER + 0xB) & MASK
        return self.seed >> (48 - bits)

    def next_int(self, n):
        while True:
            r = self.next(31)
            v = r % n
            # Java's check: r - v + (n - 1) must not overflow a signed int.
            if r - v + (n - 1) < 2 ** 31:
                return v

    def next_double(self):
        return ((self.next(26) << 27) + self.next(27)) * 2.0 ** -53


def attempts(lines):
    ticks_text, level_text = lines[0].split()
    ticks = int(float(ticks_text))
    level = f32(float(level_text))
    skipped = set()
    if len(lines) > 1:
        for pair in lines[1].split():
            dx, dz = pair.split(",")
            skipped.add((int(dx), int(dz)))
    seed = ((ticks * 312987231) & ((1 << 64) - 1)) ^ MULTIPLIER
    count = int(f32(level * f32(level * f32(99.225))))
    random = JavaRandom(seed)
    print(count)
    spawned = False
    for _ in range(count):
        dx = random.next_int(21)
        dz = random.next_int(21)
        if (dx, dz) in skipped:
            print(f"{dx} {dz}")
            continue
        rx = random.next_double()
        rz = random.next_double()
        spawned = True
        print(f"{dx} {dz} {rx:.17g} {rz:.17g}")
    if spawned:
        print(f"sound {random.next_int(3)}")


def main():
    mode = sys.argv[1]
    lines = sys.stdin.read().splitlines()
    if mode == "attempts":
        attempts(lines)
    else:
        sys.exit(f"unknown mode {mode}")


if __name__ == "__main__":
    main()
