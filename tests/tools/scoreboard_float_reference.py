#!/usr/bin/env python3
"""Reference for the debug form of 32-bit floats, for the scoreboard tests.

Prints N lines "<bits as hex> <debug text>" for f32 bit patterns drawn from a fixed
seed (plus a few fixed edge values). The digits are the shortest decimal that reads
back to the same f32, found by trying every precision from 1 to 9 with Python's
correctly rounded formatting; the layout is the debug form's: a fractional part
always, exponent form below 1e-4 and from 1e16 (zero excepted).

Usage: scoreboard_float_reference.py N
"""
import random
import struct
import sys
from decimal import Decimal


def to_f32(x):
    try:
        return struct.unpack('>f', struct.pack('>f', x))[0]
    except OverflowError:  # past the largest f32: a candidate that cannot round-trip
        return float('inf') if x > 0 else float('-inf')


def shortest(x):
    """Digits and decimal exponent of the shortest round-trip decimal of f32 x > 0."""
    for precision in range(1, 10):
        text = '%.*e' % (precision - 1, x)
        # Decimal to f32 directly: going through a double could round twice.
        if decimal_to_f32(text) == x:
            mantissa, exponent = text.split('e')
            return mantissa.replace('.', ''), int(exponent)
    raise AssertionError(x)


def decimal_to_f32(text):
    # The double nearest to the decimal is within half a double ulp; only when it lies
    # exactly between two floats could the two-step rounding differ, so settle the
    # two neighbours with exact arithmetic. Infinity counts as 2**128 here, where the
    # next binade would begin, which makes the overflow border the usual midpoint.
    d = float(text)
    f = to_f32(d)
    if f == d:
        return f
    bits = struct.unpack('>I', struct.pack('>f', f))[0]
    other = struct.unpack('>f', struct.pack('>I', bits + 1 if abs(d) > abs(f) else bits - 1))[0]

    def exact(v):
        return Decimal(2 ** 128).copy_sign(Decimal(v)) if v in (float('inf'), float('-inf')) else Decimal(v)

    target = Decimal(text)
    df, do = abs(exact(f) - target), abs(exact(other) - target)
    if df < do:
        return f
    if do < df:
        return other
    return f if bits % 2 == 0 else other


def debug_form(x):
    if x != x:
        return 'NaN'
    if x in (float('inf'), float('-inf')):
        return 'inf' if x > 0 else '-inf'
    sign = '-' if str(x).startswith('-') else ''
    m = abs(x)
    if m == 0:
        return sign + '0.0'
    digits, exponent = shortest(m)
    digits = digits.rstrip('0') or '0'
    if m < to_f32(1e-4) or m >= to_f32(1e16):
        mantissa = digits[0] + ('.' + digits[1:] if len(digits) > 1 else '')
        return '%s%se%d' % (sign, mantissa, exponent)
    point = exponent + 1
    if point <= 0:
        return sign + '0.' + '0' * (-point) + digits
    if point >= len(digits):
        return sign + digits + '0' * (point - len(digits)) + '.0'
    return sign + digits[:point] + '.' + digits[point:]


def main():
    count = int(sys.argv[1])
    rng = random.Random(20260826)
    fixed = [0x00000000, 0x80000000, 0x3f800000, 0x00000001, 0x007fffff, 0x7f7fffff,
             0x38d1b717, 0x38d1b718, 0x5a0e1bca, 0x5a0e1bc9, 0x7f800000, 0xff800000]
    patterns = fixed[:count]
    while len(patterns) < count:
        kind = rng.randrange(3)
        if kind == 0:
            bits = rng.getrandbits(32)
        elif kind == 1:  # around the exponent-form borders
            bits = rng.choice([0x38d1b717, 0x5a0e1bca]) + rng.randrange(-2000, 2000)
        else:  # short decimals, the values servers actually send
            bits = struct.unpack('>I', struct.pack('>f', rng.randrange(-100000, 100000) / 10 ** rng.randrange(0, 6)))[0]
        if (bits >> 23) & 0xff == 0xff and bits & 0x7fffff:
            continue  # NaN payloads all print NaN; one fixed case would do, none is needed
        patterns.append(bits & 0xffffffff)
    out = []
    for bits in patterns:
        x = struct.unpack('>f', struct.pack('>I', bits))[0]
        out.append('%08x %s' % (bits, debug_form(x)))
    sys.stdout.write('\n'.join(out) + '\n')


main()
