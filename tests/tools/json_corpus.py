#!/usr/bin/env python3
"""Writes a corpus of JSON documents with the compact text our writer must produce
for each, for the differential test of the JSON reader and writer.

Python's own json module is the reference: every document is either Python's
json.dumps of a random value (in several styles) or a hand-rolled rendering with
unusual but valid escapes, whitespace, duplicate keys and long numbers, which is
checked with json.loads before it is written. The expected output follows our
writer's rules (members sorted by key bytes, whole numbers below 9e15 as integers,
other numbers as Python's shortest repr digits laid out positionally, <, & and >
escaped) on the value Python read.

Usage: json_corpus.py SEED COUNT OUTPUT
Each record in OUTPUT is "IN <n>\n" + n bytes + "\nOUT <m>\n" + m bytes + "\n".
"""
import json
import math
import random
import sys
from decimal import Decimal

MAX_DEPTH = 64


# --- the writer rules, on Python values ------------------------------------------

def write_number(x):
    x = float(x)
    if not math.isfinite(x):
        return "null"
    if abs(x) < 9e15 and x == int(x):
        return str(int(x))
    return format(Decimal(repr(x)).normalize(), "f")


ESCAPES = {'"': '\\"', "\\": "\\\\", "\n": "\\n", "\r": "\\r", "\t": "\\t"}


def write_string(s):
    out = ['"']
    for ch in s:
        if ch in ESCAPES:
            out.append(ESCAPES[ch])
        elif ord(ch) < 0x20 or ch in "<&>":
            out.append("\\u%04x" % ord(ch))
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def write(v):
    if v is None:
        return "null"
    if v is True:
        return "true"
    if v is False:
        return "false"
    if isinstance(v, (int, float)):
        return write_number(v)
    if isinstance(v, str):
        return write_string(v)
    if isinstance(v, list):
        return "[" + ",".join(write(e) for e in v) + "]"
    items = sorted(v.items(), key=lambda kv: kv[0].encode("utf-8"))
    return "{" + ",".join(write_string(k) + ":" + write(e) for k, e in items) + "}"


# --- random values -----------------------------------------------------------------

CHAR_POOLS = [
    [chr(c) for c in range(0x20, 0x7F)],
    [chr(c) for c in range(0x00, 0x20)] + ['"', "\\", "/", "<", "&", ">", "\x7f"],
    [chr(c) for c in range(0x80, 0x250)],
    ["\u0800", "\u4e2d", "\u6587", "\ud7ff", "\ue000", "\ufeff", "\ufffd", "\uffff"],
    ["\U00010000", "\U0001f600", "\U0001f9e1", "\U0010ffff"],
]


def rand_string(r):
    n = r.choice([0, 1, 2, 5, 8, 15, 16, 17, 31, 40, 100])
    pools = r.sample(CHAR_POOLS, r.randint(1, len(CHAR_POOLS)))
    return "".join(r.choice(r.choice(pools)) for _ in range(n))


def rand_number(r):
    kind = r.randrange(10)
    if kind == 0:
        return r.randint(-1000, 1000)
    if kind == 1:
        return r.randint(-(10 ** 25), 10 ** 25)
    if kind == 2:
        edge = r.choice([2 ** 53, 9 * 10 ** 15, 10 ** 16, 2 ** 63, 10 ** 15])
        return edge + r.randint(-3, 3) * r.choice([1, -1])
    if kind == 3:
        return r.uniform(-1e6, 1e6)
    if kind == 4:
        return float(r.choice([0.1, 0.2, 0.3, 1.5e-7, 1e16, 9e15, -0.0, 123.0, 5e-324,
                               2.2250738585072014e-308, 1.7976931348623157e308, 1e22, 1e23]))
    if kind == 5:
        return math.ldexp(r.random(), r.randint(-1074, 1023)) * r.choice([1, -1])
    if kind == 6:
        return r.randint(0, 10 ** 17) / 10 ** r.randint(0, 20)
    if kind == 7:
        return float(r.randint(-(2 ** 53), 2 ** 53))
    if kind == 8:
        return r.random() * 10 ** r.randint(-30, 30)
    return float("%.*g" % (r.randint(1, 17), r.uniform(-1, 1) * 10 ** r.randint(-320, 308)))


def rand_value(r, depth, max_depth):
    kinds = ["null", "bool", "number", "string"]
    if depth < max_depth:
        kinds += ["array", "object"] * 2
    kind = r.choice(kinds)
    if kind == "null":
        return None
    if kind == "bool":
        return r.random() < 0.5
    if kind == "number":
        return rand_number(r)
    if kind == "string":
        return rand_string(r)
    n = r.choice([0, 1, 2, 3, 5, 8])
    if kind == "array":
        return [rand_value(r, depth + 1, max_depth) for _ in range(n)]
    return {rand_string(r): rand_value(r, depth + 1, max_depth) for _ in range(n)}


