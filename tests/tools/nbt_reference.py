#!/usr/bin/env python3
"""Reference writer for the NBT and packet-field tests.

Written from the NBT format and the protocol's wire types with nothing but
`struct`, independently of the C++ readers, so the tests compare two separate
implementations. Everything is generated from fixed seeds; the output is one JSON
document on standard output.

  nbt_reference.py nbt   one fixture per line: name, packet, file and expected,
                         separated by tabs, where packet is the nameless network
                         form, file the named file form (both hex) and expected the
                         JSON text of the value the reader must produce (longs as the nearest double, strings decoded
                         with U+FFFD replacement, the empty-name compound rule
                         applied in lists of compounds, the last duplicate name
                         winning).
  nbt_reference.py wire  [{"hex", "fields": [[type, value-as-text], ...]}]: packet
                         bodies of VarInts, VarLongs, big-endian integers, UUIDs,
                         booleans and strings.
"""

import json
import random
import struct
import sys

END, BYTE, SHORT, INT, LONG, FLOAT, DOUBLE, BYTE_ARRAY, STRING, LIST, COMPOUND, INT_ARRAY, LONG_ARRAY = range(13)


# A tag is (type, payload) where payload is what the writer needs:
#   numbers: the Python int / float; STRING: raw bytes; arrays: list of ints;
#   LIST: (element type, [payloads]); COMPOUND: [(name bytes, (type, payload))].

def write_string_bytes(raw):
    return struct.pack(">H", len(raw)) + raw


def write_payload(tag_type, payload):
    if tag_type == END:
        return b""
    if tag_type == BYTE:
        return struct.pack(">b", payload)
    if tag_type == SHORT:
        return struct.pack(">h", payload)
    if tag_type == INT:
        return struct.pack(">i", payload)
    if tag_type == LONG:
        return struct.pack(">q", payload)
    if tag_type == FLOAT:
        return struct.pack(">f", payload)
    if tag_type == DOUBLE:
        return struct.pack(">d", payload)
    if tag_type == BYTE_ARRAY:
        return struct.pack(">i", len(payload)) + struct.pack(">%db" % len(payload), *payload)
    if tag_type == STRING:
        return write_string_bytes(payload)
    if tag_type == LIST:
        element_type, elements = payload
        out = struct.pack(">bi", element_type, len(elements))
        for element in elements:
            out += write_payload(element_type, element)
        return out
    if tag_type == COMPOUND:
        out = b""
        for name, (member_type, member_payload) in payload:
            out += struct.pack(">b", member_type) + write_string_bytes(name) + write_payload(member_type, member_payload)
        return out + b"\x00"
    if tag_type == INT_ARRAY:
        return struct.pack(">i", len(payload)) + struct.pack(">%di" % len(payload), *payload)
    if tag_type == LONG_ARRAY:
        return struct.pack(">i", len(payload)) + struct.pack(">%dq" % len(payload), *payload)
    raise ValueError(tag_type)


def expected_value(tag_type, payload):
    if tag_type == END:
        return None
    if tag_type in (BYTE, SHORT, INT, LONG):
        return float(payload)  # Python rounds int -> float to nearest, ties to even
    if tag_type == FLOAT:
        return struct.unpack(">f", struct.pack(">f", payload))[0]
    if tag_type == DOUBLE:
        return payload
    if tag_type in (BYTE_ARRAY, INT_ARRAY, LONG_ARRAY):
        return [float(v) for v in payload]
    if tag_type == STRING:
        return payload.decode("utf-8", errors="replace")
    if tag_type == LIST:
        element_type, elements = payload
        out = []
        for element in elements:
            value = expected_value(element_type, element)
            if element_type == COMPOUND and isinstance(value, dict) and list(value.keys()) == [""]:
                value = value[""]
            out.append(value)
        return out
    if tag_type == COMPOUND:
        out = {}
        for name, (member_type, member_payload) in payload:
            key = name.decode("utf-8", errors="replace")
            out.pop(key, None)
            out[key] = expected_value(member_type, member_payload)
        return out
    raise ValueError(tag_type)


def fixture(name, tag_type, payload, root_name=b"root"):
    body = write_payload(tag_type, payload)
    packet = struct.pack(">b", tag_type) + body
    file_form = struct.pack(">b", tag_type) + write_string_bytes(root_name) + body
    return {
        "name": name,
        "packet": packet.hex(),
        "file": file_form.hex(),
        "expected": expected_value(tag_type, payload),
    }


