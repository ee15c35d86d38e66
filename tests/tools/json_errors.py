#!/usr/bin/env python3
"""Writes damaged JSON documents with the exact result our reader must give for each:
the error message with its byte position, or the compact text of what it reads.

The expectations come from a small, deliberately plain reader written here from the
reader's rules (byte at a time, no shortcuts), so the fast paths of the C++ reader
(word-at-a-time string scans, integer shortcuts, shared stacks) are checked against
simple code on thousands of broken inputs. Number values come from Python's float(),
which rounds correctly.

Usage: json_errors.py SEED COUNT OUTPUT   (records as in json_corpus.py)
"""
import json
import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import json_corpus  # noqa: E402

MAX_DEPTH = 64
WHITESPACE = b" \t\n\r"
NUMBER_BYTES = b"0123456789+-.eE"
HEX = b"0123456789abcdefABCDEF"
NUMBER_GRAMMAR = re.compile(rb"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\Z")
SHORT_ESCAPES = {ord('"'): '"', ord("/"): "/", ord("\\"): "\\", ord("b"): "\b",
                 ord("f"): "\f", ord("n"): "\n", ord("r"): "\r", ord("t"): "\t"}


class Fail(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.b = data
        self.n = len(data)

    def fail(self, at, message):
        raise Fail("JSON-fout op positie %d: %s" % (at, message))

    def skip(self, p):
        while p < self.n and self.b[p] in WHITESPACE:
            p += 1
        return p

    def expect(self, p, ch):
        if p < self.n and self.b[p] == ord(ch):
            return p + 1
        self.fail(p, "'%s' verwacht" % ch)

    def value(self, p, depth):
        if depth > MAX_DEPTH:
            self.fail(p, "te diep genest")
        p = self.skip(p)
        if p == self.n:
            self.fail(p, "waarde verwacht")
        c = self.b[p]
        if c == ord('"'):
            return self.string(p)
        if c == ord("-") or ord("0") <= c <= ord("9"):
            q = p
            while q < self.n and self.b[q] in NUMBER_BYTES:
                q += 1
            run = self.b[p:q]
            if not NUMBER_GRAMMAR.match(run):
                self.fail(q, "ongeldig getal")
            return float(run), q
        if c == ord("["):
            return self.array(p, depth)
        if c == ord("{"):
            return self.object(p, depth)
        for word, result in ((b"true", True), (b"false", False), (b"null", None)):
            if c == word[0]:
                if self.b[p:p + len(word)] != word:
                    self.fail(p, "onbekende waarde")
                return result, p + len(word)
        self.fail(p, "waarde verwacht")

    def array(self, p, depth):
        p = self.skip(p + 1)
        out = []
        if p < self.n and self.b[p] == ord("]"):
            return out, p + 1
        while True:
            v, p = self.value(p, depth + 1)
            out.append(v)
            p = self.skip(p)
            if p < self.n and self.b[p] == ord(","):
                p += 1
            elif p < self.n and self.b[p] == ord("]"):
                return out, p + 1
            else:
                self.fail(p, "',' of ']' verwacht")

    def object(self, p, depth):
        p = self.skip(p + 1)
        out = {}
        if p < self.n and self.b[p] == ord("}"):
            return out, p + 1
        while True:
            p = self.skip(p)
            key, p = self.string(p)
            p = self.skip(p)
            p = self.expect(p, ":")
            v, p = self.value(p, depth + 1)
            out[key] = v
            p = self.skip(p)
            if p < self.n and self.b[p] == ord(","):
                p += 1
            elif p < self.n and self.b[p] == ord("}"):
                return out, p + 1
            else:
                self.fail(p, "',' of '}' verwacht")

    def unit(self, p):
        four = self.b[p:p + 4]
        ok = len(four) == 4 and all(x in HEX for x in four[1:]) and (four[0] in HEX or four[0] == ord("+"))
        if not ok:
            self.fail(p, "ongeldige \\u-code")
        digits = four[1:] if four[0] == ord("+") else four
        return int(digits.decode("ascii"), 16), p + 4

    def string(self, p):
        p = self.expect(p, '"')
        out = bytearray()
        while True:
            if p == self.n:
                self.fail(p, "tekst is niet afgesloten")
            c = self.b[p]
            if c == ord('"'):
                p += 1
                break
            if c != ord("\\"):
                out.append(c)
                p += 1
                continue
            p += 1
            if p == self.n:
                self.fail(p, "tekst is niet afgesloten")
            e = self.b[p]
            p += 1
            if e in SHORT_ESCAPES:
                out += SHORT_ESCAPES[e].encode()
                continue
            if e != ord("u"):
                self.fail(p, "onbekende escape")
            u, p = self.unit(p)
            cp = u
            if 0xD800 <= u <= 0xDBFF:
                if self.b[p:p + 2] == b"\\u":
                    low, p = self.unit(p + 2)
                    cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00) if 0xDC00 <= low <= 0xDFFF else 0xFFFD
                else:
                    cp = 0xFFFD
            elif 0xDC00 <= u <= 0xDFFF:
                cp = 0xFFFD
            out += chr(cp).encode("utf-8")
        try:
            return out.decode("utf-8"), p
        except UnicodeDecodeError:
            self.fail(p, "tekst is geen geldige UTF-8")

    def document(self):
        v, p = self.value(0, 0)
        p = self.skip(p)
        if p != self.n:
            self.fail(p, "onverwachte tekst na het einde")
        return v


def expected(data):
    try:
        return json_corpus.write(Reader(data).document())
    except Fail as f:
        return str(f)


INSERTS = [bytes([c]) for c in b'"\\{}[],:-+.eE0u9tfn \t'] + [
    b"\x80", b"\xc3", b"\xed\xa0\x80", b"\\u", b"\\uD83D", b"\\uDC00", b"\\u+0", b"1e", b"--", b"[[[["]


def mutate(r, data):
    data = bytearray(data)
    for _ in range(r.randint(1, 3)):
        op = r.randrange(4)
        at = r.randint(0, len(data))
        if op == 0 and data:
            del data[min(at, len(data) - 1)]
        elif op == 1:
            data[at:at] = r.choice(INSERTS)
        elif op == 2 and data:
            data[min(at, len(data) - 1)] = r.choice(INSERTS)[0]
        else:
            del data[at:]
    return bytes(data)


def main():
    seed, count, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    r = random.Random(seed)
    with open(path, "wb") as f:
        for i in range(count):
            value = json_corpus.rand_value(r, 0, r.choice([0, 1, 2, 3]))
            if i % 20 == 0:
                depth = r.randint(60, 68)
                value = json.loads("[" * depth + "1" + "]" * depth)
            if r.random() < 0.5:
                text = json.dumps(value, ensure_ascii=r.random() < 0.5, indent=r.choice([None, 1]))
            else:
                text = json_corpus.render(r, value)
            data = text.encode("utf-8")
            if r.random() < 0.9:
                data = mutate(r, data)
            out = expected(data).encode("utf-8")
            f.write(b"IN %d\n" % len(data) + data + b"\nOUT %d\n" % len(out) + out + b"\n")


if __name__ == "__main__":
    sys.setrecursionlimit(10000)
    main()
