#!/usr/bin/env python3
"""A remote-console peer for the RCON tests, written from the Source RCON framing
(little-endian i32 length of what follows, request id, type, the payload, two zero
bytes), sharing no code with the client. It listens on 127.0.0.1, prints its port,
accepts one client and runs a fixed script; each request must arrive byte for byte
as the framing says, else it ends with "FAIL <reason>" and status 1:

  1. login, id 1, type 3, "wachtwoord"   reply with id 1 (length 10)
  2. command, id 2, type 2, "save-all flush"
                                         reply with a negative length (-5), no body
  3. command, id 3, type 2, "stop"       reply claiming 70,000 bytes, of which only
                                         65,536 follow, starting with id 3
  4. command, id 4, type 2, "x"          reply with a 2-byte body
  5. command, id 5, type 2, "y"          two bytes of a length, then the close
"""
import socket
import struct
import sys


def fail(reason):
    print("FAIL " + reason, flush=True)
    sys.exit(1)


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            fail(f"closed after {len(data)} of {n} bytes")
        data += chunk
    return data


def expect(conn, request_id, kind, payload):
    (length,) = struct.unpack("<i", read_exact(conn, 4))
    body = read_exact(conn, length)
    want = struct.pack("<ii", request_id, kind) + payload.encode("utf-8") + b"\0\0"
    if body != want:
        fail(f"request {request_id}: {body!r} != {want!r}")


def main():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(20)
    print(listener.getsockname()[1], flush=True)
    conn, _ = listener.accept()
    conn.settimeout(20)
    expect(conn, 1, 3, "wachtwoord")
    conn.sendall(struct.pack("<iii", 10, 1, 2) + b"\0\0")
    expect(conn, 2, 2, "save-all flush")
    conn.sendall(struct.pack("<i", -5))
    expect(conn, 3, 2, "stop")
    conn.sendall(struct.pack("<iii", 70_000, 3, 0) + bytes(65_536 - 8))
    expect(conn, 4, 2, "x")
    conn.sendall(struct.pack("<i", 2) + b"ab")
    expect(conn, 5, 2, "y")
    conn.sendall(b"\x0a\x00")
    conn.close()
    print("OK", flush=True)


if __name__ == "__main__":
    main()
