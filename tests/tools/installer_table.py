#!/usr/bin/env python3
"""End-to-end checks of `zarn --setup` and `zarn --uninstall` and of the launcher's
"/api/uninstall", on a scratch HOME full of decoys.

Each scenario runs the real program with HOME (and, where asked, ZARN_HOME) in a
scratch folder that also holds files that are not Zarn's: a "Documents" folder, other
programs' folders beside Zarn's, files beside the launcher's own in Zarn's home
folder. Every run is followed by a snapshot of the whole scratch tree, and the change
must be exactly what the run may make. Requests go through curl.

Usage: installer_table.py SCENARIO --zarn PATH. Exit code 0 when every check held.
The scenario "wine" takes the Windows program and runs it under Wine (WINEPREFIX as
scripts/test-windows.sh sets it).
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The launcher's start is given as long to hold its lock as in the launcher table.
from launcher_table import START_PATIENCE

HERE = os.path.dirname(os.path.abspath(__file__))
FAILURES = []


def check(ok, what):
    if not ok:
        FAILURES.append(what)
        print("FOUT: " + what, flush=True)
    return ok


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def snapshot(root):
    """Every path below root: 'd' for folders, the content's hash for files, the target for links."""
    out = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root)
            if os.path.islink(path):
                out[rel] = "->" + os.readlink(path)
            elif os.path.isdir(path):
                out[rel] = "d"
            else:
                # In pieces: read whole, the installed program (tens of MB in a
                # sanitizer build) took a fresh buffer, and its page faults, each time.
                with open(path, "rb") as f:
                    out[rel] = hashlib.file_digest(f, "sha256").hexdigest()
    return out


def changes(before, after):
    added = sorted(p for p in after if p not in before)
    removed = sorted(p for p in before if p not in after)
    changed = sorted(p for p in after if p in before and after[p] != before[p])
    return added, removed, changed


def under(paths, prefix):
    return [p for p in paths if p == prefix or p.startswith(prefix + "/")]


class Scratch:
    """A HOME with decoys; ZARN_HOME optionally pointing at a folder of its own."""

    def __init__(self, root, zarn_home=False, decoy_in_home=False):
        self.root = root
        self.home = os.path.join(root, "home")
        self.bin = os.path.join(root, "bin")
        os.makedirs(self.bin, exist_ok=True)
        self.zarn_home = os.path.join(root, "zarn-home") if zarn_home else None
        # The decoys: the user's documents, another program beside Zarn's folder, and
        # another program's folder under ~/.local/share.
        write(os.path.join(self.home, "Documents", "brief.txt"), "niet van Zarn\n")
        write(os.path.join(self.home, "Documents", "Programs", "Zarn Client", "notitie.txt"), "ook niet\n")
        write(os.path.join(self.home, ".local", "share", "ander-programma", "data", "x.txt"), "nee\n")
        write(os.path.join(self.home, ".local", "share", "applications", "ander.desktop"), "[Desktop Entry]\n")
        write(os.path.join(self.home, "Desktop", "foto.png"), "plaatje\n")
        if decoy_in_home:
            write(os.path.join(self.launcher_home, "mijn-lijstje.txt"), "van de gebruiker\n")
        self.env = {"HOME": self.home, "PATH": self.bin, "LANG": "C.UTF-8"}
        if self.zarn_home:
            self.env["ZARN_HOME"] = self.zarn_home

    @property
    def launcher_home(self):
        return self.zarn_home or os.path.join(self.home, ".local", "share", "zarn-client")

    @property
    def install_dir(self):
        return os.path.join(self.launcher_home, "Programs", "Zarn Client")

    @property
    def local_dir(self):
        return os.path.join(self.launcher_home, "local")

    def launcher_data(self, clients=2):
        """What a launcher that has been used leaves in its home folder."""
        h = self.launcher_home
        write(os.path.join(h, "launcher.json"), '{"accounts":[]}')
        write(os.path.join(h, "zarn-account.json"), "{}")
        for i in range(clients):
            write(os.path.join(h, "clients", "c%d" % i, "options.txt"), "fov:70\n")
        write(os.path.join(h, "data", "blocks.txt"), "x" * 5000)
        write(os.path.join(h, "local", "webview", "Default", "Cookies"), "koek")

    def snapshot(self):
        return snapshot(self.root)

    def rel(self, path):
        return os.path.relpath(path, self.root)


