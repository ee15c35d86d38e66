#!/usr/bin/env python3
"""A stand-in for Microsoft's sign-in endpoints, Xbox Live, XSTS and the Minecraft
services on 127.0.0.1, written from the services' published request and reply shapes.

Prints the port it listens on as the first line of standard output, then serves
until killed. With --tls CERT KEY it serves https instead.

Service routes (the paths the real services use):
  POST /consumers/oauth2/v2.0/devicecode   "device"
  POST /consumers/oauth2/v2.0/token        "token"
  POST /user/authenticate                   "xbox"
  POST /xsts/authorize                      "xsts"
  POST /authentication/login_with_xbox      "login"
  GET  /minecraft/profile                   "profile"
  POST /session/minecraft/join              "join"     (the session service)
  POST /api/auth/offline                    "vendor_offline"  (the vendor service)
  POST /api/auth/start                      "vendor_start"
  POST /api/auth/finish                     "vendor_finish"
  POST /api/auth/logout                     "vendor_logout"
  POST /api/me/equip                        "vendor_equip"
  GET  /api/me                              "vendor_me"
  GET  /api/cosmetics/catalog               "vendor_catalog"
  GET  /api/latest                          "latest"   (the update server)
  GET  /files/<anything>                    "download" (the update's program file)
Each answers from its queue of replies: the first is taken off, the last one stays
and repeats. A reply is {"status": n, "json": value}, {"status": n, "raw": text},
{"status": n, "hex": bytes as hexadecimal} for a binary body, or {"status": n,
"file": path} for a large one, read from that file on each request.

Control routes:
  POST /control    body {"<name>": [reply, ...], ...}: replaces those queues and
                   forgets the recorded requests
  POST /reset      every queue back to its successful default, no requests recorded
  GET  /requests   the recorded service requests as JSON: a list of
                   {"route": name, "method", "path", "headers": {lower-case: value},
                   "body": text}
"""
import http.server
import json
import socketserver
import ssl
import sys
import threading

ROUTES = {
    ("POST", "/consumers/oauth2/v2.0/devicecode"): "device",
    ("POST", "/consumers/oauth2/v2.0/token"): "token",
    ("POST", "/user/authenticate"): "xbox",
    ("POST", "/xsts/authorize"): "xsts",
    ("POST", "/authentication/login_with_xbox"): "login",
    ("GET", "/minecraft/profile"): "profile",
    ("POST", "/session/minecraft/join"): "join",
    ("POST", "/api/auth/offline"): "vendor_offline",
    ("POST", "/api/auth/start"): "vendor_start",
    ("POST", "/api/auth/finish"): "vendor_finish",
    ("POST", "/api/auth/logout"): "vendor_logout",
    ("POST", "/api/me/equip"): "vendor_equip",
    ("GET", "/api/me"): "vendor_me",
    ("GET", "/api/cosmetics/catalog"): "vendor_catalog",
    ("GET", "/api/latest"): "latest",
}


def default_queues():
    return {
        "device": [{"status": 200, "json": {
            "device_code": "dev-123", "user_code": "ABCD-EFGH",
            "verification_uri": "https://www.microsoft.com/link",
            "interval": 0, "expires_in": 900,
            "message": "To sign in, use a web browser."}}],
        "token": [{"status": 200, "json": {
            "token_type": "Bearer", "access_token": "ms-access",
            "refresh_token": "ms-refresh-1", "expires_in": 3600}}],
        "xbox": [{"status": 200, "json": {
            "IssueInstant": "2026-01-01T00:00:00Z", "Token": "xbox-token",
            "DisplayClaims": {"xui": [{"uhs": "hash42"}]}}}],
        "xsts": [{"status": 200, "json": {
            "Token": "xsts-token", "DisplayClaims": {"xui": [{"uhs": "hash42"}]}}}],
        "login": [{"status": 200, "json": {
            "username": "some-uuid", "access_token": "mc-access",
            "token_type": "Bearer", "expires_in": 86400}}],
        "profile": [{"status": 200, "json": {
            "id": "01234567-89AB-cdef-0123-456789ABCDEF", "name": "Tester",
            "skins": [], "capes": []}}],
        "join": [{"status": 204, "raw": ""}],
        "vendor_offline": [{"status": 200, "json": {"token": "vendor-offline-token"}}],
        "vendor_start": [{"status": 200, "json": {"serverId": "srv-4242"}}],
        "vendor_finish": [{"status": 200, "json": {"token": "vendor-ms-token"}}],
        "vendor_logout": [{"status": 200, "json": {}}],
        "vendor_equip": [{"status": 200, "json": {"ok": True}}],
        "vendor_me": [{"status": 200, "json": {"cape": "c1"}}],
        "vendor_catalog": [{"status": 200, "json": {"capes": [
            {"id": "c1", "name": "<img src=x onerror=alert(1)>", "image": "/img/c1.png"}]}}],
        "latest": [{"status": 404, "json": {"error": "no release yet"}}],
        "download": [{"status": 404, "raw": "no such file"}],
    }


LOCK = threading.Lock()
QUEUES = default_queues()
REQUESTS = []


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _send(self, code, payload, content_type="application/json"):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    def _handle(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length else b""
        path = self.path
        if self.command == "POST" and path == "/control":
            changes = json.loads(body.decode())
            with LOCK:
                QUEUES.update(changes)
                REQUESTS.clear()
            self._send(200, b"{}")
            return
        if self.command == "POST" and path == "/reset":
            with LOCK:
                QUEUES.clear()
                QUEUES.update(default_queues())
                REQUESTS.clear()
            self._send(200, b"{}")
            return
        if self.command == "GET" and path == "/requests":
            with LOCK:
                payload = json.dumps(REQUESTS).encode()
            self._send(200, payload)
            return
        name = ROUTES.get((self.command, path))
        if name is None and self.command == "GET" and path.startswith("/files/"):
            name = "download"
        if name is None:
            self._send(404, b'{"error":"not_found"}')
            return
        with LOCK:
            REQUESTS.append({
                "route": name, "method": self.command, "path": path,
                "headers": {k.lower(): v for k, v in self.headers.items()},
                "body": body.decode("utf-8", "replace")})
            queue = QUEUES[name]
            reply = queue.pop(0) if len(queue) > 1 else queue[0]
        if "hex" in reply:
            self._send(reply["status"], bytes.fromhex(reply["hex"]), "application/octet-stream")
        elif "file" in reply:
            with open(reply["file"], "rb") as f:
                self._send(reply["status"], f.read(), "application/octet-stream")
        elif "raw" in reply:
            self._send(reply["status"], reply["raw"].encode(), "text/plain")
        else:
            self._send(reply["status"], json.dumps(reply["json"]).encode())

    do_GET = _handle
    do_POST = _handle


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) == 4 and sys.argv[1] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