def random_text(rng):
    pieces = [b"a", b"Zz", b"\xc3\xa9", b"\xe2\x82\xac", b"\xf0\x9f\x98\x80", b" ", b"minecraft:stone"]
    if rng.random() < 0.2:
        # Ill-formed sequences and Java's modified UTF-8 forms.
        pieces += [b"\xff", b"\xc0\x80", b"\xed\xa0\xbd\xed\xb8\x80", b"\xe2\x82", b"\xf4\x90\x80\x80", b"\x80"]
    return b"".join(rng.choice(pieces) for _ in range(rng.randrange(0, 6)))


def random_tag(rng, depth):
    choices = [BYTE, SHORT, INT, LONG, FLOAT, DOUBLE, BYTE_ARRAY, STRING, INT_ARRAY, LONG_ARRAY]
    if depth < 6:
        choices += [LIST, LIST, COMPOUND, COMPOUND]
    tag_type = rng.choice(choices)
    return tag_type, random_payload(rng, tag_type, depth)


def random_payload(rng, tag_type, depth):
    if tag_type == END:
        return None
    if tag_type == BYTE:
        return rng.randrange(-128, 128)
    if tag_type == SHORT:
        return rng.randrange(-32768, 32768)
    if tag_type == INT:
        return rng.randrange(-2**31, 2**31)
    if tag_type == LONG:
        return rng.choice([rng.randrange(-2**63, 2**63), 2**53 + 1, -(2**53) - 3, 2**63 - 1, -2**63])
    if tag_type == FLOAT:
        return rng.choice([rng.uniform(-1e6, 1e6), 0.1, -0.0, 3.4e38, 1e-45])
    if tag_type == DOUBLE:
        return rng.choice([rng.uniform(-1e300, 1e300), 0.1, -0.0, 5e-324])
    if tag_type == BYTE_ARRAY:
        return [rng.randrange(-128, 128) for _ in range(rng.randrange(0, 40))]
    if tag_type == INT_ARRAY:
        return [rng.randrange(-2**31, 2**31) for _ in range(rng.randrange(0, 20))]
    if tag_type == LONG_ARRAY:
        return [rng.randrange(-2**63, 2**63) for _ in range(rng.randrange(0, 20))]
    if tag_type == STRING:
        return random_text(rng)
    if tag_type == LIST:
        count = rng.randrange(0, 5)
        if rng.random() < 0.3:
            # Mixed values wrapped the game's way: compounds with one empty-named member.
            elements = []
            for _ in range(count):
                if rng.random() < 0.7:
                    elements.append([(b"", random_tag(rng, depth + 1))])
                else:
                    elements.append(random_payload(rng, COMPOUND, depth + 1))
            return (COMPOUND, elements)
        element_type = rng.choice([BYTE, INT, LONG, STRING, DOUBLE, COMPOUND, LIST, INT_ARRAY]) if count else rng.randrange(0, 13)
        if element_type in (COMPOUND, LIST) and depth >= 6:
            element_type = INT
        return (element_type, [random_payload(rng, element_type, depth + 1) for _ in range(count)])
    if tag_type == COMPOUND:
        members = []
        names = [b"", b"a", b"b", b"name", b"Name", b"\xc3\xa9", b"id", b"x\xffy"]
        for _ in range(rng.randrange(0, 6)):
            members.append((rng.choice(names), random_tag(rng, depth + 1)))
        return members
    raise ValueError(tag_type)


def nested_lists(levels, inner):
    payload = inner
    tag_type = INT
    for _ in range(levels):
        payload = (tag_type, [payload])
        tag_type = LIST
    return tag_type, payload


