#!/usr/bin/env python3
"""Independent reference for the hash and matrix helpers, for differential tests.

Reads lines from standard input and writes one answer line per input line.
  fx:   each line is a byte string in hex (possibly empty); answer: the 64-bit
        FxHash of the bytes (8-byte little-endian words, then single bytes, then
        0xff) as 16 hex digits.
  mat4: each line is 32 f32 bit patterns in hex (a then b, column-major); answer:
        the 16 bit patterns of a * b, each column summed in the order
        ((a0*b0j + a1*b1j) + a2*b2j) + a3*b3j with f32 rounding after every step.
  row:  each line is 16 + 3 f32 bit patterns (matrix, point); answer: the four rows
        of m * (x, y, z, 1), summed as ((m1*y + m0*x) + m2*z) + m3.
Rounding a double result to f32 after each single operation gives exactly the f32
result, since a double holds more than twice the f32 precision.
"""
import struct
import sys

MASK = (1 << 64) - 1
K = 0x517CC1B727220A95


def fx(data):
    h = 0
    def add(w):
        nonlocal h
        h = ((((h << 5) | (h >> 59)) & MASK) ^ w) * K & MASK
    i = 0
    while i + 8 <= len(data):
        add(int.from_bytes(data[i:i + 8], "little"))
        i += 8
    for b in data[i:]:
        add(b)
    add(0xFF)
    return h


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def from_bits(h):
    return struct.unpack("<f", struct.pack("<I", int(h, 16)))[0]


def to_bits(x):
    return "%08x" % struct.unpack("<I", struct.pack("<f", x))[0]


def mul(x, y):
    return f32(x * y)


def add(x, y):
    return f32(x + y)


def main():
    mode = sys.argv[1]
    out = []
    for line in sys.stdin:
        line = line.strip()
        if mode == "fx":
            out.append("%016x" % fx(bytes.fromhex(line)))
            continue
        v = [from_bits(w) for w in line.split()]
        if mode == "mat4":
            a, b = v[:16], v[16:]
            res = []
            for j in range(4):
                for r in range(4):
                    s = add(mul(a[r], b[j * 4]), mul(a[4 + r], b[j * 4 + 1]))
                    s = add(s, mul(a[8 + r], b[j * 4 + 2]))
                    s = add(s, mul(a[12 + r], b[j * 4 + 3]))
                    res.append(s)
            out.append(" ".join(to_bits(x) for x in res))
        elif mode == "row":
            m, (x, y, z) = v[:16], v[16:]
            res = []
            for i in range(4):
                s = add(mul(m[4 + i], y), mul(m[i], x))
                s = add(s, mul(m[8 + i], z))
                res.append(add(s, m[12 + i]))
            out.append(" ".join(to_bits(x) for x in res))
    sys.stdout.write("\n".join(out) + ("\n" if out else ""))


if __name__ == "__main__":
    main()