class Role:
    """One run of the program without a browser: it prints the page address."""

    def __init__(self, program, args, env, forwarder_dir=None):
        self.proc = subprocess.Popen([program] + args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     text=True)
        if forwarder_dir:
            # Under Wine the desktop's opener takes the page and nothing is printed: the
            # address is in the forwarding page it was given.
            deadline = time.time() + 60
            m = None
            while m is None and time.time() < deadline:
                for name in os.listdir(forwarder_dir) if os.path.isdir(forwarder_dir) else []:
                    if name.startswith("open-") and name.endswith(".html"):
                        with open(os.path.join(forwarder_dir, name), encoding="utf-8") as f:
                            m = re.search(r"url=http://127\.0\.0\.1:(\d+)/\?t=([0-9a-f]{32})", f.read())
                        if m:
                            os.remove(os.path.join(forwarder_dir, name))
                            break
                time.sleep(0.1)
            if not m:
                self.proc.kill()
                raise RuntimeError("no forwarding page in " + forwarder_dir)
            self.port, self.token = int(m.group(1)), m.group(2)
            self.base = "http://127.0.0.1:%d" % self.port
            return
        seen = []
        m = None
        # Wine may print lines of its own first.
        while m is None and len(seen) < 50:
            line = self.proc.stdout.readline()
            if not line:
                break
            seen.append(line)
            m = re.search(r"http://127\.0\.0\.1:(\d+)/\?t=([0-9a-f]{32})", line)
        if not m:
            self.proc.kill()
            raise RuntimeError("no address in %r (stderr %r)" % (seen, self.proc.communicate()[1]))
        self.port, self.token = int(m.group(1)), m.group(2)
        self.base = "http://127.0.0.1:%d" % self.port

    def curl(self, method, path, body=None, token=True, host=None):
        args = ["curl", "-s", "-o", "-", "-w", "\n%{http_code}", "-X", method]
        if token:
            args += ["-H", "X-Zarn-Token: " + (self.token if token is True else token)]
        if host:
            args += ["-H", "Host: " + host]
        if body is not None:
            args += ["-H", "Content-Type: application/json", "--data-binary", body]
        out = subprocess.run(args + [self.base + path], capture_output=True, text=True, timeout=30)
        text, _, code = out.stdout.rpartition("\n")
        return int(code), text

    def state(self):
        code, text = self.curl("GET", "/api/state")
        check(code == 200, "state status %d" % code)
        return json.loads(text)

    def post(self, path, obj=None):
        return self.curl("POST", path, json.dumps(obj) if obj is not None else None)

    def wait_done(self, seconds=30):
        deadline = time.time() + seconds
        while time.time() < deadline:
            s = self.state()
            if s["done"]:
                return s
            time.sleep(0.05)
        raise RuntimeError("the run did not finish")

    def finish(self, obj=None):
        code, text = self.post("/api/finish", obj if obj is not None else {})
        check(code == 200 and text == "{}", "finish: %d %r" % (code, text))
        check(wait(self.proc, 5) == 0, "the program ends after /api/finish")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def wait(proc, seconds):
    try:
        return proc.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        return None


def error_of(text):
    try:
        return json.loads(text).get("error")
    except ValueError:
        return None


def install(zarn, s, body=None):
    """A whole install through the API; returns the finished state."""
    r = Role(zarn, ["--setup"], s.env)
    try:
        code, text = r.post("/api/install", body if body is not None else {})
        check(code == 200 and text == "{}", "install: %d %r" % (code, text))
        done = r.wait_done()
        r.finish({"launch": False})
        return done
    finally:
        r.kill()


# ---- scenarios ----

