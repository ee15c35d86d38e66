#!/usr/bin/env python3
"""The gallery's thumbnail rule in numpy, for comparison with the game's.

Usage: thumbnail_scale.py RAW_RGBA WIDTH HEIGHT OUT [RAW_RGBA WIDTH HEIGHT OUT ...]

For each four arguments (one start of numpy serves them all), reads WIDTH x HEIGHT
RGBA bytes and writes the 224 x 126 RGBA thumbnail: a centre crop
to 16:9 (m = min(w / 224, h / 126) in float32), n x n samples v apart from each pixel's
start (v = int(max(m / 2, 1)), n = ceil(int(max(m, 1)) / v)), clamped to the picture,
their integer mean, alpha 255.
"""
import sys

import numpy as np


def scale(raw_path, width, height, out_path):
    image = np.fromfile(raw_path, dtype=np.uint8).reshape(height, width, 4).astype(np.uint32)
    f32 = np.float32
    m = min(f32(width) / f32(224), f32(height) / f32(126))
    v = int(max(m / f32(2), f32(1)))
    whole = int(max(m, f32(1)))
    n = -(-whole // v)
    cx = (f32(width) - f32(224) * m) / f32(2)
    cy = (f32(height) - f32(126) * m) / f32(2)
    sx = (np.arange(224, dtype=np.float32) * m + cx)
    sy = (np.arange(126, dtype=np.float32) * m + cy)
    sx = np.where(sx > 0, sx, 0).astype(np.int64)
    sy = np.where(sy > 0, sy, 0).astype(np.int64)
    total = np.zeros((126, 224, 3), dtype=np.uint32)
    for j in range(n):
        ys = np.minimum(sy + j * v, height - 1)
        for i in range(n):
            xs = np.minimum(sx + i * v, width - 1)
            total += image[ys][:, xs, :3]
    out = np.full((126, 224, 4), 255, dtype=np.uint8)
    out[:, :, :3] = (total // (n * n)).astype(np.uint8)
    out.tofile(out_path)


def main():
    args = sys.argv[1:]
    if not args or len(args) % 4:
        sys.exit(__doc__)
    for k in range(0, len(args), 4):
        scale(args[k], int(args[k + 1]), int(args[k + 2]), args[k + 3])


if __name__ == '__main__':
    main()
