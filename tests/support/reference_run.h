// Running an independent reference program (node with minecraft-protocol, python3)
// for the bytes and values it prints, and reading the hex it prints them in.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "foundation/json.h"

struct ReferenceRun {
    int status = -1;  // as pclose gives it; 0 when the program succeeded
    std::string output;
};

// Runs the command through the shell and collects its standard output.
inline ReferenceRun reference_run(const std::string& command) {
    ReferenceRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char chunk[4096];
    while (size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) run.output.append(chunk, got);
    run.status = pclose(pipe);
    return run;
}

// Pairs of hexadecimal digits; a trailing odd digit is ignored.
inline std::vector<uint8_t> bytes_from_hex(std::string_view hex) {
    auto digit = [](char c) -> uint8_t {
        if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
        return 0;
    };
    std::vector<uint8_t> out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(digit(hex[i]) << 4 | digit(hex[i + 1])));
    return out;
}

// Runs a reference program that prints one JSON document (the cases it encoded and the
// values it gave them); a failed run or unreadable output fails with what it printed.
inline Result<JsonValue> reference_json(const std::string& command) {
    const ReferenceRun run = reference_run(command);
    if (run.status != 0) return other_error("reference program failed (" + std::to_string(run.status) + "): " + run.output);
    Result<JsonValue> document = json_parse(run.output);
    if (!document) return other_error(document.error().message + ": " + run.output);
    return document;
}
