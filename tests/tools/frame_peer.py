#!/usr/bin/env python3
"""A game-server stand-in that speaks the protocol's packet frame, for the connection
tests. It is written from the frame format itself (VarInt lengths, the compressed
frame with its data-length field, AES-128-CFB8 with the shared secret as key and IV),
using Python's zlib and the `cryptography` package, so it shares no code with the
client.

It listens on 127.0.0.1, prints "PORT <n>", accepts one client and runs a fixed
script, sending from one thread and checking what comes back on another:

  data packets    id, body          the client echoes each one (id 0x7E with the
                                    original id as i32 first when it is not below 128)
  0x01 secret     16 bytes          the client switches its read cipher, then its
                                    write cipher, and answers 0x01 (encrypted)
  0x03 threshold  VarInt            the client switches to the compressed format for
                                    reading, then writing, and answers 0x03
  0x40 threads    u8 T, u16 K       T client threads send K packets each at once:
                                    id 0x60 + t, body t, seq (u32), filler; then 0x42
  0x41 done                         the client answers 0x41, the peer closes

The peer sends right after each switch, without waiting for the answer, so the
client's read buffer already holds bytes of the new format when it switches. It
compresses a clientbound packet when its length is at least the threshold, and it
checks that serverbound frames are never compressed (data length 0). It ends with
"OK ..." or "FAIL <reason>" (exit status 1).

    frame_peer.py --seed N [--threshold T] [--encrypt] [--threads T --per-thread K]
"""
import argparse
import queue
import random
import socket
import struct
import sys
import threading
import zlib

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms

from test_server import varint

try:  # newer releases keep CFB8 among the "decrepit" modes
    from cryptography.hazmat.decrepit.ciphers.modes import CFB8
except ImportError:
    from cryptography.hazmat.primitives.ciphers.modes import CFB8

MAX_FRAME = 0x800000


class Fail(Exception):
    pass


def read_varint(data, pos):
    value = 0
    for i in range(5):
        if pos >= len(data):
            raise Fail("VarInt cut short")
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << (7 * i)
        if not byte & 0x80:
            if value >= 1 << 31:
                value -= 1 << 32
            return value, pos
    raise Fail("VarInt too long")


class Stream:
    """One direction of the connection: framing state plus the optional cipher."""

    def __init__(self):
        self.cipher = None
        self.threshold = -1

    def encrypt(self, secret, encrypting):
        c = Cipher(algorithms.AES(secret), CFB8(secret))
        self.cipher = c.encryptor() if encrypting else c.decryptor()

    def crypt(self, data):
        return self.cipher.update(data) if self.cipher else data


def build_frame(out, packet_id, body):
    payload = varint(packet_id) + body
    if out.threshold >= 0:
        if len(payload) >= out.threshold:
            payload = varint(len(payload)) + zlib.compress(payload, 6)
        else:
            payload = varint(0) + payload
    return out.crypt(varint(len(payload)) + payload)


def recv_exact(sock, incoming, count):
    data = bytearray()
    while len(data) < count:
        chunk = sock.recv(min(count - len(data), 1 << 20))
        if not chunk:
            raise Fail("client closed the connection mid-frame")
        data += chunk
    return incoming.crypt(bytes(data))


def read_frame(sock, incoming):
    length = 0
    for i in range(5):
        byte = recv_exact(sock, incoming, 1)[0]
        length |= (byte & 0x7F) << (7 * i)
        if not byte & 0x80:
            break
    else:
        raise Fail("frame length VarInt too long")
    if length < 1 or length > MAX_FRAME:
        raise Fail("bad frame length %d" % length)
    frame = recv_exact(sock, incoming, length)
    pos = 0
    if incoming.threshold >= 0:
        # What the client sends is never compressed: the marker is the one byte 0.
        if frame[0] != 0:
            raise Fail("serverbound frame not marked uncompressed: %02x" % frame[0])
        pos = 1
    packet_id, pos = read_varint(frame, pos)
    if pos != (2 if incoming.threshold >= 0 else 1):
        raise Fail("serverbound id not one byte")
    return packet_id, frame[pos:]


