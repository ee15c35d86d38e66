#!/usr/bin/env python3
"""Checks a screenshot PNG against its RGB source, independently of the encoder.

Usage: screenshot_png_check.py PNG RAW WIDTH HEIGHT

The PNG must hold exactly IHDR (8-bit RGB), one IDAT and IEND with valid CRCs; the
IDAT must be a zlib stream 78 01 with one final fixed-Huffman block that Python's zlib
inflates to the rows filtered by the least-absolute-sum rule (ties to the lower
filter). Prints "ok" or what differs, and exits 1 on a difference.
"""
import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    if pb <= pc:
        return b
    return c


def filtered_rows(raw, width, height):
    length = width * 3
    out = bytearray()
    prior = bytes(length)
    for y in range(height):
        row = raw[y * length:(y + 1) * length]
        candidates = []
        for kind in range(5):
            line = bytearray(length)
            for i in range(length):
                a = row[i - 3] if i >= 3 else 0
                b = prior[i]
                c = prior[i - 3] if i >= 3 else 0
                predictor = (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]
                line[i] = (row[i] - predictor) & 0xFF
            score = sum(v if v < 128 else 256 - v for v in line)
            candidates.append((score, kind, line))
        score, kind, line = min(candidates, key=lambda c: (c[0], c[1]))
        out.append(kind)
        out += line
        prior = row
    return bytes(out)


def main():
    png_path, raw_path, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    data = open(png_path, 'rb').read()
    raw = open(raw_path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        return fail('signature')
    chunks = []
    at = 8
    while at < len(data):
        (length,) = struct.unpack('>I', data[at:at + 4])
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack('>I', data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) != crc:
            return fail('CRC of ' + kind.decode())
        chunks.append((kind, body))
        at += 12 + length
    if [k for k, _ in chunks] != [b'IHDR', b'IDAT', b'IEND']:
        return fail('chunks %r' % [k for k, _ in chunks])
    if chunks[0][1] != struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0):
        return fail('IHDR %r' % chunks[0][1])
    stream = chunks[1][1]
    if stream[:2] != b'\x78\x01':
        return fail('zlib header %r' % stream[:2])
    if stream[2] & 0b111 != 0b011:
        return fail('first block is not a final fixed-Huffman block')
    inflater = zlib.decompressobj()
    rows = inflater.decompress(stream)
    if not inflater.eof or inflater.unused_data:
        return fail('zlib stream not whole')
    expected = filtered_rows(raw, width, height)
    if rows != expected:
        first = next((i for i in range(min(len(rows), len(expected))) if rows[i] != expected[i]), None)
        return fail('filtered rows differ: %d against %d bytes, first difference at %r' %
                    (len(rows), len(expected), first))
    print('ok')
    return 0


def fail(what):
    print(what)
    return 1


if __name__ == '__main__':
    sys.exit(main())
