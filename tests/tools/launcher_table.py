#!/usr/bin/env python3
"""End-to-end checks of `zarn launcher` over its local HTTP server.

Each scenario starts the real program with its own ZARN_HOME and a stand-in
`chromium` on PATH (fake_chromium.py), then talks to it with curl, http.client and raw
sockets. Usage: launcher_table.py SCENARIO --zarn PATH [--wine]. Exit code 0 when every
check of the scenario held; failures are printed one per line.

With --wine the program is the Windows build, run under Wine without a browser (the
stand-in is a Linux script); the checks of Linux file modes and of the stand-in's
command line are left out there.
"""
import argparse
import base64
import hashlib
import http.client
import json
import os
import random
import re
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FAILURES = []
WINE = False
# How long a start may take to hold its lock: under Wine on a loaded machine the start of
# a Wine process alone has taken over twenty seconds. A start that ends is told at once.
START_PATIENCE = 120


def check(ok, what):
    if not ok:
        FAILURES.append(what)
        print("FOUT: " + what, flush=True)
    return ok


class Launcher:
    """One launcher process in a scratch home, with the stand-in browser on PATH."""

    def __init__(self, zarn, scratch, browser=None, name="a"):
        if browser is None:
            browser = not WINE
        self.zarn = zarn
        self.home = os.path.join(scratch, "home")
        self.bin = os.path.join(scratch, "bin-" + name)
        self.browser_log = os.path.join(scratch, "browser.log")
        self.close_file = os.path.join(scratch, "close-window")
        self.polled_file = os.path.join(scratch, "browser-polled")
        os.makedirs(self.bin, exist_ok=True)
        if browser:
            # "dies": a browser that cannot show a window (no display) and ends at once.
            path = os.path.join(self.bin, "chromium")
            with open(path, "w") as f:
                if browser == "dies":
                    f.write("#!/bin/sh\nexit 1\n")
                else:
                    f.write('#!/bin/sh\nexec %s %s "$@"\n' % (sys.executable, os.path.join(HERE, "fake_chromium.py")))
            os.chmod(path, 0o755)
        self.env = dict(os.environ, ZARN_HOME=self.home, PATH=self.bin, ZARN_FAKE_BROWSER_LOG=self.browser_log,
                        ZARN_FAKE_BROWSER_CLOSE=self.close_file, ZARN_FAKE_BROWSER_POLLED=self.polled_file)
        if WINE:
            self.env["PATH"] = os.environ["PATH"]
        self.proc = None

    @property
    def lock_path(self):
        return os.path.join(self.home, "local", "launcher.lock")

    def start(self, wait=True):
        if os.path.exists(self.lock_path) and wait:
            os.remove(self.lock_path)
        self.proc = subprocess.Popen(["wine", self.zarn] if WINE else [self.zarn], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if wait:
            # The launcher holds the lock file from its start and writes its port and
            # token into it once it listens.
            deadline = time.time() + START_PATIENCE
            while True:
                try:
                    self.read_lock()
                    break
                except (OSError, ValueError):
                    code = self.proc.poll()
                    if code is not None:
                        raise RuntimeError("the launcher ended with %d before it held its lock: %s" % (
                            code, self.proc.stderr.read().decode("utf-8", "replace")[-2000:]))
                    if time.time() > deadline:
                        raise
                    time.sleep(0.02)
        return self

    def read_lock(self):
        with open(self.lock_path) as f:
            port, token = f.read().split()
        self.port, self.token = int(port), token

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        # Stand-in browsers still running from this home.
        for line in self.browser_lines():
            try:
                os.kill(line["pid"], signal.SIGKILL)
            except OSError:
                pass

    def browser_lines(self):
        if not os.path.exists(self.browser_log):
            return []
        with open(self.browser_log) as f:
            return [json.loads(l) for l in f if l.strip()]

    def request(self, method, path, body=None, token=True, host=True, headers=None):
        """http.client with the right Host and token unless told otherwise."""
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=15)
        conn.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        if host is True:
            conn.putheader("Host", "127.0.0.1:%d" % self.port)
        elif host:
            conn.putheader("Host", host)
        if token is True:
            conn.putheader("X-Zarn-Token", self.token)
        elif token:
            conn.putheader("X-Zarn-Token", token)
        for k, v in (headers or {}).items():
            conn.putheader(k, v)
        data = body.encode() if isinstance(body, str) else body
        if data is not None:
            conn.putheader("Content-Type", "application/json")
            conn.putheader("Content-Length", str(len(data)))
        conn.endheaders(data)
        res = conn.getresponse()
        out = (res.status, dict(res.getheaders()), res.read())
        conn.close()
        return out

    def post(self, path, obj):
        return self.request("POST", path, json.dumps(obj))

    def raw(self, data, timeout=15):
        """Sends bytes on a fresh socket; returns everything read until the close."""
        s = socket.create_connection(("127.0.0.1", self.port), timeout=timeout)
        try:
            s.sendall(data)
        except OSError:
            pass
        chunks = []
        try:
            while True:
                got = s.recv(65536)
                if not got:
                    break
                chunks.append(got)
        except ConnectionResetError:
            pass
        s.close()
        return b"".join(chunks)

    def curl(self, *args):
        out = subprocess.run(["curl", "-s", "-o", "-", "-w", "\n%{http_code}", *args], capture_output=True,
                             text=True, timeout=30)
        body, _, code = out.stdout.rpartition("\n")
        return int(code), body


