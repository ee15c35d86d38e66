#!/usr/bin/env python3
"""A scripted Minecraft: Java Edition server (protocol 777) for the client's tests.

Written from the protocol's packet tables, independently of the client's own code, so
the tests compare two separate readings of the protocol. It also produces what a real
server never sends: frames cut short, bad frame lengths, broken status replies, wrong
pongs, silence.

    test_server.py SCENARIO [options]

The server listens on 127.0.0.1 (a free port unless --port is given), prints the port
as one line on standard output once it listens, serves its connections one after the
other (one per scenario named, or --connections) and exits. It never runs longer than
--seconds. With --record FILE it appends every frame it receives (and a few notes,
such as the login's server hash) to FILE as JSON lines, so a test can check the
client's bytes:

    {"state": "handshake", "id": 0, "hex": "8906..."}
    {"event": "handshake", "protocol": 777, "host": "localhost", "port": 25565, "next": 1}

Scenarios are functions registered with @scenario; each is handed the connection after
the handshake. Run with --list to see them.
"""

import argparse
import hashlib
import json
import os
import socket
import struct
import sys
import threading
import time
import zlib

PROTOCOL = 777

# Packet ids of protocol 777 by the game's packet names, from the committed table that
# scripts/gen_packet_ids.py writes from the game's packet list: never from the client.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "packet_ids.json"), encoding="utf-8") as _f:
    PACKET_IDS = json.load(_f)
HANDSHAKE_SB = PACKET_IDS["handshake"]["serverbound"]
STATUS_CB = PACKET_IDS["status"]["clientbound"]
STATUS_SB = PACKET_IDS["status"]["serverbound"]
LOGIN_CB = PACKET_IDS["login"]["clientbound"]
LOGIN_SB = PACKET_IDS["login"]["serverbound"]
CONFIG_CB = PACKET_IDS["configuration"]["clientbound"]
CONFIG_SB = PACKET_IDS["configuration"]["serverbound"]
PLAY_CB = PACKET_IDS["play"]["clientbound"]
PLAY_SB = PACKET_IDS["play"]["serverbound"]

MAX_FRAME = 0x800000


class Closed(Exception):
    """The client closed the connection."""


# ---------------------------------------------------------------------------------------
# Encoding


def base128(value):
    """Seven bits a byte, low group first, the top bit set on every byte but the last."""
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def varint(value):
    return base128(value & 0xFFFFFFFF)


def varlong(value):
    return base128(value & 0xFFFFFFFFFFFFFFFF)


def string(text):
    data = text.encode("utf-8") if isinstance(text, str) else bytes(text)
    return varint(len(data)) + data


def u16(value):
    return struct.pack(">H", value)


def i32(value):
    return struct.pack(">i", value)


def i64(value):
    return struct.pack(">q", value)


def boolean(value):
    return b"\x01" if value else b"\x00"


def nbt_string_tag(text):
    """A network NBT value holding one string tag (no root name)."""
    data = text.encode("utf-8")
    return b"\x08" + struct.pack(">H", len(data)) + data


class Reader:
    """Cursor over one packet body."""

    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise ValueError("body too short")
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def varint(self):
        value = 0
        for i in range(5):
            byte = self.take(1)[0]
            value |= (byte & 0x7F) << (7 * i)
            if not byte & 0x80:
                return value - (1 << 32) if value & 0x80000000 else value
        raise ValueError("VarInt too long")

    def string(self):
        return self.take(self.varint()).decode("utf-8")

    def u16(self):
        return struct.unpack(">H", self.take(2))[0]

    def rest(self):
        return self.take(len(self.data) - self.pos)


# ---------------------------------------------------------------------------------------
# Ciphers


def _cfb8_cipher(secret):
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms
    try:
        from cryptography.hazmat.decrepit.ciphers.modes import CFB8
    except ImportError:
        from cryptography.hazmat.primitives.ciphers.modes import CFB8
    return Cipher(algorithms.AES(secret), CFB8(secret))