# --- hand-rolled renderings ----------------------------------------------------------

def ws(r):
    return "".join(r.choice(" \t\n\r") for _ in range(r.choice([0, 0, 0, 1, 2, 5])))


def render_string(r, s):
    out = ['"']
    for ch in s:
        c = ord(ch)
        choice = r.randrange(4)
        if ch == '"' or ch == "\\" or (c < 0x20 and choice == 0):
            out.append({'"': '\\"', "\\": "\\\\", "\b": "\\b", "\f": "\\f", "\n": "\\n",
                        "\r": "\\r", "\t": "\\t"}.get(ch, "\\u%04X" % c))
        elif c < 0x20 and choice == 1:
            out.append(ch)  # raw control characters stay in the text
        elif choice == 2 or c < 0x20:
            if c >= 0x10000:
                c -= 0x10000
                hi, lo = 0xD800 + (c >> 10), 0xDC00 + (c & 0x3FF)
                fmt = r.choice(["\\u%04x\\u%04x", "\\u%04X\\u%04X", "\\u%04x\\u%04X"])
                out.append(fmt % (hi, lo))
            else:
                out.append(r.choice(["\\u%04x", "\\u%04X"]) % c)
        elif ch == "/" and choice == 3:
            out.append("\\/")
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def render_number(r, x):
    if isinstance(x, int) or r.random() < 0.5:
        return json.dumps(x)
    # Long or oddly shaped decimal texts of the same value or a nearby one.
    style = r.randrange(4)
    if style == 0:
        return "%.25e" % x
    if style == 1:
        return ("%.40g" % x).replace("e", r.choice(["e", "E"]))
    if style == 2:
        return json.dumps(x).upper()
    return "%.3e" % x if r.random() < 0.5 else "%.17e" % x


def render(r, v):
    if isinstance(v, bool) or v is None:
        return json.dumps(v)
    if isinstance(v, (int, float)):
        return render_number(r, v)
    if isinstance(v, str):
        return render_string(r, v)
    if isinstance(v, list):
        if not v:
            return "[" + ws(r) + "]"
        return "[" + ",".join(ws(r) + render(r, e) + ws(r) for e in v) + "]"
    if not v:
        return "{" + ws(r) + "}"
    parts = []
    for k, e in v.items():
        if r.random() < 0.1:
            # An earlier duplicate that the later member must replace.
            parts.append(ws(r) + render_string(r, k) + ws(r) + ":" + ws(r) + render(r, rand_number(r)) + ws(r))
        parts.append(ws(r) + render_string(r, k) + ws(r) + ":" + ws(r) + render(r, e) + ws(r))
    return "{" + ",".join(parts) + "}"


def make_case(r, i):
    value = rand_value(r, 0, r.choice([0, 1, 2, 3, 4, 5]))
    if i % 50 == 0:
        # Nested right up to the depth limit.
        for _ in range(MAX_DEPTH):
            value = [value] if r.random() < 0.5 else {"k": value}
        value = strip_to_depth(value, MAX_DEPTH)
    if r.random() < 0.5:
        text = json.dumps(value, ensure_ascii=r.random() < 0.5,
                          indent=r.choice([None, None, 0, 1, 2, "\t"]),
                          separators=r.choice([None, (",", ":"), (" , ", " : ")]),
                          sort_keys=r.random() < 0.5)
        text = ws(r) + text + ws(r)
    else:
        text = ws(r) + render(r, value) + ws(r)
    read = json.loads(text, strict=False)
    return text, write(read)


def strip_to_depth(v, limit, depth=0):
    # Anything deeper than the limit becomes null, so the document stays readable.
    if depth >= limit:
        return None if isinstance(v, (list, dict)) else v
    if isinstance(v, list):
        return [strip_to_depth(e, limit, depth + 1) for e in v]
    if isinstance(v, dict):
        return {k: strip_to_depth(e, limit, depth + 1) for k, e in v.items()}
    return v


def main():
    seed, count, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    r = random.Random(seed)
    with open(path, "wb") as f:
        for i in range(count):
            text, expected = make_case(r, i)
            a, b = text.encode("utf-8"), expected.encode("utf-8")
            f.write(b"IN %d\n" % len(a) + a + b"\nOUT %d\n" % len(b) + b + b"\n")


if __name__ == "__main__":
    main()
