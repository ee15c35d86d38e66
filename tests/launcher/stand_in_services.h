// The stand-in services of tests/tools/ms_services_server.py (sign-in, session, vendor
// and update server in one process) and a certificate for 127.0.0.1 made for the run,
// for the tests that talk https to them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/test_paths.h"

// Starts the stand-in with the given extra arguments; `base` gets the address it
// answers on ("http://127.0.0.1:" and the port; the caller changes the scheme for a
// --tls run). Nothing when python3 cannot start.
inline ChildProcess* start_services(const std::vector<std::string>& extra, std::string& base) {
    ProcessOptions options;
    options.program = "python3";
    options.args = {test_source_path("/tests/tools/ms_services_server.py")};
    options.args.insert(options.args.end(), extra.begin(), extra.end());
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    auto started = process_start(options);
    if (!started) return nullptr;
    auto* server = new ChildProcess(std::move(started).value());
    std::string line;
    uint8_t c = 0;
    while (line.size() < 16) {
        auto n = server->stdout_pipe.read(std::span(&c, 1));
        if (!n.ok() || n.value() == 0 || c == '\n') break;
        line += static_cast<char>(c);
    }
    base = "http://127.0.0.1:" + line;
    return server;
}

inline void stop_services(ChildProcess*& server) {
    if (!server) return;
    (void)process_kill(*server);
    (void)process_wait(*server);
    delete server;
    server = nullptr;
}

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
