#!/usr/bin/env python3
"""Texture offsets of the rain and snow columns, written from java.util.Random's
documentation and the column rules, apart from the C++ code. Prints one table row per
case for tests/render/weather_test.cpp:  x, z, kind, game time, partial tick -> u, v.
Run: python3 tests/tools/weather_reference.py"""
import math
import struct

MULT = 0x5DEECE66D
MASK = (1 << 48) - 1


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


def i32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >= 1 << 31 else v


class Random:
    def __init__(self, seed):
        self.seed = (seed ^ MULT) & MASK

    def next(self, bits):
        self.seed = (self.seed * MULT + 0xB) & MASK
        return self.seed >> (48 - bits)

    def next_float(self):
        return self.next(24) / float(1 << 24)

    def next_double(self):
        return ((self.next(26) << 27) + self.next(27)) * (1.0 / (1 << 53))

    def gaussian_pair(self):
        while True:
            v1 = 2 * self.next_double() - 1
            v2 = 2 * self.next_double() - 1
            s = v1 * v1 + v2 * v2
            if s < 1 and s != 0:
                m = math.sqrt(-2 * math.log(s) / s)
                return v1 * m, v2 * m


def column(x, z, kind, time, partial):
    a = i32(x * i32(x * 3121 + 45238971))
    c = i32(i32(z * z * 418711) + z * 13761)
    rnd = Random(a ^ c)
    t17 = time & 0x1FFFF
    tf = f32(t17 + partial)
    if kind == 1:
        start = f32(float(((a + c) & 0xFF) + t17) + partial)
        scale = f32(f32(start * -0.03125) * f32(3.0 + rnd.next_float()))
        return 0.0, f32(math.fmod(scale, 32.0))
    d1 = rnd.next_double()
    g1, g2 = rnd.gaussian_pair()
    d2 = rnd.next_double()
    k = f32(f32((time & 0x1FF) + partial) / 512.0)
    u = f32(d1 + f32(f32(g1) * f32(f32(0.01) * tf)))
    v = f32(f32(d2 + f32(f32(f32(g2) * tf) * f32(0.001))) - k)
    return u, v


CASES = [
    (0, 0, 1, 0, 0.0), (5, -3, 1, 1234, 0.25), (-7, 11, 1, 200000, 0.75), (2147483647, -2147483648, 1, 77, 0.5),
    (0, 0, 2, 0, 0.0), (5, -3, 2, 1234, 0.25), (-7, 11, 2, 200000, 0.75), (-2147483648, 2147483647, 2, 99999, 0.5),
    (31, 64, 2, -5, 0.125),
]

if __name__ == '__main__':
    for x, z, kind, time, partial in CASES:
        u, v = column(x, z, kind, time, partial)
        print(f'    {{{x}, {z}, {kind}, {time}, {partial}f, {u!r}f, {v!r}f}},')