def scenario_routes(zarn, scratch):
    s = Scratch(scratch)
    r = Role(zarn, ["--setup"], s.env)
    try:
        host = "127.0.0.1:%d" % r.port
        rows = [
            ("localhost api", "GET", "/api/state", True, "localhost:%d" % r.port, 403, "verkeerd adres"),
            ("localhost page", "GET", "/?t=" + r.token, False, "localhost:%d" % r.port, 403, "verkeerd adres"),
            ("page without t", "GET", "/", False, None, 403, "geen toegang"),
            ("page wrong t", "GET", "/?t=" + "0" * 32, False, None, 403, "geen toegang"),
            ("other path no token", "GET", "/api/nope", False, None, 403, "geen toegang"),
            ("other path", "GET", "/api/nope", True, None, 404, "niet gevonden"),
            ("POST state", "POST", "/api/state", True, None, 404, "niet gevonden"),
            ("uninstall here", "POST", "/api/uninstall", True, None, 400, "dit is de installer"),
        ]
        for name, method, path, token, h, status, error in rows:
            code, text = r.curl(method, path, token=token, host=h)
            check(code == status, "%s: status %d, wanted %d" % (name, code, status))
            check(error_of(text) == error, "%s: %r" % (name, text))
        # The Host header's name in capitals passes; the page carries the token.
        out = subprocess.run(["curl", "-s", "-H", "HOST: " + host, r.base + "/?t=" + r.token], capture_output=True,
                             text=True, timeout=30).stdout
        check(r.token in out and "__ZARN_TOKEN__" not in out and "Zarn Client installeren" in out, "install page")
        st = r.state()
        check(sorted(st) == sorted(["version", "latest", "server", "dir", "installed", "busy", "done", "progress",
                                    "step", "lines", "error", "notes"]), "installer state keys %r" % sorted(st))
        check(st["dir"] == s.install_dir and st["installed"] is None, "default folder %r" % st["dir"])
        # "installed" reads a record behind a byte-order mark.
        os.makedirs(s.install_dir)
        with open(os.path.join(s.install_dir, "install.json"), "wb") as f:
            f.write(b"\xef\xbb\xbf" + json.dumps({"version": "0.39.9"}).encode())
        check(r.state()["installed"] == "0.39.9", "installed behind a BOM")
        shutil.rmtree(os.path.join(s.launcher_home))
        r.finish({"launch": "true"})
        check(not os.path.exists(os.path.join(s.local_dir, "launcher.lock")), "a launch that is no boolean starts nothing")
    finally:
        r.kill()


def scenario_install(zarn, scratch):
    for zarn_home in (False, True):
        root = os.path.join(scratch, "zh" if zarn_home else "plain")
        s = Scratch(root, zarn_home=zarn_home)
        before = s.snapshot()
        done = install(zarn, s)
        check(done["error"] is None and done["step"] == "Klaar" and done["progress"] == 1, "install: %r" % done)
        check(done["lines"] == ["Map maken", "Zarn installeren", "Snelkoppelingen maken", "Aanmelden bij Windows"],
              "steps %r" % done["lines"])
        check(done["notes"] == [], "notes %r" % done["notes"])
        added, removed, changed = changes(before, s.snapshot())
        check(removed == [] and changed == [], "install removed %r changed %r" % (removed, changed))
        prog = s.rel(s.install_dir)
        desktop = "home/Desktop/zarn-client.desktop"
        apps = "home/.local/share/applications/zarn-client.desktop"
        unexpected = [p for p in added if not (p.startswith(s.rel(s.launcher_home)) or p in (desktop, apps)
                                              or os.path.isdir(os.path.join(root, p)))]
        check(unexpected == [], "install added outside its folders: %r" % unexpected)
        for name in ("zarn", "zarn.ico", "install.json"):
            check(prog + "/" + name in added, "installed " + name)
        with open(os.path.join(s.install_dir, "install.json"), encoding="utf-8") as f:
            record = f.read()
        check(record == json.dumps({"dir": s.install_dir, "update_url": None, "version": "0.40.2"},
                                   separators=(",", ":")), "install.json %r" % record)
        with open(os.path.join(s.install_dir, "zarn.ico"), "rb") as f:
            ico = f.read()
        check(ico[:6] == b"\0\0\1\0\7\0" and ico.count(b"\x89PNG") == 7, "icon with seven PNG images")
        for p in (desktop, apps):
            with open(os.path.join(root, p), encoding="utf-8") as f:
                entry = f.read()
            check('Exec="%s"' % os.path.join(s.install_dir, "zarn") in entry and os.access(os.path.join(root, p), os.X_OK),
                  "shortcut %s: %r" % (p, entry))
        # The installed program can be started and installs over itself without a copy.
        program = os.path.join(s.install_dir, "zarn")
        stat_before = os.stat(program)
        r = Role(program, ["--setup"], s.env)
        try:
            check(r.state()["installed"] == "0.40.2", "installed version shown")
            r.post("/api/install", {"desktop": False, "start_menu": False})
            again = r.wait_done()
            check(again["error"] is None, "install over itself: %r" % again)
            st = os.stat(program)
            check((st.st_ino, st.st_mtime_ns) == (stat_before.st_ino, stat_before.st_mtime_ns),
                  "running from the installed file copies nothing")
            r.finish({"launch": False})
        finally:
            r.kill()