def error_of(body):
    try:
        return json.loads(body).get("error")
    except ValueError:
        return None


def wait_exit(proc, seconds):
    try:
        return proc.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        return None


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


# ---- scenarios ----

def scenario_table(zarn, scratch):
    l = Launcher(zarn, scratch).start()
    try:
        base = "http://127.0.0.1:%d" % l.port
        check(re.fullmatch(r"[0-9a-f]{32}", l.token) is not None, "token is 32 lower-case hex: " + l.token)

        # Access: token and Host, with curl as one client among the three.
        rows = [
            ("no token", ["-H", "Host: 127.0.0.1:%d" % l.port, base + "/api/state"], 403, "geen toegang"),
            ("wrong token", ["-H", "X-Zarn-Token: " + "0" * 32, base + "/api/state"], 403, "geen toegang"),
            ("localhost", ["-H", "Host: localhost:%d" % l.port, "-H", "X-Zarn-Token: " + l.token,
                           base + "/api/state"], 403, "verkeerd adres"),
            ("host name", ["-H", "Host: %s:%d" % (socket.gethostname(), l.port), "-H", "X-Zarn-Token: " + l.token,
                           base + "/api/state"], 403, "verkeerd adres"),
            ("other port", ["-H", "Host: 127.0.0.1:%d" % (l.port + 1), "-H", "X-Zarn-Token: " + l.token,
                            base + "/api/state"], 403, "verkeerd adres"),
            ("right", ["-H", "X-Zarn-Token: " + l.token, base + "/api/state"], 200, None),
            ("page without t", [base + "/"], 403, "geen toegang"),
            ("unknown", ["-H", "X-Zarn-Token: " + l.token, base + "/api/nope"], 404, "onbekend verzoek"),
        ]
        for name, args, status, error in rows:
            code, body = l.curl(*args)
            check(code == status, "%s: status %d, wanted %d" % (name, code, status))
            if error:
                check(error_of(body) == error, "%s: error %r" % (name, body))
        # No Host header at all, which curl and http.client always send.
        reply = l.raw(b"GET /api/state HTTP/1.1\r\nX-Zarn-Token: " + l.token.encode() + b"\r\n\r\n")
        check(reply.startswith(b"HTTP/1.1 403") and b"verkeerd adres" in reply, "no Host: %r" % reply[:80])

        # The page: policy with the hash of its one script, no referrer.
        status, headers, page = l.request("GET", "/?t=" + l.token, token=False)
        check(status == 200, "page status %d" % status)
        csp = headers.get("Content-Security-Policy", "")
        script = re.search(rb"<script>(.*?)</script>", page, re.S).group(1)
        digest = base64.b64encode(hashlib.sha256(script).digest()).decode()
        check("'sha256-%s'" % digest in csp, "CSP lacks the script's hash: " + csp)
        check("connect-src 'self'" in csp, "CSP connect-src: " + csp)
        check("unsafe-inline" not in csp.split("script-src")[1].split(";")[0], "script-src allows inline: " + csp)
        check(headers.get("Referrer-Policy") == "no-referrer", "Referrer-Policy: %r" % headers.get("Referrer-Policy"))
        check(headers.get("Cache-Control") == "no-store", "Cache-Control")
        check(l.token.encode() in page and b"__ZARN_TOKEN__" not in page, "token in the page")

        # Readers' bounds: closed without a reply.
        long_line = b"GET /" + b"a" * 9000 + b" HTTP/1.1\r\n\r\n"
        check(l.raw(long_line) == b"", "line over 8 KiB answered")
        many = b"GET /api/state HTTP/1.1\r\n" + b"".join(b"X-H%d: v\r\n" % i for i in range(65)) + b"\r\n"
        check(l.raw(many) == b"", "65 headers answered")
        big = (b"POST /api/login HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Zarn-Token: %s\r\nContent-Length: 1048577\r\n\r\n"
               % (l.port, l.token.encode()))
        check(l.raw(big) == b"", "Content-Length 1048577 answered")
        sixty_four = (b"GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Zarn-Token: %s\r\n" % (l.port, l.token.encode())
                      + b"".join(b"X-H%d: v\r\n" % i for i in range(62)) + b"\r\n")
        check(l.raw(sixty_four).startswith(b"HTTP/1.1 200"), "64 headers refused")

        # Deep and wide bodies are answered (the JSON reader bounds its depth).
        status, _, body = l.request("POST", "/api/login", "[" * 65 + "]" * 65)
        check(status == 400, "body nested 65 deep: %d" % status)
        wide = "[" + ",".join(["[]"] * 349525) + "]"
        check(len(wide) <= 1048576, "wide body size")
        status, _, body = l.request("POST", "/api/server/add", wide)
        check(status == 400, "1 MiB array of []: %d" % status)

        # A client that sends one byte a second holds its own thread only.
        stop = threading.Event()

        def dribble():
            s = socket.create_connection(("127.0.0.1", l.port))
            for b in b"GET /api/state HTTP/1.1\r\n":
                if stop.is_set():
                    break
                try:
                    s.send(bytes([b]))
                except OSError:
                    break
                time.sleep(1)
            s.close()
        slow = [threading.Thread(target=dribble) for _ in range(3)]
        for t in slow:
            t.start()
        time.sleep(0.5)
        ok = 0
        for _ in range(30):
            status, _, _ = l.request("GET", "/api/state")
            ok += status == 200
        check(ok == 30, "requests beside slow clients: %d of 30" % ok)
        stop.set()
        for t in slow:
            t.join()

        # Client ids that are no plain name touch nothing outside their own folder.
        check(l.post("/api/login", {"name": "Steve"})[0] == 200, "login")
        victim = os.path.join(scratch, "victim")
        os.makedirs(victim)
        with open(os.path.join(victim, "keep"), "w") as f:
            f.write("x")
        with open(os.path.join(l.home, "keep"), "w") as f:
            f.write("x")
        clients_before = sorted(os.listdir(os.path.join(l.home, "clients")))
        for cid in ["", "..", "../x", "/tmp/x", victim, "../../victim", "C:\\x", "a\u0000b"]:
            status, _, body = l.post("/api/client/delete", {"id": cid})
            check(status == 200, "delete %r: %d" % (cid, status))
            status, _, body = l.post("/api/client/folder", {"id": cid})
            check(status == 400, "folder %r: %d %r" % (cid, status, body))
        check(os.path.exists(os.path.join(victim, "keep")), "victim folder touched")
        check(os.path.exists(os.path.join(l.home, "keep")), "home folder touched")
        check(sorted(os.listdir(os.path.join(l.home, "clients"))) == clients_before, "clients folder changed")

        if WINE:
            return
        # The launcher's files are the owner's alone.
        for path, want in [(l.home, 0o700), (os.path.join(l.home, "local"), 0o700), (l.lock_path, 0o600),
                           (os.path.join(l.home, "launcher.json"), 0o600), (os.path.join(l.home, "clients"), 0o700)]:
            check(mode(path) == want, "%s has mode %o" % (path, mode(path)))
        # The browser saw no token on its command line.
        for line in l.browser_lines():
            check(l.token not in " ".join(line["args"]), "token on the browser's command line")
        forwarders = [n for n in os.listdir(os.path.join(l.home, "local")) if n.startswith("open-")]
        check(forwarders == [], "forwarding page left after the page loaded: %r" % forwarders)
    finally:
        l.stop()


