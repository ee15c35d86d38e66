#!/usr/bin/env python3
"""Serves a folder of geometry files on 127.0.0.1 for the set-up tests, the way a
code host serves raw files, plus the ways a transfer goes wrong.

    geometry_server.py FOLDER [--tls CERT KEY]

Prints the port as the first line of standard output, then serves until killed.
Routes (GET):
  /files/<path>      the file, whole
  /redirect/<path>   302 to the same file over plain http
  /truncated/<path>  promises the whole file, sends half and closes
  /stall/<path>      promises the whole file and sends nothing for two minutes
"""
import http.server
import socketserver
import ssl
import sys
import time
from pathlib import Path

ROOT = Path(sys.argv[1]).resolve()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        route, _, rest = self.path.lstrip("/").partition("/")
        target = (ROOT / rest).resolve()
        if ROOT not in target.parents or not target.is_file():
            return self._reply(404, b"not found")
        body = target.read_bytes()
        if route == "files":
            return self._reply(200, body)
        if route == "redirect":
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:%d/files/%s" % (self.server.server_address[1], rest))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if route in ("truncated", "stall"):
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if route == "truncated":
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
            else:
                time.sleep(120)
            self.close_connection = True
            return
        self._reply(404, b"unknown route")

    def _reply(self, code, body):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) == 5 and sys.argv[2] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
