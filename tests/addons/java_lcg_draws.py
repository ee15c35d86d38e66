#!/usr/bin/env python3
"""java.util.Random seeded with argv[1], printing argv[2] nextFloat() draws as their
24-bit numerators (the float is the numerator / 2**24), one a line."""
import sys

MULTIPLIER = 0x5DEECE66D
MASK = (1 << 48) - 1


def main():
    seed, count = int(sys.argv[1]), int(sys.argv[2])
    state = (seed ^ MULTIPLIER) & MASK
    for _ in range(count):
        state = (state * MULTIPLIER + 11) & MASK
        print(state >> (48 - 24))


main()