def scenario_refusals(zarn, scratch):
    """An install goes only into a missing or empty folder or an installation."""
    s = Scratch(scratch)
    refuse = "Kies een lege map of je bestaande Zarn-map"
    a_file = os.path.join(s.home, "Documents", "brief.txt")
    empty = os.path.join(s.home, "leeg")
    os.makedirs(empty)
    before = s.snapshot()
    r = Role(zarn, ["--setup"], s.env)
    try:
        for folder in (os.path.join(s.home, "Documents"), s.home, a_file, os.path.join(s.home, ".local", "share")):
            r.post("/api/install", {"dir": folder, "desktop": True, "start_menu": True})
            st = r.wait_done()
            check(st["error"] == refuse and st["lines"] == ["Map maken", refuse], "%s: %r" % (folder, st))
        added, removed, changed = changes(before, s.snapshot())
        check(removed == [] and changed == [] and [p for p in added if not (p + "/").startswith(s.rel(s.launcher_home) + "/")] == [],
              "refusals changed the tree: %r %r %r" % (added, removed, changed))
        # An empty folder is fine, and so is the installation it then holds.
        for _ in range(2):
            r.post("/api/install", {"dir": empty, "desktop": False, "start_menu": False})
            st = r.wait_done()
            check(st["error"] is None and os.path.isfile(os.path.join(empty, "install.json")), "empty folder: %r" % st)
        # A relative folder means the default one.
        r.post("/api/install", {"dir": "relatief/pad", "desktop": False, "start_menu": False})
        st = r.wait_done()
        check(st["error"] is None and os.path.isfile(os.path.join(s.install_dir, "install.json")), "relative: %r" % st)
        r.finish({"launch": False})
    finally:
        r.kill()


def uninstall_run(s, program, body):
    r = Role(program, ["--uninstall"], s.env)
    try:
        first = r.state()
        code, text = r.post("/api/uninstall", body)
        check(code == 200, "uninstall: %d %r" % (code, text))
        done = r.wait_done()
        code, text = r.post("/api/uninstall", body)
        check(code == 409 and error_of(text) == "al bezig", "second uninstall: %d %r" % (code, text))
        r.finish()
        return first, done
    finally:
        r.kill()


