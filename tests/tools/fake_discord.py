#!/usr/bin/env python3
"""A stand-in for the Discord desktop application's local IPC endpoint.

Frames both ways: opcode (u32 little-endian, 0 handshake, 1 command or reply), payload
length (u32 little-endian), then the JSON payload in UTF-8. The peer listens on a Unix
socket, prints "ready" once it listens, then one line per frame it receives:

    HANDSHAKE <opcode> <payload>
    FRAME <opcode> <payload>
    CLOSED                       (the client went away)

and answers as the script says:

    ready    handshake -> READY dispatch; each command -> a reply echoing its nonce
    error    as ready, but each command is answered with an ERROR event
    drop     as ready, but the connection is closed after each command's reply
    silent   reads and prints, never answers
    wrong    the handshake is answered with opcode 1 and no READY in it
    raw:HEX  the handshake is answered with these bytes, then the connection closes
    big      the handshake is answered with a 2 MiB frame
"""
import argparse
import json
import os
import socket
import struct
import sys
import threading


def out(line: bytes) -> None:
    sys.stdout.buffer.write(line + b"\n")
    sys.stdout.buffer.flush()


def read_exact(conn: socket.socket, n: int) -> bytes | None:
    data = b""
    while len(data) < n:
        part = conn.recv(n - len(data))
        if not part:
            return None
        data += part
    return data


def read_frame(conn: socket.socket):
    head = read_exact(conn, 8)
    if head is None:
        return None
    opcode, length = struct.unpack("<II", head)
    payload = read_exact(conn, length)
    if payload is None:
        return None
    return opcode, payload


def frame(opcode: int, payload: bytes) -> bytes:
    return struct.pack("<II", opcode, len(payload)) + payload


def reply_to(payload: bytes, error: bool) -> bytes:
    try:
        nonce = json.loads(payload.decode("utf-8")).get("nonce")
    except ValueError:
        nonce = None
    if error:
        body = {"cmd": "SET_ACTIVITY", "data": {"code": 4000, "message": "child \"activity\" fails"},
                "evt": "ERROR", "nonce": nonce}
    else:
        body = {"cmd": "SET_ACTIVITY", "data": {}, "evt": None, "nonce": nonce}
    return frame(1, json.dumps(body, separators=(",", ":")).encode())


def serve(conn: socket.socket, script: str) -> None:
    with conn:
        first = read_frame(conn)
        if first is None:
            out(b"CLOSED")
            return
        out(b"HANDSHAKE %d " % first[0] + first[1])
        if script == "silent":
            pass
        elif script == "wrong":
            conn.sendall(frame(1, b'{"cmd":"DISPATCH","evt":"NOPE"}'))
            return
        elif script.startswith("raw:"):
            conn.sendall(bytes.fromhex(script[4:]))
            return
        elif script == "big":
            try:
                conn.sendall(frame(1, b"x" * (2 * 1024 * 1024)))
            except OSError:
                pass
            return
        else:
            ready = {"cmd": "DISPATCH", "data": {"v": 1, "user": {"username": "proef"}}, "evt": "READY"}
            conn.sendall(frame(1, json.dumps(ready, separators=(",", ":")).encode()))
        while True:
            got = read_frame(conn)
            if got is None:
                out(b"CLOSED")
                return
            out(b"FRAME %d " % got[0] + got[1])
            if script in ("ready", "error", "drop"):
                conn.sendall(reply_to(got[1], script == "error"))
            if script == "drop":
                return


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--path", required=True)
    parser.add_argument("--script", default="ready")
    parser.add_argument("--seconds", type=float, default=20)
    args = parser.parse_args()
    try:
        os.unlink(args.path)
    except FileNotFoundError:
        pass
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(args.path)
    listener.listen(4)
    threading.Timer(args.seconds, lambda: os._exit(0)).start()
    out(b"ready")
    try:
        while True:
            conn, _ = listener.accept()
            serve(conn, args.script)
    finally:
        os.unlink(args.path)


if __name__ == "__main__":
    main()