def scenario_second_start(zarn, scratch):
    l = Launcher(zarn, scratch).start()
    try:
        deadline = time.time() + 10
        while len(l.browser_lines()) < 1 and time.time() < deadline:
            time.sleep(0.05)
        first = l.browser_lines()[0]["pid"]
        second = Launcher(zarn, scratch, name="b").start(wait=False)
        code = wait_exit(second.proc, 10)
        check(code == 0, "second start exit code %r" % code)
        deadline = time.time() + 10
        while len(l.browser_lines()) < 2 and time.time() < deadline:
            time.sleep(0.05)
        check(len(l.browser_lines()) == 2, "window not replaced: %r" % l.browser_lines())
        time.sleep(0.3)
        try:
            os.kill(first, 0)
            gone = open("/proc/%d/stat" % first).read().split()[2] == "Z"
        except OSError:
            gone = True
        check(gone, "first window still runs")
        check(l.proc.poll() is None, "first launcher ended")
    finally:
        l.stop()


def scenario_quit(zarn, scratch):
    l = Launcher(zarn, scratch).start()
    try:
        try:
            reply = l.raw(b"POST /api/quit HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Zarn-Token: %s\r\nContent-Length: 2\r\n\r\n{}"
                          % (l.port, l.token.encode()))
        except OSError:
            reply = b""
        check(reply == b"", "quit answered: %r" % reply[:60])
        check(wait_exit(l.proc, 5) == 0, "quit exit code")
        check(not os.path.exists(l.lock_path), "lock left after quit")
        # With the old lock's port now closed, a new start is a new launcher.
        with open(l.lock_path, "w") as f:
            f.write("%d %s" % (l.port, l.token))
        again = Launcher(zarn, scratch, name="c").start(wait=False)
        deadline = time.time() + 10
        while time.time() < deadline:
            try:
                again.read_lock()
                if again.port != l.port:
                    break
            except (OSError, ValueError):
                pass
            time.sleep(0.05)
        check(again.proc.poll() is None and again.port != l.port, "stale lock stopped the start")
        again.stop()
    finally:
        l.stop()