def server_hash(server_id, secret, public_der):
    """The login's hash: SHA-1 as a signed big-endian number in lower-case hex."""
    digest = hashlib.sha1(server_id.encode("ascii") + secret + public_der).digest()
    number = int.from_bytes(digest, "big", signed=True)
    return format(number, "x") if number >= 0 else "-" + format(-number, "x")


# ---------------------------------------------------------------------------------------
# Connection


class Recorder:
    def __init__(self, path):
        self.file = open(path, "a", encoding="utf-8") if path else None
        self.lock = threading.Lock()

    def write(self, record):
        if not self.file:
            return
        with self.lock:
            self.file.write(json.dumps(record, sort_keys=True) + "\n")
            self.file.flush()


class Conn:
    def __init__(self, sock, recorder):
        self.sock = sock
        self.recorder = recorder
        self.state = "handshake"
        self.threshold = None  # compression threshold once set
        self.decryptor = None
        self.encryptor = None
        self.pending = b""

    # Raw bytes -----------------------------------------------------------------
    def read_exact(self, n):
        out = bytearray()
        while len(out) < n:
            chunk = self.sock.recv(n - len(out))
            if not chunk:
                raise Closed()
            if self.decryptor:
                chunk = self.decryptor.update(chunk)
            out += chunk
        return bytes(out)

    def send_raw(self, data):
        if self.encryptor:
            data = self.encryptor.update(data)
        self.sock.sendall(data)

    # Frames ----------------------------------------------------------------------
    def read_frame(self):
        length = 0
        for i in range(5):
            byte = self.read_exact(1)[0]
            length |= (byte & 0x7F) << (7 * i)
            if not byte & 0x80:
                break
        else:
            raise ValueError("frame length VarInt too long")
        if length < 1 or length > MAX_FRAME:
            raise ValueError("bad frame length %d" % length)
        payload = self.read_exact(length)
        compressed = None
        if self.threshold is not None:
            reader = Reader(payload)
            data_length = reader.varint()
            payload = reader.rest()
            compressed = data_length != 0
            if compressed:
                payload = zlib.decompress(payload)
                if len(payload) != data_length:
                    raise ValueError("data length mismatch")
        reader = Reader(payload)
        packet_id = reader.varint()
        body = reader.rest()
        record = {"state": self.state, "id": packet_id, "hex": body.hex()}
        if compressed is not None:
            record["compressed"] = compressed
        self.recorder.write(record)
        return packet_id, body

    def expect(self, packet_id):
        got, body = self.read_frame()
        if got != packet_id:
            raise ValueError("expected packet %d in %s, got %d" % (packet_id, self.state, got))
        return body

    def frame(self, packet_id, body=b""):
        """One frame as it goes out before encryption, so several can go in one write."""
        payload = varint(packet_id) + body
        if self.threshold is not None:
            if len(payload) >= self.threshold:
                payload = varint(len(payload)) + zlib.compress(payload)
            else:
                payload = b"\x00" + payload
        return varint(len(payload)) + payload

    def send(self, packet_id, body=b""):
        self.send_raw(self.frame(packet_id, body))

    # Switches --------------------------------------------------------------------
    def enable_encryption(self, secret):
        cipher = _cfb8_cipher(secret)
        self.decryptor = cipher.decryptor()
        self.encryptor = cipher.encryptor()

    def drain(self, deadline):
        """Reads and records frames until the client closes or time runs out."""
        self.sock.settimeout(max(0.05, deadline - time.monotonic()))
        try:
            while True:
                self.read_frame()
        except (Closed, OSError, ValueError):
            pass


# ---------------------------------------------------------------------------------------
# Scenarios

SCENARIOS = {}


def scenario(name, help_text):
    def register(function):
        SCENARIOS[name] = (function, help_text)
        return function
    return register


