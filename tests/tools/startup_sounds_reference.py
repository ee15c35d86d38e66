#!/usr/bin/env python3
"""Independent reference for the two synthesised start-up sounds, in numpy float32.

Prints two lines, the click's and the jingle's 16-bit samples (after normalisation),
as decimal numbers separated by spaces. Every step is float32, as the client's
synthesis is; the transcendental functions are numpy's, so a sample may differ from
the client's by one 16-bit step.

Usage: startup_sounds_reference.py
"""
import numpy as np

F = np.float32
RATE = F(44100)


def noise(state, count):
    out = np.empty(count, dtype=np.float32)
    x = state
    for i in range(count):
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        out[i] = F(x) * F(2.0 ** -32) * F(2) - F(1)
    return out


def normalise(raw, gain):
    peak = max(F(np.max(np.abs(raw))), F(0.000001))
    scaled = np.clip(raw / peak * F(gain) * F(32767), F(-32768), F(32767))
    return np.trunc(scaled).astype(np.int16)


def click():
    n = np.arange(3087, dtype=np.float32)
    t = n / RATE
    v = noise(0x12345678, 3087)
    lp = np.empty(3087, dtype=np.float32)
    state = F(0)
    for i in range(3087):
        state = F(state + (v[i] - state) * F(0.35))
        lp[i] = state
    raw = (np.sin(t * F(9110.619)) * F(0.55) + np.sin(t * F(18221.238)) * F(0.15) + lp * F(0.7)) * \
        np.exp(t / F(-0.011))
    return normalise(raw.astype(np.float32), 0.42)


BELLS = [
    (16758, 0.35, (2463.0088, 4926.0176, 6797.9043, 13300.248)),
    (16758, 0.7, (4926.0176, 9852.035, 13595.809, 26600.496)),
    (22932, 0.55, (7380.858, 14761.716, 20371.168, 39856.633)),
]


def jingle():
    total = 70560
    raw = np.zeros(total, dtype=np.float32)
    v = noise(0x9E3779B9, 18522)
    s1 = F(0)
    s2 = F(0)
    for n in range(18522):
        t = F(n) / RATE
        a = F(0.02) + F(0.35) * t
        s1 = F(s1 + (v[n] - s1) * a)
        s2 = F(s2 + (s1 - s2) * a)
        rise = t / F(0.38)
        fall = np.power(t / F(0.42), F(8))
        raw[n] = raw[n] + F(0.35) * s2 * (rise * rise) * (F(1) - fall)
    for start, gain, w in BELLS:
        k = np.arange(total - start, dtype=np.float32)
        t = k / RATE
        partials = (np.sin(F(w[0]) * t) * np.exp(-t / F(0.9))
                    + F(0.35) * np.sin(F(w[1]) * t) * np.exp(-t / F(0.45))
                    + F(0.22) * np.sin(F(w[2]) * t) * np.exp(-t / F(0.3))
                    + F(0.08) * np.sin(F(w[3]) * t) * np.exp(-t / F(0.12)))
        attack = np.minimum(t / F(0.004), F(1))
        raw[start:] = raw[start:] + F(gain) * attack * partials
    i = np.arange(57330, total)
    raw[57330:] = raw[57330:] * ((F(70559) - i.astype(np.float32)) / F(13230))
    return normalise(raw, 0.5)


def main():
    for samples in (click(), jingle()):
        print(" ".join(str(int(s)) for s in samples))


if __name__ == "__main__":
    main()
