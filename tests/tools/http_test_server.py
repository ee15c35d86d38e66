#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the HTTP request tests.

Prints the port it listens on as the first line of standard output, then serves
until killed. Routes (any method):
  /echo          200, the request as lines: "method <m>", "path <p>", one
                 "header <lower-case name>: <value>" per header (sorted), then
                 "body-hex <hex of the body>"
  /status/<n>    status n, body "status <n>\\n" (ends in a line feed)
  /bytes         200, a body that is not valid UTF-8
  /big/<n>       200, n bytes of a fixed pattern
  /truncated     200, promises 100 bytes, sends 10 and closes the connection
  /stall         200, promises 100 bytes, sends 10 and then waits a minute
"""
import http.server
import socketserver
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _handle(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length else b""
        path = self.path
        if path == "/echo":
            lines = ["method " + self.command, "path " + path]
            for name in sorted(k.lower() for k in self.headers.keys()):
                lines.append("header %s: %s" % (name, self.headers.get(name)))
            lines.append("body-hex " + body.hex())
            self._send(200, ("\n".join(lines)).encode())
        elif path.startswith("/status/"):
            code = int(path[len("/status/"):])
            self._send(code, ("status %d\n" % code).encode())
        elif path == "/bytes":
            self._send(200, b"ok\xff\xfe!")
        elif path.startswith("/big/"):
            n = int(path[len("/big/"):])
            pattern = b"0123456789abcdef"
            self._send(200, (pattern * (n // 16 + 1))[:n])
        elif path in ("/truncated", "/stall"):
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            if path == "/stall":
                time.sleep(60)
            self.close_connection = True
        else:
            self._send(404, b"unknown route")

    def _send(self, code, payload):
        self.send_response(code)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = _handle


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that hangs up early (a test of size limits) is expected.
        pass


def main():
    server = Server(("127.0.0.1", 0), Handler)
    sys.stdout.write("%d\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