def status_json(args):
    if args.status_json is not None:
        return args.status_json
    description = json.loads(args.description) if args.description_json else args.description
    return json.dumps({
        "version": {"name": args.version_name, "protocol": args.protocol},
        "players": {"max": args.max_players, "online": args.online, "sample": []},
        "description": description,
    })


def read_status_request(conn):
    conn.state = "status"
    conn.expect(STATUS_SB["status_request"])


def answer_ping(conn, args, mangle=None):
    body = conn.expect(STATUS_SB["ping_request"])
    conn.send(STATUS_CB["pong_response"], mangle(body) if mangle else body)


@scenario("status", "status reply (options --protocol, --description, ... or --status-json), "
                    "then the pong")
def status(conn, args):
    read_status_request(conn)
    conn.send(STATUS_CB["status_response"], string(status_json(args)))
    answer_ping(conn, args, lambda value: value + bytes(args.pong_extra))


@scenario("wrong-pong", "the pong echoes the ping value with its last byte changed")
def wrong_pong(conn, args):
    read_status_request(conn)
    conn.send(STATUS_CB["status_response"], string(status_json(args)))
    answer_ping(conn, args, lambda value: value[:-1] + bytes([value[-1] ^ 0xFF]))


@scenario("short-pong", "the pong body holds only 4 bytes of the ping value")
def short_pong(conn, args):
    read_status_request(conn)
    conn.send(STATUS_CB["status_response"], string(status_json(args)))
    answer_ping(conn, args, lambda value: value[:4])


@scenario("pong-wrong-id", "the pong comes back as packet 0")
def pong_wrong_id(conn, args):
    read_status_request(conn)
    conn.send(STATUS_CB["status_response"], string(status_json(args)))
    body = conn.expect(STATUS_SB["ping_request"])
    conn.send(0, body)


@scenario("status-wrong-id", "the status reply comes back as packet 1")
def status_wrong_id(conn, args):
    read_status_request(conn)
    conn.send(1, string(status_json(args)))


@scenario("oversized-json", "a status text one byte over 0x100000 bytes")
def oversized_json(conn, args):
    read_status_request(conn)
    text = '{"description":"' + "x" * (0x100001 - 18) + '"}'
    assert len(text) == 0x100001
    conn.send(STATUS_CB["status_response"], string(text))


@scenario("invalid-json", "a status text that is not JSON")
def invalid_json(conn, args):
    read_status_request(conn)
    conn.send(STATUS_CB["status_response"], string('{"version": nee}'))
    answer_ping(conn, args)


@scenario("invalid-utf8", "a status text that is not UTF-8")
def invalid_utf8(conn, args):
    read_status_request(conn)
    conn.send(STATUS_CB["status_response"], string(b'{"description":"\xc3\x28"}'))


@scenario("close-after-handshake", "closes the connection right after the handshake")
def close_after_handshake(conn, args):
    pass


@scenario("close-mid-frame", "announces a 100-byte frame, sends 10 bytes of it and closes")
def close_mid_frame(conn, args):
    read_status_request(conn)
    conn.send_raw(varint(100) + bytes(10))


@scenario("zero-length", "answers with a frame length of 0")
def zero_length(conn, args):
    read_status_request(conn)
    conn.send_raw(varint(0))


@scenario("huge-length", "answers with a frame length of 0x800001")
def huge_length(conn, args):
    read_status_request(conn)
    conn.send_raw(varint(MAX_FRAME + 1))


@scenario("long-varint", "answers with a frame length of five bytes, the fifth with bit 7 set")
def long_varint(conn, args):
    read_status_request(conn)
    conn.send_raw(b"\x80\x80\x80\x80\x80")


@scenario("silent", "reads what comes and never answers")
def silent(conn, args):
    conn.drain(time.monotonic() + args.seconds)


@scenario("no-pong", "answers the status request but never the ping")
def no_pong(conn, args):
    read_status_request(conn)
    conn.send(STATUS_CB["status_response"], string(status_json(args)))
    conn.drain(time.monotonic() + args.seconds)