def scenario_uninstall(zarn, scratch):
    partial_note = "Je accounts, clients en instellingen staan nog in {}. Installeer je Zarn opnieuw, dan is alles er weer."
    full_note = "Niet alles in {} kon worden gewist; je kunt die map zelf weggooien."
    cases = [
        # mode, keep_data, ZARN_HOME, a user's file in Zarn's home folder
        ("partial", True, False, False),
        ("partial", False, False, False),
        ("full", False, False, False),
        ("partial", True, True, True),
        ("partial", False, True, False),
        ("full", False, True, False),
        ("full", True, False, True),
        ("FULL", False, True, True),
    ]
    for i, (mode, keep, zarn_home, decoy) in enumerate(cases):
        name = "%s keep=%s ZARN_HOME=%s decoy=%s" % (mode, keep, zarn_home, decoy)
        s = Scratch(os.path.join(scratch, "case%d" % i), zarn_home=zarn_home, decoy_in_home=decoy)
        s.launcher_data(clients=2)
        install(zarn, s)
        before = s.snapshot()
        h = s.rel(s.launcher_home)
        first, done = uninstall_run(s, os.path.join(s.install_dir, "zarn"), {"mode": mode, "keep_data": keep})
        check(first["mode"] == "uninstall" and first["dir"] == s.install_dir and first["clients"] == 2 and
              first["data_size"] == 5000, "%s: sizes %r" % (name, first))
        full = mode == "full"
        expect_lines = ["Zarn afsluiten", "Snelkoppelingen weghalen", "Afmelden bij Windows"]
        if full:
            expect_lines.append("Accounts, clients en instellingen wissen")
        elif not keep:
            expect_lines.append("Spelgegevens wissen")
        expect_lines.append("Programmabestanden opruimen")
        check(done["lines"] == expect_lines and done["step"] == "Klaar", "%s: lines %r" % (name, done["lines"]))
        if full:
            expect_notes = [full_note.format(s.launcher_home)] if decoy else []
        else:
            expect_notes = [partial_note.format(s.launcher_home)]
        check(done["notes"] == expect_notes, "%s: notes %r" % (name, done["notes"]))
        added, removed, changed = changes(before, s.snapshot())
        check(added == [] and changed == [], "%s: added %r changed %r" % (name, added, changed))
        # What may go: the installation, the browser profiles, the shortcuts; then by mode.
        allowed = set(under(removed, s.rel(s.install_dir)) + under(removed, s.rel(s.local_dir)))
        allowed |= {"home/Desktop/zarn-client.desktop", "home/.local/share/applications/zarn-client.desktop"}
        allowed |= set(under(removed, h + "/Programs"))
        if full or not keep:
            allowed |= set(under(removed, h + "/data"))
        if full:
            for entry in ("launcher.json", "zarn-account.json", "clients"):
                allowed |= set(under(removed, h + "/" + entry))
            if not decoy:
                allowed.add(h)
        check(sorted(set(removed) - allowed) == [], "%s: removed what is not Zarn's: %r" % (name, sorted(set(removed) - allowed)))
        must_go = [s.rel(s.install_dir), s.rel(s.local_dir), "home/Desktop/zarn-client.desktop",
                   "home/.local/share/applications/zarn-client.desktop"]
        if full or not keep:
            must_go.append(h + "/data")
        if full:
            must_go += [h + "/launcher.json", h + "/clients"]
            if not decoy:
                must_go.append(h)
        for p in must_go:
            check(p in removed, "%s: %s stayed" % (name, p))


def scenario_copies(zarn, scratch):
    """An uninstaller outside an installation touches nothing there; running copies
    are matched by their exact folder."""
    s = Scratch(scratch)
    install(zarn, s)
    # A copy elsewhere, beside the user's own files.
    elsewhere = os.path.join(s.home, "Downloads")
    os.makedirs(elsewhere)
    shutil.copy2(os.path.join(s.install_dir, "zarn"), os.path.join(elsewhere, "zarn"))
    write(os.path.join(elsewhere, "zarn.ico"), "van de gebruiker")
    write(os.path.join(elsewhere, "zarn.old"), "van de gebruiker")
    # Zarn running from the installation and from a folder whose name starts alike,
    # and another program in the installation folder.
    twin = s.install_dir + " 2"
    os.makedirs(twin)
    shutil.copy2(os.path.join(s.install_dir, "zarn"), os.path.join(twin, "zarn"))
    installed = Role(os.path.join(s.install_dir, "zarn"), ["--setup"], s.env)
    twin_role = Role(os.path.join(twin, "zarn"), ["--setup"], s.env)
    exe = os.path.join(s.install_dir, "zarn-slaap")
    shutil.copy2("/bin/sleep", exe)
    other = subprocess.Popen([exe, "60"])
    sleeps = [installed.proc, twin_role.proc, other]
    try:
        before = s.snapshot()
        first, done = uninstall_run(s, os.path.join(elsewhere, "zarn"), {"mode": "partial", "keep_data": True})
        note = "%s is geen geïnstalleerde Zarn-map; die is niet aangeraakt." % elsewhere
        check(note in done["notes"], "copy elsewhere: notes %r" % done["notes"])
        added, removed, changed = changes(before, s.snapshot())
        check(under(removed, s.rel(elsewhere)) == [] and changed == [], "copy elsewhere touched: %r %r" % (removed, changed))
        check(under(removed, s.rel(s.install_dir)) == [], "an uninstaller elsewhere left the installation alone")
        # Now from the installation: its running program ends, the twin's does not.
        uninstall_run(s, os.path.join(s.install_dir, "zarn"), {"mode": "partial", "keep_data": True})
        check(wait(sleeps[0], 5) is not None, "the copy running from the installation was ended")
        check(sleeps[1].poll() is None, "Zarn in \"Zarn Client 2\" kept running")
        check(sleeps[2].poll() is None, "another program in the installation folder kept running")
        # The installation folder keeps what the install did not make.
        check(os.path.isfile(os.path.join(s.install_dir, "zarn-slaap")), "a file the install did not make stays")
        check(not os.path.exists(os.path.join(s.install_dir, "zarn")) and
              not os.path.exists(os.path.join(s.install_dir, "install.json")), "the installed files are gone")
    finally:
        for p in sleeps:
            if p.poll() is None:
                p.kill()
                p.wait()


