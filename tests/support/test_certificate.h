// A certificate for 127.0.0.1 made for one test run, for tests that talk https to a
// local stand-in server.
#pragma once

#include <filesystem>
#include <string>

#include "platform/process.h"

// "cert.pem" and "key.pem" in dir: a self-signed certificate for 127.0.0.1 that curl
// trusts through CURL_CA_BUNDLE. Empty on success, else why it failed.
inline std::string make_test_certificate(const std::filesystem::path& dir) {
    ProcessOptions make;
    make.program = "openssl";
    make.args = {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                 "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", (dir / "key.pem").string(),
                 "-out", (dir / "cert.pem").string()};
    make.stdin_mode = StdioMode::Null;
    make.stdout_mode = StdioMode::Pipe;
    make.stderr_mode = StdioMode::Pipe;
    auto openssl = process_start(make);
    if (!openssl) return openssl.error().message;
    CommunicateLimits limits;
    limits.timeout_millis = 120000;
    auto made = process_communicate(*openssl, "", limits);
    if (!made) return made.error().message;
    if (made->exit_code != 0) return made->err;
    return {};
}
