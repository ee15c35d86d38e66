#!/usr/bin/env python3
"""A stand-in for the app-mode browser that the launcher starts.

It records its arguments as one JSON line in $ZARN_FAKE_BROWSER_LOG, opens the page
the way a browser would (it reads the forwarding file named by --app=file://... and
follows it), and then polls the state like the page does until the file
$ZARN_FAKE_BROWSER_CLOSE appears: the user closed the window. After its first poll
it makes the file $ZARN_FAKE_BROWSER_POLLED, for a test to wait on. It never reads
the token from anywhere but the forwarding file.
"""
import http.client
import json
import os
import re
import sys
import time
import urllib.parse


def main():
    log = os.environ.get("ZARN_FAKE_BROWSER_LOG")
    if log:
        with open(log, "a", encoding="utf-8") as f:
            f.write(json.dumps({"pid": os.getpid(), "args": sys.argv[1:]}) + "\n")
    app = next((a[len("--app="):] for a in sys.argv[1:] if a.startswith("--app=")), None)
    if not app or not app.startswith("file://"):
        return 2
    with open(urllib.parse.unquote(app[len("file://"):]), encoding="utf-8") as f:
        forwarder = f.read()
    address = re.search(r'url=(http://[^"]+)"', forwarder).group(1)
    parts = urllib.parse.urlsplit(address)
    token = urllib.parse.parse_qs(parts.query)["t"][0]

    def get(path, headers=None):
        conn = http.client.HTTPConnection(parts.hostname, parts.port, timeout=10)
        conn.request("GET", path, headers=headers or {})
        status = conn.getresponse().status
        conn.close()
        return status

    get("/?" + parts.query)
    close = os.environ.get("ZARN_FAKE_BROWSER_CLOSE", "")
    polled = os.environ.get("ZARN_FAKE_BROWSER_POLLED", "")
    while not (close and os.path.exists(close)):
        try:
            get("/api/state", {"X-Zarn-Token": token})
            if polled and not os.path.exists(polled):
                open(polled, "w").close()
        except OSError:
            pass
        time.sleep(1.0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