def scenario_launcher(zarn, scratch):
    """The launcher's "/api/uninstall": refused from a source folder, else hands over."""
    s = Scratch(scratch)
    browser_log = os.path.join(scratch, "browser.log")
    close_file = os.path.join(scratch, "close-window")
    browser_bin = os.path.join(scratch, "bin-browser")
    os.makedirs(browser_bin)
    with open(os.path.join(browser_bin, "chromium"), "w") as f:
        f.write('#!/bin/sh\nexec %s %s "$@"\n' % (sys.executable, os.path.join(HERE, "fake_chromium.py")))
    os.chmod(os.path.join(browser_bin, "chromium"), 0o755)
    env = dict(s.env, PATH=browser_bin, ZARN_FAKE_BROWSER_LOG=browser_log, ZARN_FAKE_BROWSER_CLOSE=close_file)
    lock = os.path.join(s.local_dir, "launcher.lock")

    def start_launcher(program):
        # Standard error goes to a file, read only when the launcher ends before its lock.
        errors = os.path.join(scratch, "launcher-stderr-%d.txt" % len(procs))
        with open(errors, "wb") as err:
            proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=err)
        procs.append(proc)
        deadline = time.time() + START_PATIENCE
        while True:
            try:
                with open(lock) as f:
                    port, token = f.read().split()
                return proc, int(port), token
            except (OSError, ValueError):
                code = proc.poll()
                if code is not None:
                    with open(errors, "rb") as f:
                        said = f.read().decode("utf-8", "replace")[-2000:]
                    raise RuntimeError("the launcher ended with %d before it held its lock: %s" % (code, said))
                if time.time() > deadline:
                    raise RuntimeError("no launcher.lock after %d s" % START_PATIENCE)
                time.sleep(0.02)

    def post(port, token, path):
        out = subprocess.run(["curl", "-s", "-o", "-", "-w", "\n%{http_code}", "-X", "POST", "-H",
                              "X-Zarn-Token: " + token, "http://127.0.0.1:%d%s" % (port, path)],
                             capture_output=True, text=True, timeout=30).stdout
        text, _, code = out.rpartition("\n")
        return int(code), text

    procs = []
    try:
        # From the build tree: no install.json beside the program.
        proc, port, token = start_launcher(zarn)
        code, text = post(port, token, "/api/uninstall")
        check(code == 400 and error_of(text) == "Deze Zarn is niet geïnstalleerd (hij draait vanuit de bronmap)",
              "source folder: %d %r" % (code, text))
        post(port, token, "/api/quit")
        wait(proc, 5)
        os.makedirs(s.install_dir)
        install(zarn, s)
        proc, port, token = start_launcher(os.path.join(s.install_dir, "zarn"))
        code, text = post(port, token, "/api/uninstall")
        check(code == 200, "hand-over: %d %r" % (code, text))
        check(not os.path.exists(lock), "the launcher's lock file is gone at once")
        t0 = time.time()
        check(wait(proc, 5) == 0, "the launcher ends")
        check(time.time() - t0 < 2, "the launcher ends about 0.4 s later")
        # The uninstaller opens its own window, on its own profile.
        deadline = time.time() + 10
        profile = os.path.join(s.local_dir, "installer", "webview")
        while time.time() < deadline and not any(profile in " ".join(l["args"]) for l in browser_lines(browser_log)):
            time.sleep(0.05)
        check(any("--user-data-dir=" + profile in l["args"] for l in browser_lines(browser_log)),
              "uninstaller window on its own profile: %r" % browser_lines(browser_log))
        uninstaller = find_process(os.path.join(s.install_dir, "zarn"), "--uninstall")
        check(uninstaller is not None, "an uninstaller runs")
        # Closing its window (nothing started) ends it and removes nothing.
        write(close_file, "")
        deadline = time.time() + 5
        while uninstaller and time.time() < deadline and os.path.exists("/proc/%d" % uninstaller):
            time.sleep(0.05)
        check(not uninstaller or not os.path.exists("/proc/%d" % uninstaller), "the closed window ends the uninstaller")
        check(os.path.isfile(os.path.join(s.install_dir, "zarn")), "nothing removed without a run")
    finally:
        for p in procs:
            if p.poll() is None:
                p.kill()
                p.wait()
        for l in browser_lines(browser_log):
            try:
                os.kill(l["pid"], signal.SIGKILL)
            except OSError:
                pass