def scenario_idle(zarn, scratch):
    """Window closed: ends about 16 s later. No browser at all: the address is printed
    and the launcher waits for a first request beyond 15 s. A browser that ends before
    loading the page: the address is printed with the reason, and the launcher ends as
    after a closed window. All three run at once."""
    with_window = Launcher(zarn, os.path.join(scratch, "w")).start()
    bare = Launcher(zarn, os.path.join(scratch, "n"), browser=False).start()
    dies = None if WINE else Launcher(zarn, os.path.join(scratch, "d"), browser="dies").start()
    try:
        # The stand-in has loaded the page and polled (under Wine no stand-in tells).
        if WINE:
            time.sleep(1.5)
        else:
            deadline = time.time() + 60
            while not os.path.exists(with_window.polled_file) and time.time() < deadline:
                time.sleep(0.05)
            check(os.path.exists(with_window.polled_file), "the stand-in never polled")
        open(with_window.close_file, "w").close()
        closed = time.time()
        code = wait_exit(with_window.proc, 60)
        took = time.time() - closed
        check(code == 0, "idle exit code %r" % code)
        check(14 <= took <= 45, "ended %.1f s after the window closed" % took)
        check(not os.path.exists(with_window.lock_path), "lock left after the idle exit")

        check(bare.proc.poll() is None, "launcher without a browser ended before a first request")
        bare.proc.kill()
        out = bare.proc.communicate()[0].decode()
        check("http://127.0.0.1:%d/?t=%s" % (bare.port, bare.token) in out, "address not printed: %r" % out)

        if dies:
            code = wait_exit(dies.proc, 60)
            out = dies.proc.communicate()[0].decode()
            check(code == 0, "launcher whose browser died: exit code %r" % code)
            check("gesloten voordat de pagina geladen was" in out and
                  "http://127.0.0.1:%d/?t=%s" % (dies.port, dies.token) in out,
                  "browser died: no message with the address: %r" % out)
    finally:
        with_window.stop()
        bare.stop()
        if dies:
            dies.stop()


def scenario_kill_during_save(zarn, scratch):
    l = Launcher(zarn, scratch)
    store = os.path.join(l.home, "launcher.json")
    rounds = 12
    for i in range(rounds):
        l.start()
        if i == 0:
            check(l.post("/api/login", {"name": "Steve"})[0] == 200, "login")
        stop = threading.Event()

        def spam(rng):
            while not stop.is_set():
                try:
                    l.post("/api/client/create", {"name": "c%d" % rng.randrange(1000)})
                    l.post("/api/server/add", {"address": "h%d.example" % rng.randrange(10 ** 9)})
                except OSError:
                    return
        threads = [threading.Thread(target=spam, args=(random.Random(random.getrandbits(64)),)) for _ in range(3)]
        for t in threads:
            t.start()
        time.sleep(random.uniform(0.05, 0.4))
        l.proc.send_signal(signal.SIGKILL)
        l.proc.wait()
        stop.set()
        for t in threads:
            t.join()
        with open(store, "rb") as f:
            text = f.read()
        try:
            doc = json.loads(text)
            check(isinstance(doc, dict) and doc["accounts"][0]["name"] == "Steve", "store lost its account")
        except ValueError:
            check(False, "round %d: launcher.json does not parse: %r" % (i, text[:80]))
        if not WINE:
            check(mode(store) == 0o600, "store mode %o" % mode(store))
        l.stop()
    aside = [n for n in os.listdir(l.home) if "kapot" in n]
    check(aside == [], "a store was moved aside: %r" % aside)


