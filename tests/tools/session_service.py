#!/usr/bin/env python3
"""A stand-in for the Mojang session service on 127.0.0.1, for the login tests.

Prints the port it listens on as the first line of standard output, then serves until
killed or --seconds have passed. Every request is appended to --record as one JSON
line: {"method", "path", "content_type", "authorization", "body"}.

The reply is chosen by the path, so one service answers every case of a test: the
client is given a service address with a prefix, and the prefix names the reply.
  /reply/<status>/<hex of the body, or ->/session/minecraft/join   that status and body
  /session/minecraft/join                                    204, no body
"""
import argparse
import http.server
import json
import socketserver
import sys
import threading


def make_handler(record_path):
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0") or "0")
            body = self.rfile.read(length) if length else b""
            if record_path:
                with lock, open(record_path, "a", encoding="utf-8") as f:
                    f.write(json.dumps({
                        "method": self.command,
                        "path": self.path,
                        "content_type": self.headers.get("Content-Type"),
                        "authorization": self.headers.get("Authorization"),
                        "body": body.decode("utf-8", "replace"),
                    }, sort_keys=True) + "\n")
            status, reply = 204, b""
            parts = self.path.split("/")
            if len(parts) >= 4 and parts[1] == "reply":
                status = int(parts[2])
                reply = b"" if parts[3] == "-" else bytes.fromhex(parts[3])
            self.send_response(status)
            self.send_header("Content-Length", str(len(reply)))
            self.send_header("Content-Type", "application/json")
            self.end_headers()
            self.wfile.write(reply)

        do_GET = do_POST

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--record")
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    socketserver.TCPServer.allow_reuse_address = True
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), make_handler(args.record))
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    timer = threading.Timer(args.seconds, server.shutdown)
    timer.daemon = True
    timer.start()
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