@scenario("trickle", "declares a status frame, then sends one byte of it every 0.2 s")
def trickle(conn, args):
    read_status_request(conn)
    conn.send_raw(b"\xff\x7f")
    end = time.monotonic() + args.seconds
    while time.monotonic() < end:
        time.sleep(0.2)
        conn.send_raw(b"\x00")


# Login, configuration and play ---------------------------------------------------------


def login(conn, args):
    """The login phase up to the client's acknowledgement; returns the player name."""
    conn.state = "login"
    start = Reader(conn.expect(LOGIN_SB["hello"]))
    name = start.string()
    uuid = start.take(16)
    conn.recorder.write({"event": "login_start", "name": name, "uuid": uuid.hex()})
    if args.encrypt:
        encrypt(conn, args)
    if args.compression is not None:
        conn.send(LOGIN_CB["login_compression"], varint(args.compression))
        conn.threshold = args.compression if args.compression >= 0 else None
    # The offline UUID is the client's business; the server only echoes a fixed one.
    conn.send(LOGIN_CB["login_finished"], uuid + string(name) + varint(0))
    conn.expect(LOGIN_SB["login_acknowledged"])
    conn.state = "configuration"
    return name


def encrypt(conn, args):
    from cryptography.hazmat.primitives import serialization
    from cryptography.hazmat.primitives.asymmetric import padding, rsa

    key = rsa.generate_private_key(public_exponent=65537, key_size=1024)
    public_der = key.public_key().public_bytes(
        serialization.Encoding.DER, serialization.PublicFormat.SubjectPublicKeyInfo)
    token = os.urandom(4)
    server_id = ""
    body = string(server_id) + varint(len(public_der)) + public_der + varint(len(token)) + token
    if args.authenticate is not None:
        body += boolean(args.authenticate == "true")
    conn.send(LOGIN_CB["hello"], body)
    response = Reader(conn.expect(LOGIN_SB["key"]))
    secret = key.decrypt(response.take(response.varint()), padding.PKCS1v15())
    echoed = key.decrypt(response.take(response.varint()), padding.PKCS1v15())
    if echoed != token:
        raise ValueError("verify token does not match")
    conn.recorder.write({"event": "encryption", "secret": secret.hex(),
                         "server_hash": server_hash(server_id, secret, public_der)})
    conn.enable_encryption(secret)


def load_frames(path):
    """Frames to send, one JSON object a line: {"id": N, "hex": "..."}."""
    frames = []
    if path:
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.strip():
                    record = json.loads(line)
                    frames.append((record["id"], bytes.fromhex(record.get("hex", ""))))
    return frames


def configure(conn, args):
    """Sends the scripted configuration frames, finishes and waits for the acknowledgement,
    recording what the client sends in between."""
    for packet_id, body in load_frames(args.config_frames):
        conn.send(packet_id, body)
    conn.send(CONFIG_CB["finish_configuration"])
    while True:
        packet_id, _ = conn.read_frame()
        if packet_id == CONFIG_SB["finish_configuration"]:
            break
    conn.state = "play"


@scenario("login-disconnect", "disconnects during login with --reason (a JSON text)")
def login_disconnect(conn, args):
    conn.state = "login"
    conn.expect(LOGIN_SB["hello"])
    conn.send(LOGIN_CB["login_disconnect"], string(args.reason))


@scenario("login", "login (--encrypt, --authenticate, --compression), configuration with "
                   "--config-frames, play with --play-frames, then a disconnect with --reason")
def full_session(conn, args):
    login(conn, args)
    configure(conn, args)
    for packet_id, body in load_frames(args.play_frames):
        conn.send(packet_id, body)
    conn.send(PLAY_CB["disconnect"], nbt_string_tag(args.reason))
    conn.drain(time.monotonic() + 2)