def use_until(launcher, stop):
    """Asks the launcher for its state every 2 s until `stop` is set, as an open page does."""
    while not stop.is_set():
        try:
            launcher.request("GET", "/api/state")
        except OSError:
            pass
        stop.wait(2)


def attackers(port, count, stop):
    """Holds `count` idle connections to the port open, opening a new one for each
    that the launcher closes, until `stop` is set. Returns the thread."""
    import resource
    import select
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    want = min(hard, count + 256) if hard != resource.RLIM_INFINITY else count + 256
    if soft < want:
        resource.setrlimit(resource.RLIMIT_NOFILE, (want, hard))
    held = []

    def open_one():
        try:
            held.append(socket.create_connection(("127.0.0.1", port), timeout=5))
        except OSError:
            pass

    for _ in range(count):
        open_one()

    def keep():
        while not stop.is_set():
            readable = select.select(held, [], [], 0.2)[0] if held else []
            for s in readable:
                try:
                    gone = s.recv(1) == b""
                except OSError:
                    gone = True
                if gone:
                    s.close()
                    held.remove(s)
            while len(held) < count and not stop.is_set():
                open_one()
        for s in held:
            s.close()
    t = threading.Thread(target=keep)
    t.start()
    return t


def scenario_idle_connections(zarn, scratch):
    """1,000 connections that send nothing, kept open by a program that opens a new one
    for each the launcher closes: requests with the token are still answered at once."""
    l = Launcher(zarn, scratch, browser=False).start()
    stop = threading.Event()
    try:
        keeper = attackers(l.port, 1000, stop)
        times = []
        for _ in range(20):
            start = time.time()
            try:
                status, _, _ = l.request("GET", "/api/state")
            except OSError as e:
                status = str(e)
            times.append(time.time() - start)
            check(status == 200, "request beside 1,000 idle connections: %r" % status)
        times.sort()
        print("beside 1,000 idle connections: median %.3f s, slowest %.3f s" % (times[10], times[-1]))
        check(times[10] < 1.0, "median answer took %.2f s" % times[10])
        check(l.proc.poll() is None, "launcher ended")
    finally:
        stop.set()
        try:
            keeper.join()
        except NameError:
            pass
        l.stop()


def running(procs):
    return [p for p in procs if p.poll() is None]


def stderr_tail(proc):
    """The end of what an ended start wrote to standard error. A program it started (the
    page opened under Wine) may hold the pipe long after: read what is there, not until
    the pipe closes."""
    try:
        return proc.communicate(timeout=5)[1][-300:]
    except subprocess.TimeoutExpired as e:
        return (e.stderr or b"")[-300:]


def scenario_three_starts(zarn, scratch):
    """Rounds of three starts at once on one home end with one launcher each time: in
    even rounds on a home where none runs (after the first, on the lock a killed
    launcher left), in odd rounds beside the one that won the round before while idle
    connections keep it busy.
    Under Wine six rounds, each kind three times: every start there is a Wine process,
    some seconds each on a slow machine, and the twenty take a minute of two cores.
    Each start still takes or reads the Windows hold; the hand-over between the starts,
    whose races more rounds find more often, is shared code that Linux runs twenty times.
    Under Wine 32 idle connections instead of 500. The launcher closes an idle one after
    2 s and the keeper opens a new one, so each costs the launcher an accept, a close and
    a few socket settings every 2 s. Under Wine each such call is a round trip to the one
    Wine server of the run, which the starting Wine processes (the three starts, and the
    window opened for each hand-over) keep busy: on two loaded cores accepting took 20
    to 115 ms a connection (2 to 5 ms at quieter moments). With 500 one round of the
    launcher took 24 s for 256 accepts and 245 closes, a hand-over request waited that
    long between its accept and its read, and the three starts gave up after their 60 s;
    with 100 a round still took 12 s for 101 accepts, and the table's request for the
    state after the round waited past its 15 s. The launcher does the same work per
    connection on Linux, where every odd round keeps 500, and idle-connections holds
    1,000 under Wine without Wine processes starting beside it."""
    base = Launcher(zarn, scratch, browser=False)
    survivor = None
    for round_ in range(6 if WINE else 20):
        stop = threading.Event()
        keeper = None
        user = None
        if survivor is not None:
            try:
                base.read_lock()
                # Used as its page would use it, from before the idle connections open until
                # the round ends: a launcher without a window ends once unused for 15 s, less
                # than opening the connections and three Wine starts can take on a slow machine.
                user = threading.Thread(target=use_until, args=(base, stop), daemon=True)
                user.start()
                keeper = attackers(base.port, 32 if WINE else 500, stop)
            except (OSError, ValueError):
                check(False, "round %d: no lock to read" % round_)
        starts = [Launcher(zarn, scratch, browser=False, name="r%d-%d" % (round_, i)).start(wait=False)
                  for i in range(3)]
        procs = [l.proc for l in starts] + ([survivor] if survivor else [])
        deadline = time.time() + 120
        while len(running(procs)) > 1 and time.time() < deadline:
            time.sleep(0.05)
        stop.set()
        if keeper:
            keeper.join()
        if user:
            user.join()
        alive = running(procs)
        check(len(alive) == 1, "round %d: %d launchers run" % (round_, len(alive)))
        for p in procs:
            if p.poll() is not None and p.returncode != 0:
                check(False, "round %d: a start ended with %r: %r" % (round_, p.returncode, stderr_tail(p)))
        if survivor is not None:
            check(survivor in alive, "round %d: the busy launcher did not keep running" % round_)
        try:
            base.read_lock()
            named = base.request("GET", "/api/state")[0] == 200
        except (OSError, ValueError):
            named = False
        check(named, "round %d: the lock does not name a running launcher" % round_)
        if round_ % 2 == 0:
            survivor = alive[0] if alive else None
        else:
            # Killed: the lock file stays behind, and the next round must not mind it.
            for p in alive:
                p.kill()
                p.wait()
            survivor = None
    for p in [survivor] if survivor else []:
        p.kill()
        p.wait()


