#!/usr/bin/env python3
"""Independent reference for the software mixer, in numpy: float32 for samples and
gains, float64 for cursors, distances and steps, as the mixer keeps them.

Reads a script on standard input, one operation a line, and prints the 16-bit
samples of every mixed buffer, separated by spaces:

    sound CHANNELS RATE S0 S1 ...        a sound from 16-bit samples (value / 32767)
    submit SOUND VOLUME PITCH LOOP CATEGORY [X Y Z ATTENUATION]
    stop N | volume N V                  N counts the submissions from 0
    listener X Y Z YAW
    categories V0 .. V10
    mix FRAMES                           one output buffer of FRAMES stereo frames

Usage: mixer_reference.py < script
"""
import math
import sys

import numpy as np

F = np.float32
OUTPUT_RATE = 48000.0
MAX_VOICES = 255


class Voice:
    pass


class Mixer:
    def __init__(self):
        self.voices = []
        self.next_id = 1
        self.listener = (0.0, 0.0, 0.0)
        self.right = (1.0, 0.0, 0.0)
        self.gains = [F(1)] * 11


def gains_of(m, v):
    g = F(v.volume) * m.gains[v.category]
    if v.channels > 1:
        return g, g
    a = F(0)
    if v.position is not None:
        d = [v.position[i] - m.listener[i] for i in range(3)]
        dist = math.sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])
        if v.attenuation > 0:
            att = float(v.attenuation)
            g = F(float(g) * (1.0 - min(dist, att) / att))
        else:
            g = F(0)
        if dist > 0.001:
            dot = d[0] * m.right[0] + d[1] * m.right[1] + d[2] * m.right[2]
            a = F(min(max(dot / dist, -1.0), 1.0))
    half = F(0.5)
    return F(np.sqrt((F(1) - a) * half) * g), F(np.sqrt((F(1) + a) * half) * g)


def submit(m, sound, volume, pitch, loop, category, position):
    if len(m.voices) >= MAX_VOICES:
        oldest = next((i for i, v in enumerate(m.voices) if not v.looping), None)
        if oldest is None:
            return 0
        del m.voices[oldest]
    v = Voice()
    v.id = m.next_id
    m.next_id += 1
    channels, rate, samples = sound
    v.channels, v.samples = channels, samples
    v.frames = len(samples) // channels
    v.step = float(rate) * float(F(min(max(pitch, F(0.5)), F(2)))) / OUTPUT_RATE
    v.position, v.attenuation = (None, 0.0)
    if position is not None and channels <= 1:
        v.position, v.attenuation = position[:3], position[3]
    v.volume = F(min(max(volume, F(0)), F(1)))
    v.looping, v.category, v.stopped, v.cursor = loop, category, False, 0.0
    v.last = gains_of(m, v)
    m.voices.append(v)
    return v.id


def frame_sides(v, k):
    """Left and right of the frames k (arrays of indices below v.frames)."""
    left = v.samples[k * v.channels]
    right = v.samples[k * v.channels + 1] if v.channels > 1 else left
    return left, right


def mix_voice(v, target, out, frames):
    """Adds the voice into out; True when its source ran out."""
    ramp = (np.arange(1, frames + 1, dtype=np.float64).astype(F) / F(frames)).astype(F)
    ll, lr = v.last
    tl, tr = target
    i = 0
    while i < frames:
        # The cursor at each remaining frame, added one step at a time as the mixer does.
        count = frames - i
        cursors = np.cumsum(np.concatenate(([v.cursor], np.full(count - 1, v.step))))
        ks = np.where(cursors > 0, np.floor(cursors), 0).astype(np.int64)
        missing = np.nonzero(ks >= v.frames)[0]
        run = missing[0] if len(missing) else count
        if run:
            k = ks[:run]
            f0l, f0r = frame_sides(v, k)
            k1 = np.minimum(k + 1, v.frames - 1)
            f1l, f1r = frame_sides(v, k1)
            frac = (cursors[:run] - k).astype(F)
            t = ramp[i:i + run]
            gl = ll + (tl - ll) * t
            gr = lr + (tr - lr) * t
            out[2 * i:2 * (i + run):2] += (f0l + (f1l - f0l) * frac) * gl
            out[2 * i + 1:2 * (i + run):2] += (f0r + (f1r - f0r) * frac) * gr
            v.cursor = float(cursors[run - 1]) + v.step
        if run == count:
            return False
        if ks[run] == 0 or not v.looping:
            return True
        # The wrap: this frame gets nothing, the cursor starts over without a step.
        v.cursor = 0.0
        i += run + 1
    return False


def mix(m, frames):
    out = np.zeros(2 * frames, dtype=F)
    kept = []
    for v in m.voices:
        target = (F(0), F(0)) if v.stopped else gains_of(m, v)
        ran_out = mix_voice(v, target, out, frames)
        v.last = target
        if ran_out or (v.stopped and target[0] == 0 and target[1] == 0):
            continue
        kept.append(v)
    m.voices = kept
    x = np.where(np.isnan(out), F(0), out)
    mag = np.abs(x)
    soft = np.sign(x) * (F(0.9) + F(0.1) * np.tanh((mag - F(0.9)) / F(0.1)))
    x = np.where(mag > F(0.9), soft, x).astype(F)
    x = np.clip(np.clip(x, F(-1), F(1)) * F(32767), F(-32768), F(32767))
    return np.trunc(x).astype(np.int32)


def main():
    m = Mixer()
    sounds, ids, printed = [], [], []
    for line in sys.stdin:
        w = line.split()
        if not w:
            continue
        op = w[0]
        if op == "sound":
            samples = np.array([int(s) for s in w[3:]], dtype=np.int32).astype(F) / F(32767)
            sounds.append((max(int(w[1]), 1), int(w[2]), samples))
        elif op == "submit":
            position = None
            if len(w) > 6:
                position = (float(w[6]), float(w[7]), float(w[8]), F(w[9]))
            ids.append(submit(m, sounds[int(w[1])], F(w[2]), F(w[3]), w[4] == "1", int(w[5]), position))
        elif op in ("stop", "volume"):
            for v in m.voices:
                if v.id == ids[int(w[1])]:
                    if op == "stop":
                        v.stopped = True
                    else:
                        v.volume = F(min(max(F(w[2]), F(0)), F(1)))
        elif op == "listener":
            a = float(F(w[4])) * 0.017453292519943295
            m.listener = (float(w[1]), float(w[2]), float(w[3]))
            m.right = (-math.cos(a), 0.0, -math.sin(a))
        elif op == "categories":
            v = [F(min(max(F(x), F(0)), F(1))) for x in w[1:12]]
            m.gains = [v[0]] + [F(x * v[0]) for x in v[1:]]
        elif op == "mix":
            printed.append(" ".join(str(s) for s in mix(m, int(w[1]))))
    print(" ".join(printed))


if __name__ == "__main__":
    main()