@scenario("login-trickle", "logs in, then declares a configuration frame and sends one byte "
                          "of it every 0.2 s")
def login_trickle(conn, args):
    login(conn, args)
    conn.send_raw(b"\xff\x7f")
    end = time.monotonic() + args.seconds
    while time.monotonic() < end:
        time.sleep(0.2)
        conn.send_raw(b"\x00")


# ---------------------------------------------------------------------------------------
# Main


def read_handshake(conn):
    body = Reader(conn.expect(HANDSHAKE_SB["intention"]))
    protocol = body.varint()
    host = body.string()
    port = body.u16()
    next_state = body.varint()
    conn.recorder.write({"event": "handshake", "protocol": protocol, "host": host,
                         "port": port, "next": next_state})
    return next_state


def serve(args, listener, recorder, scenarios):
    deadline = time.monotonic() + args.seconds
    for index in range(args.connections or len(scenarios)):
        function = SCENARIOS[scenarios[min(index, len(scenarios) - 1)]][0]
        listener.settimeout(max(0.05, deadline - time.monotonic()))
        try:
            sock, _ = listener.accept()
        except OSError:
            return
        sock.settimeout(max(0.05, deadline - time.monotonic()))
        conn = Conn(sock, recorder)
        try:
            read_handshake(conn)
            function(conn, args)
        except (Closed, OSError) as error:
            recorder.write({"event": "closed", "detail": str(error)})
        except ValueError as error:
            recorder.write({"event": "protocol_error", "detail": str(error)})
            print("test_server: %s" % error, file=sys.stderr)
        finally:
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            sock.close()


def run_scenarios(args, port=0):
    """Checks the comma-separated scenario names of args.scenario, listens on 127.0.0.1
    (port 0: any free port), prints the port on one line and serves; the exit status."""
    scenarios = args.scenario.split(",")
    for name in scenarios:
        if name not in SCENARIOS:
            print("onbekend scenario: %s" % name, file=sys.stderr)
            return 2
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(4)
    print(listener.getsockname()[1], flush=True)
    serve(args, listener, Recorder(args.record), scenarios)
    listener.close()
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("scenario", nargs="?", default="status",
                        help="a scenario, or several separated by commas: one per connection")
    parser.add_argument("--list", action="store_true", help="list the scenarios and exit")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--seconds", type=float, default=30, help="longest run time")
    parser.add_argument("--connections", type=int, default=0,
                        help="connections to serve; the last scenario repeats (default: one "
                             "per scenario)")
    parser.add_argument("--record", help="append received frames to this JSON-lines file")
    # Status reply.
    parser.add_argument("--protocol", type=int, default=PROTOCOL)
    parser.add_argument("--version-name", default="26.3")
    parser.add_argument("--description", default="Zarn testserver")
    parser.add_argument("--description-json", action="store_true",
                        help="--description is a JSON text component")
    parser.add_argument("--online", type=int, default=3)
    parser.add_argument("--max-players", type=int, default=20)
    parser.add_argument("--status-json", help="the whole status text, sent as given")
    parser.add_argument("--pong-extra", type=int, default=0,
                        help="zero bytes appended to the pong")
    # Login and later phases.
    parser.add_argument("--encrypt", action="store_true")
    parser.add_argument("--authenticate", choices=["true", "false"],
                        help="the encryption request's flag; absent when not given")
    parser.add_argument("--compression", type=int, help="set-compression threshold")
    parser.add_argument("--config-frames", help="JSON-lines frames sent in configuration")
    parser.add_argument("--play-frames", help="JSON-lines frames sent in play")
    parser.add_argument("--reason", default='{"text":"Tot ziens"}')
    args = parser.parse_args()

    if args.list:
        for name, (_, help_text) in sorted(SCENARIOS.items()):
            print("%-22s %s" % (name, help_text))
        return 0
    return run_scenarios(args, args.port)


if __name__ == "__main__":
    sys.exit(main())