def scenario_stale_port(zarn, scratch):
    """A launcher killed with its lock left, and another program on its old port: a new
    start neither sends that program the token nor takes its answer for the launcher's."""
    old = Launcher(zarn, scratch, browser=False).start()
    old.proc.kill()
    old.proc.wait()
    squatter = socket.socket()
    squatter.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    # Under Wine the server process keeps the killed launcher's listening socket open
    # until it has noticed the end: the port comes free a moment later.
    deadline = time.time() + 60
    while True:
        try:
            squatter.bind(("127.0.0.1", old.port))
            break
        except OSError:
            if time.time() > deadline:
                raise
            time.sleep(0.1)
    squatter.listen(16)
    received = []
    done = threading.Event()

    def serve():
        squatter.settimeout(0.2)
        while not done.is_set():
            try:
                c, _ = squatter.accept()
            except OSError:
                continue
            c.settimeout(2)
            try:
                received.append(c.recv(65536))
                c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}")
            except OSError:
                pass
            c.close()
    t = threading.Thread(target=serve)
    t.start()
    new = Launcher(zarn, scratch, browser=False, name="new")
    try:
        new.start(wait=False)
        deadline = time.time() + START_PATIENCE
        started = False
        while time.time() < deadline and new.proc.poll() is None:
            try:
                new.read_lock()
                if new.port != old.port:
                    started = True
                    break
            except (OSError, ValueError):
                pass
            time.sleep(0.05)
        check(started and new.proc.poll() is None, "the new start did not run: %r" % new.proc.poll())
        check(new.request("GET", "/api/state")[0] == 200, "the new launcher does not answer")
        check(all(old.token.encode() not in r for r in received), "the token went to the other program")
    finally:
        done.set()
        t.join()
        squatter.close()
        new.stop()


def state_of(l):
    status, _, body = l.request("GET", "/api/state")
    return json.loads(body) if status == 200 else {}


def poll_state(l, done, what, seconds=120):
    deadline = time.time() + seconds
    while True:
        doc = state_of(l)
        if done(doc):
            return doc
        if time.time() > deadline:
            check(False, "gave up waiting: " + what)
            return doc
        time.sleep(0.05)


def scenario_hardware(zarn, scratch):
    """The probe fills "hardware" soon after the start (under Wine through DXGI)."""
    l = Launcher(zarn, scratch).start()
    try:
        doc = poll_state(l, lambda d: d.get("hardware") is not None, "hardware")
        hw = doc.get("hardware") or {}
        check(sorted(hw) == ["cores", "cpu", "gpu", "gpus", "hybrid", "ram", "recommended", "vram"],
              "hardware members: %r" % sorted(hw))
        check(isinstance(hw.get("cores"), (int, float)) and hw["cores"] >= 1, "cores: %r" % hw.get("cores"))
        check(hw.get("recommended") in ("quality", "balanced", "fps", "light"), "preset: %r" % hw.get("recommended"))
        check(isinstance(hw.get("gpu"), str) and hw["gpu"] != "", "gpu: %r" % hw.get("gpu"))
        if not hw.get("gpus"):
            check(hw.get("gpu") == "Onbekend" and hw.get("vram") == 0, "no adapter shown: %r" % hw)
        check(hw.get("ram", 0) > 0, "ram: %r" % hw.get("ram"))
    finally:
        l.stop()