def script(rng, threshold, encrypt, threads, per_thread):
    events = []

    def data(n, packet_id=None, pattern=False):
        if packet_id is None:
            packet_id = rng.choice([0x00, 0x02, 0x05, 0x50, 0x7F, 0x80, 300, 0x7FFFFFFF, -1, -(1 << 31)])
        if pattern:
            body = bytes((i * 7 + (i >> 9)) & 0xFF for i in range(min(n, 4096))) * (n // 4096 + 1)
            body = body[:n]
        else:
            body = rng.randbytes(n)
        events.append(("data", packet_id, body))

    for n in (0, 1, 5, 200):
        data(n)
    if encrypt:
        events.append(("secret", rng.randbytes(16)))
    for n in (3, 127, 128, 4000):
        data(n)
    if threshold >= 0:
        events.append(("threshold", threshold))
    # Lengths around a threshold of 256 and around the 8 KiB read buffer.
    for n in (0, 1, 253, 254, 255, 256, 257, 8190, 8191, 8192, 8193, 20000):
        data(n)
    for _ in range(30):
        data(rng.randrange(0, 3000))
    data(1 << 20)                                    # incompressible, larger than any buffer
    data(MAX_FRAME - 2, packet_id=0x50, pattern=True)  # the largest payload a frame may hold
    data(70000, pattern=True)
    if threads:
        events.append(("threads", threads, per_thread))
    data(10)
    events.append(("done",))
    return events


def sender(sock, out, events, errors):
    try:
        for event in events:
            kind = event[0]
            if kind == "data":
                sock.sendall(build_frame(out, event[1], event[2]))
            elif kind == "secret":
                sock.sendall(build_frame(out, 0x01, event[1]))
                out.encrypt(event[1], True)
            elif kind == "threshold":
                sock.sendall(build_frame(out, 0x03, varint(event[1])))
                out.threshold = event[1]
            elif kind == "threads":
                sock.sendall(build_frame(out, 0x40, bytes([event[1]]) + struct.pack(">H", event[2])))
            elif kind == "done":
                sock.sendall(build_frame(out, 0x41, b""))
    except Exception as e:  # reported by the checking side
        errors.put("sender: %r" % e)


def expect(sock, incoming, want_id):
    packet_id, body = read_frame(sock, incoming)
    if packet_id != want_id:
        raise Fail("expected packet 0x%02x, got 0x%02x" % (want_id, packet_id))
    return body


def check(sock, incoming, events):
    echoes = threaded = 0
    for event in events:
        kind = event[0]
        if kind == "data":
            _, packet_id, body = event
            if 0 <= packet_id < 128:
                got = expect(sock, incoming, packet_id)
            else:
                got = expect(sock, incoming, 0x7E)
                if struct.unpack(">i", got[:4])[0] != packet_id:
                    raise Fail("echo of packet %d names the wrong id" % packet_id)
                got = got[4:]
            if got != body:
                raise Fail("echo of packet %d (%d bytes) differs" % (packet_id, len(body)))
            echoes += 1
        elif kind == "secret":
            incoming.encrypt(event[1], False)
            expect(sock, incoming, 0x01)
        elif kind == "threshold":
            incoming.threshold = event[1]
            expect(sock, incoming, 0x03)
        elif kind == "threads":
            _, count, per_thread = event
            next_seq = [0] * count
            for _ in range(count * per_thread):
                packet_id, body = read_frame(sock, incoming)
                t = packet_id - 0x60
                if not 0 <= t < count or body[0] != t:
                    raise Fail("threaded packet with id 0x%02x / thread byte %d" % (packet_id, body[0]))
                seq = struct.unpack(">I", body[1:5])[0]
                if seq != next_seq[t]:
                    raise Fail("thread %d: packet %d arrived where %d was due" % (t, seq, next_seq[t]))
                next_seq[t] += 1
                if body[5:] != filler(t, seq):
                    raise Fail("thread %d packet %d: body damaged" % (t, seq))
                threaded += 1
            expect(sock, incoming, 0x42)
        elif kind == "done":
            expect(sock, incoming, 0x41)
    return echoes, threaded


def filler(t, seq):
    # The C++ test builds the same bytes: (t * 31 + seq + i) & 0xFF, length (seq * 37 + t * 11) % 3000.
    n = (seq * 37 + t * 11) % 3000
    return bytes((t * 31 + seq + i) & 0xFF for i in range(n))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--threshold", type=int, default=-1)
    parser.add_argument("--encrypt", action="store_true")
    parser.add_argument("--threads", type=int, default=0)
    parser.add_argument("--per-thread", type=int, default=0)
    args = parser.parse_args()

    events = script(random.Random(args.seed), args.threshold, args.encrypt, args.threads, args.per_thread)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(60)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    try:
        sock, _ = listener.accept()
        sock.settimeout(60)
        errors = queue.Queue()
        thread = threading.Thread(target=sender, args=(sock, Stream(), events, errors))
        thread.start()
        try:
            echoes, threaded = check(sock, Stream(), events)
        except BaseException:
            sock.shutdown(socket.SHUT_RDWR)  # unblocks the sender
            raise
        finally:
            thread.join()
        if not errors.empty():
            raise Fail(errors.get())
        # Closing between frames: the client's next read must see the end.
        sock.close()
        print("OK echoes=%d threaded=%d" % (echoes, threaded), flush=True)
    except (Fail, OSError) as e:
        print("FAIL %s" % e, flush=True)
        sys.exit(1)


if __name__ == "__main__":
    main()
