// The first line a local test server prints on its standard output: the port it
// listens on.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/process.h"

inline std::string server_port_line(ChildProcess& server) {
    std::string line;
    uint8_t c = 0;
    while (line.size() < 16) {
        auto n = server.stdout_pipe.read(std::span(&c, 1));
        if (!n.ok() || n.value() == 0 || c == '\n') break;
        line += static_cast<char>(c);
    }
    return line;
}
