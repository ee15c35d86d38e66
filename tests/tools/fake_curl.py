#!/usr/bin/env python3
"""Stands in for the curl program in the setup tests: serves each address from a
folder tree (FAKE_CURL_ROOT/<host>/<path>) instead of the network, and appends its
argument list as one JSON line to FAKE_CURL_LOG. Understands the options the client
passes; an address that is not https, a missing file or one above --max-filesize
fails as curl does (exit codes 1, 22 and 63), after the other files of the run. A
request without "-o" (an API call) writes the body to standard output and then the
"-w" text with %{http_code} as 200, or 404 and no body for a missing file; the query
of an address is not part of the file's name. With FAKE_CURL_HOLD set, a download
waits until that file exists (two minutes at most), so a test sees what the client
shows before the file arrives."""
import json
import os
import shutil
import sys
import time

VALUED = {"--proto", "--proto-redir", "--connect-timeout", "--max-time", "--max-filesize", "--retry", "-o", "-K",
          "-X", "-H", "-w"}


def api_call(root, url, write_out):
    if not url.startswith("https://"):
        sys.stderr.write(f"curl: (1) Protocol not supported: {url}\n")
        return 1
    source = os.path.join(root, url[len("https://"):].split("?")[0])
    status, body = (200, open(source, "rb").read()) if os.path.isfile(source) else (404, b"")
    sys.stdout.buffer.write(body)
    if write_out is not None:
        sys.stdout.buffer.write(write_out.replace("\\n", "\n").replace("%{http_code}", str(status)).encode())
    return 0


def main(argv):
    log = os.environ.get("FAKE_CURL_LOG")
    if log:
        with open(log, "a") as f:
            f.write(json.dumps(argv) + "\n")
    root = os.environ["FAKE_CURL_ROOT"]
    outputs, urls = [], []
    create_dirs = False
    max_size = None
    write_out = None
    i = 0
    while i < len(argv):
        a = argv[i]
        if a in VALUED:
            value = argv[i + 1]
            if a == "-o":
                outputs.append(value)
            elif a == "--max-filesize":
                max_size = int(value)
            elif a == "-w":
                write_out = value
            elif a == "-K" and value == "-":
                sys.stdin.read()
            i += 2
            continue
        if a == "--create-dirs":
            create_dirs = True
        elif not a.startswith("-"):
            urls.append(a)
        i += 1
    if not outputs and len(urls) == 1:
        return api_call(root, urls[0], write_out)
    if len(outputs) != len(urls):
        sys.stderr.write("curl: (2) unpaired -o\n")
        return 2
    hold = os.environ.get("FAKE_CURL_HOLD")
    if hold:
        deadline = time.monotonic() + 120
        while not os.path.exists(hold) and time.monotonic() < deadline:
            time.sleep(0.05)
    code = 0
    for out, url in zip(outputs, urls):
        if not url.startswith("https://"):
            sys.stderr.write(f"curl: (1) Protocol not supported: {url}\n")
            code = 1
            continue
        source = os.path.join(root, url[len("https://"):])
        if not os.path.isfile(source):
            sys.stderr.write(f"curl: (22) The requested URL returned error: 404 {url}\n")
            code = 22
            continue
        if max_size is not None and os.path.getsize(source) > max_size:
            sys.stderr.write("curl: (63) Maximum file size exceeded\n")
            code = 63
            continue
        parent = os.path.dirname(out)
        if parent and not os.path.isdir(parent):
            if not create_dirs:
                sys.stderr.write(f"curl: (23) Failure writing output to destination {out}\n")
                code = 23
                continue
            os.makedirs(parent, exist_ok=True)
        shutil.copyfile(source, out)
    return code


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
