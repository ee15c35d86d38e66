// The stand-in services of tests/tools/ms_services_server.py (sign-in, session, vendor
// and update server in one process) and a certificate for 127.0.0.1 made for the run,
// for the tests that talk https to them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/server_port.h"
#include "support/test_certificate.h"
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
    const std::string line = server_port_line(*server);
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