def scenario_play(zarn, scratch):
    """Refusals, a first play that fetches the game data with the real `zarn setup`
    (the setup tests' fake curl and java), then the game itself, which fails without a
    display: its end is told with the log's last line."""
    fixture = os.path.join(scratch, "fixture")
    serve = os.path.join(scratch, "serve")
    subprocess.run([sys.executable, os.path.join(HERE, "setup_fixture.py"), "base", fixture], check=True,
                   capture_output=True)
    subprocess.run([sys.executable, "-S", os.path.join(HERE, "setup_fixture.py"), "serve", serve], check=True,
                   capture_output=True)
    l = Launcher(zarn, scratch)
    l.env.pop("DISPLAY", None)
    l.env.pop("WAYLAND_DISPLAY", None)
    l.env.update(HOME=os.path.join(fixture, "home"), XDG_DATA_HOME=os.path.join(fixture, "home", ".local", "share"),
                 PATH=l.bin + ":" + os.path.join(fixture, "bin-java"), FAKE_CURL_ROOT=serve,
                 FAKE_CURL_LOG=os.path.join(scratch, "curl.log"), FAKE_JAVA_LOG=os.path.join(scratch, "java.log"),
                 FAKE_REPORTS=os.path.join(fixture, "reports"),
                 # The mobs' shapes from the fixture's own geometry, never from the internet.
                 ZARN_ENTITY_GEOMETRY=os.path.join(fixture, "geometry"),
                 ZARN_ENTITY_GEOMETRY_MANIFEST=os.path.join(fixture, "geometry-manifest.txt"),
                 ZARN_ACCESS_TOKEN="launcher-own", ZARN_PLAYER_UUID="launcher-own")
    l.start()
    try:
        def refused(body, text):
            status, _, reply = l.post("/api/play", body)
            check(status == 400 and (error_of(reply) or "").startswith(text),
                  "play %r: %d %r" % (body, status, reply[:200]))

        refused({"client": "x"}, "Log eerst in")
        check(l.post("/api/login", {"name": "Alex"})[0] == 200, "login")
        refused({"client": "x"}, "Kies eerst een client")
        status, _, reply = l.post("/api/client/create", {"name": "Eerste"})
        check(status == 200, "create: %r" % reply[:200])
        client = json.loads(reply)["clients"][0]["id"]
        refused({"client": client, "server": "host:99999"}, "Ongeldig adres: ")
        check(state_of(l)["data"]["ready"] is False, "a fresh home has no game data")

        status, _, reply = l.post("/api/play", {"client": client, "server": "  "})
        check(status == 200, "play while the data is missing: %r" % reply[:200])
        task = json.loads(reply).get("task") or {}
        check(task.get("title") == "Spelgegevens ophalen" and task.get("done") is False, "setup task: %r" % task)
        refused({"client": client}, "Even geduld: de launcher is nog bezig")
        status, _, reply = l.post("/api/setup", {})
        check(status == 400 and error_of(reply) == "De launcher is al bezig", "second setup: %r" % reply[:200])
        doc = poll_state(l, lambda d: (d.get("task") or {}).get("done"), "setup's end", 300)
        task = doc.get("task") or {}
        check(task.get("ok") is True and task.get("progress") == 1.0, "setup result: %r" % task)
        check(any(line.startswith("[4/4]") for line in task.get("lines", [])), "setup lines: %r" % task.get("lines"))
        check(doc["data"]["ready"] is True, "data after setup: %r" % doc["data"])
        # The game started after the run; without a display it ends with a failure.
        doc = poll_state(l, lambda d: d.get("game") is None and len(d.get("notices", [])) >= 2, "the game's end", 120)
        texts = [(n["kind"], n["text"]) for n in doc.get("notices", [])]
        check(texts[:1] == [("ok", "Spelgegevens zijn klaar")], "notices: %r" % texts)
        check(len(texts) == 2 and texts[1][0] == "error" and texts[1][1].startswith("Zarn is onverwacht gestopt: "),
              "failure notice: %r" % texts)
        folder = os.path.join(l.home, "clients", client)
        check(os.path.isfile(os.path.join(folder, "servers.json")), "servers.json seeded")
        played = doc["clients"][0]
        check(played["last_played"] > 0, "last played: %r" % played)
    finally:
        l.stop()