def nbt_fixtures():
    fixtures = [
        fixture("level_dat_like", COMPOUND, [
            (b"Data", (COMPOUND, [
                (b"LevelName", (STRING, "Nieuwe wereld".encode())),
                (b"RandomSeed", (LONG, -4172144997902289642)),
                (b"SpawnX", (INT, 128)),
                (b"hardcore", (BYTE, 0)),
                (b"BorderSize", (DOUBLE, 59999968.0)),
                (b"Version", (COMPOUND, [(b"Id", (INT, 4671)), (b"Name", (STRING, b"26.3"))])),
                (b"ServerBrands", (LIST, (STRING, [b"vanilla", b"rodoredave"]))),
                (b"DataPacks", (COMPOUND, [(b"Enabled", (LIST, (STRING, [b"vanilla"]))),
                                           (b"Disabled", (LIST, (END, [])))])),
            ])),
        ], root_name=b""),
        fixture("text_component", COMPOUND, [
            (b"text", (STRING, b"Hallo ")),
            (b"color", (STRING, b"gold")),
            (b"bold", (BYTE, 1)),
            (b"extra", (LIST, (COMPOUND, [[(b"", (STRING, b"wereld"))],
                                          [(b"text", (STRING, b"!")), (b"italic", (BYTE, 1))],
                                          [(b"", (INT, 5))]]))),
        ]),
        fixture("long_rounding", LIST, (LONG, [2**53 + 1, 2**53 + 3, -(2**53) - 1, 2**63 - 1, -2**63])),
        fixture("float_widening", LIST, (FLOAT, [1.5, 0.1, -2.75, 1e-45])),
        fixture("duplicate_names", COMPOUND, [(b"a", (INT, 1)), (b"b", (INT, 2)), (b"a", (STRING, b"tweede"))]),
        fixture("lone_empty_name_outside_list", COMPOUND, [(b"", (INT, 7))]),
        fixture("empty_name_compound_list", LIST, (COMPOUND, [[(b"", (INT, 5))], [(b"", (STRING, b"x"))],
                                                             [(b"a", (INT, 1))], [(b"", (INT, 1)), (b"b", (INT, 2))],
                                                             []])),
        fixture("lossy_strings", LIST, (STRING, [b"a\xffb", b"\xc0\x80", b"\xed\xa0\xbd\xed\xb8\x80", b"\xe2\x82",
                                                 b"\xf0\x9f\x98\x80", b"\xf4\x90\x80\x80", b"\xe0\x80\xaf"])),
        fixture("arrays", COMPOUND, [(b"bytes", (BYTE_ARRAY, [-128, -1, 0, 127])),
                                     (b"ints", (INT_ARRAY, [-2**31, -1, 0, 2**31 - 1])),
                                     (b"longs", (LONG_ARRAY, [-2**63, 2**53 + 1, 0, 2**63 - 1])),
                                     (b"empty", (INT_ARRAY, []))]),
    ]
    fixtures.append(fixture("depth_64_lists", *nested_lists(64, 42)))
    rng = random.Random(20261214)
    for index in range(60):
        fixtures.append(fixture("random_%d" % index, COMPOUND, random_payload(rng, COMPOUND, 0)))
    return fixtures


def varint(value, bits):
    value &= (1 << bits) - 1
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def wire_fixtures():
    rng = random.Random(777)
    cases = []
    for _ in range(40):
        body = b""
        fields = []
        for _ in range(rng.randrange(1, 12)):
            kind = rng.choice(["varint", "varlong", "i16", "i32", "i64", "u64", "uuid", "bool", "string", "u8"])
            if kind == "varint":
                value = rng.choice([0, 1, 127, 128, 255, 25565, -1, 2**31 - 1, -2**31, rng.randrange(-2**31, 2**31)])
                body += varint(value, 32)
            elif kind == "varlong":
                value = rng.choice([0, 300, -1, 2**63 - 1, -2**63, rng.randrange(-2**63, 2**63)])
                body += varint(value, 64)
            elif kind == "i16":
                value = rng.randrange(-32768, 32768)
                body += struct.pack(">h", value)
            elif kind == "i32":
                value = rng.randrange(-2**31, 2**31)
                body += struct.pack(">i", value)
            elif kind == "i64":
                value = rng.randrange(-2**63, 2**63)
                body += struct.pack(">q", value)
            elif kind == "u64":
                value = rng.randrange(0, 2**64)
                body += struct.pack(">Q", value)
            elif kind == "u8":
                value = rng.randrange(0, 256)
                body += struct.pack(">B", value)
            elif kind == "uuid":
                value = rng.randrange(0, 2**128)
                body += value.to_bytes(16, "big")
                value = "%032x" % value
            elif kind == "bool":
                raw = rng.choice([0, 1, 2, 255])
                body += bytes([raw])
                value = "true" if raw else "false"
            else:
                text = "".join(rng.choice(["a", "é", "€", "😀", "§6", " "]) for _ in range(rng.randrange(0, 10)))
                raw = text.encode()
                body += varint(len(raw), 32) + raw
                value = text
            fields.append([kind, str(value)])
        cases.append({"hex": body.hex(), "fields": fields})
    return cases


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else "nbt"
    if mode == "nbt":
        # One line each, so the deepest fixture is not nested inside a container.
        for item in nbt_fixtures():
            expected = json.dumps(item["expected"], ensure_ascii=False)
            line = "\t".join([item["name"], item["packet"], item["file"], expected])
            sys.stdout.buffer.write(line.encode("utf-8") + b"\n")
    else:
        sys.stdout.buffer.write(json.dumps(wire_fixtures(), ensure_ascii=False).encode("utf-8") + b"\n")


if __name__ == "__main__":
    main()