def browser_lines(log):
    if not os.path.exists(log):
        return []
    with open(log) as f:
        return [json.loads(l) for l in f if l.strip()]


def find_process(program, arg):
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                words = f.read().split(b"\0")
        except OSError:
            continue
        if len(words) >= 2 and words[0].decode(errors="replace") == program and words[1].decode() == arg:
            return int(pid)
    return None


def scenario_wine(zarn, scratch):
    """The Windows program under Wine: the uninstall entry lands in the registry and goes
    again; Wine has no PowerShell, so the shortcuts end as notes."""
    def win(path):
        return "Z:" + path.replace("/", "\\")
    key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\RodoRedave"
    env = dict(os.environ, ZARN_HOME=win(os.path.join(scratch, "zarn-home")))
    env.pop("DISPLAY", None)
    folder = os.path.join(scratch, "Zarn Client")
    write(os.path.join(scratch, "Documents", "brief.txt"), "niet van Zarn\n")

    forwarders = os.path.join(scratch, "zarn-home", "local", "installer")

    def reg_query():
        return subprocess.run(["wine", "reg", "query", key], env=env, capture_output=True, text=True, timeout=60)

    r = Role("wine", [zarn, "--setup"], env, forwarders)
    try:
        r.post("/api/install", {"dir": win(os.path.join(scratch, "Documents"))})
        st = r.wait_done(60)
        check(st["error"] == "Kies een lege map of je bestaande Zarn-map", "refusal under Wine: %r" % st)
        r.post("/api/install", {"dir": win(folder)})
        st = r.wait_done(120)
        check(st["error"] is None and st["step"] == "Klaar", "install under Wine: %r" % st)
        check("De snelkoppeling op het bureaublad kon niet worden gemaakt." in st["notes"], "notes %r" % st["notes"])
        r.finish({"launch": False})
    finally:
        r.kill()
    for name in ("zarn.exe", "zarn.ico", "install.json"):
        check(os.path.isfile(os.path.join(folder, name)), "installed " + name)
    out = reg_query()
    for value in ("DisplayName", "DisplayVersion", "InstallLocation", "UninstallString", "EstimatedSize", "NoRepair"):
        check(value in out.stdout, "registry value %s: %r" % (value, out.stdout))
    check("--uninstall" in out.stdout and win(folder) in out.stdout, "UninstallString: %r" % out.stdout)
    u = Role("wine", [os.path.join(folder, "zarn.exe"), "--uninstall"], env, forwarders)
    try:
        u.post("/api/uninstall", {"mode": "partial", "keep_data": True})
        st = u.wait_done(120)
        check(st["step"] == "Klaar", "uninstall under Wine: %r" % st)
        u.finish()
    finally:
        u.kill()
    check(reg_query().returncode != 0, "the uninstall entry is gone")
    # The helper copy removes the rest once the uninstaller has ended.
    deadline = time.time() + 30
    while time.time() < deadline and os.path.exists(os.path.join(folder, "install.json")):
        time.sleep(0.2)
    check(not os.path.exists(folder), "the installation folder is gone after the uninstaller ended")
    check(os.path.isfile(os.path.join(scratch, "Documents", "brief.txt")), "Documents untouched")


SCENARIOS = {
    "wine": scenario_wine,
    "routes": scenario_routes,
    "install": scenario_install,
    "refusals": scenario_refusals,
    "uninstall": scenario_uninstall,
    "copies": scenario_copies,
    "launcher": scenario_launcher,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--zarn", required=True)
    args = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="zarn-installer-")
    try:
        SCENARIOS[args.scenario](os.path.abspath(args.zarn), scratch)
    except Exception as e:  # a broken step counts as a failure, with its reason
        check(False, "%s: %r" % (type(e).__name__, e))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%s: %d fouten" % (args.scenario, len(FAILURES)))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