def x_game_window(folder, seconds=90):
    """The id and process of the game's mapped window on DISPLAY whose process works
    in `folder` (a shared display may show other tests' games too), once there."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zarn Client"],
                               capture_output=True, text=True)
        for window in found.stdout.split() if found.returncode == 0 else []:
            pid = subprocess.run(["xdotool", "getwindowpid", window], capture_output=True, text=True).stdout.strip()
            try:
                if pid.isdigit() and os.path.realpath("/proc/%s/cwd" % pid) == folder:
                    return window, int(pid)
            except OSError:
                pass
        time.sleep(0.05)
    return None, None


def scenario_window(zarn, scratch):
    """The real game from "Spelen" on the test's X server, ended once by closing its
    window and once by "/api/stop": each end is noticed, adds play time, and posts no
    failure notice."""
    l = Launcher(zarn, scratch)
    subprocess.run([sys.executable, os.path.join(HERE, "launcher_game_data.py"), os.path.join(l.home, "data")],
                   check=True)
    # The game inherits these: it fetches nothing and asks no outside service; and in
    # the sanitizer build its leak check stays off, since llvmpipe's JIT-compiled code
    # keeps allocations no suppression can name, and a report would end the game with
    # a failure.
    l.env.update(ZARN_OFFLINE="1", ZARN_UPDATE_URL="https://127.0.0.1:9", ASAN_OPTIONS="detect_leaks=0:abort_on_error=1")
    l.start()
    games = []
    try:
        check(l.post("/api/login", {"name": "Alex"})[0] == 200, "login")
        status, _, reply = l.post("/api/client/create", {"name": "Venster"})
        check(status == 200, "create: %r" % reply[:200])
        client = [c["id"] for c in json.loads(reply)["clients"] if c["name"] == "Venster"][0]
        folder = os.path.realpath(os.path.join(l.home, "clients", client))
        check(state_of(l)["data"]["ready"] is True, "the written data counts as ready")
        played = 0
        for end in ("close", "stop"):
            status, _, reply = l.post("/api/play", {"client": client, "server": ""})
            if not check(status == 200, "play (%s): %d %r" % (end, status, reply[:200])):
                return
            # Found only as a window of a process working in the client's folder.
            window, pid = x_game_window(folder)
            if not check(window is not None, "no game window in the client's folder appeared (%s)" % end):
                return
            games.append(pid)
            # A run of a whole second at least, so that the end has time to add.
            poll_state(l, lambda d: (d.get("game") or {}).get("seconds", 0) >= 1, "a second of play")
            if end == "close":
                subprocess.run([sys.executable, os.path.join(HERE, "x_close_window.py"), window], check=True)
            else:
                check(l.post("/api/stop", {})[0] == 200, "stop")
            doc = poll_state(l, lambda d: d.get("game") is None, "the game's end (%s)" % end)
            check(doc.get("notices", []) == [], "notices after the end (%s): %r" % (end, doc.get("notices")))
            now = [c["played"] for c in doc["clients"] if c["id"] == client][0]
            check(now > played, "play time after the end (%s): %r, before %r" % (end, now, played))
            played = now
    finally:
        l.stop()
        # A game left behind by a failed check (and only that process: a pid still
        # working in the client's folder).
        for pid in games:
            try:
                if os.path.realpath("/proc/%d/cwd" % pid).startswith(l.home):
                    os.kill(pid, signal.SIGKILL)
            except OSError:
                pass


SCENARIOS = {
    "table": scenario_table,
    "second-start": scenario_second_start,
    "quit": scenario_quit,
    "idle": scenario_idle,
    "kill-during-save": scenario_kill_during_save,
    "idle-connections": scenario_idle_connections,
    "three-starts": scenario_three_starts,
    "stale-port": scenario_stale_port,
    "hardware": scenario_hardware,
    "play": scenario_play,
    "window": scenario_window,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--zarn", required=True)
    parser.add_argument("--wine", action="store_true")
    # The kill-during-save rounds pick their moments at random: a failing run names its
    # seed, and --seed repeats it.
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else int.from_bytes(os.urandom(4), "little")
    random.seed(seed)
    print("%s: seed %d (--seed %d repeats this run)" % (args.scenario, seed, seed), flush=True)
    global WINE
    WINE = args.wine
    scratch = tempfile.mkdtemp(prefix="zarn-launcher-")
    try:
        SCENARIOS[args.scenario](os.path.abspath(args.zarn), scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%s: %d fouten (seed %d)" % (args.scenario, len(FAILURES), seed))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
